#!/usr/bin/env bash
# Checks the Windows package as a user gets it: the files are all there, the programs
# need no DLL but Windows' own, kira.exe starts without a console window, and both
# programs run from the unzipped folder (a path with a space), kira-capture.exe giving
# the very trace the Linux kira-capture gives.
#   package_check.sh ZIP [LINUX_KIRA_CAPTURE]   (default: build/kira-capture)
set -euo pipefail
zip=$(readlink -f "$1")
linux=$(readlink -f "${2:-build/kira-capture}")
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../tools/windows/wine_run.sh

work=$(mktemp -d /tmp/kira-package.XXXXXX)
# Wine's server outlives the programs by a few seconds and would write into the removed prefix.
trap '/usr/lib/wine/wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "package check: $*" >&2; failed=1; }

mkdir -p "$work/un zipped"
(cd "$work/un zipped" && unzip -q "$zip")
pkg="$work/un zipped/kira"
for f in kira.exe kira-capture.exe qx-kirara.ogg README.txt licences/kira.txt licences/versions.txt licences/fftw3.txt licences/GPL-2.txt \
         licences/libsdl2.txt licences/mingw-w64-runtime.txt licences/ffmpeg.txt licences/LGPL-2.1.txt; do
  [ -s "$pkg/$f" ] || fail "$f is missing or empty"
done
grep -q "PHOTOSENSITIVITY WARNING" "$pkg/README.txt" || fail "README.txt has no photosensitivity warning"
grep -q "^Debian source package: ffmpeg " "$pkg/licences/versions.txt" || fail "versions.txt does not name FFmpeg's version"
# The GPL's source offer names kira's version and commit first.
head -n1 "$pkg/licences/versions.txt" | grep -Eq '^kira [0-9.]+, commit [0-9a-f]{40}' ||
  fail "licences/versions.txt does not start with kira's version and commit: $(head -n1 "$pkg/licences/versions.txt")"

# Windows' own DLLs, which every Windows 10 and 11 has.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|imm32|winmm|version|setupapi|cfgmgr32|msvcrt|ws2_32|shlwapi|comdlg32|comctl32|bcrypt)\.dll$'
for exe in kira.exe kira-capture.exe; do
  while read -r dll; do
    echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$system_dlls" || fail "$exe needs $dll, which Windows does not have"
  done < <(x86_64-w64-mingw32-objdump -p "$pkg/$exe" | awk '/DLL Name:/ {print $3}')
done
# Subsystem 2 is a window program (no console window on a double-click), 3 a console one.
subsystem() { x86_64-w64-mingw32-objdump -p "$pkg/$1" | awk '/^Subsystem/ {print $2}'; }
[ "$(subsystem kira.exe)" = "00000002" ] || fail "kira.exe is not a window program (subsystem $(subsystem kira.exe))"
[ "$(subsystem kira-capture.exe)" = "00000003" ] || fail "kira-capture.exe is not a console program"

# A prefix of its own, as on a machine that never ran the programs.
export WINEPREFIX="$work/wine-prefix"
version=$("$run" "$pkg/kira.exe" --version | tr -d '\r')
[[ $version == "kira "* ]] || fail "kira.exe --version printed '$version'"

# kira-capture.exe plays the packaged demo track from the folder it runs in.
mkdir -p "$work/linux"
cp "$pkg/qx-kirara.ogg" "$work/linux/"
"$linux" --dir "$work/linux" --quiet --seconds 2 --trace "$work/linux.csv"
windows_trace="Z:$(printf '%s' "$work/windows.csv" | tr / '\\')"
(cd "$pkg" && "$run" "$pkg/kira-capture.exe" --quiet --seconds 2 --trace "$windows_trace") ||
  fail "kira-capture.exe failed in the unzipped folder"
cmp -s "$work/linux.csv" "$work/windows.csv" || fail "kira-capture.exe's trace differs from Linux's"

[ $failed -eq 0 ] && echo "package check: $(basename "$zip") is complete, self-contained and runs"
exit $failed
