#!/usr/bin/env bash
# A long trace-only capture of the demo track with looping on: three whole timelines.
#   soak.sh sanitized CAPTURE TRACK   the run ends cleanly, with no sanitizer report
#   soak.sh memory CAPTURE TRACK      the peak memory after three timelines stays within
#                                     5 % of the peak after the first
set -euo pipefail
mode=$1
capture=$2
track=$3

fps=60            # Frames per simulated second, as the show runs on a common display
timeline_s=250    # One timeline of the show
growth_percent=5  # Most the peak may grow from the first timeline to the third

work=$(mktemp -d /tmp/kira-soak-XXXXXX)
trap 'rm -rf "$work"' EXIT
ln -s "$track" "$work/qx-kirara.ogg"

# Runs a capture of $1 simulated seconds and prints its peak resident memory in kB.
peak_kb() {
  /usr/bin/time -f '%M' -o "$work/peak" \
    "$capture" --dir "$work" --overwrite --loop --seconds "$1" --fps "$fps" --quiet --trace "$work/trace.csv" \
    2> "$work/stderr" || { echo "soak: the capture of $1 s failed:" >&2; cat "$work/stderr" >&2; exit 1; }
  if [ -s "$work/stderr" ]; then
    echo "soak: the capture of $1 s wrote to standard error:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  cat "$work/peak"
}

case $mode in
  sanitized)
    peak_kb $((3 * timeline_s)) >/dev/null
    frames=$(($(wc -l < "$work/trace.csv") - 1))
    [ "$frames" -eq $((3 * timeline_s * fps)) ] || { echo "soak: $frames frames traced" >&2; exit 1; }
    echo "soak: $((3 * timeline_s)) simulated seconds, $frames frames, no sanitizer report"
    ;;
  memory)
    first=$(peak_kb "$timeline_s")
    third=$(peak_kb $((3 * timeline_s)))
    echo "soak: peak after one timeline ${first} kB, after three ${third} kB"
    if [ $((third * 100)) -gt $((first * (100 + growth_percent))) ]; then
      echo "soak: the peak grew by more than ${growth_percent} %" >&2
      exit 1
    fi
    ;;
  *) echo "usage: soak.sh sanitized|memory CAPTURE TRACK" >&2; exit 2 ;;
esac
