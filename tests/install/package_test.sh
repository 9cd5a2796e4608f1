#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks it as a user would meet it,
# without installing it: its name and declared dependencies, the files it puts in place,
# and the programs run from the unpacked tree (kira-capture --version and a short trace
# from the packaged demo track).
#   package_test.sh BUILD_DIR VERSION PREFIX CPACK
set -euo pipefail
build=$1 version=$2 prefix=$3 cpack=$4
work=$(mktemp -d /tmp/kira-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "package_test: $*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack failed"
}
deb=$work/out/kira_${version}_amd64.deb
[ -f "$deb" ] || fail "no kira_${version}_amd64.deb; cpack made: $(ls "$work/out")"

# dpkg-shlibdeps found the show's libraries.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libgtk-3 libvorbisfile3 libfftw3-single3 libpng16 libc6 libstdc++6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" = "Package: kira Version: $version Architecture: amd64 " ] ||
  fail "wrong control fields: $(dpkg-deb -f "$deb" Package Version Architecture)"

dpkg-deb -x "$deb" "$work/root"
root=$work/root$prefix
for file in bin/kira bin/kira-capture share/kira/qx-kirara.ogg share/applications/kira.desktop \
  share/man/man1/kira.1 share/man/man1/kira-capture.1 share/bash-completion/completions/kira-capture \
  share/bash-completion/completions/kira; do
  [ -f "$root/$file" ] || fail "the package lacks $prefix/$file"
done
for size in 48 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/kira.png
  [[ $(file -b "$icon") == "PNG image data, $size x $size, 8-bit/color RGBA, non-interlaced" ]] ||
    fail "$icon is not a ${size}x${size} RGBA PNG: $(file -b "$icon")"
done
cmp -s "$root/share/kira/qx-kirara.ogg" "$build/show/qx-kirara.ogg" || fail "the packaged demo track differs from the build's"
grep -qx "Exec=kira %f" "$root/share/applications/kira.desktop" || fail "the desktop entry does not start kira"
grep -qF "$prefix/share/kira/qx\\-kirara.ogg" "$root/share/man/man1/kira.1" || fail "kira(1) does not name the demo track's path"
for page in kira kira-capture; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$root/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page(1) has warnings: $warnings"
done

# Every option kira-capture's help names is in its manual page.
for option in $("$root/bin/kira-capture" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qF -- "${option//-/\\-}" "$root/share/man/man1/kira-capture.1" || fail "kira-capture(1) lacks $option"
done

# The unpacked programs run.
[ "$("$root/bin/kira-capture" --version)" = "kira-capture $version" ] || fail "the packaged kira-capture --version is wrong"
"$root/bin/kira-capture" --music "$root/share/kira/qx-kirara.ogg" --frames 30 --trace "$work/trace.csv" --quiet ||
  fail "the packaged kira-capture cannot capture the packaged demo track"
rows=$(($(wc -l <"$work/trace.csv") - 1))
[ "$rows" -eq 30 ] || fail "the trace has $rows frames, not 30"
echo "package_test: $(basename "$deb") is sound"
