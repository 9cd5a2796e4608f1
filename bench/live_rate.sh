#!/usr/bin/env bash
# Steps and frames per second and CPU use of the live show in a 1024x768 window under its
# own Xvfb, or with --fullscreen in full screen on a 1920x1080 Xvfb under openbox, over a
# fixed span of the show (10 s unless LIVE_RATE_SECONDS says otherwise). Xvfb reports no
# refresh rate (60 Hz is assumed); KIRA_REFRESH_RATE=HZ plays a display of another.
#   bench/live_rate.sh [--fullscreen] KIRA MUSIC [kira arguments...]
# e.g. bench/live_rate.sh build/kira build/show/qx-kirara.ogg
#      bench/live_rate.sh build/kira build/show/qx-kirara.ogg --unpaced
#      KIRA_REFRESH_RATE=144 bench/live_rate.sh build/kira build/show/qx-kirara.ogg --rate 30
#      bench/live_rate.sh --fullscreen build/kira build/show/qx-kirara.ogg --integer-scale
# Steps (frames the show finished) and presents are counted by the display kit itself
# (KIRA_PRESENT_STATS), over the whole show; CPU is the user and system time of the kira
# process (one core = 100 %), and of the X server beside it, over the span.
set -euo pipefail

fullscreen=0
[ "${1:-}" = --fullscreen ] && { fullscreen=1; shift; }
[ $# -ge 2 ] || { echo "usage: bench/live_rate.sh [--fullscreen] KIRA MUSIC [kira arguments...]" >&2; exit 2; }
kira=$(realpath "$1")
music=$(realpath "$2")
shift 2
span_s=${LIVE_RATE_SECONDS:-10}

for tool in Xvfb xdotool openbox xprop; do
  command -v "$tool" >/dev/null || { echo "live_rate: $tool is missing (tools/setup.sh packages installs it)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kira-live-rate.XXXXXX)
xvfb_pid=""
wm_pid=""
kira_pid=""
cleanup() {
  [ -n "$kira_pid" ] && { kill -KILL "$kira_pid" 2>/dev/null || true; wait "$kira_pid" 2>/dev/null || true; }
  [ -n "$wm_pid" ] && { kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; }
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "live_rate: $*" >&2; [ -s "$work/stderr" ] && cat "$work/stderr" >&2; exit 1; }

exec 3>"$work/display"
screen=1280x1024
[ $fullscreen = 1 ] && screen=1920x1080
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(tr -d '\n' <"$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy KIRA_PRESENT_STATS=1
if [ $fullscreen = 1 ]; then
  # A full screen goes through a window manager, as on a desktop.
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"
fi

cd "$work"
cp "$music" qx-kirara.ogg
"$kira" "$@" >"$work/stdout" 2>"$work/stderr" &
kira_pid=$!

# Waits up to 40 s for a visible window titled exactly $1 and prints its id.
window_of() {
  local id
  for _ in $(seq 400); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$kira_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# User plus system time of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

dialog=$(window_of 'darov dozav') || fail "no options dialog"
# The dialog's default is full screen: Return keeps it, Tab Space clears it first.
if [ $fullscreen = 1 ]; then
  xdotool windowfocus --sync "$dialog" key --delay 50 Return
else
  xdotool windowfocus --sync "$dialog" key --delay 50 Tab space Return
fi
window_of kira >/dev/null || fail "no show window"
# The first frames pay for start-up; the span begins once the show has settled.
sleep 1
hz=$(getconf CLK_TCK)
kira_start=$(cpu_ticks "$kira_pid")
xvfb_start=$(cpu_ticks "$xvfb_pid")
start_ns=$(date +%s%N)
sleep "$span_s"
kira_end=$(cpu_ticks "$kira_pid")
xvfb_end=$(cpu_ticks "$xvfb_pid")
end_ns=$(date +%s%N)
# The show's window, to end the show.
show=$(window_of kira) || fail "no show window at the end"
xdotool windowfocus --sync "$show" key Escape
for _ in $(seq 200); do kill -0 "$kira_pid" 2>/dev/null || break; sleep 0.05; done
wait "$kira_pid" || fail "kira ended with exit code $?"
kira_pid=""

stats=$(grep -E -m1 '^display: .* frames presented in .* s, (un)?paced$' "$work/stderr") || fail "kira reported no present count"
steps=$(grep -E -m1 '^display: [0-9]+ steps in [0-9.]+ s$' "$work/stderr") || fail "kira reported no step count"
awk -v stats="$stats" -v steps="$steps" -v ks="$kira_start" -v ke="$kira_end" -v xs="$xvfb_start" -v xe="$xvfb_end" \
    -v t0="$start_ns" -v t1="$end_ns" -v hz="$hz" 'BEGIN {
  split(stats, f, " ")
  frames = f[2]; seconds = f[6]
  split(steps, g, " ")
  wall = (t1 - t0) / 1e9
  printf "steps per second: %.1f (%d steps in %.2f s)\n", (g[2] - 1) / g[5], g[2], g[5]
  printf "frames per second: %.1f (%d frames in %.2f s)\n", (frames - 1) / seconds, frames, seconds
  printf "kira CPU: %.1f %% of one core; X server CPU: %.1f %% (over %.1f s)\n",
         100 * (ke - ks) / hz / wall, 100 * (xe - xs) / hz / wall, wall
}'
# How a full screen was drawn, when kira scaled it itself.
grep -m1 '^display: the full screen is scaled on the processor' "$work/stderr" || true
