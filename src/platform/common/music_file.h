#pragma once
// Ogg Vorbis reading shared by the desktop and the capture platform: decodes as it
// is read, never the whole file at once.

#include <cstdint>
#include <memory>

class MusicFile {
 public:
  // Opens an Ogg Vorbis file by path; null on failure, with errorCode set to one of the
  // audio library's error codes (kAudioErrorFileOpen, kAudioErrorFileFormat, ...).
  static std::unique_ptr<MusicFile> Open(const char* path, int& errorCode);
  ~MusicFile();
  MusicFile(const MusicFile&) = delete;
  MusicFile& operator=(const MusicFile&) = delete;

  // Samples per second per channel, as the file says.
  int SampleRate() const;
  // Channels per frame (1 or more).
  int Channels() const;
  // Length in frames (one sample per channel); at least 1 for an opened file.
  int64_t LengthFrames() const;
  // Decodes up to frames frames at the current position into interleaved floats;
  // returns the frames written, 0 only at the end of the file.
  long Read(float* interleaved, long frames);
  // Moves the read position to frame (0 .. LengthFrames() - 1); false when the file cannot seek there.
  bool Seek(int64_t frame);

  struct Impl;

 private:
  explicit MusicFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
