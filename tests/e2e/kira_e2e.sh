#!/usr/bin/env bash
# One end-to-end case of the real kira program: its own X server (Xvfb), real key
# events (xdotool), screenshots (ImageMagick), in a fresh folder with a short music file.
# The full-screen case runs under a window manager (openbox), as a desktop would; the
# sound case plays into a PulseAudio server of its own.
#   kira_e2e.sh CASE KIRA WRITE_TEST_OGG X_PROBE
# CASE: dialog-escape | dialog-close | window-escape | window-destroyed | window-unmapped |
#       missing-music | music-given | no-display | fullscreen-escape | fullscreen-scaled |
#       fullscreen-integer | fullscreen-integer-renderer | fullscreen-bare | display-lost |
#       arguments | unpaced | sound
set -euo pipefail

case_name=$1
kira=$2
write_ogg=$3
x_probe=$4

window_wait_s=40    # A frame must appear within this many seconds; a window wait then says it goes on
# The show must end within this many seconds of Escape; a sanitized build also checks
# the whole heap for leaks on the way out, so it gets longer.
escape_exit_s=${KIRA_E2E_EXIT_SECONDS:-2}
display_failure_status=3  # kira's exit status after the display kit's error
sound_recordings=10  # Recordings of the sound server's sink, of which one must hold sound
program_name=kira

fail() {
  echo "e2e $case_name: $*" >&2
  if [ -n "${work:-}" ] && [ -s "$work/stderr" ]; then
    echo "--- kira's standard error:" >&2
    cat "$work/stderr" >&2
  fi
  exit 1
}

source "$(cd "$(dirname "$0")" && pwd)/x_session.sh"
require_tools Xvfb xdotool import identify convert openbox xprop xwininfo

work=$(mktemp -d /tmp/kira-e2e.XXXXXX)
xvfb_pid=""
wm_pid=""
kira_pid=""
exit_code=""
found_window=""
# Whatever state a failed case left, nothing it started outlives it.
cleanup() {
  end_process "$kira_pid" KILL
  end_process "$wm_pid"
  end_process "$xvfb_pid"
  [ -n "${window_watch_pid:-}" ] && { kill "$window_watch_pid" 2>/dev/null || true; }
  stop_pulse
  rm -rf "$work"
}
trap cleanup EXIT
source "$(cd "$(dirname "$0")" && pwd)/pulse_session.sh"

cd "$work"
case "$case_name" in
  missing-music) ;;
  # The music is named on the command line, an MP3 as most songs are; a qx-kirara.ogg
  # that is no music at all stands in the current folder, so the show is silent if it
  # takes that one.
  music-given)
    mkdir elsewhere
    "$write_ogg" elsewhere/song.ogg 2 || fail "cannot write the music file"
    ffmpeg -nostdin -v error -i elsewhere/song.ogg -c:a libmp3lame elsewhere/song.mp3 || fail "cannot make the MP3"
    rm elsewhere/song.ogg
    echo "not music" >qx-kirara.ogg
    ;;
  *) "$write_ogg" qx-kirara.ogg 2 || fail "cannot write the music file" ;;
esac
# SDL's dummy audio driver takes the sound like a card paced by the clock, so nothing
# sounds while the tests run.
export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# Starts openbox and waits until it manages the screen.
start_wm() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended: $(cat "$work/openbox.log")"
    sleep 0.1
  done
  fail "openbox did not start within 10 s"
}

start_kira() {
  "$kira" "$@" >"$work/stdout" 2>"$work/stderr" &
  kira_pid=$!
}

# Runs kira with the arguments to its end without any display (a show it wrongly starts
# ends at once with status 3) and sets exit_code.
run_kira_to_end() {
  exit_code=0
  (unset DISPLAY; timeout 20 "$kira" "$@" >"$work/stdout" 2>"$work/stderr") || exit_code=$?
}

# True when the last second of raw float samples that SDL's disk driver wrote to $1
# holds a sound, not silence. (awk reads to the end: an early exit would fail od.)
holds_sound() {
  [ -s "$1" ] && tail -c 352800 "$1" | od -An -v -tf4 | tr -s ' ' '\n' |
    awk 'NF && ($1 + 0 > 0.05 || $1 + 0 < -0.05) { found = 1 } END { exit !found }'
}

# Waits up to window_wait_s until no region ($2...) of window $1 is all black, i.e. the show's
# frame is in each (a frame may reach the screen in strips); the screenshot is left in
# $work/shot.png.
wait_frame_shown() {
  local window=$1 deadline=$((SECONDS + window_wait_s))
  shift
  while [ $SECONDS -lt $deadline ]; do
    if import -window "$window" "$work/shot.png" 2>/dev/null; then
      regions_max "$work/shot.png" "$@"
      [[ " ${maxima[*]} " != *" 0 "* ]] && return 0
    fi
    sleep 0.2
  done
  fail "the show's frame did not appear in all of $* of the window within $window_wait_s s: brightest ${maxima[*]}"
}

# Fails unless the cursor is hidden with the pointer at $1 $2 of the screen.
expect_cursor_hidden() {
  local seen
  # By way of the corner, so that --sync sees a move even when the pointer is there already.
  xdotool mousemove 0 0 mousemove --sync "$1" "$2" || fail "cannot move the pointer"
  seen=$("$x_probe" cursor) || fail "cannot read the cursor"
  [ "$seen" = hidden ] || fail "the cursor is $seen over the show, expected hidden"
}

# Tab to "fullscreen", Space to clear it, Return for OK: a 1024x768 window titled "kira",
# whose id is left in found_window.
open_windowed_show() {
  local geometry
  wait_window 'darov dozav'
  kira_window_visible && fail "a window titled \"kira\" is up with the dialog"
  send_keys "$found_window" Tab space Return
  wait_window kira
  geometry=$(xdotool getwindowgeometry --shell "$found_window")
  grep -qx "WIDTH=1024" <<<"$geometry" && grep -qx "HEIGHT=768" <<<"$geometry" ||
    fail "the kira window is not 1024x768: $geometry"
}

escape_show() {
  send_keys "$1" Escape
  wait_exit "$escape_exit_s"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after Escape in the show, expected 0"
}

# Shows another program's white window over the region X Y W H ($1..$4) of the screen,
# waits until it is seen there, takes it away, and waits until the region is black again:
# the show repaints what a window uncovers.
cover_and_uncover() {
  local region="$3x$4+$1+$2" probe deadline
  mkfifo "$work/cover"
  "$x_probe" cover "$@" <"$work/cover" >"$work/cover.out" &
  probe=$!
  exec 4>"$work/cover"
  until grep -q covered "$work/cover.out"; do
    kill -0 "$probe" 2>/dev/null || fail "x_probe could not cover $region"
    sleep 0.05
  done
  import -window root "$work/covered.png" || fail "no screenshot of the covered screen"
  regions_max "$work/covered.png" "$region"
  [ "${maxima[0]}" != 0 ] || fail "the covering window does not show at $region"
  exec 4>&-
  wait "$probe" || fail "x_probe could not take its window away"
  deadline=$((SECONDS + 10))
  until import -window root "$work/uncovered.png" 2>/dev/null && region_black "$work/uncovered.png" "$region"; do
    [ $SECONDS -lt $deadline ] || fail "$region keeps the pixels of a window that has gone"
    sleep 0.1
  done
}

# Notes, until stop_window_watch, every window titled "kira" that shows, however briefly,
# in $work/kira-windows, one id a line.
window_watch_pid=""
start_window_watch() {
  (while kill -0 "$kira_pid" 2>/dev/null; do
     xdotool search --onlyvisible --name '^kira$' 2>/dev/null || true
     sleep 0.02
   done) >"$work/kira-windows" &
  window_watch_pid=$!
}
stop_window_watch() {
  end_process "$window_watch_pid"
  window_watch_pid=""
}

# Fails unless the show opened its full screen as one window, the one left in found_window.
expect_one_window() {
  local windows
  windows=$(sort -u "$work/kira-windows" | tr '\n' ' ')
  [ "$windows" = "$found_window " ] || fail "the show opened the windows $windows, expected only $found_window"
}

# Waits for the show's full screen on the 1920x1080 screen (with start_window_watch
# running) and fails unless it came as one window, made once for the renderer it has,
# covering the screen, with the 4:3 frame over its 1080 rows between black bars 240
# columns wide. The window is left in found_window and the screenshot in $work/shot.png.
expect_one_full_screen() {
  local geometry field
  wait_window kira
  wait_frame_shown root 1400x1+260+0 1400x1+260+540 1400x1+260+1072
  stop_window_watch
  expect_one_window
  geometry=$(xwininfo -id "$found_window")
  for field in 'Absolute upper-left X:  0' 'Absolute upper-left Y:  0' 'Width: 1920' 'Height: 1080'; do
    grep -q "^ *$field\$" <<<"$geometry" || fail "the kira window does not cover the screen: $geometry"
  done
  regions_max "$work/shot.png" 240x1080+0+0 240x1080+1680+0
  [ "${maxima[0]} ${maxima[1]}" = "0 0" ] || fail "the bars beside the frame are not black: brightest ${maxima[*]}"
}

# Fails unless kira (run with KIRA_PRESENT_STATS set) reported presenting its frames $1:
# "paced" or "unpaced".
expect_presented() {
  grep -Eqx "display: [0-9]+ frames presented in [0-9.]+ s, $1" "$work/stderr" ||
    fail "kira did not report frames presented $1"
}

case "$case_name" in
  dialog-escape)
    start_x
    start_kira
    wait_window 'darov dozav'
    kira_window_visible && fail "a window titled \"kira\" is up with the dialog"
    send_keys "$found_window" Escape
    wait_exit 10 no-kira-window
    [ "$exit_code" = 1 ] || fail "exit code $exit_code after Escape in the dialog, expected 1"
    ;;
  dialog-close)
    # The dialog asks the window manager, before it is mapped, for a title and a border
    # only, and to offer moving it only. What the window manager then allows is what
    # counts: openbox takes the size and moving from the hints (no resizing, so no
    # maximising either) but by its own rule never lets Motif hints remove its minimise
    # and close buttons ("dont let mwm hints kill any buttons"), so a close request that
    # arrives all the same must be Cancel.
    start_x
    start_wm
    start_kira
    wait_window 'darov dozav'
    hints=$(xprop -id "$found_window" _MOTIF_WM_HINTS)
    # Flags: functions and decorations; functions: move; decorations: border and title.
    grep -q '^_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x4, 0xa, ' <<<"$hints" || fail "the dialog's Motif hints: $hints"
    actions=$(xprop -id "$found_window" _NET_WM_ALLOWED_ACTIONS)
    grep -q '_NET_WM_ACTION_MOVE' <<<"$actions" || fail "the window manager does not let the dialog move: $actions"
    grep -Eq '_NET_WM_ACTION_(RESIZE|MAXIMIZE_HORZ|MAXIMIZE_VERT)' <<<"$actions" &&
      fail "the window manager lets the dialog be resized or maximised: $actions"
    "$x_probe" close "$found_window" || fail "cannot send a close request"
    wait_exit 10 no-kira-window
    [ "$exit_code" = 1 ] || fail "exit code $exit_code after a close request to the dialog, expected 1"
    ;;
  window-escape)
    start_x
    KIRA_PRESENT_STATS=1 start_kira
    open_windowed_show
    # The background lies on every even row of the frame; rows of it show the frame is
    # there. The show never draws column 0 nor row 767.
    wait_frame_shown "$found_window" 1023x1+1+2 1023x1+1+384 1023x1+1+766
    [ "$(identify -format '%w %h' "$work/shot.png")" = "1024 768" ] || fail "the screenshot is not 1024x768"
    regions_max "$work/shot.png" 1x768+0+0 1024x1+0+767
    [ "${maxima[0]}" = 0 ] || fail "column 0 of the frame is not black"
    [ "${maxima[1]}" = 0 ] || fail "row 767 of the frame is not black"
    expect_cursor_hidden 500 400
    escape_show "$found_window"
    [ ! -e "$work/out.txt" ] || fail "out.txt was created"
    expect_presented paced
    ;;
  unpaced)
    start_x
    KIRA_PRESENT_STATS=1 start_kira --unpaced
    open_windowed_show
    wait_frame_shown "$found_window" 1023x1+1+2
    escape_show "$found_window"
    expect_presented unpaced
    ;;
  window-destroyed)
    # A window destroyed by another program (not a close request) ends the show through
    # the display kit's error, with its report.
    start_x
    start_kira
    open_windowed_show
    wait_frame_shown "$found_window" 1023x1+1+2
    xdotool windowclose "$found_window" || fail "cannot destroy the kira window"
    wait_exit 10
    [ "$exit_code" = "$display_failure_status" ] ||
      fail "exit code $exit_code after the window was destroyed, expected $display_failure_status"
    grep -qx 'kira: display: the window was closed from outside the show' "$work/stderr" ||
      fail "no report of the lost window on standard error"
    ;;
  window-unmapped)
    # A window taken off the screen (minimised) and put back is no window destroyed: the
    # show runs on, and ends on Escape.
    start_x
    start_kira
    open_windowed_show
    wait_frame_shown "$found_window" 1023x1+1+2
    xdotool windowunmap --sync "$found_window" || fail "cannot unmap the kira window"
    xdotool windowmap --sync "$found_window" || fail "cannot map the kira window again"
    wait_window kira
    wait_frame_shown "$found_window" 1023x1+1+2 1023x1+1+766
    escape_show "$found_window"
    ;;
  display-lost)
    # The show's connection killed (xdotool windowkill), then the X server gone under the
    # dialog: each ends kira with status 3 and one line saying so, not Xlib's silent 1.
    lost_line='^kira: the connection to the display was lost'
    start_x
    start_kira
    open_windowed_show
    wait_frame_shown "$found_window" 1023x1+1+2
    xdotool windowkill "$found_window" || fail "cannot kill the show's connection"
    wait_exit 10
    [ "$exit_code" = "$display_failure_status" ] ||
      fail "exit code $exit_code after windowkill, expected $display_failure_status"
    [ "$(wc -l <"$work/stderr")" = 1 ] && grep -q "$lost_line" "$work/stderr" ||
      fail "windowkill did not give one line on the lost display"

    start_kira
    wait_window 'darov dozav'
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    wait_exit 10
    [ "$exit_code" = "$display_failure_status" ] ||
      fail "exit code $exit_code after the X server ended under the dialog, expected $display_failure_status"
    [ "$(wc -l <"$work/stderr")" = 1 ] && grep -q "$lost_line" "$work/stderr" ||
      fail "the X server's end under the dialog did not give one line on the lost display"
    ;;
  missing-music)
    # The show plays in silence, and says so first.
    start_x
    start_kira
    open_windowed_show
    grep -qx 'kira: cannot play the music qx-kirara.ogg: it does not exist; the show runs in silence' "$work/stderr" ||
      fail "no kira: line about the missing music: $(cat "$work/stderr")"
    escape_show "$found_window"
    ;;
  no-dialog)
    # The dialog's choices from the command line, and no dialog at all.
    start_x
    start_kira --windowed --no-dialog
    wait_window kira
    xdotool search --name '^darov dozav$' >/dev/null 2>&1 && fail "the dialog came up with --no-dialog"
    geometry=$(xdotool getwindowgeometry --shell "$found_window")
    grep -qx "WIDTH=1024" <<<"$geometry" || fail "--windowed did not give a 1024x768 window: $geometry"
    escape_show "$found_window"
    ;;
  fullscreen-escape)
    # The dialog's default: Return keeps "fullscreen" ticked. The 4:3 frame fills the
    # 1080 rows of a 16:9 screen at 1440 columns, with 240 black columns either side.
    start_x 1920x1080
    start_wm
    seen=$("$x_probe" cursor) || fail "cannot read the cursor"
    [ "$seen" != hidden ] || fail "the cursor probe finds the desktop's cursor hidden"
    start_kira
    wait_window 'darov dozav'
    start_window_watch
    send_keys "$found_window" Return
    expect_one_full_screen
    expect_cursor_hidden 960 540
    escape_show "$found_window"
    ;;
  fullscreen-bare)
    # An X server without a window manager (a kiosk, a bare xinit): kira makes its window
    # cover the screen itself, once, and the frame is laid out for it, centred between bars.
    start_x 1920x1080
    start_kira --fullscreen --no-dialog
    start_window_watch
    expect_one_full_screen
    escape_show "$found_window"
    ;;
  fullscreen-scaled)
    # Xvfb's OpenGL draws in software, so the show scales the frame itself. The screen's
    # centre must be the nearest-neighbour scaling of a 1024x768 frame, the pixel under
    # each screen pixel's centre, as ImageMagick's -sample takes it: the frame sampled
    # back out of it and scaled again gives the same centre. That frame bears the window's
    # marks: column 0 and row 767 black, the background on the even rows.
    start_x 1920x1080
    start_wm
    KIRA_PRESENT_STATS=1 start_kira
    wait_window 'darov dozav'
    send_keys "$found_window" Return
    wait_window kira
    wait_frame_shown root 1400x1+260+0 1400x1+260+540 1400x1+260+1072
    grep -q '^kira: display: the full screen is scaled on the processor: OpenGL draws in software' "$work/stderr" ||
      fail "the full screen was not scaled on the processor"
    convert "$work/shot.png" -crop 1440x1080+240+0 +repage "$work/centre.png"
    convert "$work/centre.png" -sample 1024x768 "$work/frame.png"
    convert "$work/frame.png" -sample 1440x1080 "$work/rescaled.png"
    differing=$(compare -metric AE "$work/centre.png" "$work/rescaled.png" null: 2>&1) || true
    [ "$differing" = 0 ] || fail "$differing pixels of the screen's centre are not the frame scaled by nearest neighbour"
    regions_max "$work/frame.png" 1x768+0+0 1024x1+0+767 1023x1+1+2 1023x1+1+384 240x1080+0+0
    [ "${maxima[0]} ${maxima[1]}" = "0 0" ] || fail "column 0 or row 767 of the frame on the screen is not black"
    [ "${maxima[2]}" != 0 ] && [ "${maxima[3]}" != 0 ] || fail "the frame on the screen shows no background"
    regions_max "$work/shot.png" 240x1080+0+0 240x1080+1680+0
    [ "${maxima[0]} ${maxima[1]}" = "0 0" ] || fail "the bars beside the frame are not black"
    cover_and_uncover 40 400 160 200
    expect_cursor_hidden 960 540
    escape_show "$found_window"
    ;;
  fullscreen-integer|fullscreen-integer-renderer)
    # kira --integer-scale on a 1080-line screen: the frame at 1x, centred, black on all
    # sides; scaled on the processor, as Xvfb's software OpenGL makes the show do, or by
    # SDL's renderer, as on a machine with a GPU.
    start_x 1920x1080
    start_wm
    [ "$case_name" = fullscreen-integer-renderer ] && export KIRA_SCALE_ON_RENDERER=1 KIRA_PRESENT_STATS=1
    start_kira --integer-scale
    wait_window 'darov dozav'
    send_keys "$found_window" Return
    wait_window kira
    wait_frame_shown root 1023x1+449+156 1023x1+449+540 1023x1+449+922
    regions_max "$work/shot.png" 1920x156+0+0 1920x157+0+923 448x1080+0+0 448x1080+1472+0 1x768+448+156
    [ "${maxima[*]}" = "0 0 0 0 0" ] || fail "the frame at 1x is not centred between black bars: brightest ${maxima[*]}"
    escape_show "$found_window"
    if [ "$case_name" = fullscreen-integer-renderer ]; then
      grep -q 'scaled on the processor' "$work/stderr" && fail "the full screen was scaled on the processor"
      expect_presented paced
    fi
    ;;
  sound)
    # SDL's PulseAudio driver plays the music into the server's sink, whose monitor
    # hears more than silence; the show still ends on Escape.
    export SDL_AUDIODRIVER=pulseaudio
    start_pulse
    start_x
    start_kira --windowed --no-dialog
    wait_window kira
    wait_sink_input "$window_wait_s"
    expect_sound "$sound_recordings"
    escape_show "$found_window"
    ;;
  music-given)
    # SDL's disk driver writes what the show hands the sound card to a file.
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
    start_x
    start_kira elsewhere/song.mp3
    open_windowed_show
    deadline=$((SECONDS + window_wait_s))
    until holds_sound "$work/sound.raw"; do
      [ $SECONDS -lt $deadline ] || fail "the show played no sound from the music it was given"
      sleep 0.5
    done
    escape_show "$found_window"
    ;;
  arguments)
    run_kira_to_end --help
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after --help, expected 0"
    head -1 "$work/stdout" | grep -qx 'Usage: kira \[OPTION\]\.\.\. \[MUSIC\]' || fail "--help does not start with the usage"
    grep -q -- '--unpaced' "$work/stdout" && grep -q -- '--integer-scale' "$work/stdout" &&
      grep -q -- '--gentle' "$work/stdout" &&
      grep -q '^Exit status' "$work/stdout" || fail "--help does not describe its options and the exit statuses"
    [ "$(awk 'length > 80' "$work/stdout")" = "" ] || fail "--help has lines wider than 80 columns"
    [ ! -s "$work/stderr" ] || fail "--help wrote to standard error"

    run_kira_to_end --version
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after --version, expected 0"
    grep -Eqx 'kira [0-9]+\.[0-9]+\.[0-9]+' "$work/stdout" || fail "--version printed: $(cat "$work/stdout")"

    for bad in --bogus -x "one.ogg two.ogg"; do
      # shellcheck disable=SC2086  # two arguments in one case
      run_kira_to_end $bad
      [ "$exit_code" = 2 ] || fail "exit code $exit_code after \"$bad\", expected 2"
      [ "$(wc -l <"$work/stderr")" = 1 ] && grep -q '^kira: .*usage: kira' "$work/stderr" ||
        fail "\"$bad\" did not give one line of usage error"
      [ ! -s "$work/stdout" ] || fail "\"$bad\" wrote to standard output"
    done
    ;;
  no-display)
    unset DISPLAY
    start_kira
    wait_exit 20
    [ "$exit_code" = "$display_failure_status" ] ||
      fail "exit code $exit_code without a display, expected $display_failure_status"
    grep -qx 'kira: display: cannot open a 1024x768 window: no display available' "$work/stderr" ||
      fail "no report of the missing display on standard error"
    ;;
  *)
    fail "unknown case"
    ;;
esac
echo "e2e $case_name: passed"
