#pragma once
// Music in every format but Ogg Vorbis (MP3, AAC, ALAC, FLAC, WAV, AIFF, Opus, the sound of
// a video), read with FFmpeg's libraries. The bytes come only from the source it is given:
// no name is opened, no protocol used, and a playlist cannot reach other files.

#include <cstdint>
#include <memory>

#include "platform/audio/music_bytes.h"

class FfmpegMusic {
 public:
  // Opens the first audio stream that decodes; null when there is none, or its first
  // sound has a rate or a channel count the show cannot take.
  static std::unique_ptr<FfmpegMusic> Open(std::unique_ptr<MusicBytes> bytes);
  ~FfmpegMusic();
  FfmpegMusic(const FfmpegMusic&) = delete;
  FfmpegMusic& operator=(const FfmpegMusic&) = delete;

  // Samples per second per channel of every frame Read gives: the first sound's.
  int Rate() const;
  // Channels per frame: the first sound's.
  int Channels() const;
  // Frames the container says the music holds; 0 when it does not say. Not to be trusted.
  int64_t DeclaredFrames() const;
  // Decodes up to frames frames into interleaved floats; the frames written, 0 only at the end.
  long Read(float* interleaved, long frames);
  // Goes back to the first frame, exactly as the music opened; false when that fails.
  bool Rewind();

  struct Impl;

 private:
  explicit FfmpegMusic(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
