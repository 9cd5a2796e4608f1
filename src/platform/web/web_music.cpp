#include "platform/web/web_music.h"

#include <cmath>
#include <memory>

#include "platform/audio_library.h"
#include "platform/common/music_file.h"
#include "platform/common/spectrum.h"

constexpr long kDecodeBlock = 4096;  // Frames decoded at a time
// Longest music taken whole: an hour at 48 kHz, so that memory stays within what a page gets.
constexpr int64_t kMaxFrames = int64_t{48000} * 3600;

DecodedMusic DecodeWithShowReader(const char* path, int& errorCode) {
  errorCode = kAudioOk;
  std::unique_ptr<MusicFile> file = MusicFile::Open(path, errorCode);
  if (file == nullptr) return {};
  DecodedMusic music;
  music.channels = file->Channels();
  music.rate = file->SampleRate();
  std::vector<float> block(static_cast<size_t>(kDecodeBlock) * music.channels);
  for (;;) {
    const long got = file->Read(block.data(), kDecodeBlock);
    if (got <= 0 || music.frames + got > kMaxFrames) break;
    music.interleaved.insert(music.interleaved.end(), block.begin(), block.begin() + got * music.channels);
    music.frames += got;
  }
  if (music.frames == 0) {
    errorCode = kAudioErrorFileFormat;
    return {};
  }
  music.mono.resize(static_cast<size_t>(music.frames));
  MixToMono(music.interleaved.data(), music.channels, static_cast<long>(music.frames), music.mono.data());
  return music;
}

DecodedMusic FromPlanar(const float* planar, int64_t frames, int channels, int rate) {
  if (planar == nullptr || frames <= 0 || frames > kMaxFrames || channels <= 0 || rate <= 0) return {};
  DecodedMusic music;
  music.frames = frames;
  music.channels = channels;
  music.rate = rate;
  music.interleaved.resize(static_cast<size_t>(frames) * channels);
  for (int channel = 0; channel < channels; ++channel) {
    const float* samples = planar + static_cast<size_t>(channel) * frames;
    for (int64_t frame = 0; frame < frames; ++frame) music.interleaved[frame * channels + channel] = samples[frame];
  }
  music.mono.resize(static_cast<size_t>(frames));
  MixToMono(music.interleaved.data(), channels, static_cast<long>(frames), music.mono.data());
  return music;
}

std::vector<float> PlanarOf(const DecodedMusic& music) {
  std::vector<float> planar(music.interleaved.size());
  for (int channel = 0; channel < music.channels; ++channel) {
    for (int64_t frame = 0; frame < music.frames; ++frame) {
      planar[channel * music.frames + frame] = music.interleaved[frame * music.channels + channel];
    }
  }
  return planar;
}

int64_t HeardPosition(double seconds, int rate) {
  if (!(seconds > 0.0) || !std::isfinite(seconds) || rate <= 0) return 0;
  return static_cast<int64_t>(std::floor(seconds * rate));
}

void LoopedWindow(const std::vector<float>& mono, int64_t position, int count, float* window) {
  const auto length = static_cast<int64_t>(mono.size());
  for (int n = 0; n < count; ++n) {
    const int64_t sample = position - count + n;
    window[n] = sample < 0 || length == 0 ? 0.0f : mono[static_cast<size_t>(sample % length)];
  }
}
