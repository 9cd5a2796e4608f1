/*
 * Gives readers of music one way to read and seek, over an open C file or a block of memory. Each
 * source counts its own position: a read moves it by the bytes really copied, and a seek that
 * fails leaves it alone.
 */
#include "platform/audio/music_bytes.h"

#include <algorithm>
#include <cstring>

namespace {

class FileSource : public MusicBytes {
 public:
  FileSource(FILE* file, int64_t size) : file_(file), size_(size) {}
  ~FileSource() override { std::fclose(file_); }
  int Read(uint8_t* bytes, int count) override {
    // A negative count becomes 0 here; cast to size_t as it stands, it would ask for a huge read.
    const size_t got = std::fread(bytes, 1, static_cast<size_t>(std::max(count, 0)), file_);
    position_ += static_cast<int64_t>(got);
    return static_cast<int>(got);
  }
  bool SeekTo(int64_t offset) override {
    if (offset < 0 || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    position_ = offset;
    return true;
  }
  int64_t Position() const override { return position_; }
  int64_t Size() const override { return size_; }

 private:
  FILE* file_;
  int64_t size_;
  // Starts at 0 without moving the file, so a file standing elsewhere needs a SeekTo before its
  // first read.
  int64_t position_ = 0;
};

class MemorySource : public MusicBytes {
 public:
  MemorySource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(static_cast<int64_t>(size)) {}
  int Read(uint8_t* bytes, int count) override {
    // With 10 bytes and the position at 8, a request for 5 gives 2 and the next gives 0. SeekTo
    // keeps the position within the size, so the difference is never negative.
    const int got = static_cast<int>(std::min<int64_t>(std::max(count, 0), size_ - position_));
    std::memcpy(bytes, bytes_ + position_, static_cast<size_t>(got));
    position_ += got;
    return got;
  }
  bool SeekTo(int64_t offset) override {
    if (offset < 0 || offset > size_) return false;
    position_ = offset;
    return true;
  }
  int64_t Position() const override { return position_; }
  int64_t Size() const override { return size_; }

 private:
  const uint8_t* bytes_;
  int64_t size_;
  int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<MusicBytes> FileBytes(FILE* file, int64_t size) { return std::make_unique<FileSource>(file, size); }

std::unique_ptr<MusicBytes> MemoryBytes(const uint8_t* bytes, size_t size) {
  return std::make_unique<MemorySource>(bytes, size);
}
