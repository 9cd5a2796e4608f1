#!/usr/bin/env bash
# Cross-builds the libraries kira links for Windows (SDL2, libogg, libvorbis, FFTW3
# single precision, libpng, zlib) from Debian's own source packages, as static
# libraries, into a cache outside the checkout. Built once per set of versions:
# the cache key is the source versions, the toolchain and this script, so a second
# run only prints the prefix.
#   tools/windows/build_deps.sh          build (once) and print the prefix
#   tools/windows/build_deps.sh --print  print the prefix a build would use
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
jobs=${KIRA_JOBS:-2}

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

version_of() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || {
    echo "build_deps: $1 is not installed; run tools/setup.sh packages first" >&2; exit 1; }
}

key_text() {
  for s in "${sources[@]}"; do
    set -- $s
    echo "$1 $(version_of "$2")"
  done
  "$cc" --version | head -n1
  "$cxx" --version | head -n1
  sha256sum "$here/build_deps.sh" "$here/toolchain.cmake" | cut -d' ' -f1
}

cache_root=${KIRA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kira/windows-deps}
key=$(key_text | sha256sum | cut -c1-16)
prefix=$cache_root/$key

if [ "${1:-}" = "--print" ]; then echo "$prefix"; exit 0; fi
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

# An interrupted build resumes: fetched sources stay in the work folder, and each library
# that was installed leaves a stamp in the prefix.
work=$cache_root/work-$key
mkdir -p "$prefix/lib" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" "$work/src" "$prefix"

# A private deb-src list made from the system's own Debian mirrors: the system's apt
# configuration and lists are never touched.
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN{RS=""; FS="\n"}
      { uris=""; suites=""; comps=""; deb=0
        for (i=1;i<=NF;i++) {
          if ($i ~ /^Types:/ && $i ~ /[[:space:]]deb([[:space:]]|$)/) deb=1
          if ($i ~ /^URIs:/) { uris=$i; sub(/^URIs:[[:space:]]*/,"",uris) }
          if ($i ~ /^Suites:/) { suites=$i; sub(/^Suites:[[:space:]]*/,"",suites) }
          if ($i ~ /^Components:/) { comps=$i; sub(/^Components:[[:space:]]*/,"",comps) }
        }
        if (deb && uris ~ /debian/) {
          n=split(uris,u," "); m=split(suites,s," ")
          for (a=1;a<=n;a++) for (b=1;b<=m;b++) print "deb-src " u[a] " " s[b] " " comps
        }
      }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\(\[[^]]*\][[:space:]]\+\)\?[^[:space:]]*debian[^[:space:]]*[[:space:]].*\)$/deb-src \1/p' "$f"
  done
} | sort -u > "$work/apt/sources.list"
if [ ! -s "$work/apt/sources.list" ]; then
  echo "build_deps: no Debian mirror found in /etc/apt/sources*" >&2; exit 1
fi

apt_opts=(
  -o Dir::Etc::sourcelist="$work/apt/sources.list"
  -o Dir::Etc::sourceparts="$work/apt/sources.list.d"
  -o Dir::State::Lists="$work/apt/lists"
  -o Dir::Cache="$work/apt/cache"
  -o Debug::NoLocking=1
  -o APT::Sandbox::User=root
)
echo "build_deps: fetching Debian sources into $work" >&2
[ -f "$work/fetched" ] || apt-get "${apt_opts[@]}" -qq update
cd "$work/src"
for s in "${sources[@]}"; do
  [ -f "$work/fetched" ] && break
  set -- $s
  # The archive keeps only the newest releases of a suite: when the installed one is gone,
  # the newest that can be fetched is taken (a security fix; the same upstream code).
  fetched=
  for v in "$(version_of "$2")" $(apt-cache "${apt_opts[@]}" showsrc "$1" | awk '/^Version:/{print $2}' | sort -rV); do
    if apt-get "${apt_opts[@]}" -qq source "$1=$v" >/dev/null 2>&1; then fetched=$v; break; fi
  done
  [ -n "$fetched" ] || { echo "build_deps: cannot fetch the source of $1" >&2; exit 1; }
done
touch "$work/fetched"

srcdir() { find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -n1; }
log() { echo "build_deps: $*" >&2; }
# stage NAME: true (and says so) unless NAME is installed already; done_stage NAME stamps it.
stage() { [ ! -f "$prefix/.built-$1" ] && log "$1"; }
done_stage() { touch "$prefix/.built-$1"; }
quiet() { "$@" >"$work/last.log" 2>&1 || { tail -n 40 "$work/last.log" >&2; exit 1; }; }

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
export CPPFLAGS="-I$prefix/include"
export LDFLAGS="-L$prefix/lib"
autotools=(--host=$host --prefix="$prefix" --disable-shared --enable-static CC=$cc CXX=$cxx)

if stage zlib; then
# zlib's own configure refuses mingw and its Windows makefile is not in Debian's source;
# the library is a handful of C files.
cd "$(srcdir zlib)"
for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
  quiet $cc -O2 -c "$f.c" -o "$f.o"
done
quiet $host-ar rcs "$prefix/lib/libz.a" ./*.o
mkdir -p "$prefix/include"
cp zlib.h zconf.h "$prefix/include/"

  done_stage zlib
fi

if stage libogg; then
cd "$(srcdir libogg)"
quiet ./configure "${autotools[@]}"
quiet make -j"$jobs" install

  done_stage libogg
fi

if stage libvorbis; then
cd "$(srcdir libvorbis)"
# Debian's package is built by configure's flags for x86 Linux followed by dpkg's; its
# configure gives other hosts other flags (no -ffast-math), so the Linux set is given
# here: the decoder then computes the same samples on both systems.
quiet ./configure "${autotools[@]}" --with-ogg="$prefix" --disable-docs --disable-examples --disable-oggtest \
  CFLAGS="-O3 -Wall -Wextra -ffast-math -mno-ieee-fp -D_REENTRANT -fsigned-char -g -O2"
quiet make -j"$jobs" install

  done_stage libvorbis
fi

if stage fftw3; then
cd "$(srcdir fftw3)"
# Debian's configuration of the single-precision library on amd64 (debian/rules) and
# dpkg's optimisation level, so the planner has the same codelets, compiled alike, and
# the spectrum agrees to the bit. gcc does not keep the stack 32-byte aligned on
# Windows, so AVX spills are assembled as unaligned moves.
quiet ./configure "${autotools[@]}" --enable-single --enable-sse --enable-avx --enable-threads \
  --with-combined-threads --with-our-malloc --disable-fortran CFLAGS="-g -O2 -Wa,-muse-unaligned-vector-move"
quiet make -j"$jobs" install

  done_stage fftw3
fi

if stage libpng; then
cd "$(srcdir libpng1.6)"
quiet ./configure "${autotools[@]}"
quiet make -j"$jobs" install

  done_stage libpng
fi

if stage SDL2; then
cd "$(srcdir libsdl2)"
quiet cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
quiet cmake --build build-win -j"$jobs" --target install
  done_stage SDL2
fi

# The licences go into the Windows package beside the programs.
mkdir -p "$prefix/licences"
for s in "${sources[@]}"; do
  set -- $s
  cp "$(srcdir "$1")/debian/copyright" "$prefix/licences/$1.txt"
done
key_text > "$prefix/versions.txt"
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
