/*
 * Turns a music file into a mono mix in memory while handing its interleaved blocks to a callback,
 * then cuts spectrum windows from that mix. HeardPosition turns playing time into the sample
 * number at which LoopedWindow ends its window.
 */
#include "platform/web/web_music.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/audio_library.h"
#include "platform/audio/music_file.h"
#include "platform/audio/spectrum.h"

constexpr long kDecodeBlock = 16384;  // Frames decoded and handed on at a time
// Longest music taken whole: an hour at 48 kHz, so that memory stays within what a page gets.
constexpr int64_t kMaxFrames = int64_t{48000} * 3600;

DecodedMusic DecodeWithShowReader(const char* path, int& errorCode,
                                  const std::function<bool(int64_t frames, int channels, int rate)>& ready,
                                  const MusicBlockSink& sink) {
  errorCode = kAudioOk;
  std::unique_ptr<MusicFile> file = MusicFile::Open(path, errorCode);
  if (file == nullptr) return {};
  DecodedMusic music;
  music.channels = file->Channels();
  music.rate = file->SampleRate();
  const int64_t declared = std::min(file->LengthFrames(), kMaxFrames);
  // With 6 channels the limit allows 57,600,000 frames, 20 minutes at 48 kHz. ready is asked only
  // within the limit, and its refusal gives the same error.
  if (declared > kMaxDecodedSamples / music.channels || !ready(declared, music.channels, music.rate)) {
    errorCode = kAudioErrorFileFormat;
    return {};
  }
  music.mono.reserve(static_cast<size_t>(declared));
  std::vector<float> block(static_cast<size_t>(kDecodeBlock) * music.channels);
  while (music.frames < declared) {
    // The last request shrinks to what remains, so sink never gets more frames than ready was
    // told.
    const long got = file->Read(block.data(), static_cast<long>(std::min<int64_t>(kDecodeBlock, declared - music.frames)));
    if (got <= 0) break;
    music.mono.resize(static_cast<size_t>(music.frames + got));
    MixToMono(block.data(), music.channels, got, music.mono.data() + music.frames);
    if (!sink(block.data(), got, music.frames)) break;
    music.frames += got;
  }
  // Cuts off a block that sink refused, which was mixed in but not counted.
  music.mono.resize(static_cast<size_t>(music.frames));
  if (music.frames == 0) {
    errorCode = kAudioErrorFileFormat;
    return {};
  }
  return music;
}

int64_t HeardPosition(double seconds, int rate) {
  // The negated test also catches NaN.
  if (!(seconds > 0.0) || !std::isfinite(seconds) || rate <= 0) return 0;
  return static_cast<int64_t>(std::floor(seconds * rate));
}

void LoopedWindow(const std::vector<float>& mono, int64_t position, int count, float* window) {
  const auto length = static_cast<int64_t>(mono.size());
  for (int n = 0; n < count; ++n) {
    // With position 5, count 4 and 3 mono samples, samples 1 to 4 read indices 1, 2, 0, 1.
    const int64_t sample = position - count + n;
    window[n] = sample < 0 || length == 0 ? 0.0f : mono[static_cast<size_t>(sample % length)];
  }
}
