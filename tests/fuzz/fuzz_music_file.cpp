// Any bytes as a music file: opened, decoded in full and analysed. Bytes that begin as
// an Ogg page go through a file, as Ogg Vorbis is read; the rest straight to FFmpeg's
// reader from memory, through its own byte source.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/music_file.h"
#include "platform/audio/spectrum.h"

constexpr long kMaxFramesDecoded = 1 << 20;  // Enough for any input the fuzzer makes; bounds a run

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kira-fuzz-music-" + std::to_string(getpid()) + ".ogg";
  static SpectrumAnalyser analyser;
  int error = 0;
  std::unique_ptr<MusicFile> music;
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    music = MusicFile::Open(path.c_str(), error);
  } else {
    music = MusicFile::OpenBytes(data, size, error);
  }
  if (!music) {
    if (error == 0) __builtin_trap();
    return 0;
  }
  const int channels = music->Channels();
  if (channels < 1 || music->SampleRate() < 1 || music->LengthFrames() < 1) __builtin_trap();

  std::vector<float> interleaved(static_cast<size_t>(kSpectrumWindow) * channels);
  std::vector<float> mono(kSpectrumWindow, 0.0f);
  float bins[kSpectrumBins];
  long total = 0;
  while (total < kMaxFramesDecoded) {
    const long got = music->Read(interleaved.data(), kSpectrumWindow);
    if (got <= 0) break;
    total += got;
    MixToMono(interleaved.data(), channels, got, mono.data());
    analyser.Compute(mono.data(), bins);
    // A magnitude is never negative, and a NaN or infinity would reach the sequencer's thresholds.
    for (float bin : bins) {
      if (!std::isfinite(bin) || bin < 0.0f) __builtin_trap();
    }
  }
  music->Seek(0);
  return 0;
}
