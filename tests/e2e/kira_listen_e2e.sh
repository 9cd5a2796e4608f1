#!/usr/bin/env bash
# End-to-end cases of kira --listen: a PulseAudio server of the case's own with a null sink
# as the default output, a track with a known bass pattern played into it by paplay, and
# the show's trace, under Xvfb, held against what kira-capture sees in the same track.
#   kira_listen_e2e.sh CASE KIRA KIRA_CAPTURE
# CASE: follows | lost | errors | capture
set -euo pipefail

case_name=$1
kira=$2
kira_capture=$3

window_wait_s=40     # A window must appear within this many seconds; a window wait then says it goes on
escape_exit_s=${KIRA_E2E_EXIT_SECONDS:-2}  # The show ends within this many seconds of Escape
listen_failure_status=3  # kira's exit status when it cannot listen
frame_ms=17          # One frame of the show at 60 per second, rounded up
program_name=kira
bass_hz=258.3984375  # The centre of bin 12 at 44100 Hz: 12 * 44100 / 2048
pattern_edges=16     # Rises and falls of the bass in the track

fail() {
  echo "e2e listen $case_name: $*" >&2
  if [ -n "${work:-}" ] && [ -s "$work/stderr" ]; then
    echo "--- kira's standard error:" >&2
    cat "$work/stderr" >&2
  fi
  exit 1
}

source "$(cd "$(dirname "$0")" && pwd)/x_session.sh"
require_tools Xvfb xdotool ffmpeg paplay

work=$(mktemp -d /tmp/kira-listen.XXXXXX)
xvfb_pid=""
kira_pid=""
exit_code=""
found_window=""
cleanup() {
  end_process "$kira_pid" KILL
  end_process "$xvfb_pid"
  stop_pulse
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
source "$(cd "$(dirname "$0")" && pwd)/pulse_session.sh"
cd "$work"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

start_kira() {
  "$kira" "$@" >"$work/stdout" 2>"$work/stderr" &
  kira_pid=$!
}

# The track: 6 s of a bass tone on bin 12, on for 0.3 s and 0.2 s in every 1.5 s, so that
# its rises and falls come at uneven times and a lag of a beat cannot pass for none.
# With $1 (seconds), the pattern starts after that much silence, in late.wav.
make_track() {
  local lead=${1:-0} name=bass.wav
  [ "$lead" = 0 ] || name=late.wav
  ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=$bass_hz:sample_rate=44100:duration=6" \
    -af "volume=volume='4*gte(t,$lead)*(between(mod(t-$lead,1.5),0,0.3)+between(mod(t-$lead,1.5),0.7,0.9))':eval=frame" \
    -ac 2 "$name" || fail "cannot make the track"
}

# Prints "up MS" or "down MS" for each time (elapsed_ms) at which bin 12 of the trace $1
# rises above, or falls below, a third of its largest value, from row $2 on (2 unless given).
# A dip shorter than the track's gaps joins the beats around it, and a blip shorter than its
# beats is left out: a loaded machine lets paplay's stream run dry for a moment now and then,
# which the show hears as it should, but which is no rise or fall of the track.
bass_edges() {
  awk -F, -v from="${2:-2}" -v dip_ms=150 -v blip_ms=60 '
    NR >= from { t[NR] = $2; b[NR] = $5 + 0; if (b[NR] > max) max = b[NR]; n = NR }
    END {
      for (i = from; i <= n; ++i) {
        if (!on && b[i] > max / 3) { on = 1; up[++beats] = t[i] }
        else if (on && b[i] < max / 3) { on = 0; down[beats] = t[i] }
      }
      if (on) down[beats] = t[n]
      kept = 0
      for (k = 1; k <= beats; ++k) {
        if (kept && up[k] - last_down < dip_ms) { last_down = down[k]; continue }
        if (kept && last_down - last_up >= blip_ms) print "up", last_up "\ndown", last_down
        last_up = up[k]; last_down = down[k]; kept = 1
      }
      if (kept && last_down - last_up >= blip_ms) print "up", last_up "\ndown", last_down
    }' "$1"
}

# Checks that the edges $1 follow the capture's edges $2 at one lag: the same rises and
# falls ($3 of them, all of the track's unless given), each late by the same time within
# two frames and the sink's latency.
expect_pattern_followed() {
  local latency_ms spread
  latency_ms=$(timeout 5 pactl list sinks | awk '/^\tLatency:/ { if ($2 / 1000 > max) max = $2 / 1000 } END { printf "%d", max + 1 }')
  [ "$(wc -l <"$1")" = "${3:-$pattern_edges}" ] ||
    fail "the trace has $(wc -l <"$1") rises and falls of the bass, expected ${3:-$pattern_edges}: $(tr '\n' ' ' <"$1")"
  spread=$(paste "$1" "$2" | awk '$1 != $3 { print "mismatch"; exit } { d = $2 - $4; if (NR == 1 || d < lo) lo = d; if (NR == 1 || d > hi) hi = d }
    END { if (NR) print hi - lo }')
  [ "$spread" != mismatch ] || fail "the trace's rises and falls do not pair with the capture's"
  [ "$spread" -le $((2 * frame_ms + latency_ms)) ] ||
    fail "the lag behind the track varies by $spread ms, more than two frames and the sink's $latency_ms ms"
}

# Rows of the trace $1 (after the header) whose bin 12 is not exactly 0, among rows $2..$3.
sounding_rows() { awk -F, -v from="$2" -v to="$3" 'NR > from && NR <= to && $5 + 0 != 0 { n++ } END { print n + 0 }' "$1"; }

# Plays the track into sink $1, to its end.
play_into() {
  timeout 30 paplay -d "$1" bass.wav || fail "paplay could not play into $1"
}

case "$case_name" in
  follows)
    make_track
    "$kira_capture" --music bass.wav --seconds music --trace capture.csv --quiet || fail "kira-capture failed on the track"
    bass_edges capture.csv >capture.edges
    start_pulse
    start_x
    start_kira --listen --no-dialog --windowed --trace t.csv
    wait_window kira
    sleep 1
    play_into "$pulse_sink"
    sleep 1
    # A new default output mid-show: the show follows it without being told.
    timeout 5 pactl load-module module-null-sink sink_name=second >/dev/null || fail "cannot add a second sink"
    timeout 5 pactl set-default-sink second || fail "cannot make the second sink the default"
    sleep 1
    play_into second
    sleep 1
    send_keys "$found_window" Escape
    wait_exit "$escape_exit_s"
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after Escape, expected 0"
    [ -s t.csv ] || fail "no trace was written"
    [ ! -s "$work/stderr" ] || fail "kira said something while it listened"
    # The trace in two halves: up to the switch, and after it (where the first track had
    # long ended, and the second started 1 s after the switch).
    first_end_ms=$(bass_edges t.csv | awk 'NR == '"$pattern_edges"' { print $2 }')
    [ -n "$first_end_ms" ] || fail "the trace does not hold the first track's pattern: $(bass_edges t.csv | tr '\n' ' ')"
    split=$(awk -F, -v after="$first_end_ms" 'NR > 1 && $2 > after + 1000 { print NR; exit }' t.csv)
    bass_edges t.csv | head -n "$pattern_edges" >first.edges
    expect_pattern_followed first.edges capture.edges
    bass_edges t.csv "$split" >second.edges
    [ -s second.edges ] || fail "the trace heard nothing after the default output changed"
    expect_pattern_followed second.edges capture.edges
    # Before the first track and between the two, the computer played nothing: zeros.
    first_up_row=$(awk -F, -v at="$(head -n 1 first.edges | cut -d' ' -f2)" 'NR > 1 && $2 == at { print NR; exit }' t.csv)
    [ "$(sounding_rows t.csv 1 $((first_up_row - 10)))" = 0 ] || fail "bin 12 was not 0 before anything played"
    [ "$(sounding_rows t.csv $((split - 30)) $((split - 1)))" = 0 ] || fail "bin 12 was not 0 between the tracks"
    ;;
  lost)
    start_pulse
    timeout 5 pactl load-module module-null-sink sink_name=second >/dev/null || fail "cannot add a second sink"
    start_x
    start_kira --listen=second.monitor --no-dialog --windowed
    wait_window kira
    timeout 5 pactl unload-module module-null-sink || fail "cannot remove the sinks"
    until grep -q . "$work/stderr"; do
      kill -0 "$kira_pid" 2>/dev/null || fail "kira ended when its input went away"
      sleep 0.1
    done
    grep -qx 'kira: the sound input second.monitor is gone; the show goes on in silence' "$work/stderr" ||
      fail "no one line about the lost input"
    stop_pulse
    until [ "$(wc -l <"$work/stderr")" -ge 2 ]; do
      kill -0 "$kira_pid" 2>/dev/null || fail "kira ended when the sound server went away"
      sleep 0.1
    done
    grep -qx 'kira: the sound server went away; the show goes on in silence' "$work/stderr" ||
      fail "no one line about the server's end"
    send_keys "$found_window" Escape
    wait_exit "$escape_exit_s"
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after Escape in a show that lost its sound, expected 0"
    ;;
  errors)
    # No server: one line and status 3, before any window.
    code=0
    PULSE_SERVER=unix:$work/no-server timeout 20 "$kira" --listen --no-dialog >stdout 2>stderr || code=$?
    [ "$code" = "$listen_failure_status" ] || fail "exit code $code without a sound server, expected $listen_failure_status"
    [ "$(wc -l <stderr)" = 1 ] && grep -q '^kira: cannot listen: no sound server answers' stderr ||
      fail "without a sound server: $(cat stderr)"
    start_pulse
    code=0
    timeout 20 "$kira" --list-inputs >inputs 2>stderr || code=$?
    [ "$code" = 0 ] || fail "--list-inputs: exit code $code: $(cat stderr)"
    grep -Eq "^\* $pulse_sink\.monitor " inputs || fail "--list-inputs does not mark the default output's sound: $(cat inputs)"
    code=0
    timeout 20 "$kira" --listen=no-such-device --no-dialog >stdout 2>stderr || code=$?
    [ "$code" = "$listen_failure_status" ] || fail "exit code $code for an unknown device, expected $listen_failure_status"
    [ "$(head -n 1 stderr)" = "kira: cannot listen: the sound server has no input named no-such-device" ] ||
      fail "for an unknown device: $(cat stderr)"
    grep -Eq "^\* $pulse_sink\.monitor " stderr || fail "an unknown device does not list the inputs there are"
    code=0
    timeout 20 "$kira_capture" --listen 1 --input no-such-device --trace t.csv >stdout 2>stderr || code=$?
    [ "$code" = 1 ] && grep -qx "kira-capture: cannot listen: the sound server has no input named no-such-device" stderr ||
      fail "kira-capture --input no-such-device: status $code, $(cat stderr)"
    [ ! -e t.csv ] || fail "kira-capture wrote a trace though it could not listen"
    ;;
  capture)
    # kira-capture --listen 5 while the track plays: a 5 s video whose sound, and whose
    # show, are what was played. The track starts with silence, so that its pattern's start
    # lies within the recording however soon paplay starts (the null sink holds a new
    # stream's first second or two back, so its end does not).
    make_track 0.7
    "$kira_capture" --music late.wav --seconds 5 --trace reference.csv --quiet || fail "kira-capture failed on the track"
    bass_edges reference.csv >reference.edges
    start_pulse
    export TMPDIR=$work/tmp
    mkdir "$TMPDIR"
    timeout 30 paplay -d "$pulse_sink" late.wav &
    player=$!
    code=0
    timeout 60 "$kira_capture" --listen 5 --video show.mp4 --trace recorded.csv --keep-recording heard.wav --quiet \
      2>"$work/stderr" || code=$?
    wait "$player" || fail "paplay could not play the track"
    [ "$code" = 0 ] || fail "kira-capture --listen ended with $code"
    for file in show.mp4 heard.wav; do
      length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file") || fail "ffprobe cannot read $file"
      awk -v s="$length" 'BEGIN { exit !(s > 4.95 && s < 5.05) }' || fail "$file lasts $length s, expected 5"
    done
    [ "$(wc -l <recorded.csv)" = 301 ] || fail "the capture on the recording has $(($(wc -l <recorded.csv) - 1)) frames, expected 300"
    bass_edges recorded.csv >recorded.edges
    head -n "$(wc -l <recorded.edges)" reference.edges >reference.cut
    [ "$(wc -l <recorded.edges)" -ge 6 ] || fail "the recording holds too little of the track: $(tr '\n' ' ' <recorded.edges)"
    expect_pattern_followed recorded.edges reference.cut "$(wc -l <reference.cut)"
    # The video's sound track is the recording: the same bass, not silence.
    ffmpeg -nostdin -v error -i show.mp4 -vn -ac 1 -f s16le - | od -An -v -td2 -w2 |
      awk '{ s += ($1 < 0 ? -$1 : $1); n++ } END { exit !(n > 0 && s / n > 1000) }' || fail "the video's sound track is silent"
    # A recording that is not kept leaves nothing behind.
    "$kira_capture" --listen 0.5 --trace quiet.csv --quiet || fail "kira-capture --listen without --keep-recording failed"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "the temporary recording was left behind: $(ls "$TMPDIR")"
    ;;
  *) fail "unknown case $case_name" ;;
esac
