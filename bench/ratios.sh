#!/usr/bin/env bash
# Runs the passes and their floors with repetitions, interleaved so that a burst of other
# work on the machine falls on both, and prints each pass's median time over the median
# of its floor in the same run, one "NAME ratio" per line; then the absolute figures.
#   bench/ratios.sh [path/to/kira-bench] [repetitions]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bench=${1:-${KIRA_BENCH:-$here/../build/kira-bench}}
repetitions=${2:-12}
if [ ! -x "$bench" ]; then
  echo "ratios.sh: no kira-bench at $bench (build the target kira-bench, or pass its path)" >&2
  exit 2
fi

filter='^BM_(ClearPass|ClearFloor|FlashPass|FlashFloor|BackgroundPass/[01]|BackgroundFloor|FigureFrameWorst|DrawFigureDepth2|PreparePictures|Spectrum)$'
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"

# Field key (cpu_time unless given) of the median of benchmark name, read from the JSON
# report, which writes one field per line. CPU times are in the benchmark's own unit:
# every pass and floor is in microseconds.
median() {
  awk -v name="$1" -v key="${2:-cpu_time}" '
    function value() { v = $0; sub(/^[^:]*: */, "", v); gsub(/[",]/, "", v); return v }
    /^ *"run_name":/ { run = value() }
    /^ *"aggregate_name":/ { aggregate = value() }
    $0 ~ "^ *\"" key "\":" && run == name && aggregate == "median" { print value(); exit }' "$json"
}
ratio() {
  awk -v pass="$(median "$2")" -v floor="$(median "$3")" -v name="$1" 'BEGIN { printf "%s %.2f\n", name, pass / floor }'
}

ratio BM_ClearPass BM_ClearPass BM_ClearFloor
ratio BM_FlashPass BM_FlashPass BM_FlashFloor
ratio BM_BackgroundPass/0 BM_BackgroundPass/0 BM_BackgroundFloor
ratio BM_BackgroundPass/1 BM_BackgroundPass/1 BM_BackgroundFloor
ratio BM_FigureFrameWorst BM_FigureFrameWorst BM_BackgroundFloor
awk -v t="$(median BM_PreparePictures)" 'BEGIN { printf "# BM_PreparePictures %.1f ms\n", t }'
awk -v t="$(median BM_Spectrum)" 'BEGIN { printf "# BM_Spectrum %.2f us\n", t }'
awk -v l="$(median BM_DrawFigureDepth2 lines)" -v t="$(median BM_DrawFigureDepth2)" \
  'BEGIN { printf "# BM_DrawFigureDepth2 %.1f us, %.2f M lines/s\n", t, l / 1e6 }'
