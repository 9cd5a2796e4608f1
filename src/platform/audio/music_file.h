#pragma once
// Music reading shared by the desktop, the capture platform and the page: Ogg Vorbis through
// libvorbisfile, every other format through FFmpeg, which reader told by the file's
// contents. Decodes as it is read, never the whole file at once, except a short file,
// which is decoded once when it opens so that looping it costs no seek.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class MusicBytes;

// One stretch of a music file at one sample rate: a whole file, or the links of a chained
// file in a row that share their rate.
struct MusicLink {
  int64_t frames;  // Frames in the stretch (0 for an empty link)
  int rate;        // Samples per second per channel
};

// Open, Read and Seek throw std::bad_alloc when the memory the Vorbis decoder may take
// cannot be had (libvorbis itself would crash without it).
class MusicFile {
 public:
  // Opens a music file by path; null on failure, with errorCode set to one of the
  // audio library's error codes (kAudioErrorFileOpen, kAudioErrorFileFormat, ...).
  // Takes bounded time whatever follows the last Ogg page (a long tail of zeros, say).
  static std::unique_ptr<MusicFile> Open(const char* path, int& errorCode);
  // Opens music that is not Ogg Vorbis from bytes in memory, which must outlive it.
  static std::unique_ptr<MusicFile> OpenBytes(const uint8_t* bytes, size_t size, int& errorCode);
  ~MusicFile();
  MusicFile(const MusicFile&) = delete;
  MusicFile& operator=(const MusicFile&) = delete;

  // Samples per second per channel of the first link, as the file says.
  int SampleRate() const;
  // Channels per frame (1 or more).
  int Channels() const;
  // Length in frames (one sample per channel), all links together; at least 1 for an opened file.
  // For a format other than Ogg Vorbis, the container's word where its packets bear it
  // out, else the frames counted as it opened; exact once its end has been read.
  int64_t LengthFrames() const;
  // The stretches of one rate, in file order; their frames add up to LengthFrames().
  const std::vector<MusicLink>& Links() const;
  // Decodes up to frames frames of one rate at the current position into interleaved floats;
  // returns the frames written, 0 only at the end of the file. Stops early where the rate changes.
  long Read(float* interleaved, long frames);
  // Samples per second of the frames the last Read returned.
  int ReadRate() const;
  // Moves the read position to frame (0 .. LengthFrames() - 1); false when the file cannot seek there.
  bool Seek(int64_t frame);

  struct Impl;

 private:
  explicit MusicFile(std::unique_ptr<Impl> impl);
  static std::unique_ptr<MusicFile> OpenOther(std::unique_ptr<MusicBytes> bytes, std::unique_ptr<Impl> impl,
                                              int& errorCode);
  std::unique_ptr<Impl> impl_;
};
