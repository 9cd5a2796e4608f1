#pragma once
// Music in every format but Ogg Vorbis (MP3, AAC, ALAC, FLAC, WAV, AIFF, Opus, the sound of
// a video), read with FFmpeg's libraries. The bytes come only from the source it is given:
// no name is opened, no protocol used, and a playlist cannot reach other files.

#include <cstdint>
#include <cstdio>
#include <memory>

// Where the bytes of the music come from.
class MusicBytes {
 public:
  virtual ~MusicBytes() = default;
  // Copies up to count bytes at the current position to bytes; the count copied, 0 at the end.
  virtual int Read(uint8_t* bytes, int count) = 0;
  // Moves to offset from the start; false when there is no such place.
  virtual bool SeekTo(int64_t offset) = 0;
  // The current position.
  virtual int64_t Position() const = 0;
  // The size in bytes.
  virtual int64_t Size() const = 0;
};

// Bytes of an open file, which it closes.
std::unique_ptr<MusicBytes> FileBytes(FILE* file, int64_t size);
// Bytes in memory, which must outlive the reader.
std::unique_ptr<MusicBytes> MemoryBytes(const uint8_t* bytes, size_t size);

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
