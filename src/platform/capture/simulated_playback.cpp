#include "platform/capture/simulated_playback.h"

#include <algorithm>

#include "platform/common/spectrum.h"

constexpr long kDecodeChunk = 4096;  // Frames decoded per read
constexpr int kHistoryMask = kPlaybackHistory - 1;  // Absolute sample index to ring index

SimulatedPlayback::SimulatedPlayback(std::unique_ptr<MusicFile> file)
    : file_(std::move(file)),
      history_(kPlaybackHistory, 0.0f),
      interleaved_(static_cast<size_t>(kDecodeChunk) * file_->Channels()) {}

int SimulatedPlayback::SampleRate() const { return file_->SampleRate(); }

void SimulatedPlayback::Restart(int64_t start) {
  decodedEnd_ = start;
  historyStart_ = start;
  file_->Seek(start % file_->LengthFrames());
}

void SimulatedPlayback::DecodeUpTo(int64_t target) {
  float mono[kDecodeChunk];
  bool lastReadEmpty = false;
  while (decodedEnd_ < target) {
    const long wanted = static_cast<long>(std::min<int64_t>(kDecodeChunk, target - decodedEnd_));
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
    for (long i = 0; i < got; ++i) history_[(decodedEnd_ + i) & kHistoryMask] = mono[i];
    decodedEnd_ += got;
  }
  historyStart_ = std::max(historyStart_, decodedEnd_ - kPlaybackHistory);
}

void SimulatedPlayback::Window(int64_t position, int count, float* window) {
  const int64_t start = position - count;
  const int64_t firstHeard = std::max<int64_t>(start, 0);
  // A window that the ring cannot reach by decoding on is decoded afresh.
  if (firstHeard < historyStart_ || firstHeard > decodedEnd_) Restart(firstHeard);
  DecodeUpTo(position);
  for (int i = 0; i < count; ++i) {
    const int64_t sample = start + i;
    window[i] = sample < 0 ? 0.0f : history_[sample & kHistoryMask];
  }
}
