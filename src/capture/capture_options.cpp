#include "capture/capture_options.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/quoted_argument.h"
#include "platform/audio/sound_source.h"
#include "driver/frame_loop.h"
#include "driver/show_state.h"
#include "show/show_values.h"

constexpr int kMaxFractionDigits = 6;      // Decimals of --seconds: down to a microsecond
constexpr int64_t kMicrosPerSecond = 1000000;  // Scale of the fixed-point --seconds
constexpr int kMaxKeyCode = 0x7FFFFFFF;    // Largest decimal key code --keys takes

// The keys --keys knows by name, matched without regard to case.
static const struct {
  const char* name;
  int code;
} kKeyNames[] = {
    {"escape", kEscapeKey},
    {"k", kOverlayKey},
    {"r", kFasterKey},
    {"t", kSlowerKey},
};

static bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Reads a decimal number of digits only, at most limit; false on anything else or overflow.
static bool ParseCount(std::string_view text, int64_t limit, int64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// Splits text at every separator; an empty text gives one empty piece.
static std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool ParseKeyList(const std::string& text, std::vector<CaptureKey>& keys, std::string& error) {
  keys.clear();
  for (std::string_view entry : Split(text, ',')) {
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos) {
      error = "--keys: " + QuotedArgument(entry) + " is not FRAME:KEY";
      return false;
    }
    CaptureKey key{};
    if (!ParseCount(entry.substr(0, colon), kMaxCaptureFrames, key.frame)) {
      error = "--keys: " + QuotedArgument(entry) + " does not start with a frame number";
      return false;
    }
    const std::string_view name = entry.substr(colon + 1);
    bool known = false;
    for (const auto& candidate : kKeyNames) {
      if (EqualsIgnoringCase(name, candidate.name)) {
        key.code = candidate.code;
        known = true;
      }
    }
    int64_t code = 0;
    if (!known && ParseCount(name, kMaxKeyCode, code)) {
      key.code = static_cast<int>(code);
      known = true;
    }
    if (!known) {
      error = "--keys: " + QuotedArgument(name) + " is not Escape, K, R, T or a decimal key code";
      return false;
    }
    keys.push_back(key);
  }
  // Presses of one frame keep the order in which the list gives them.
  std::stable_sort(keys.begin(), keys.end(), [](const CaptureKey& a, const CaptureKey& b) { return a.frame < b.frame; });
  return true;
}

bool ParseFrameList(const std::string& text, std::vector<FrameRange>& ranges, std::string& error) {
  ranges.clear();
  if (text == "all") return true;
  for (std::string_view entry : Split(text, ',')) {
    const size_t dash = entry.find('-');
    FrameRange range{};
    bool valid;
    if (dash == std::string_view::npos) {
      valid = ParseCount(entry, kMaxCaptureFrames, range.first);
      range.last = range.first;
    } else {
      valid = ParseCount(entry.substr(0, dash), kMaxCaptureFrames, range.first) &&
              ParseCount(entry.substr(dash + 1), kMaxCaptureFrames, range.last);
    }
    if (!valid) {
      error = "--png-frames: " + QuotedArgument(entry) + " is not a frame number or a range A-B";
      return false;
    }
    if (range.first > range.last) {
      error = "--png-frames: the range " + QuotedArgument(entry) + " ends before it starts";
      return false;
    }
    ranges.push_back(range);
  }
  return true;
}

// The sizes --size knows by name: the heights of video sites' 16:9 formats.
static const struct {
  const char* name;
  int width, height;
} kSizeNames[] = {
    {"1080p", 1920, 1080},
    {"1440p", 2560, 1440},
    {"2160p", 3840, 2160},
};

bool ParseOutputSize(const std::string& text, int& width, int& height, std::string& error) {
  for (const auto& size : kSizeNames) {
    if (EqualsIgnoringCase(text, size.name)) {
      width = size.width;
      height = size.height;
      return true;
    }
  }
  const size_t cross = text.find_first_of("xX");
  int64_t w = 0, h = 0;
  if (cross == std::string::npos || !ParseCount(std::string_view(text).substr(0, cross), kMaxOutputSide, w) ||
      !ParseCount(std::string_view(text).substr(cross + 1), kMaxOutputSide, h) || w < 1 || h < 1) {
    std::string names;
    for (const auto& size : kSizeNames) names += std::string(names.empty() ? "" : ", ") + size.name;
    error = "--size: " + QuotedArgument(text) + " is not WIDTHxHEIGHT (each 1 to " + std::to_string(kMaxOutputSide) +
            ") or one of " + names;
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool FrameSelected(const std::vector<FrameRange>& ranges, int64_t frame) {
  if (ranges.empty()) return true;
  for (const FrameRange& range : ranges) {
    if (frame >= range.first && frame <= range.last) return true;
  }
  return false;
}

// What SecondsToFrames made of a --seconds text.
enum class SecondsParse { Frames, NotANumber, TooManyFrames };

// Turns a positive decimal number of seconds into frames at fps, rounding up, in exact
// fixed-point arithmetic so that the same text always gives the same count.
static SecondsParse SecondsToFrames(std::string_view text, int fps, int64_t& frames) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (fraction.size() > kMaxFractionDigits) return SecondsParse::NotANumber;
  if (whole.empty() && fraction.empty()) return SecondsParse::NotANumber;
  if (whole.find_first_not_of("0123456789") != std::string_view::npos ||
      fraction.find_first_not_of("0123456789") != std::string_view::npos) {
    return SecondsParse::NotANumber;
  }
  int64_t seconds = 0, decimals = 0;
  // Digits only from here: a whole part past the limit is more frames than any fps can make fit.
  if (!whole.empty() && !ParseCount(whole, kMaxCaptureFrames, seconds)) return SecondsParse::TooManyFrames;
  if (!fraction.empty() && !ParseCount(fraction, INT64_MAX, decimals)) return SecondsParse::NotANumber;
  for (size_t i = fraction.size(); i < kMaxFractionDigits; ++i) decimals *= 10;
  if (seconds == 0 && decimals == 0) return SecondsParse::NotANumber;
  // ceil((seconds + decimals / 10^6) * fps), with seconds * fps below 10^12.
  frames = seconds * fps + (decimals * fps + kMicrosPerSecond - 1) / kMicrosPerSecond;
  return frames <= kMaxCaptureFrames ? SecondsParse::Frames : SecondsParse::TooManyFrames;
}

int64_t FramesUntilShowEnd(int fps) {
  // The end test passes on the first frame whose clock is past the show's length; that
  // frame is still composed and presented.
  int64_t frame = static_cast<int64_t>(ShowLengthMs) * fps / 1000;
  while (SimulatedClockMs(frame, fps) <= static_cast<uint32_t>(ShowLengthMs)) ++frame;
  return frame + 1;
}

int64_t MusicLengthFrames(const std::vector<MusicLink>& links, int fps) {
  // Exact in whole numbers: the stretches' frames over their rates, summed, times fps,
  // rounded up once at the end. Music longer than the longest capture makes the longest
  // capture: nothing here can overflow, whatever a file claims.
  constexpr int64_t kMicros = 1000000;  // Microseconds per second
  const int64_t maxMicros = kMaxCaptureFrames / std::max(fps, 1) * kMicros;
  int64_t micros = 0;
  for (const MusicLink& link : links) {
    if (link.rate <= 0 || link.frames <= 0) continue;
    const int64_t seconds = link.frames / link.rate;
    if (seconds > maxMicros / kMicros) return kMaxCaptureFrames;
    micros += seconds * kMicros + (link.frames % link.rate * kMicros + link.rate - 1) / link.rate;
    if (micros > maxMicros) return kMaxCaptureFrames;
  }
  return std::max<int64_t>(1, (micros * fps + kMicros - 1) / kMicros);
}

int64_t CapturedFrames(const CaptureOptions& options) {
  if (options.loop) return options.frames;
  const int64_t showFrames = FramesUntilShowEnd(options.fps);
  return options.frames > 0 ? std::min(options.frames, showFrames) : showFrames;
}

// x264's presets, fastest first.
static const char* const kVideoPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                            "medium",    "slow",      "slower",   "veryslow", "placebo"};

// The presets as a list, every one after the first preceded by separator (last before the
// last one), and marked after the default one.
static std::string PresetList(const char* separator, const char* last, const char* defaultMark) {
  constexpr size_t kCount = sizeof kVideoPresets / sizeof kVideoPresets[0];
  std::string list;
  for (size_t i = 0; i < kCount; ++i) {
    if (i > 0) list += i + 1 == kCount ? last : separator;
    list += kVideoPresets[i];
    if (std::strcmp(kVideoPresets[i], kDefaultVideoPreset) == 0) list += defaultMark;
  }
  return list;
}

// The show's length as the help and the messages say it: "250 s".
std::string ShowLengthText() { return std::to_string(ShowLengthMs / 1000) + " s"; }

// The command line as it was given, before any value is checked: the flags and the paths
// already in their options, every other value as its text.
struct CaptureTokens {
  CaptureOptions options;
  std::string fps, frames, seconds, keys, pngFrames, crf, preset, size, jobs, listen;
};

// The token pass: reads every argument into tokens; false with error set on an argument
// that is not an option, an unknown option, a missing or empty value, or an option given twice.
static bool ReadCaptureTokens(int argc, const char* const* argv, CaptureTokens& tokens, std::string& error) {
  CaptureOptions& options = tokens.options;
  std::vector<std::string> seen;

  // The options that take a value, and where the value goes.
  const struct {
    const char* name;
    std::string* value;
  } valued[] = {
      {"--dir", &options.dir},       {"--music", &options.music},       {"--params", &options.params},
      {"--fps", &tokens.fps},        {"--frames", &tokens.frames},      {"--seconds", &tokens.seconds},
      {"--keys", &tokens.keys},      {"--video", &options.video},       {"--png", &options.png},
      {"--png-frames", &tokens.pngFrames}, {"--trace", &options.trace}, {"--crf", &tokens.crf},
      {"--preset", &tokens.preset},  {"--size", &tokens.size},       {"--video-dir", &options.videoDir},
      {"--jobs", &tokens.jobs},      {"--listen", &tokens.listen},     {"--input", &options.input},
      {"--keep-recording", &options.keepRecording},
  };
  const struct {
    const char* name;
    bool* flag;
  } flags[] = {
      {"--loop", &options.loop},         {"--overlay", &options.overlay}, {"--no-sound", &options.noSound},
      {"--windowed", &options.windowed}, {"--quiet", &options.quiet},     {"--help", &options.help},
      {"--version", &options.version},   {"--overwrite", &options.overwrite},
      {"--allow-silence", &options.allowSilence}, {"--gentle", &options.gentle},
      {"--integer-scale", &options.integerScale}, {"--progress-lines", &options.progressLines},
  };
  // What a capture of a batch is not given: the batch's own options, and its music.
  const char* const batchOnly[] = {"--video-dir", "--jobs"};

  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) break;
    std::string argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Music files of a batch; without --video-dir they are refused once all is read.
    if (optionsEnded || argument.rfind("-", 0) != 0 || argument == "-") {
      options.songs.push_back(argument);
      continue;
    }
    std::string inlineValue;
    bool hasInlineValue = false;
    if (const size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = argument.substr(equals + 1);
      argument.resize(equals);
      hasInlineValue = true;
    }
    if (argument == "-h") argument = "--help";
    if (argument == "-y") argument = "--overwrite";
    // -j N and -jN, as make takes them.
    if (argument.rfind("-j", 0) == 0) {
      if (argument.size() > 2) {
        inlineValue = argument.substr(2);
        hasInlineValue = true;
      }
      argument = "--jobs";
    }
    const int firstOfOption = i;

    bool matched = false;
    for (const auto& option : flags) {
      if (argument != option.name) continue;
      if (hasInlineValue) {
        error = argument + " takes no value";
        return false;
      }
      *option.flag = true;
      matched = true;
    }
    for (const auto& option : valued) {
      if (argument != option.name) continue;
      if (hasInlineValue) {
        *option.value = inlineValue;
      } else if (i + 1 < argc && argv[i + 1] != nullptr) {
        *option.value = argv[++i];
      } else {
        error = argument + " needs a value";
        return false;
      }
      if (option.value->empty()) {
        error = argument + " needs a value that is not empty";
        return false;
      }
      matched = true;
    }
    if (!matched) {
      error = "unknown option " + QuotedArgument(argv[i]) + " (see --help)";
      return false;
    }
    if (std::find(seen.begin(), seen.end(), argument) != seen.end()) {
      error = argument + " is given twice";
      return false;
    }
    seen.push_back(argument);
    if (std::find(std::begin(batchOnly), std::end(batchOnly), argument) == std::end(batchOnly)) {
      options.songArguments.insert(options.songArguments.end(), argv + firstOfOption, argv + i + 1);
    }
  }
  if (!options.songs.empty() && options.videoDir.empty()) {
    error = "unexpected argument " + QuotedArgument(options.songs.front()) +
            ": kira-capture takes music files only with --video-dir (see --help)";
    return false;
  }
  return true;
}

// The capture's length: --fps, then --frames or --seconds at that rate, and --loop's need of one.
static bool ValidateLength(const CaptureTokens& tokens, CaptureOptions& options, std::string& error) {
  if (!tokens.fps.empty()) {
    int64_t fps = 0;
    if (!ParseCount(tokens.fps, kMaxCaptureFps, fps) || fps < 1) {
      error = "--fps: " + QuotedArgument(tokens.fps) + " is not a whole number from 1 to " +
              std::to_string(kMaxCaptureFps);
      return false;
    }
    options.fps = static_cast<int>(fps);
  }
  if (!tokens.frames.empty() && !tokens.seconds.empty()) {
    error = "--frames and --seconds cannot be given together";
    return false;
  }
  if (!tokens.frames.empty() && (!ParseCount(tokens.frames, kMaxCaptureFrames, options.frames) || options.frames < 1)) {
    error = "--frames: " + QuotedArgument(tokens.frames) + " is not a whole number from 1 to " +
            std::to_string(kMaxCaptureFrames);
    return false;
  }
  if (tokens.seconds == kSecondsOfMusic) {
    options.untilMusicEnds = true;
  } else if (!tokens.seconds.empty()) {
    switch (SecondsToFrames(tokens.seconds, options.fps, options.frames)) {
      case SecondsParse::Frames:
        break;
      case SecondsParse::NotANumber:
        error = "--seconds: " + QuotedArgument(tokens.seconds) + " is not a positive number of seconds such as 12 or 2.5";
        return false;
      case SecondsParse::TooManyFrames:
        error = "--seconds: " + QuotedArgument(tokens.seconds) + " at " + std::to_string(options.fps) +
                " fps is more than " + std::to_string(kMaxCaptureFrames) + " frames, the most one capture makes";
        return false;
    }
  }
  if (options.loop && options.frames == 0 && !options.untilMusicEnds) {
    error = "--loop needs --frames or --seconds: a looping show never ends by itself";
    return false;
  }
  return true;
}

// --png-frames: needs --png, and must select at least one frame of the capture.
static bool ValidatePngFrames(const CaptureTokens& tokens, CaptureOptions& options, std::string& error) {
  if (tokens.pngFrames.empty()) return true;
  if (options.png.empty()) {
    error = "--png-frames needs --png";
    return false;
  }
  if (!ParseFrameList(tokens.pngFrames, options.pngFrames, error)) return false;
  // Frames are numbered from 0, so the capture's frames are 0 to count - 1.
  const int64_t count = CapturedFrames(options);
  bool any = options.pngFrames.empty();
  for (const FrameRange& range : options.pngFrames) any = any || range.first < count;
  if (!any) {
    error = "--png-frames: the capture makes frames 0 to " + std::to_string(count - 1) + ", so " +
            QuotedArgument(tokens.pngFrames) + " writes no frame";
    return false;
  }
  return true;
}

// True when the capture makes a video: --video, or the videos of --video-dir.
static bool MakesVideo(const CaptureOptions& options) { return !options.video.empty() || !options.videoDir.empty(); }

// --video-dir: music files to make videos of, and no output or music of a single capture;
// -j only with it.
static bool ValidateBatch(const CaptureTokens& tokens, CaptureOptions& options, std::string& error) {
  if (options.videoDir.empty()) {
    if (!tokens.jobs.empty()) {
      error = "-j needs --video-dir";
      return false;
    }
    return true;
  }
  for (const auto& [option, value] : {std::pair<const char*, const std::string&>{"--video", options.video},
                                      {"--music", options.music}, {"--png", options.png}, {"--trace", options.trace}}) {
    if (!value.empty()) {
      error = std::string(option) + " cannot be given with --video-dir, which makes one video of each song";
      return false;
    }
  }
  if (!tokens.jobs.empty()) {
    int64_t jobs = 0;
    if (!ParseCount(tokens.jobs, kMaxBatchJobs, jobs) || jobs < 1) {
      error = "-j: " + QuotedArgument(tokens.jobs) + " is not a whole number from 1 to " + std::to_string(kMaxBatchJobs);
      return false;
    }
    options.jobs = static_cast<int>(jobs);
  }
  if (options.songs.empty()) {
    error = "--video-dir needs music files to make videos of: --video-dir DIR [OPTION]... MUSIC...";
    return false;
  }
  // Each video as long as its song, unless told otherwise.
  if (tokens.frames.empty() && tokens.seconds.empty()) options.untilMusicEnds = true;
  return true;
}

// --video only where ffmpeg can be started; --crf and --preset only with --video, within
// x264's range and among its presets.
static bool ValidateVideoSettings(const CaptureTokens& tokens, CaptureOptions& options, std::string& error) {
  if (!kVideoOutput && !options.videoDir.empty()) {
    error = "--video-dir: this kira-capture runs under Node, which starts no ffmpeg; use the Linux or Windows "
            "kira-capture";
    return false;
  }
  if (!kVideoOutput && !options.video.empty()) {
    error = "--video: this kira-capture runs under Node, which starts no ffmpeg; write --png frames and "
            "encode them with ffmpeg, or use the Linux or Windows kira-capture";
    return false;
  }
  if ((!tokens.crf.empty() || !tokens.preset.empty()) && !MakesVideo(options)) {
    error = std::string(!tokens.crf.empty() ? "--crf" : "--preset") + " needs --video";
    return false;
  }
  if (!tokens.crf.empty()) {
    int64_t quality = 0;
    if (!ParseCount(tokens.crf, kMaxVideoQuality, quality)) {
      error = "--crf: " + QuotedArgument(tokens.crf) + " is not a whole number from 0 to " +
              std::to_string(kMaxVideoQuality);
      return false;
    }
    options.videoQuality = static_cast<int>(quality);
  }
  if (!tokens.preset.empty()) {
    bool known = false;
    for (const char* preset : kVideoPresets) known = known || tokens.preset == preset;
    if (!known) {
      error = "--preset: " + QuotedArgument(tokens.preset) + " is not one of " + PresetList(", ", ", ", "");
      return false;
    }
    options.videoPreset = tokens.preset;
  }
  return true;
}

// --size and --integer-scale: only for the pictures of --video or --png, and even for
// H.264's 4:2:0, whose colour is stored for each square of four pixels.
static bool ValidateOutputSize(const CaptureTokens& tokens, CaptureOptions& options, std::string& error) {
  if (tokens.size.empty()) {
    if (options.integerScale) {
      error = "--integer-scale needs --size";
      return false;
    }
    return true;
  }
  if (!MakesVideo(options) && options.png.empty()) {
    error = "--size needs --video or --png: the trace has no size";
    return false;
  }
  if (!ParseOutputSize(tokens.size, options.outputWidth, options.outputHeight, error)) return false;
  if (MakesVideo(options) && (options.outputWidth % 2 != 0 || options.outputHeight % 2 != 0)) {
    error = "--size: " + QuotedArgument(tokens.size) + " is odd, and an H.264 video's width and height must be even";
    return false;
  }
  return true;
}

// --listen: a length to record instead of --music; --input and --keep-recording only with it.
// Without --frames or --seconds the capture lasts as long as the recording.
static bool ValidateListen(const CaptureTokens& tokens, CaptureOptions& options, std::string& error) {
  if (tokens.listen.empty()) {
    if (!options.input.empty() || !options.keepRecording.empty()) {
      error = std::string(!options.input.empty() ? "--input" : "--keep-recording") + " needs --listen";
      return false;
    }
    return true;
  }
  if (!options.music.empty() || !options.videoDir.empty()) {
    error = std::string(!options.music.empty() ? "--music" : "--video-dir") +
            " cannot be given with --listen, whose recording is the music";
    return false;
  }
  if (SecondsToFrames(tokens.listen, kListenRate, options.listenFrames) != SecondsParse::Frames) {
    error = "--listen: " + QuotedArgument(tokens.listen) + " is not a positive number of seconds such as 30 or 2.5";
    return false;
  }
  if (tokens.frames.empty() && tokens.seconds.empty()) options.untilMusicEnds = true;
  return true;
}

// The validation pass: turns the values' texts into options and checks them against each other.
static bool ValidateCaptureOptions(const CaptureTokens& tokens, CaptureOptions& options, std::string& error) {
  // The batch first: its songs' lengths are what --loop plays on to.
  if (!ValidateBatch(tokens, options, error)) return false;
  if (!ValidateListen(tokens, options, error)) return false;
  if (!ValidateLength(tokens, options, error)) return false;
  if (!tokens.keys.empty() && !ParseKeyList(tokens.keys, options.keys, error)) return false;
  if (!ValidatePngFrames(tokens, options, error)) return false;
  if (!ValidateVideoSettings(tokens, options, error)) return false;
  if (!ValidateOutputSize(tokens, options, error)) return false;
  if (!MakesVideo(options) && options.png.empty() && options.trace.empty()) {
    error = "nothing to write: give --video FILE, --png DIR, --trace FILE or --video-dir DIR (see --help)";
    return false;
  }
  return true;
}

CaptureParse ParseCaptureOptions(int argc, const char* const* argv) {
  CaptureParse parse;
  CaptureTokens tokens;
  const bool read = ReadCaptureTokens(argc, argv, tokens, parse.error);
  parse.options = tokens.options;
  if (!read || parse.options.help || parse.options.version) return parse;
  ValidateCaptureOptions(tokens, parse.options, parse.error);
  return parse;
}

// Replaces every {name} in text with value.
static void Fill(std::string& text, const std::string& name, const std::string& value) {
  const std::string field = "{" + name + "}";
  for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size())) {
    text.replace(at, field.size(), value);
  }
}

// Replaces {name} in text with the words of value, wrapped where a line would pass the
// help's last column and continued at the column of the descriptions.
static void FillWrapped(std::string& text, const std::string& name, const std::string& value) {
  constexpr size_t kLastColumn = 79;        // The help fits 80 columns
  constexpr size_t kDescriptionColumn = 21;  // Where the options' descriptions start
  const std::string field = "{" + name + "}";
  const size_t at = text.find(field);
  if (at == std::string::npos) return;
  const size_t lineStart = text.rfind('\n', at) + 1;
  size_t column = at - lineStart;
  std::string wrapped;
  for (std::string_view word : Split(value, ' ')) {
    if (!wrapped.empty()) {
      if (column + 1 + word.size() > kLastColumn) {
        wrapped += "\n" + std::string(kDescriptionColumn, ' ');
        column = kDescriptionColumn;
      } else {
        wrapped += ' ';
        ++column;
      }
    }
    wrapped += word;
    column += word.size();
  }
  text.replace(at, field.size(), wrapped);
}

// The outputs written directly instead of through a temporary file, as each system has them.
#ifdef _WIN32
constexpr const char* kStreamOutputs = "A device such as NUL, or a named pipe\n(\\\\.\\pipe\\NAME), is written to directly.";
#else
constexpr const char* kStreamOutputs = "A FIFO, a device such as /dev/null, or /dev/fd/N is\nwritten to directly.";
#endif

// The usage text with the show's names, its limits and its defaults filled in.
static std::string UsageText() {
  std::string usage = R"(Usage: kira-capture [OPTION]...
  or:  kira-capture --video-dir DIR [OPTION]... MUSIC...

Renders the show offline on a simulated clock and writes it as a video, as PNG
frames and as a CSV trace (at least one of the three). Every frame is kept,
however fast the machine is, and the same options give the same bytes. Frame n
shows the show at floor(n * 1000 / fps) milliseconds, with the music heard at
that moment.

Input:
  --dir DIR          the show's folder, where its music {music} and its
                     settings {params} are (default: the current folder)
  --music FILE       the music to play instead: Ogg Vorbis, MP3, AAC/M4A, ALAC,
                     FLAC, WAV, AIFF, Opus, or the sound of a video
  --params FILE      the settings file to read instead of {params}
  --listen S         record S seconds of what the computer plays (the default
                     output's sound), then render the show on that recording,
                     which is also the video's sound track
  --input DEVICE     with --listen, record another input: an output's sound,
                     a microphone or a line input, by the name that
                     kira --list-inputs prints
  --keep-recording FILE
                     with --listen, keep the recording as a WAV file
  --allow-silence    when the music cannot be played, render the silent show
                     instead of stopping with an error

Length:
  --fps N            frames per second, 1 to {max-fps} (default {fps})
  --frames N         capture N frames, then end the show
  --seconds S        capture S seconds; decimals are allowed, such as 2.5
  --seconds music    capture as long as the music lasts (a 20 s song, 20 s)
                     Without these the show runs to its own end at {length}, which
                     also ends a longer capture unless --loop is given.

The show's options dialog:
  --windowed         clear "fullscreen" (the pictures stay the same)
  --no-sound         clear "sound": the video gets a silent sound track
  --loop             tick "loop": the show starts again after {length} (give it
                     a length with --frames or --seconds)
  --overlay          tick "kanji": the text overlay is on from the start

Flashes:
  --gentle           gentle mode, as kira --gentle: flash pictures are held and
                     faded in and the background follows the bass slowly, so
                     that nothing flashes more than three times a second

Keys:
  --keys LIST        key presses as FRAME:KEY, comma-separated; KEY is Escape,
                     K, R, T or a key code number. A key pressed at frame n
                     takes effect from frame n+1 on. Example: 120:K,600:R

Output (relative paths start from the folder kira-capture was started in):
  --video FILE       H.264 video with the music, FILE ending in .mp4 or .mkv;
                     made by the ffmpeg program, which must be installed
  --crf N            video quality from 0 (lossless) to {max-crf} (worst); default {crf}
  --preset NAME      video encoding speed against file size: {presets}
  --png DIR          frames as DIR/frame-NNNNNN.png (lossless);
                     DIR is created if it is missing
  --png-frames LIST  only these frames: all (default), or frame numbers and
                     ranges such as 0,100-200
  --size SIZE        the video's and the PNG frames' size: WIDTHxHEIGHT, or
                     1080p, 1440p or 2160p (16:9); the show's {width}x{height}
                     enlarged by nearest neighbour to fit, between black bars,
                     as kira's full screen shows it (default {width}x{height})
  --integer-scale    with --size, enlarge by whole multiples only (2160p: 2x),
                     as kira --integer-scale does
  --trace FILE       CSV with one row per frame: the clock, the spectrum values
                     the show reads and what it drew
  -y, --overwrite    replace outputs that exist already
  --quiet            no progress bar and no summary line
  -h, --help         show this help and exit
  --version          show the version and exit

Many songs at once:
  --video-dir DIR    one video of each MUSIC file, DIR/<its name>.mp4 (-2, -3
                     when names repeat), each as long as its song unless
                     --frames or --seconds say otherwise; DIR is created if it
                     is missing. A video that exists is skipped (-y replaces
                     it), so a stopped batch goes on where it stopped, and a
                     song that cannot be played is told and the others go on.
  -j, --jobs N       make N videos at a time (default: one for every
                     {cores-per-capture} cores, as many as keep the machine busy)
  --progress-lines   write the frames done to standard output, one number a
                     line, for a program that runs kira-capture

An output appears only when it is complete: a stopped or failed capture leaves
no part of its video or trace behind. PNG frames are files of their own, each
written whole: those finished before a stop stay (under -y, in place of the
frames they replaced). {streams}

Exit status: 0 done; 1 failed while working (music that cannot be played, an
output that cannot be written, ffmpeg failed; in a batch, any song); 2 bad
arguments, nothing done.
)";
  Fill(usage, "streams", kStreamOutputs);
  Fill(usage, "width", std::to_string(kFrameWidth));
  Fill(usage, "height", std::to_string(kFrameHeight));
  Fill(usage, "music", kMusicFile);
  Fill(usage, "params", kParametersFile);
  Fill(usage, "max-fps", std::to_string(kMaxCaptureFps));
  Fill(usage, "fps", std::to_string(kDefaultCaptureFps));
  Fill(usage, "length", ShowLengthText());
  Fill(usage, "max-crf", std::to_string(kMaxVideoQuality));
  Fill(usage, "crf", std::to_string(kDefaultVideoQuality));
  Fill(usage, "cores-per-capture", std::to_string(kCoresPerCapture));
  FillWrapped(usage, "presets", PresetList(", ", " or ", " (default)"));
  return usage;
}

const char* CaptureUsage() {
  static const std::string usage = UsageText();
  return usage.c_str();
}
