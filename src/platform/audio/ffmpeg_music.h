#pragma once
// Music in every format but Ogg Vorbis (MP3, AAC, ALAC, FLAC, WAV, AIFF, Opus, the sound of
// a video), read with FFmpeg's libraries. The bytes come only from the source it is given:
// only the audio demuxers of ffmpeg_formats.h read them (never a playlist, manifest or
// script), no name is opened and no protocol used; every open, probe and read of FFmpeg
// has a deadline, and only the first audio stream is probed and decoded.

#include <cstdint>
#include <memory>

#include "platform/audio/music_bytes.h"

// Seconds one open of the file, or one read of a packet, may take before the file counts
// as not music: a music file opens in milliseconds.
constexpr double kFfmpegDeadlineSeconds = 5.0;

class FfmpegMusic {
 public:
  // Opens the first audio stream that decodes; null when there is none, its first sound
  // has a rate or a channel count the show cannot take, or opening it takes longer than
  // deadlineSeconds. Where the container states no length, or one its packets do not bear
  // out, the music is decoded to its end once here to count its frames.
  static std::unique_ptr<FfmpegMusic> Open(std::unique_ptr<MusicBytes> bytes,
                                           double deadlineSeconds = kFfmpegDeadlineSeconds);
  ~FfmpegMusic();
  FfmpegMusic(const FfmpegMusic&) = delete;
  FfmpegMusic& operator=(const FfmpegMusic&) = delete;

  // Samples per second per channel of every frame Read gives: the first sound's.
  int Rate() const;
  // Channels per frame: the first sound's.
  int Channels() const;
  // Frames the music holds (at least 1): the container's word where its packets bear it
  // out (to within a coder's delay and padding), else the frames counted at the open.
  int64_t Frames() const;
  // Decodes up to frames frames into interleaved floats; the frames written, 0 only at the end.
  long Read(float* interleaved, long frames);
  // Goes back to the first frame, exactly as the music opened; false when that fails.
  bool Rewind();

  struct Impl;

 private:
  explicit FfmpegMusic(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
