#!/usr/bin/env bash
# kira-capture on music made to do harm (make_hostile_music.py): each file is refused as
# not music or plays as long as the ffmpeg program's own decoding of it lasts, opening no
# other file and no socket, within a bound of memory; and a capture's reading of the
# music costs about the same at any frame rate.
#   hostile_music_test.sh KIRA_CAPTURE MAKE_HOSTILE_MUSIC
set -euo pipefail
capture=$(readlink -f "$1")
work=$(mktemp -d /tmp/kira-hostile.XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$2" "$work/music"
cd "$work/music"

# The leak checker cannot run under a tracer; the sanitized build's other runs check leaks.
traced() { ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" strace -f -qq "$@"; }

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# capture NAME ARGS...: runs kira-capture on the music NAME with a trace, under GNU time;
# sets status, rows (frames traced, or -1), peak (kilobytes resident) and errors.
capture() {
  local name=$1
  shift
  rm -f "$work/trace.csv"
  status=0
  /usr/bin/time -f %M -o "$work/peak" timeout 120 "$capture" --quiet --music "$name" --trace "$work/trace.csv" "$@" \
    2>"$work/errors" || status=$?
  peak=$(tail -n1 "$work/peak")
  errors=$(grep -v '^Command exited' "$work/errors" || true)
  rows=-1
  if [ -f "$work/trace.csv" ]; then rows=$(($(wc -l <"$work/trace.csv") - 1)); fi
}

# Frames at 60 fps that the ffmpeg program's own decoding of the first audio stream lasts.
ffmpeg_rows() {
  local rate frames
  rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$1")
  frames=$(($(ffmpeg -nostdin -v quiet -i "$1" -map 0:a:0 -ac 1 -f f32le - | wc -c) / 4))
  echo $(((frames * 60 + rate - 1) / rate))
}

readonly kPeakKilobytes=$((400 * 1024))  # Resident memory a capture may reach on any of these files
readonly kRefused="it is not music kira can read"

# Names other files, addresses or devices, or is not sound at all: refused, having read
# nothing but its own bytes.
for name in manifest.mpd local.mpd session.sdp script.ffconcat playlist.m3u8 tune.vgm picture.png \
  claims-2-GB-item.wav absurd-granule.ogg; do
  capture "$name" --seconds music
  [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1"
  [[ $errors == *"$kRefused"* ]] || fail "$name: said \"$errors\""
  [ "$peak" -le "$kPeakKilobytes" ] || fail "$name: $peak KB resident"
done

# States no length, states one it cannot hold, or is cut short of the one it states:
# --seconds music lasts as long as the music really does.
for name in streamed.webm streamed.mkv streamed.flac absurd.rf64 absurd-duration.mkv absurd-granule.opus \
  cut-xing.mp3 cut.flac cut-faststart.m4a pictures.mkv two-streams.mkv three-seconds.wav; do
  capture "$name" --seconds music
  expected=$(ffmpeg_rows "$name")
  [ "$status" -eq 0 ] || fail "$name: exit status $status ($errors)"
  [ "$rows" -eq "$expected" ] || fail "$name: $rows frames, where its music lasts $expected"
  [ "$peak" -le "$kPeakKilobytes" ] || fail "$name: $peak KB resident"
done
# A stream's length in its own time base: three seconds are 180 frames.
capture three-seconds.wav --seconds music
[ "$rows" -eq 180 ] || fail "three-seconds.wav: $rows frames, not 180"
# Only the first audio stream is heard: bin 12, not the second stream's bin 80.
capture two-streams.mkv --seconds 1
awk -F, 'NR == 31 && !($5 > 0.1 && $7 < $5 / 100) { exit 1 }' "$work/trace.csv" ||
  fail "two-streams.mkv: frame 30 reads bin 12 $(awk -F, 'NR == 31 { print $5 }' "$work/trace.csv"), bin 80 $(awk -F, 'NR == 31 { print $7 }' "$work/trace.csv")"

# No socket, and no open after the music's own but of the music, the whole show through
# (the silent show, for the files refused).
for name in manifest.mpd local.mpd session.sdp script.ffconcat playlist.m3u8; do
  rm -f "$work/trace.csv"
  traced -e trace=open,openat,creat,socket,connect,bind -o "$work/calls" \
    "$capture" --quiet --allow-silence --music "$name" --seconds 1 --trace "$work/trace.csv" 2>/dev/null ||
    fail "$name: the silent show failed"
  if grep -qE 'socket\(|connect\(|bind\(' "$work/calls"; then fail "$name: made a socket"; fi
  if grep -q secret "$work/calls"; then fail "$name: opened $(grep secret "$work/calls" | head -n1)"; fi
  # The process's own views of itself (/proc, /sys) are no files of the user's.
  awk -v music="\"$name\"" '/open/ && index($0, music) { seen = 1; next }
    seen && /open/ && !/"\/(proc|sys)\// { print; bad = 1 } END { exit bad }' \
    "$work/calls" >"$work/others" || fail "$name: opened after the music: $(head -n1 "$work/others")"
done

# Reading the music costs the same at 1, 20 and 60 frames a second: counted as reads of
# the file, a jump past the recent samples decodes on instead of from the start.
reads() {
  rm -f "$work/trace.csv"
  traced -c -e trace=read -o "$work/counts" "$capture" --quiet --music minute.mp3 --seconds 20 --fps "$1" \
    --trace "$work/trace.csv"
  awk '$NF == "read" { print $4 }' "$work/counts"
}
at60=$(reads 60)
for fps in 1 20; do
  count=$(reads "$fps")
  [ "$count" -le $((at60 * 3 / 2)) ] || fail "minute.mp3 at $fps fps: $count reads, against $at60 at 60 fps"
done

[ "$failures" -eq 0 ] || exit 1
echo "every hostile file refused or played for its length"
