#!/usr/bin/env bash
# kira.exe end to end under Wine: its own X server (Xvfb), real key events (xdotool),
# a screenshot (ImageMagick), in a fresh folder with a short music file; for the sound,
# its own PulseAudio server (Wine's audio driver plays into it) and the demo track.
#   wine_e2e.sh CASE KIRA_EXE WRITE_TEST_OGG [DEMO_TRACK]
# CASE: dialog-escape | window-escape | sound (needs DEMO_TRACK) | listen-inputs | listen-follows
set -euo pipefail

case_name=$1
kira=$(readlink -f "$2")
write_ogg=$3
demo_track=${4:+$(readlink -f "$4")}
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../tools/windows/wine_run.sh
export WINEPREFIX=${WINEPREFIX:-$(dirname "$kira")/wine-prefix-e2e}

window_wait_s=60  # Wine starts slower than a Linux program; a busy machine slower still
escape_exit_s=10
sound_recordings=10  # Recordings of the sink, one after the other, of which one must hold sound
program_name=kira.exe
listen_failure_status=3  # kira's exit status when it cannot listen
bass_hz=258.3984375  # The centre of bin 12 at 44100 Hz: 12 * 44100 / 2048
bass_bursts=8        # Bursts of the bass in the listened track
wine_monitor="Monitor of Null Output"  # Wine's microphone for the null sink's mix
key_settle_s=0.5  # Wine's window takes the focus a moment after X gives it
key_delay_ms=100

fail() {
  echo "wine e2e $case_name: $*" >&2
  [ -n "${work:-}" ] && [ -s "$work/stderr" ] && { echo "--- standard error:" >&2; tail -n 20 "$work/stderr" >&2; }
  exit 1
}

source "$here/../e2e/x_session.sh"
require_tools Xvfb xdotool import identify convert

work=$(mktemp -d /tmp/kira-wine-e2e.XXXXXX)
xvfb_pid=""
kira_pid=""
exit_code=""
found_window=""
cleanup() {
  end_process "$kira_pid" KILL
  # The Windows processes of this case belong to the wineserver of this display's run.
  [ -n "$xvfb_pid" ] && "$run" --stop-server 2>/dev/null || true
  end_process "$xvfb_pid"
  stop_pulse
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/../e2e/pulse_session.sh"
export PATH=$PATH:/usr/lib/wine

# A program that joins a wineserver started without a display (the one that made the
# prefix, say) finds its desktop without a display, and neither the dialog nor the window
# can open. The e2e cases have a prefix of their own (ctest gives it), and whatever server
# is left there is ended: this case's programs start a wineserver of their own, on this
# case's X server.
"$run" --stop-server

cd "$work"
if [ "$case_name" = sound ]; then
  [ -f "$demo_track" ] || fail "no demo track at \"$demo_track\""
  cp "$demo_track" qx-kirara.ogg
  # SDL's own choice of Windows audio driver, and Wine's own of its sound system
  # (PulseAudio first, when a server answers), as a user has them.
  unset SDL_AUDIODRIVER
  start_pulse
elif [ "${case_name#listen-}" != "$case_name" ]; then
  export SDL_AUDIODRIVER=dummy
  start_pulse
else
  "$write_ogg" qx-kirara.ogg 2 || fail "cannot write the music file"
  # Nothing sounds while these cases run.
  export SDL_AUDIODRIVER=dummy
fi

start_kira() {
  "$run" "$kira" "$@" >"$work/stdout" 2>"$work/stderr" &
  kira_pid=$!
}

# Starts kira.exe with its dialog and waits for the dialog, the show's window not up yet.
open_dialog() {
  start_kira
  wait_window 'darov dozav'
  if kira_window_visible; then fail "a window titled \"kira\" is up with the dialog"; fi
}

start_x
case "$case_name" in
  dialog-escape)
    open_dialog
    send_keys "$found_window" Escape
    wait_exit "$escape_exit_s" no-kira-window
    [ "$exit_code" = 1 ] || fail "exit code $exit_code after Escape in the dialog, expected 1"
    ;;
  window-escape)
    open_dialog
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
  sound)
    # The music reaches the sound server: a stream plays into its sink, and the sink's
    # monitor hears more than silence. Then the show still ends on Escape.
    start_kira --windowed --no-dialog
    wait_window kira
    wait_sink_input "$window_wait_s"
    expect_sound "$sound_recordings"
    send_keys "$found_window" Escape
    wait_exit "$escape_exit_s"
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after Escape in the show, expected 0"
    ;;
  listen-inputs)
    # Outputs first, then microphones; the null sink's mix is one of Wine's microphones.
    "$run" "$kira" --list-inputs >"$work/stdout" 2>"$work/stderr" || fail "--list-inputs failed"
    sed -i 's/\r$//' "$work/stdout"  # Windows ends its lines with CR LF
    grep -q '^What an output plays' "$work/stdout" && grep -q '^\* {0\.0\.0\.' "$work/stdout" &&
      sed -n '/^Microphones/,$p' "$work/stdout" | grep -q "  $wine_monitor\$" ||
      fail "--list-inputs printed: $(cat "$work/stdout")"
    status=0
    "$run" "$kira" --listen=nonesuch --no-dialog --windowed >"$work/stdout" 2>"$work/stderr" || status=$?
    sed -i 's/\r$//' "$work/stderr"
    [ "$status" = "$listen_failure_status" ] && grep -q '^kira: cannot listen: .*no sound input named nonesuch$' "$work/stderr" &&
      grep -q "$wine_monitor" "$work/stderr" || fail "--listen=nonesuch: status $status"
    # The default output's mix: Wine 8 takes a loopback recording's set-up but has no
    # recording client for an output, so kira says so in one line; a Wine that records
    # it brings the show up.
    start_kira --listen --no-dialog --windowed
    deadline=$((SECONDS + window_wait_s))
    while kill -0 "$kira_pid" 2>/dev/null && ! kira_window_visible && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    if kill -0 "$kira_pid" 2>/dev/null; then
      wait_window kira
      send_keys "$found_window" Escape
      wait_exit "$escape_exit_s"
      [ "$exit_code" = 0 ] || fail "exit code $exit_code after Escape, expected 0"
    else
      wait_exit "$escape_exit_s"
      sed -i 's/\r$//' "$work/stderr"
      [ "$exit_code" = "$listen_failure_status" ] && [ "$(wc -l <"$work/stderr")" = 1 ] &&
        grep -q '^kira: cannot listen: ' "$work/stderr" || fail "--listen ended with status $exit_code"
    fi
    ;;
  listen-follows)
    # A bass pattern played into the null sink: the trace's bass rises and falls with it,
    # and is silent again once it ends.
    require_tools ffmpeg paplay
    ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=$bass_hz:sample_rate=44100:duration=6" \
      -af "volume=volume='4*(between(mod(t,1.5),0,0.3)+between(mod(t,1.5),0.7,0.9))':eval=frame" -ac 2 bass.wav ||
      fail "cannot make the track"
    start_kira "--listen=$wine_monitor" --no-dialog --windowed --trace t.csv
    wait_window kira
    sleep 1
    timeout 30 paplay -d "$pulse_sink" bass.wav || fail "paplay could not play into $pulse_sink"
    sleep 1
    send_keys "$found_window" Escape
    wait_exit "$escape_exit_s"
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after Escape, expected 0"
    # Rises of the bass above a third of its peak; dips shorter than 150 ms are one burst.
    read -r bursts trailing < <(awk -F, 'NR > 1 { t[NR] = $2; b[NR] = $5 + 0; if (b[NR] > max) max = b[NR]; n = NR }
      END {
        for (i = 2; i <= n; ++i) {
          if (!on && b[i] > max / 3) { on = 1; if (!count || t[i] - down >= 150) ++count }
          else if (on && b[i] < max / 3) { on = 0; down = t[i] }
        }
        for (i = n; i > 1 && t[n] - t[i] < 500; --i) if (b[i] != 0) loud++
        print count + 0, loud + 0
      }' t.csv)
    [ "$bursts" = "$bass_bursts" ] || fail "the trace has $bursts bursts of the bass, expected $bass_bursts"
    [ "$trailing" = 0 ] || fail "the bass is still heard after the track ended ($trailing rows)"
    ;;
  *)
    fail "unknown case"
    ;;
esac
echo "wine e2e $case_name: passed"
