#!/usr/bin/env bash
# Builds the libraries the WebAssembly programs link (libogg, libvorbis, FFTW3 single
# precision, zlib, libpng) from Debian's own source packages with Debian's Emscripten, as
# static libraries with their pkg-config files, into a cache outside the checkout. Built
# once per set of versions: the cache key is the source versions, emcc, this script and
# tools/debian_libraries.sh, so a second run only prints the prefix.
#   tools/web/build_deps.sh          build (once) and print the prefix
#   tools/web/build_deps.sh --print  print the prefix a build would use
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
log_name=build_deps
# Emscripten's optimiser finds its JavaScript parser among Debian's Node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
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
)

key_text() {
  source_versions "${sources[@]}"
  emcc --version | head -n1
  sha256sum "$here/build_deps.sh" "$here/vorbis_mdct_order.c" "$debian_libraries" | cut -d' ' -f1
}

command -v emcc >/dev/null || { log "emcc is missing; run tools/setup.sh packages test first"; exit 1; }
require_installed "${sources[@]}"
open_library_cache "${KIRA_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kira/web-deps}" libraries "${1:-}"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
fetch_sources "${sources[@]}"

# emconfigure points pkg-config at Emscripten's own folders, and adds this one.
export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export CPPFLAGS="-I$prefix/include"
export LDFLAGS="-L$prefix/lib"
# Emscripten's configure host: a 32-bit Linux, which WebAssembly's data model matches.
autotools=(--host=i686-pc-linux-gnu --prefix="$prefix" --disable-shared --enable-static)

stage zlib
cd "$(srcdir zlib)"
quiet emconfigure ./configure --static --prefix="$prefix"
quiet emmake make -j"$jobs" libz.a
quiet emmake make install

stage libogg
cd "$(srcdir libogg)"
quiet emconfigure ./configure "${autotools[@]}"
quiet emmake make -j"$jobs" install

stage libvorbis
cd "$(srcdir libvorbis)"
# Debian's amd64 package is built with -ffast-math, under which GCC reorders the sums
# of two of the transform's butterflies; clang would reorder by rules of its own. So the
# decoder is built here without fast-math, those two written in GCC's order
# (vorbis_mdct_order.c), and it computes Debian's samples to the bit. configure's own
# flags for this host lose their fast-math and x87 options to that end.
sed -i 's/ -ffast-math -mno-ieee-fp//' configure
if ! grep -q _as_written lib/mdct.c; then
  sed -i 's/^STIN void mdct_butterfly_\(16\|32\)(DATA_TYPE/STIN void mdct_butterfly_\1_as_written(DATA_TYPE/' lib/mdct.c
  sed -i "/^#include \"misc.h\"/r $here/vorbis_mdct_order.c" lib/mdct.c
fi
quiet emconfigure ./configure "${autotools[@]}" --with-ogg="$prefix" --disable-docs --disable-examples --disable-oggtest \
  CFLAGS="-g -O2"
quiet emmake make -j"$jobs" install

stage fftw3
cd "$(srcdir fftw3)"
# Single precision with the scalar codelets only: the show plans with FFTW_NO_SIMD, which
# on Linux picks the same scalar codelets, so the spectrum agrees to the bit.
quiet emconfigure ./configure "${autotools[@]}" --enable-single --disable-fortran --with-our-malloc CFLAGS="-g -O2"
quiet emmake make -j"$jobs" install

stage libpng
cd "$(srcdir libpng1.6)"
quiet emconfigure ./configure "${autotools[@]}" --disable-hardware-optimizations
quiet emmake make -j"$jobs" install

# The licences go beside the programs.
copy_copyrights "${sources[@]}"
close_library_cache
