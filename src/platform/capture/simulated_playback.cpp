#include "platform/capture/simulated_playback.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/spectrum.h"

constexpr long kDecodeChunk = 4096;  // Frames decoded per read

int64_t SimulatedPlayPosition(int64_t frames, int rate, int fps) {
  // Exact integer arithmetic: frame n of a play is heard at floor(n * rate / fps).
  return frames * rate / fps;
}

SimulatedPlayback::SimulatedPlayback(std::unique_ptr<MusicFile> file)
    : file_(std::move(file)),
      history_(kPlaybackHistory),
      interleaved_(static_cast<size_t>(kDecodeChunk) * file_->Channels()) {
  for (const MusicLink& link : file_->Links()) {
    linkStarts_.push_back(passSeconds_);
    passSeconds_ += static_cast<double>(link.frames) / link.rate;
  }
}

int64_t SimulatedPlayback::PositionAt(int64_t frames, int fps) const {
  const std::vector<MusicLink>& links = file_->Links();
  // One rate: exact integer arithmetic.
  if (links.size() == 1) return SimulatedPlayPosition(frames, links.front().rate, fps);
  // Several: the pass and the stretch that the time falls in, in double precision, which
  // is exact to far less than a sample over any show and the same on every system.
  const double seconds = static_cast<double>(frames) / fps;
  const double passes = std::floor(seconds / passSeconds_);
  const double within = seconds - passes * passSeconds_;
  int64_t sample = static_cast<int64_t>(passes) * file_->LengthFrames();
  size_t link = 0;
  while (link + 1 < links.size() && within >= linkStarts_[link + 1]) sample += links[link++].frames;
  const double heard = std::floor((within - linkStarts_[link]) * links[link].rate);
  return sample + std::clamp<int64_t>(static_cast<int64_t>(heard), 0, std::max<int64_t>(links[link].frames - 1, 0));
}

void SimulatedPlayback::Restart(int64_t start) {
  history_.Restart(start);
  file_->Seek(start % file_->LengthFrames());
}

void SimulatedPlayback::DecodeUpTo(int64_t target) {
  float mono[kDecodeChunk];
  const int channels = file_->Channels();
  bool lastReadEmpty = false;
  while (history_.End() < target) {
    const long wanted = static_cast<long>(std::min<int64_t>(kDecodeChunk, target - history_.End()));
    // A chunk is filled across the end of the file, so that a file shorter than a chunk
    // still costs one mix and one push per chunk.
    long got = 0;
    while (got < wanted) {
      const long read = file_->Read(interleaved_.data() + got * channels, wanted - got);
      if (read > 0) {
        got += read;
        lastReadEmpty = false;
        continue;
      }
      // The end of the file: the stream starts again at its beginning. A file that
      // yields nothing even from its start is heard as silence.
      if (lastReadEmpty || !file_->Seek(0)) break;
      lastReadEmpty = true;
    }
    if (got == 0) {
      std::fill(mono, mono + wanted, 0.0f);
      got = wanted;
    } else {
      MixToMono(interleaved_.data(), channels, got, mono);
    }
    history_.Push(mono, got);
  }
}

void SimulatedPlayback::Window(int64_t position, int count, float* window) {
  const int64_t start = position - count;
  const int64_t firstHeard = std::max<int64_t>(start, 0);
  // A window behind the ring is decoded afresh from its place; one ahead of it by less
  // than a pass of the file is decoded on to (a seek could cost a decoding from the
  // file's start), so that a frame rate of any size costs about the same per second.
  const int64_t ahead = firstHeard - history_.End();
  if (firstHeard < history_.Oldest() || ahead >= file_->LengthFrames()) Restart(firstHeard);
  DecodeUpTo(position);
  history_.Window(position, count, window);
}
