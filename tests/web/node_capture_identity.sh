#!/usr/bin/env bash
# kira-capture's WebAssembly build under Node renders what the Linux kira-capture renders,
# to the byte: the same arguments on the same music and settings give the same trace and
# the same PNG frames.
#   node_capture_identity.sh LINUX_CAPTURE NODE_CAPTURE MUSIC [capture options...]
set -euo pipefail
linux=$1 node=$2 music=$3
shift 3
. "$(dirname "$0")/../scripts/compare_captures.sh"

work=$(mktemp -d /tmp/kira-web-identity.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/show" "$work/linux" "$work/node"
cp "$music" "$work/show/qx-kirara.ogg"
# Settings other than the defaults ("dd"), as a shared link would give them: colour
# period 60 pi, pulse gain 194.
printf '\xe2a' >"$work/settings.txt"

"$linux" --dir "$work/show" --params "$work/settings.txt" --quiet "$@" --trace "$work/linux/trace.csv" --png "$work/linux/png"
"$node" --dir "$work/show" --params "$work/settings.txt" --quiet "$@" --trace "$work/node/trace.csv" --png "$work/node/png"

compare_captures "$work/linux" "$work/node"
