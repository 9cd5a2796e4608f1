#!/usr/bin/env bash
# Measures how fast kira-capture renders, in simulated seconds per real second:
#   tools/capture_speed.sh [BUILD_DIR]      (default: build)
# 1. the whole 250-second show on the demo track, writing only the trace;
# 2. the first 30 seconds of the show to an H.264 video with its sound track.
# The machine's load average is printed too: other work on the two cores slows both.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
capture=$build/kira-capture
music=$build/show/qx-kirara.ogg
[ -x "$capture" ] && [ -f "$music" ] || { echo "capture_speed: build kira-capture and demo_track in $build first" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs a capture and prints "simulated seconds, real seconds, ratio".
measure() {
  local simulated=$1; shift
  local start end
  start=$(date +%s.%N)
  "$capture" --music "$music" --quiet "$@"
  end=$(date +%s.%N)
  awk -v s="$simulated" -v a="$start" -v b="$end" \
    'BEGIN { r = b - a; printf "%6.1f simulated s in %6.2f real s: %6.1f simulated s per real s\n", s, r, s / r }'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'trace only, whole show:  '
measure 250.0 --trace "$scratch/trace.csv"
printf 'video, first 30 s:       '
measure 30.0 --seconds 30 --video "$scratch/show.mp4"
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
