#!/usr/bin/env bash
# Makes dist/kira-windows-x64.zip: kira.exe, kira-capture.exe, the demo track as
# qx-kirara.ogg, a README for Windows users and the licences of everything linked in.
# Builds what is missing first (the Linux build makes the demo track).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/setup.sh packages test
tools/setup.sh build build --target demo_track -- -DKIRA_WERROR=ON
tools/windows/build.sh build-windows build
deps=$(tools/windows/build_deps.sh --print)
ffmpeg=$(tools/windows/build_ffmpeg.sh --print)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg=$stage/kira
mkdir -p "$pkg/licences"
for exe in kira.exe kira-capture.exe; do
  x86_64-w64-mingw32-strip -o "$pkg/$exe" "build-windows/$exe"
done
cp build/show/qx-kirara.ogg "$pkg/qx-kirara.ogg"
# Windows users read text files with CRLF line ends.
sed 's/$/\r/' tools/windows/README-windows.txt >"$pkg/README.txt"
for f in "$deps"/licences/*.txt "$ffmpeg"/licences/*.txt; do sed 's/$/\r/' "$f" >"$pkg/licences/$(basename "$f")"; done
# kira's own licence; the rest are the libraries'.
sed 's/$/\r/' LICENSE >"$pkg/licences/kira.txt"
# What the programs were built from: kira's version and commit, then the Debian source
# packages of the libraries, the compilers and the build scripts' checksums, each labelled.
version=$(sed -n 's/^project(kira VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
commit=$(git rev-parse HEAD 2>/dev/null || echo "unknown (not a git checkout)")
git diff --quiet HEAD 2>/dev/null || commit="$commit, with changes not committed"
{
  echo "kira $version, commit $commit"
  echo "kira source: the kira repository at that commit; the libraries' source: the Debian"
  echo "  source packages below (apt-get source NAME=VERSION, or https://snapshot.debian.org)"
  awk 'length($0) == 64 && /^[0-9a-f]+$/ { print "build script sha256: " $0; next }
       /^x86_64-w64-mingw32-gcc/ { print "C compiler: " $0; next }
       /^x86_64-w64-mingw32-g\+\+/ { print "C++ compiler: " $0; next }
       { print "Debian source package: " $0 }' "$deps/versions.txt" "$ffmpeg/versions.txt"
} | sed 's/$/\r/' >"$pkg/licences/versions.txt"
sed 's/$/\r/' /usr/share/doc/mingw-w64-common/copyright >"$pkg/licences/mingw-w64-runtime.txt"
sed 's/$/\r/' /usr/share/doc/gcc-mingw-w64-base/copyright >"$pkg/licences/gcc-runtime.txt"
# FFTW's licence, the GNU GPL, in full: Debian's copyright files only point to it.
sed 's/$/\r/' /usr/share/common-licenses/GPL-2 >"$pkg/licences/GPL-2.txt"

mkdir -p dist
rm -f dist/kira-windows-x64.zip.partial
(cd "$stage" && zip -q -r -X "$top/dist/kira-windows-x64.zip.partial" kira)
mv dist/kira-windows-x64.zip.partial dist/kira-windows-x64.zip
echo "dist/kira-windows-x64.zip: $(du -h dist/kira-windows-x64.zip | cut -f1)"
