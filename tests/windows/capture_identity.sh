#!/usr/bin/env bash
# kira-capture.exe under Wine renders what the Linux kira-capture renders, to the byte:
# the same arguments on the same music give the same trace and the same PNG frames.
#   capture_identity.sh LINUX_CAPTURE WINDOWS_CAPTURE MUSIC [capture options...]
# The Windows run writes into a folder whose name has a space and non-ASCII letters,
# given as a Windows path.
set -euo pipefail
linux=$1 windows=$2 music=$3
shift 3
. "$(dirname "$0")/../scripts/compare_captures.sh"
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../tools/windows/wine_run.sh
export WINEPREFIX=${WINEPREFIX:-$(dirname "$(readlink -f "$windows")")/wine-prefix}

work=$(mktemp -d /tmp/kira-identity.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/show" "$work/linux" "$work/out kirā ü"
cp "$music" "$work/show/qx-kirara.ogg"

"$linux" --dir "$work/show" --quiet "$@" --trace "$work/linux/trace.csv" --png "$work/linux/png"

# Wine's drive Z: is the root of the Linux file system.
out="Z:$(printf '%s' "$work/out kirā ü" | tr / '\\')"
"$run" "$windows" --dir "$work/show" --quiet "$@" --trace "$out\\trace.csv" --png "$out\\png"

compare_captures "$work/linux" "$work/out kirā ü"
