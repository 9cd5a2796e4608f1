#!/usr/bin/env bash
# Makes the table of music files in other formats than Ogg Vorbis that the tests play,
# each three seconds of a sine centred on spectrum bin 12 at the file's rate (half of full
# scale, 0.35 in either channel of a stereo file), with the ffmpeg program; beside each, NAME.f32, the program's own decoding
# of it (raw float samples, interleaved), which is what a captured video's sound is made of.
#   make_music_table.sh FOLDER
set -euo pipefail
out=$1
mkdir -p "$out"

# make NAME RATE CHANNELS [ffmpeg output options...]
make() {
  local name=$1 rate=$2 channels=$3
  shift 3
  # Bin 12 of a 2048-point spectrum: 12 * rate / 2048 Hz (258.4 Hz at 44100).
  local frequency
  frequency=$(awk "BEGIN { print 12 * $rate / 2048 }")
  ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=$frequency:sample_rate=$rate:duration=3" \
    -af "volume=4" -ac "$channels" "$@" "$out/$name.part"
  mv "$out/$name.part" "$out/$name"
  ffmpeg -nostdin -v error -y -i "$out/$name" -map 0:a:0 -f f32le "$out/$name.f32"
}

make sine.mp3 44100 2 -c:a libmp3lame -f mp3
make sine.m4a 44100 2 -c:a aac -f ipod
make sine.flac 44100 2 -f flac
make sine16.wav 44100 2 -c:a pcm_s16le -f wav
make sinefloat.wav 44100 2 -c:a pcm_f32le -f wav
make sine.opus 48000 2 -c:a libopus -f ogg
make mono.mp3 44100 1 -c:a libmp3lame -f mp3
make surround.m4a 44100 6 -c:a aac -f ipod
make sine.aiff 22050 2 -f aiff
make alac.m4a 44100 2 -c:a alac -f ipod
# Written to a pipe, as a recorder writes a stream: no length in its header.
ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=258.3984375:sample_rate=44100:duration=3" -af "volume=4" \
  -ac 2 -c:a flac -f matroska pipe:1 | cat >"$out/streamed.mkv"
ffmpeg -nostdin -v error -y -i "$out/streamed.mkv" -map 0:a:0 -f f32le "$out/streamed.mkv.f32"

# A video: pictures first in the file, then the sound.
frequency=$(awk "BEGIN { print 12 * 44100 / 2048 }")
ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=3 \
  -f lavfi -i "sine=frequency=$frequency:sample_rate=44100:duration=3" -af "volume=4" \
  -map 0:v -map 1:a -c:v mpeg4 -c:a aac -f mp4 "$out/video.mp4.part"
mv "$out/video.mp4.part" "$out/video.mp4"
ffmpeg -nostdin -v error -y -i "$out/video.mp4" -map 0:a:0 -f f32le "$out/video.mp4.f32"

# Files that are not what they seem: pictures with no sound, an MP3 cut short, and an MP3
# whose rate changes midway (two files of different rates one after the other).
ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg4 -f mp4 "$out/silent-video.mp4"
head -c 20000 "$out/sine.mp3" >"$out/cut.mp3"
ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=258:sample_rate=22050:duration=1 -c:a libmp3lame \
  -write_xing 0 -f mp3 "$out/rate-a.part"
ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=258:sample_rate=44100:duration=1 -c:a libmp3lame \
  -write_xing 0 -f mp3 "$out/rate-b.part"
cat "$out/rate-a.part" "$out/rate-b.part" >"$out/rate-change.mp3"
rm "$out/rate-a.part" "$out/rate-b.part"
# And one whose channels change midway, from one to two.
ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=258:sample_rate=44100:duration=1 -ac 1 -c:a libmp3lame \
  -write_xing 0 -f mp3 "$out/mono.part"
ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=258:sample_rate=44100:duration=1 -ac 2 -c:a libmp3lame \
  -write_xing 0 -f mp3 "$out/stereo.part"
cat "$out/mono.part" "$out/stereo.part" >"$out/mono-then-stereo.mp3"
rm "$out/mono.part" "$out/stereo.part"
