#!/usr/bin/env bash
# kira-capture's videos against their floors, measured side by side in one run:
# 1. a 1080p capture against the ffmpeg program alone encoding the same 1080p frames with
#    the same arguments (recorded from the capture itself), read from a file in memory;
# 2. a batch of 8 short songs with -j 8 against the same 8 captures started by hand at once;
# 3. the peak memory of a 2160p capture (kira-capture itself, and its ffmpeg).
# Prints "NAME ratio" lines (speed over the floor's speed: 1.00 is as fast as the floor),
# then the absolute figures. Runs are interleaved, the median of each taken.
#   bench/capture_rates.sh [BUILD_DIR] [repetitions]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
repetitions=${2:-3}
capture=$build/kira-capture
music=$build/show/qx-kirara.ogg
for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "capture_rates: $tool is missing" >&2; exit 2; }
done
[ -x "$capture" ] && [ -f "$music" ] || { echo "capture_rates: build kira-capture and demo_track in $build first" >&2; exit 2; }
seconds=4          # Of the show in the 1080p comparison
song_seconds=6     # Of each song of the batch
work=$(mktemp -d /tmp/kira-capture-rates.XXXXXX)
# The raw frames are kept in memory where there is room, so that reading them costs the
# floor nothing a pipe would not.
raw_dir=$work
[ -d /dev/shm ] && raw_dir=$(mktemp -d /dev/shm/kira-capture-rates.XXXXXX)
trap 'rm -rf "$work" "$raw_dir"' EXIT

# An ffmpeg that notes its arguments, one a line, and runs the real one.
real_ffmpeg=$(command -v ffmpeg)
mkdir "$work/bin"
cat >"$work/bin/ffmpeg" <<EOF
#!/bin/sh
printf '%s\n' "\$@" > "$work/ffmpeg-arguments"
exec "$real_ffmpeg" "\$@"
EOF
chmod +x "$work/bin/ffmpeg"

# Real seconds of a command.
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Times the commands A and B in turn, repetitions times, and sets a_s and b_s to their medians.
measure_pair() {
  : >"$work/a.times"
  : >"$work/b.times"
  for _ in $(seq "$repetitions"); do
    timed "$1" >>"$work/a.times"
    timed "$2" >>"$work/b.times"
  done
  a_s=$(median <"$work/a.times")
  b_s=$(median <"$work/b.times")
}

# 1. The same 1080p frames: written as PNG by the capture, turned into raw bgr0 words.
"$capture" --music "$music" --seconds "$seconds" --size 1080p --png "$work/png" --quiet
ffmpeg -v error -i "$work/png/frame-%06d.png" -f rawvideo -pix_fmt bgr0 "$raw_dir/frames.raw"
rm -rf "$work/png"
capture_1080p() { PATH="$work/bin:$PATH" "$capture" --music "$music" --seconds "$seconds" --size 1080p -y --quiet --video "$work/capture.mp4"; }
capture_1080p
# The capture's own arguments, with the file of frames for its pipe and another output.
mapfile -t arguments <"$work/ffmpeg-arguments"
for i in "${!arguments[@]}"; do
  [ "${arguments[$i]}" = pipe:0 ] && arguments[$i]=$raw_dir/frames.raw
done
arguments[${#arguments[@]}-1]=file:$work/alone.mp4
ffmpeg_alone() { "$real_ffmpeg" "${arguments[@]}"; }

measure_pair capture_1080p ffmpeg_alone
capture_s=$a_s alone_s=$b_s
rm -f "$raw_dir/frames.raw"

# 2. Eight songs of different tones, made by the batch and by hand.
mkdir "$work/songs"
for n in 1 2 3 4 5 6 7 8; do
  ffmpeg -v error -f lavfi -i "sine=frequency=$((200 + 20 * n)):duration=$song_seconds" -ac 2 -c:a libvorbis \
    "$work/songs/song$n.ogg"
done
batch() { rm -rf "$work/batch"; "$capture" --video-dir "$work/batch" -j 8 --quiet "$work"/songs/*.ogg; }
by_hand() {
  rm -rf "$work/hand"
  mkdir "$work/hand"
  local pids=() song
  for song in "$work"/songs/*.ogg; do
    "$capture" --music "$song" --seconds music --quiet --video "$work/hand/$(basename "$song" .ogg).mp4" &
    pids+=($!)
  done
  wait "${pids[@]}"
}
measure_pair batch by_hand
batch_s=$a_s hand_s=$b_s

# 3. Peak resident memory of a 2160p capture: kira-capture's own, with an ffmpeg that only
# reads the frames (GNU time's peak is the largest of a process and its children, and the
# capture then reports a video that was never made), and the real ffmpeg's.
peak() { sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$1"; }
mkdir "$work/discard" "$work/timed"
printf '#!/bin/sh\nexec cat >/dev/null\n' >"$work/discard/ffmpeg"
printf '#!/bin/sh\nexec /usr/bin/time -v -o "%s" "%s" "$@"\n' "$work/ffmpeg-4k.time" "$real_ffmpeg" >"$work/timed/ffmpeg"
chmod +x "$work/discard/ffmpeg" "$work/timed/ffmpeg"
PATH="$work/discard:$PATH" /usr/bin/time -v -o "$work/capture-4k.time" "$capture" --music "$music" \
  --seconds "$seconds" --size 2160p --quiet --video "$work/discard.mp4" 2>/dev/null || true
PATH="$work/timed:$PATH" "$capture" --music "$music" --seconds "$seconds" --size 2160p --quiet --video "$work/4k.mp4"
capture_kb=$(peak "$work/capture-4k.time")
ffmpeg_kb=$(peak "$work/ffmpeg-4k.time")

echo "capture_1080p_vs_ffmpeg_alone $(awk -v a="$alone_s" -v c="$capture_s" 'BEGIN { printf "%.2f", a / c }')"
echo "batch_j8_vs_by_hand $(awk -v b="$batch_s" -v h="$hand_s" 'BEGIN { printf "%.2f", h / b }')"
echo "-- ${seconds} s of 1080p60: capture ${capture_s} s, ffmpeg alone ${alone_s} s (medians of $repetitions)"
echo "-- 8 songs of ${song_seconds} s: batch -j 8 ${batch_s} s, by hand ${hand_s} s"
echo "-- 2160p capture: peak resident memory ${capture_kb} kB in kira-capture, ${ffmpeg_kb} kB in its ffmpeg"
echo "-- load average: $(cut -d' ' -f1-3 /proc/loadavg)"
