#include "platform/capture/simulated_playback.h"

#include <algorithm>

#include "platform/common/spectrum.h"

constexpr long kDecodeChunk = 4096;  // Frames decoded per read

SimulatedPlayback::SimulatedPlayback(std::unique_ptr<MusicFile> file)
    : file_(std::move(file)),
      history_(kPlaybackHistory),
      interleaved_(static_cast<size_t>(kDecodeChunk) * file_->Channels()) {}

int SimulatedPlayback::SampleRate() const { return file_->SampleRate(); }

void SimulatedPlayback::Restart(int64_t start) {
  history_.Restart(start);
  file_->Seek(start % file_->LengthFrames());
}

void SimulatedPlayback::DecodeUpTo(int64_t target) {
  float mono[kDecodeChunk];
  bool lastReadEmpty = false;
  while (history_.End() < target) {
    const long wanted = static_cast<long>(std::min<int64_t>(kDecodeChunk, target - history_.End()));
    long got = file_->Read(interleaved_.data(), wanted);
    if (got == 0) {
      // The end of the file: the stream starts again at its beginning. A file that
      // yields nothing even from its start is heard as silence.
      if (lastReadEmpty || !file_->Seek(0)) {
        std::fill(mono, mono + wanted, 0.0f);
        got = wanted;
      } else {
        lastReadEmpty = true;
        continue;
      }
    } else {
      MixToMono(interleaved_.data(), file_->Channels(), got, mono);
      lastReadEmpty = false;
    }
    history_.Push(mono, got);
  }
}

void SimulatedPlayback::Window(int64_t position, int count, float* window) {
  const int64_t start = position - count;
  const int64_t firstHeard = std::max<int64_t>(start, 0);
  // A window that the ring cannot reach by decoding on is decoded afresh.
  if (firstHeard < history_.Oldest() || firstHeard > history_.End()) Restart(firstHeard);
  DecodeUpTo(position);
  history_.Window(position, count, window);
}
