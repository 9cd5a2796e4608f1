// Any command line of kira-capture: the bytes split at NUL into arguments.

#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"kira-capture"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  const CaptureParse parse = ParseCaptureOptions(static_cast<int>(words.size()), argv.data());
  if (parse.error.empty()) {
    const CaptureOptions& options = parse.options;
    if (options.fps < 1 || options.fps > kMaxCaptureFps || options.frames < 0) __builtin_trap();
    if (options.videoQuality < 0 || options.videoQuality > kMaxVideoQuality) __builtin_trap();
    // Help and version aside, an accepted command line writes something: a batch, videos of its songs.
    if (!options.help && !options.version && options.video.empty() && options.png.empty() && options.trace.empty() &&
        options.videoDir.empty()) {
      __builtin_trap();
    }
    if (!options.help && !options.version && !options.videoDir.empty() && options.songs.empty()) __builtin_trap();
    if (options.jobs < 0 || options.jobs > kMaxBatchJobs) __builtin_trap();
    if (options.outputWidth < 1 || options.outputWidth > kMaxOutputSide || options.outputHeight < 1 ||
        options.outputHeight > kMaxOutputSide) {
      __builtin_trap();
    }
    // H.264 in 4:2:0 takes even sizes only.
    if ((!options.video.empty() || !options.videoDir.empty()) && (options.outputWidth % 2 || options.outputHeight % 2)) {
      __builtin_trap();
    }
    for (size_t i = 1; i < options.keys.size(); ++i) {
      if (options.keys[i].frame < options.keys[i - 1].frame) __builtin_trap();
    }
  } else if (parse.error.find('\n') != std::string::npos) {
    __builtin_trap();  // One clear line, never more
  }
  return 0;
}
