#!/usr/bin/env bash
# kira-capture's WebAssembly build as a program under Node: its exit statuses and messages,
# music it cannot read, and outputs put in place whole on the host's files.
#   node_capture_program.sh NODE_CAPTURE
set -uo pipefail
capture=$1
work=$(mktemp -d /tmp/kira-web-program.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

# expect NAME STATUS TEXT COMMAND...: COMMAND exits with STATUS and says TEXT (if any) on
# standard error.
expect() {
  local name=$1 status=$2 text=$3
  shift 3
  checks=$((checks + 1))
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" -ne "$status" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$work/err"; }; then
    echo "FAIL $name: exit $got (wanted $status), wanted \"$text\" in:" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
  fi
}

printf 'not music\n' >"$work/words.ogg"
echo "an old trace" >"$work/kept.csv"

# No ffmpeg can be started from Node: refused before any work, with what to do instead.
expect video 2 "--video: this kira-capture runs under Node" "$capture" --video "$work/v.mp4" --frames 1
[ ! -e "$work/v.mp4" ] || { echo "FAIL video: a file was left" >&2; failures=$((failures + 1)); }
# Without FFmpeg, a file that is not Ogg Vorbis cannot be played; --allow-silence renders the silent show.
expect not-music 1 "it is not music kira can read" "$capture" --music "$work/words.ogg" --frames 2 --trace "$work/t.csv"
expect silent 0 "" "$capture" --music "$work/words.ogg" --allow-silence --quiet --frames 2 --trace "$work/silent.csv"
[ "$(wc -l <"$work/silent.csv" 2>/dev/null)" = 3 ] || { echo "FAIL silent: the trace has no header and 2 rows" >&2; failures=$((failures + 1)); }
# An output that exists is kept unless -y; with -y it is replaced whole, and no temporary file stays.
expect kept 2 "exists" "$capture" --music "$work/words.ogg" --allow-silence --frames 2 --trace "$work/kept.csv"
grep -q "an old trace" "$work/kept.csv" || { echo "FAIL kept: the old trace was touched" >&2; failures=$((failures + 1)); }
expect replaced 0 "" "$capture" --music "$work/words.ogg" --allow-silence --quiet -y --frames 2 --trace "$work/kept.csv" \
  --png "$work/png"
cmp -s "$work/kept.csv" "$work/silent.csv" || { echo "FAIL replaced: the trace was not replaced" >&2; failures=$((failures + 1)); }
[ -f "$work/png/frame-000001.png" ] || { echo "FAIL replaced: no PNG frame" >&2; failures=$((failures + 1)); }
left=$(find "$work" -name '*.partial-*' | head -n 3)
[ -z "$left" ] || { echo "FAIL replaced: temporary files left: $left" >&2; failures=$((failures + 1)); }

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
