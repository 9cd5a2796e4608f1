#!/usr/bin/env bash
# Peak resident memory of the show, measured with /usr/bin/time -v: kira on its own X server
# (Xvfb) with a 20-second music file, driven through the dialog (windowed) and ended with Escape
# after a few seconds of show; then a trace-only capture of 20 simulated seconds. Prints
# "NAME kilobytes" per program.
#   bench/peak_memory.sh [build folder] [seconds of show]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
show_s=${2:-5}
for tool in Xvfb xdotool ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "peak_memory.sh: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid="" kira_pid=""
cleanup() {
  [ -n "$kira_pid" ] && kill "$kira_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

ffmpeg -loglevel error -f lavfi -i sine=frequency=300:duration=20 -c:a libvorbis "$work/qx-kirara.ogg"

# Peak resident set of a /usr/bin/time -v report, in kilobytes.
peak_kb() { sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$1"; }

# Waits up to 20 s for a visible window titled exactly $1 and prints its id.
window() {
  local id deadline=$((SECONDS + 20))
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "peak_memory.sh: no window \"$1\"" >&2
  return 1
}

unset WAYLAND_DISPLAY SDL_VIDEODRIVER
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n' <"$work/display")"

(cd "$work" && exec /usr/bin/time -v -o "$work/kira.time" "$build/kira" >/dev/null 2>&1) &
kira_pid=$!
dialog=$(window 'darov dozav')
xdotool windowfocus --sync "$dialog" && xdotool key --delay 50 Tab space Return
show=$(window kira)
sleep "$show_s"
xdotool windowfocus --sync "$show" && xdotool key Escape
wait "$kira_pid" || true
kira_pid=""
echo "kira $(peak_kb "$work/kira.time")"

/usr/bin/time -v -o "$work/capture.time" "$build/kira-capture" --trace "$work/t.csv" --seconds 20 --dir "$work" >/dev/null 2>&1
echo "kira-capture-trace $(peak_kb "$work/capture.time")"
