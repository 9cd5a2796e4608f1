#!/usr/bin/env bash
# kira-capture.exe's face under Wine: the video needs ffmpeg.exe in PATH (one line when it
# is missing), a fake ffmpeg.exe found there gets every frame and writes the video, an
# existing output is replaced only with -y, and a batch makes a video of each song (its
# captures started as programs of their own) and skips them when run again; all in a
# folder with a space and non-ASCII letters.
#   capture_program.sh CAPTURE_EXE FAKE_FFMPEG_EXE WRITE_TEST_OGG
set -uo pipefail
capture=$1 fake=$2 write_ogg=$3
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../tools/windows/wine_run.sh
export WINEPREFIX=${WINEPREFIX:-$(dirname "$(readlink -f "$capture")")/wine-prefix}
unset WINEPATH

work=$(mktemp -d /tmp/kira-capture-program.XXXXXX)
trap 'rm -rf "$work"' EXIT
out="$work/out kirā ü"
mkdir -p "$out" "$work/fake"
cp "$fake" "$work/fake/ffmpeg.exe"
"$write_ogg" "$work/music.ogg" 1
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
failures=0
check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}
# Its messages end in CR LF, as Windows text does.
capture() {
  "$run" "$capture" --music "$(windows "$work/music.ogg")" --frames 2 --quiet "$@" 2>"$work/errors.crlf"
  local status=$?
  tr -d '\r' <"$work/errors.crlf" >"$work/errors"
  return $status
}

capture --video "$(windows "$out/show.mp4")"
status=$?
check "no ffmpeg.exe: status 1" test $status -eq 1
check "no ffmpeg.exe: one line that says so" \
  grep -qx 'kira-capture: --video needs the ffmpeg program, which is not installed (not found in PATH)' "$work/errors"
check "no ffmpeg.exe: nothing written" test -z "$(ls -A "$out")"

export WINEPATH="$(windows "$work/fake")" KIRA_FAKE_FFMPEG_LOG="$(windows "$work/ffmpeg.log")"
capture --video "$(windows "$out/show.mp4")" --trace "$(windows "$out/trace.csv")"
check "fake ffmpeg.exe: status 0" test $? -eq 0
check "fake ffmpeg.exe: the video made under its name" grep -qx video "$out/show.mp4"
check "fake ffmpeg.exe: two whole frames on its input" grep -qx "stdin $((2 * 1024 * 768 * 4))" "$work/ffmpeg.log"
check "fake ffmpeg.exe: the temporary name as its output" grep -q '^file:Z:.*\\out kirā ü\\\.show\.partial-[0-9]*\.mp4$' "$work/ffmpeg.log"
check "only the outputs are left" test "$(ls -A "$out" | tr '\n' ' ')" = "show.mp4 trace.csv "

# Windows drops a name's trailing dots: the two outputs are one file.
capture --trace "$(windows "$out/v.mp4.")" --video "$(windows "$out/v.mp4")"
check "outputs that differ only by a trailing dot: status 2" test $? -eq 2
check "outputs that differ only by a trailing dot: said so" grep -q "are the same file" "$work/errors"

echo old >"$out/trace.csv"
capture --trace "$(windows "$out/trace.csv")"
check "an existing output without -y: status 2" test $? -eq 2
check "an existing output without -y: one line" grep -qx "kira-capture: --trace .*trace.csv exists already (-y or --overwrite replaces it)" "$work/errors"
check "an existing output without -y: untouched" grep -qx old "$out/trace.csv"
capture --trace "$(windows "$out/trace.csv")" -y
check "with -y: status 0" test $? -eq 0
check "with -y: replaced by the whole trace" test "$(wc -l <"$out/trace.csv")" -eq 3
check "with -y: no temporary file left" test "$(ls -A "$out" | tr '\n' ' ')" = "show.mp4 trace.csv "
# A batch: each song's capture is this program started again, its lines and frame counts
# read back on a pipe; a song that cannot be played fails alone.
cp "$work/music.ogg" "$work/zwei ü.ogg"
echo "not music" >"$work/broken.ogg"
batch() {
  "$run" "$capture" --video-dir "$(windows "$out/videos")" --frames 2 -j 2 "$@" 2>"$work/errors.crlf"
  local status=$?
  tr -d '\r' <"$work/errors.crlf" >"$work/errors"
  return $status
}
batch "$(windows "$work/music.ogg")" "$(windows "$work/zwei ü.ogg")"
check "a batch of two songs: status 0" test $? -eq 0
check "a batch of two songs: both videos made" test "$(ls -A "$out/videos" | tr '\n' ' ')" = "music.mp4 zwei ü.mp4 "
check "a batch of two songs: its summary" grep -q "^kira-capture: 2 songs in .*: 2 videos made in" "$work/errors"
check "a batch of two songs: each capture got every frame" grep -qx "stdin $((2 * 1024 * 768 * 4))" "$work/ffmpeg.log"
batch "$(windows "$work/music.ogg")" "$(windows "$work/broken.ogg")" "$(windows "$work/zwei ü.ogg")"
check "a batch again with a broken song: status 1" test $? -eq 1
check "a batch again: the made videos skipped" grep -q "2 skipped, 1 failed" "$work/errors"
check "a batch again: the broken song told" grep -q "cannot play the music .*broken.ogg" "$work/errors"
exit $((failures > 0))
