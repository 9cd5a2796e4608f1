# The X session of the end-to-end tests, shared by kira's and kira.exe's (under Wine):
# an X server, windows found by title, real key presses, the program's end and
# screenshots measured. Sourced by a case script, which defines fail, work, kira_pid,
# window_wait_s (after which a wait for a window says it goes on) and program_name (as
# messages name the program), and may set key_settle_s and key_delay_ms (a pause between
# focusing a window and typing, and between keys; Wine needs longer ones).

# Fails the case unless every tool named is on PATH.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/setup.sh packages test installs it)"
  done
}

# Ends process $1, when it is set, with signal $2 (TERM unless given) and reaps it.
end_process() {
  [ -n "$1" ] || return 0
  kill "-${2:-TERM}" "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Starts Xvfb (screen $1, 1280x1024 unless given; a black desktop, so that only the show
# lights the screen) on a display number it picks itself, and waits until it serves.
start_x() {
  exec 3>"$work/display"
  # -noreset: by default the server resets when its last client leaves, and a program
  # connecting during that reset is refused (the probe below is such a last client).
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -br -nolisten tcp -noreset 2>"$work/xvfb.log" &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
  # Xvfb names its display once it listens; the programs start after a first connection
  # has succeeded.
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb at $DISPLAY took no connection within 10 s: $(cat "$work/xvfb.log")"
}

# Waits for the visible window titled exactly $1 and sets found_window to its id.
# (Helpers set globals rather than print: a failure inside $(...) would not end the case.)
# The wait ends on the window or on the program's end, not on a time: a busy machine
# may start the program late, and a program that hangs is ended by the test's own time
# limit. Past window_wait_s it says that it is still waiting, so that a slow start shows.
wait_window() {
  local noted=$((SECONDS + window_wait_s)) id
  while true; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    if [ -n "$id" ]; then
      found_window=$id
      return 0
    fi
    kill -0 "$kira_pid" 2>/dev/null || fail "$program_name ended before a window titled \"$1\" appeared"
    # The show's window instead: the program went on without its dialog (it does when
    # the toolkit cannot start), and the awaited window will never come.
    if [ "$1" != kira ] && kira_window_visible; then fail "a window titled \"kira\" appeared instead of \"$1\""; fi
    if [ $SECONDS -ge $noted ]; then
      echo "e2e: no window titled \"$1\" yet after $window_wait_s s; $program_name still runs, so the wait goes on" >&2
      noted=$((SECONDS + window_wait_s))
    fi
    sleep 0.1
  done
}

kira_window_visible() { xdotool search --onlyvisible --name '^kira$' >/dev/null 2>&1; }

# Focuses window $1 and presses the keys that follow, as a user would.
send_keys() {
  local window=$1
  shift
  timeout 5 xdotool windowfocus --sync "$window" || fail "cannot focus window $window"
  sleep "${key_settle_s:-0}"
  xdotool key --delay "${key_delay_ms:-50}" "$@"
}

# Waits up to $1 seconds for the program to end and sets exit_code; fails if it does not end.
# With $2 = no-kira-window, a visible "kira" window meanwhile fails the case.
wait_exit() {
  local limit_ms=$(($1 * 1000)) watch=${2:-} start_ms
  start_ms=$(date +%s%3N)
  while kill -0 "$kira_pid" 2>/dev/null; do
    if [ "$watch" = no-kira-window ] && kira_window_visible; then fail "a window titled \"kira\" appeared"; fi
    [ $(($(date +%s%3N) - start_ms)) -le "$limit_ms" ] || fail "$program_name still runs $1 s later"
    sleep 0.05
  done
  exit_code=0
  wait "$kira_pid" || exit_code=$?
  kira_pid=""
}

# Sets maxima to the brightest channel value (0 = black) of each region (WxH+X+Y) of
# picture $1, in the order given: one decoding of the picture for all of them.
regions_max() {
  local picture=$1 crops=()
  shift
  for region in "$@"; do crops+=('(' -clone 0 -crop "$region" ')'); done
  read -r -a maxima <<<"$(convert "$picture" "${crops[@]}" -delete 0 +repage -format '%[max] ' info:)"
  [ ${#maxima[@]} -eq $# ] || fail "cannot measure $* in $picture"
}

# True when every pixel of the region (WxH+X+Y) of the picture is black.
region_black() {
  regions_max "$1" "$2"
  [ "${maxima[0]}" = 0 ]
}
