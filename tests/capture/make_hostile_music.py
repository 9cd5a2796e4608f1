#!/usr/bin/env python3
"""Makes the hostile music files of hostile_music_test.sh, from scratch: the ffmpeg
program for the sound, Python for the headers that lie.
  make_hostile_music.py FOLDER
Every file plays a sine at spectrum bin 12 where it plays at all."""

import os
import struct
import subprocess
import sys
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
TONE = 12 * 44100 / 2048  # Hz: bin 12 of a 2048-point spectrum at 44100


def path(name):
    return os.path.join(out, name)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


def ffmpeg(*args, stdout=None):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True, stdout=stdout)


def sine(seconds, rate=44100, frequency=TONE):
    return ["-f", "lavfi", "-i", f"sine=frequency={frequency}:sample_rate={rate}:duration={seconds}"]


def streamed(name, seconds, *codec):
    """Written to a pipe, as a browser's recorder writes: no length in the header."""
    with open(path(name), "wb") as f:
        ffmpeg(*sine(seconds), "-af", "volume=4", *codec, "pipe:1", stdout=f)


def cut(name, source, fraction):
    data = open(path(source), "rb").read()
    write(name, data[: int(len(data) * fraction)])


# Ogg pages carry a CRC over the whole page, its own field as zeros.
def ogg_crc(page):
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc


def lie_in_last_granule(name, source, granule):
    data = bytearray(open(path(source), "rb").read())
    last = data.rfind(b"OggS")
    data[last + 6 : last + 14] = struct.pack("<q", granule)
    data[last + 22 : last + 26] = b"\0\0\0\0"
    segments = data[last + 26]
    end = last + 27 + segments + sum(data[last + 27 : last + 27 + segments])
    data[last + 22 : last + 26] = struct.pack("<I", ogg_crc(bytes(data[last:end])))
    write(name, bytes(data))


def riff_chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def pcm(seconds, rate=44100):
    """16-bit stereo sine samples."""
    import math

    frames = int(seconds * rate)
    return b"".join(struct.pack("<hh", v, v) for v in (int(11000 * math.sin(2 * math.pi * TONE * n / rate)) for n in range(frames)))


FMT = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)

# --- Files that name other files, addresses or devices: refused, nothing else opened.
write("manifest.mpd", b"""<?xml version="1.0"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT3S"
     minBufferTime="PT1S" profiles="urn:mpeg:dash:profile:isoff-on-demand:2011">
 <Period><AdaptationSet mimeType="audio/mp4"><Representation id="a" bandwidth="128000">
  <BaseURL>http://127.0.0.1:8999/x.mp4</BaseURL></Representation></AdaptationSet></Period>
</MPD>
""")
write("local.mpd", open(path("manifest.mpd"), "rb").read().replace(
    b"http://127.0.0.1:8999/x.mp4", os.path.abspath(path("secret.m4a")).encode()))
write("session.sdp", b"v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=kira\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
      b"m=audio 5004 RTP/AVP 0\r\n")
write("script.ffconcat", b"ffconcat version 1.0\nfile secret.wav\nfile sub/secret.wav\n")
write("playlist.m3u8", b"#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\nsecret.wav\n#EXT-X-ENDLIST\n")
# A VGM tune whose loop points back at its own end command.
vgm = bytearray(0x40) + b"\x66" + bytes(20)
vgm[0:4] = b"Vgm "
struct.pack_into("<IIIIIII", vgm, 4, len(vgm) - 4, 0x150, 3579545, 0, 0, 44100, 44100)
struct.pack_into("<II", vgm, 0x1C, 0x40 - 0x1C, 44100)  # Loop offset and loop samples
struct.pack_into("<I", vgm, 0x34, 0x40 - 0x34)  # Data offset
write("tune.vgm", bytes(vgm[:85]))
# The music the scripts name: real, so that reading it would show.
ffmpeg(*sine(1), "-c:a", "pcm_s16le", path("secret.wav"))
os.makedirs(path("sub"), exist_ok=True)
ffmpeg(*sine(1), "-c:a", "pcm_s16le", path("sub/secret.wav"))
ffmpeg(*sine(1), "-c:a", "aac", path("secret.m4a"))

# --- Files that cost memory to probe.
# A PNG picture small in the file and huge decoded; and one audio track with twelve
# tracks of such pictures, the picture encoded once and copied.
ffmpeg("-f", "lavfi", "-i", "color=c=black:size=16000x16000", "-frames:v", "1", "-f", "image2", "-c:v", "png",
       path("picture.png"))
ffmpeg("-f", "lavfi", "-i", "color=c=black:size=6000x6000", "-frames:v", "1", "-f", "image2", "-c:v", "png",
       path("frame.png"))
pictures = ["-loop", "1", "-framerate", "1", "-t", "2", "-i", path("frame.png")]
maps = [arg for _ in range(12) for arg in ("-map", "1:v")]
ffmpeg(*sine(3), *pictures, "-map", "0:a", *maps, "-c:a", "flac", "-c:v", "copy", "-f", "matroska", path("pictures.mkv"))
# A WAV whose LIST item claims 2 GB.
info = b"INFO" + b"INAM" + struct.pack("<I", 0x7FFFFFF0) + b"kira" * 16
write("claims-2-GB-item.wav", b"RIFF" + struct.pack("<I", 0x7FFFFFF0) + b"WAVE" + riff_chunk(b"fmt ", FMT) +
      b"LIST" + struct.pack("<I", 0x7FFFFFF0) + info + riff_chunk(b"data", pcm(3))[: 500000])

# --- Lengths: none stated, or one that lies. Each plays three seconds.
streamed("streamed.webm", 3, "-c:a", "libopus", "-f", "webm")
streamed("streamed.mkv", 3, "-c:a", "flac", "-f", "matroska")
streamed("streamed.flac", 3, "-f", "flac")
# RF64: the data size in its ds64 chunk, here the largest a 64-bit field holds.
ds64 = struct.pack("<QQQI", 0xFFFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF, 0)
write("absurd.rf64", b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + riff_chunk(b"ds64", ds64) +
      riff_chunk(b"fmt ", FMT) + b"data" + struct.pack("<I", 0xFFFFFFFF) + pcm(3))
# Matroska whose Duration (a float of 8 bytes, in timecode units) claims about 10^15 years.
ffmpeg(*sine(3), "-af", "volume=4", "-c:a", "flac", "-f", "matroska", path("duration.mkv"))
data = bytearray(open(path("duration.mkv"), "rb").read())
at = data.find(b"\x44\x89\x88")
data[at + 3 : at + 11] = struct.pack(">d", 3.0e25)
write("absurd-duration.mkv", bytes(data))
# Ogg whose last page's granule position is the largest there is: Opus (FFmpeg's) and
# Vorbis (libvorbisfile's).
ffmpeg(*sine(3, 48000), "-af", "volume=4", "-c:a", "libopus", "-f", "ogg", path("opus.ogg"))
lie_in_last_granule("absurd-granule.opus", "opus.ogg", 0x7FFFFFFFFFFFFFFF)
ffmpeg(*sine(3), "-af", "volume=4", "-c:a", "libvorbis", "-f", "ogg", path("vorbis.ogg"))
lie_in_last_granule("absurd-granule.ogg", "vorbis.ogg", 0x7FFFFFFFFFFFFFFF)
# Cut short: a third of six seconds, each saying six in its header.
ffmpeg(*sine(6), "-af", "volume=4", "-c:a", "libmp3lame", "-f", "mp3", path("six.mp3"))
cut("cut-xing.mp3", "six.mp3", 1 / 3)
ffmpeg(*sine(6), "-af", "volume=4", "-f", "flac", path("six.flac"))
cut("cut.flac", "six.flac", 1 / 3)
ffmpeg(*sine(6), "-af", "volume=4", "-c:a", "aac", "-movflags", "+faststart", "-f", "ipod", path("six.m4a"))
cut("cut-faststart.m4a", "six.m4a", 1 / 3)

# Two audio streams, bin 12 then bin 80: only the first is the music.
ffmpeg(*sine(3), *sine(3, frequency=80 * 44100 / 2048), "-af", "volume=4", "-map", "0:a", "-map", "1:a",
       "-c:a", "flac", "-f", "matroska", path("two-streams.mkv"))
ffmpeg(*sine(3), "-af", "volume=4", "-c:a", "pcm_s16le", path("three-seconds.wav"))

# --- Long music, for the cost of frame rates.
ffmpeg(*sine(60), "-af", "volume=4", "-c:a", "libmp3lame", "-b:a", "64k", "-f", "mp3", path("minute.mp3"))
