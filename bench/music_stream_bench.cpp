// Streaming a 10-minute Ogg Vorbis file the way the audio output does: decode, loop
// bookkeeping and resampling for 10 minutes of 44100 Hz stereo output. Reports the
// time against the music's own length and how far the process's memory grows.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ogg_fixture.h"
#include "platform/sdl/audio_output_player.h"

constexpr int kOutputRate = 44100;       // The show's output rate
constexpr int kMusicSeconds = 600;       // Length of the streamed file
constexpr long kDeviceBlock = 1024;      // Frames the output takes at a time

// Resident memory of the process in bytes.
static long ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm != nullptr) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// The 10-minute file, written once per run: a 48 kHz stereo chord, so the output resamples.
static const std::string& TenMinuteFile() {
  static const std::string path = [] {
    const std::string file = MakeTempFolder() + "/ten-minutes.ogg";
    std::vector<float> samples = SineFrames(48000, 2, 48000L * kMusicSeconds, 440.0, 0.3, {0, 1});
    const std::vector<float> fifth = SineFrames(48000, 2, 48000L * kMusicSeconds, 660.0, 0.2, {1});
    for (size_t n = 0; n < samples.size(); ++n) samples[n] += fifth[n];
    WriteOggVorbis(file, 48000, 2, samples);
    return file;
  }();
  return path;
}

static void BM_StreamTenMinutes(benchmark::State& state) {
  const std::string& path = TenMinuteFile();
  std::vector<float> block(2 * kDeviceBlock);
  long growth = 0;
  for (auto _ : state) {
    const long before = ResidentBytes();
    int error = 0;
    AudioOutputPlayer player(MusicFile::Open(path.c_str(), error), kOutputRate);
    player.Play(true, false);
    for (long frame = 0; frame < long{kOutputRate} * kMusicSeconds; frame += kDeviceBlock) {
      player.Render(block.data(), kDeviceBlock);
      if (frame % (kOutputRate * 10) < kDeviceBlock) growth = std::max(growth, ResidentBytes() - before);
    }
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["music_s_per_s"] = benchmark::Counter(double{kMusicSeconds} * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["memory_growth_MiB"] = static_cast<double>(growth) / (1 << 20);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_StreamTenMinutes)->Unit(benchmark::kSecond)->Iterations(1);
