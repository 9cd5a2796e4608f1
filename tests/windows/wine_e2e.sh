#!/usr/bin/env bash
# kira.exe end to end under Wine: its own X server (Xvfb), real key events (xdotool),
# a screenshot (ImageMagick), in a fresh folder with a short music file.
#   wine_e2e.sh CASE KIRA_EXE WRITE_TEST_OGG
# CASE: dialog-escape | window-escape
set -euo pipefail

case_name=$1
kira=$(readlink -f "$2")
write_ogg=$3
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../tools/windows/wine_run.sh
export WINEPREFIX=${WINEPREFIX:-$(dirname "$kira")/wine-prefix}

window_wait_s=60  # Wine starts slower than a Linux program; a busy machine slower still
escape_exit_s=10

fail() {
  echo "wine e2e $case_name: $*" >&2
  [ -n "${work:-}" ] && [ -s "$work/stderr" ] && { echo "--- standard error:" >&2; tail -n 20 "$work/stderr" >&2; }
  exit 1
}

for tool in Xvfb xdotool import identify stream; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/setup.sh packages installs it)"
done

work=$(mktemp -d /tmp/kira-wine-e2e.XXXXXX)
xvfb_pid=""
kira_pid=""
exit_code=""
found_window=""
cleanup() {
  if [ -n "$kira_pid" ]; then
    kill -KILL "$kira_pid" 2>/dev/null || true
    wait "$kira_pid" 2>/dev/null || true
  fi
  # The Windows processes of this case belong to the wineserver of this display's run.
  [ -n "$xvfb_pid" ] && WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export PATH=$PATH:/usr/lib/wine

cd "$work"
"$write_ogg" qx-kirara.ogg 2 || fail "cannot write the music file"
# Nothing sounds while the tests run (Wine has no output device here anyway).
export SDL_AUDIODRIVER=dummy

start_x() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
}

start_kira() {
  "$run" "$kira" >"$work/stdout" 2>"$work/stderr" &
  kira_pid=$!
}

wait_window() {
  local deadline=$((SECONDS + window_wait_s)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    if [ -n "$id" ]; then
      found_window=$id
      return 0
    fi
    kill -0 "$kira_pid" 2>/dev/null || fail "kira.exe ended before a window titled \"$1\" appeared"
    sleep 0.2
  done
  fail "no window titled \"$1\" within $window_wait_s s"
}

kira_window_visible() { xdotool search --onlyvisible --name '^kira$' >/dev/null 2>&1; }

send_keys() {
  local window=$1
  shift
  timeout 5 xdotool windowfocus --sync "$window" || fail "cannot focus window $window"
  sleep 0.5
  xdotool key --delay 100 "$@"
}

wait_exit() {
  local deadline=$((SECONDS + $1)) watch=${2:-}
  while kill -0 "$kira_pid" 2>/dev/null; do
    if [ "$watch" = no-kira-window ] && kira_window_visible; then fail "a window titled \"kira\" appeared"; fi
    [ $SECONDS -le $deadline ] || fail "kira.exe still runs $1 s later"
    sleep 0.1
  done
  exit_code=0
  wait "$kira_pid" || exit_code=$?
  kira_pid=""
}

region_black() {
  local values
  values=$(stream -map rgb -storage-type char -extract "$2" "$1" - | od -An -v -tu1 | tr -s ' ' '\n' | grep -v '^$' | sort -u)
  [ "$values" = 0 ]
}

start_x
start_kira
wait_window 'darov dozav'
kira_window_visible && fail "a window titled \"kira\" is up with the dialog"
case "$case_name" in
  dialog-escape)
    send_keys "$found_window" Escape
    wait_exit "$escape_exit_s" no-kira-window
    [ "$exit_code" = 1 ] || fail "exit code $exit_code after Escape in the dialog, expected 1"
    ;;
  window-escape)
    send_keys "$found_window" Tab space Return
    wait_window kira
    geometry=$(xdotool getwindowgeometry --shell "$found_window")
    echo "$geometry" | grep -qx 'WIDTH=1024' && echo "$geometry" | grep -qx 'HEIGHT=768' ||
      fail "the kira window is not 1024x768: $geometry"
    sleep 1
    import -window "$found_window" "$work/shot.png" || fail "no screenshot of the kira window"
    [ "$(identify -format '%w %h' "$work/shot.png")" = "1024 768" ] || fail "the screenshot is not 1024x768"
    # The show never draws column 0 nor row 767; and it draws something.
    region_black "$work/shot.png" 1x768+0+0 || fail "column 0 of the frame is not black"
    region_black "$work/shot.png" 1024x1+0+767 || fail "row 767 of the frame is not black"
    region_black "$work/shot.png" 1024x767+0+0 && fail "the frame is all black"
    send_keys "$found_window" Escape
    wait_exit "$escape_exit_s"
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after Escape in the show, expected 0"
    ;;
  *)
    fail "unknown case"
    ;;
esac
echo "wine e2e $case_name: passed"
