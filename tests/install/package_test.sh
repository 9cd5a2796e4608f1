#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks it as a user and a packager
# would meet it, without installing it: lintian finds nothing to object to, its name and
# declared dependencies, the files it puts in place under /usr, its AppStream entry, and
# the programs run from the unpacked tree (kira-capture --version, and a short trace of
# the packaged demo track, found from the program's own folder).
#   package_test.sh BUILD_DIR VERSION CPACK
set -euo pipefail
build=$1 version=$2 cpack=$3
# The package release, as in resources/debian/changelog.
release=1
prefix=/usr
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
deb=$work/out/kira_${version}-${release}_amd64.deb
[ -f "$deb" ] || fail "no kira_${version}-${release}_amd64.deb; cpack made: $(ls "$work/out")"

# Errors and warnings fail; lintian's informational tags do not.
command -v lintian >/dev/null || fail "lintian is missing (tools/setup.sh packages test installs it)"
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (tools/setup.sh packages test installs it)"
lintian_report=$(lintian --tag-display-limit 0 "$deb" 2>&1) || true
if echo "$lintian_report" | grep -Eq '^[EW]: '; then
  fail "lintian objects to the package:
$lintian_report"
fi

# dpkg-shlibdeps found the show's libraries.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libgtk-3 libvorbisfile3 libfftw3-single3 libpng16 libc6 libstdc++6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" = "Package: kira Version: $version-$release Architecture: amd64 " ] ||
  fail "wrong control fields: $(dpkg-deb -f "$deb" Package Version Architecture)"

dpkg-deb -x "$deb" "$work/root"
root=$work/root$prefix
for file in bin/kira bin/kira-capture share/kira/qx-kirara.ogg share/applications/kira.desktop \
  share/man/man1/kira.1.gz share/man/man1/kira-capture.1.gz share/bash-completion/completions/kira-capture \
  share/bash-completion/completions/kira share/doc/kira/copyright share/doc/kira/changelog.Debian.gz; do
  [ -f "$root/$file" ] || fail "the package lacks $prefix/$file"
done
[ "$(find "$work/root" -type f | grep -v "^$root/")" = "" ] ||
  fail "the package has files outside $prefix: $(find "$work/root" -type f | grep -v "^$root/")"
[ "$(zcat "$root/share/doc/kira/changelog.Debian.gz" | head -n1 | cut -d' ' -f2)" = "($version-$release)" ] ||
  fail "the changelog's latest entry is not $version-$release: $(zcat "$root/share/doc/kira/changelog.Debian.gz" | head -n1)"
metainfo=$(find "$root/share/metainfo" -name '*.metainfo.xml')
[ -n "$metainfo" ] || fail "the package has no AppStream metainfo file"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli rejects $(basename "$metainfo"): $(cat "$work/appstream.log")"
grep -q "^MimeType=.*audio/ogg;" "$root/share/applications/kira.desktop" || fail "the desktop entry lists no audio types"
for size in 48 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/kira.png
  [[ $(file -b "$icon") == "PNG image data, $size x $size, 8-bit/color RGBA, non-interlaced" ]] ||
    fail "$icon is not a ${size}x${size} RGBA PNG: $(file -b "$icon")"
done
cmp -s "$root/share/kira/qx-kirara.ogg" "$build/show/qx-kirara.ogg" || fail "the packaged demo track differs from the build's"
grep -qx "Exec=kira %f" "$root/share/applications/kira.desktop" || fail "the desktop entry does not start kira"
zgrep -qF "$prefix/share/kira/qx\\-kirara.ogg" "$root/share/man/man1/kira.1.gz" || fail "kira(1) does not name the demo track's path"
for page in kira kira-capture; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page(1) has warnings: $warnings"
done

# Every option kira-capture's help names is in its manual page.
for option in $("$root/bin/kira-capture" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  zgrep -qF -- "${option//-/\\-}" "$root/share/man/man1/kira-capture.1.gz" || fail "kira-capture(1) lacks $option"
done

# The unpacked programs run.
[ "$("$root/bin/kira-capture" --version)" = "kira-capture $version" ] || fail "the packaged kira-capture --version is wrong"
# Both captures run in a folder of their own, without music or settings.
mkdir "$work/empty"
(cd "$work/empty" && "$root/bin/kira-capture" --music "$root/share/kira/qx-kirara.ogg" --frames 30 --trace "$work/trace.csv" --quiet) ||
  fail "the packaged kira-capture cannot capture the packaged demo track"
rows=$(($(wc -l <"$work/trace.csv") - 1))
[ "$rows" -eq 30 ] || fail "the trace has $rows frames, not 30"
# In a folder without music it plays the demo track beside it (../share/kira from its own
# folder), wherever the tree was unpacked.
(cd "$work/empty" && "$root/bin/kira-capture" --frames 30 --trace "$work/fallback.csv" --quiet) ||
  fail "the packaged kira-capture does not find its demo track from a folder without music"
cmp -s "$work/trace.csv" "$work/fallback.csv" || fail "the packaged kira-capture played something else than its demo track"
echo "package_test: $(basename "$deb") is sound"
