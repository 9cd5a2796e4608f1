#!/usr/bin/env bash
# Cross-builds the libraries kira links for Windows (SDL2, libogg, libvorbis, FFTW3
# single precision, libpng, zlib) from Debian's own source packages, as static
# libraries, into a cache outside the checkout. Built once per set of versions:
# the cache key is the source versions, the toolchain, this script and
# tools/debian_libraries.sh, so a second run only prints the prefix.
#   tools/windows/build_deps.sh          build (once) and print the prefix
#   tools/windows/build_deps.sh --print  print the prefix a build would use
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
log_name=build_deps
# shellcheck source=../debian_libraries.sh
. "$here/../debian_libraries.sh"

# The Linux build links these same versions, so both programs run the same library code.
# Source package, and the installed binary package whose source version is fetched.
sources=(
  "zlib zlib1g-dev"
  "libogg libogg-dev"
  "libvorbis libvorbis-dev"
  "fftw3 libfftw3-dev"
  "libpng1.6 libpng-dev"
  "libsdl2 libsdl2-dev"
)

key_text() {
  source_versions "${sources[@]}"
  "$cc" --version | head -n1
  "$cxx" --version | head -n1
  sha256sum "$here/build_deps.sh" "$here/toolchain.cmake" "$debian_libraries" | cut -d' ' -f1
}

require_installed "${sources[@]}"
open_library_cache "${KIRA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kira/windows-deps}" libraries "${1:-}"
mkdir -p "$prefix/lib"
fetch_sources "${sources[@]}"

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
export CPPFLAGS="-I$prefix/include"
export LDFLAGS="-L$prefix/lib"
autotools=(--host=$host --prefix="$prefix" --disable-shared --enable-static CC=$cc CXX=$cxx)

stage zlib
# zlib's own configure refuses mingw and its Windows makefile is not in Debian's source;
# the library is a handful of C files.
cd "$(srcdir zlib)"
for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
  quiet $cc -O2 -c "$f.c" -o "$f.o"
done
quiet $host-ar rcs "$prefix/lib/libz.a" ./*.o
mkdir -p "$prefix/include"
cp zlib.h zconf.h "$prefix/include/"

stage libogg
cd "$(srcdir libogg)"
quiet ./configure "${autotools[@]}"
quiet make -j"$jobs" install

stage libvorbis
cd "$(srcdir libvorbis)"
# Debian's package is built by configure's flags for x86 Linux followed by dpkg's; its
# configure gives other hosts other flags (no -ffast-math), so the Linux set is given
# here: the decoder then computes the same samples on both systems.
quiet ./configure "${autotools[@]}" --with-ogg="$prefix" --disable-docs --disable-examples --disable-oggtest \
  CFLAGS="-O3 -Wall -Wextra -ffast-math -mno-ieee-fp -D_REENTRANT -fsigned-char -g -O2"
quiet make -j"$jobs" install

stage fftw3
cd "$(srcdir fftw3)"
# Debian's configuration of the single-precision library on amd64 (debian/rules) and
# dpkg's optimisation level, so the planner has the same codelets, compiled alike, and
# the spectrum agrees to the bit. gcc does not keep the stack 32-byte aligned on
# Windows, so AVX spills are assembled as unaligned moves.
quiet ./configure "${autotools[@]}" --enable-single --enable-sse --enable-avx --enable-threads \
  --with-combined-threads --with-our-malloc --disable-fortran CFLAGS="-g -O2 -Wa,-muse-unaligned-vector-move"
quiet make -j"$jobs" install

stage libpng
cd "$(srcdir libpng1.6)"
quiet ./configure "${autotools[@]}"
quiet make -j"$jobs" install

stage SDL2
cd "$(srcdir libsdl2)"
quiet cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
quiet cmake --build build-win -j"$jobs" --target install

# The licences go into the Windows package beside the programs.
copy_copyrights "${sources[@]}"
close_library_cache
