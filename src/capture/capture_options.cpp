#include "capture/capture_options.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "driver/frame_loop.h"

constexpr int kMaxSecondsDigits = 9;       // Whole seconds of --seconds: up to 999999999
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
    {"r", kSlowerKey},
    {"t", kFasterKey},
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

// The text in quotes, with control bytes written as \xNN so an error stays one line.
static std::string Quoted(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

bool ParseKeyList(const std::string& text, std::vector<CaptureKey>& keys, std::string& error) {
  keys.clear();
  for (std::string_view entry : Split(text, ',')) {
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos) {
      error = "--keys: " + Quoted(entry) + " is not FRAME:KEY";
      return false;
    }
    CaptureKey key{};
    if (!ParseCount(entry.substr(0, colon), kMaxCaptureFrames, key.frame)) {
      error = "--keys: " + Quoted(entry) + " does not start with a frame number";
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
      error = "--keys: " + Quoted(name) + " is not Escape, K, R, T or a decimal key code";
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
      error = "--png-frames: " + Quoted(entry) + " is not a frame number or a range A-B";
      return false;
    }
    if (range.first > range.last) {
      error = "--png-frames: the range " + Quoted(entry) + " ends before it starts";
      return false;
    }
    ranges.push_back(range);
  }
  return true;
}

bool FrameSelected(const std::vector<FrameRange>& ranges, int64_t frame) {
  if (ranges.empty()) return true;
  for (const FrameRange& range : ranges) {
    if (frame >= range.first && frame <= range.last) return true;
  }
  return false;
}

// Turns a positive decimal number of seconds into frames at fps, rounding up, in exact
// fixed-point arithmetic so that the same text always gives the same count.
static bool SecondsToFrames(std::string_view text, int fps, int64_t& frames) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.size() > kMaxSecondsDigits || fraction.size() > kMaxFractionDigits) return false;
  if (whole.empty() && fraction.empty()) return false;
  int64_t seconds = 0, decimals = 0;
  if (!whole.empty() && !ParseCount(whole, INT64_MAX, seconds)) return false;
  if (point != std::string_view::npos && !ParseCount(fraction, INT64_MAX, decimals)) return false;
  for (size_t i = fraction.size(); i < kMaxFractionDigits; ++i) decimals *= 10;
  const int64_t micros = seconds * kMicrosPerSecond + decimals;  // Below 10^15
  if (micros == 0) return false;
  frames = (micros * fps + kMicrosPerSecond - 1) / kMicrosPerSecond;
  return frames <= kMaxCaptureFrames;
}

CaptureParse ParseCaptureOptions(int argc, const char* const* argv) {
  CaptureParse parse;
  CaptureOptions& options = parse.options;
  std::string& error = parse.error;
  std::vector<std::string> seen;
  std::string framesText, secondsText, fpsText, keysText, pngFramesText;

  // The options that take a value, and where the value goes.
  const struct {
    const char* name;
    std::string* value;
  } valued[] = {
      {"--dir", &options.dir},       {"--music", &options.music},       {"--params", &options.params},
      {"--fps", &fpsText},           {"--frames", &framesText},         {"--seconds", &secondsText},
      {"--keys", &keysText},         {"--video", &options.video},       {"--png", &options.png},
      {"--png-frames", &pngFramesText}, {"--trace", &options.trace},
  };
  const struct {
    const char* name;
    bool* flag;
  } flags[] = {
      {"--loop", &options.loop},         {"--overlay", &options.overlay}, {"--no-sound", &options.noSound},
      {"--windowed", &options.windowed}, {"--quiet", &options.quiet},     {"--help", &options.help},
      {"--version", &options.version},
  };

  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) break;
    std::string argument = argv[i];
    std::string inlineValue;
    bool hasInlineValue = false;
    if (const size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = argument.substr(equals + 1);
      argument.resize(equals);
      hasInlineValue = true;
    }
    if (argument == "-h") argument = "--help";

    bool matched = false;
    for (const auto& option : flags) {
      if (argument != option.name) continue;
      if (hasInlineValue) {
        error = argument + " takes no value";
        return parse;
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
        return parse;
      }
      if (option.value->empty()) {
        error = argument + " needs a value that is not empty";
        return parse;
      }
      matched = true;
    }
    if (!matched) {
      error = "unknown argument " + Quoted(argv[i]) + " (see --help)";
      return parse;
    }
    if (std::find(seen.begin(), seen.end(), argument) != seen.end()) {
      error = argument + " is given twice";
      return parse;
    }
    seen.push_back(argument);
  }
  if (options.help || options.version) return parse;

  if (!fpsText.empty()) {
    int64_t fps = 0;
    if (!ParseCount(fpsText, kMaxCaptureFps, fps) || fps < 1) {
      error = "--fps: " + Quoted(fpsText) + " is not a whole number from 1 to 1000";
      return parse;
    }
    options.fps = static_cast<int>(fps);
  }
  if (!framesText.empty() && !secondsText.empty()) {
    error = "--frames and --seconds cannot be given together";
    return parse;
  }
  if (!framesText.empty() && (!ParseCount(framesText, kMaxCaptureFrames, options.frames) || options.frames < 1)) {
    error = "--frames: " + Quoted(framesText) + " is not a whole number from 1 to 1000000000";
    return parse;
  }
  if (!secondsText.empty() && !SecondsToFrames(secondsText, options.fps, options.frames)) {
    error = "--seconds: " + Quoted(secondsText) + " is not a positive number of seconds such as 12 or 2.5";
    return parse;
  }
  if (options.loop && options.frames == 0) {
    error = "--loop needs --frames or --seconds: a looping show never ends by itself";
    return parse;
  }
  if (!keysText.empty() && !ParseKeyList(keysText, options.keys, error)) return parse;
  if (!pngFramesText.empty()) {
    if (options.png.empty()) {
      error = "--png-frames needs --png";
      return parse;
    }
    if (!ParseFrameList(pngFramesText, options.pngFrames, error)) return parse;
  }
  return parse;
}

const char* CaptureUsage() {
  return R"(Usage: kira-capture [options]

Renders the show offline, frame by frame, on a simulated clock: every frame is kept,
whatever the speed of the machine. Frame n of the show sees the clock at
floor(n * 1000 / fps) milliseconds, and the music is analysed at that very position.

Input:
  --dir DIR          change to DIR first; the show reads "kirara.txt" and "qx-kirara.ogg" there
  --music FILE       the music to play instead of "qx-kirara.ogg"
  --params FILE      the parameters file to read instead of "kirara.txt"
  --fps N            frames per simulated second, 1 to 1000 (default 60)
  --frames N         capture N frames, then end the show with Escape
  --seconds S        capture S simulated seconds (S may have decimals), then end with Escape
                     Without --frames or --seconds the show runs to its own end: the first
                     frame past 250 s. That end also comes first when more is asked for,
                     unless --loop is given.

Options dialog (the show's own dialog is driven to match):
  --windowed         clear "fullscreen" (it changes nothing in the pictures)
  --no-sound         clear "sound": the video gets a silent sound track
  --loop             tick "loop": the show restarts at 250 s (needs --frames or --seconds)
  --overlay          tick "kanji": the text overlay is on from the start

Keys:
  --keys LIST        comma-separated FRAME:KEY presses; KEY is Escape, K, R, T or a decimal
                     key code. A press waits in that frame's key drain, so it shows from the
                     next frame on; presses of one frame keep their order. Example: 120:K,600:R

Output (any combination; paths are taken relative to the folder kira-capture starts in):
  --video FILE       H.264 video at the capture's frame rate with the music as the show
                     played it (silent with --no-sound); .mp4 for MP4, .mkv for Matroska.
                     Made by the ffmpeg program, which must be installed.
  --png DIR          lossless frames DIR/frame-NNNNNN.png (the frame number, six digits),
                     1024x768, 8-bit RGB, exactly as presented; DIR is created if missing
  --png-frames LIST  which frames to write: "all" (default) or numbers and ranges A-B,
                     comma-separated, e.g. 0,100-200
  --trace FILE       CSV with one row per frame: the clock, the spectrum bins the show
                     reads, the sequencer's values and what the composer did
  --quiet            no progress bar (it is shown only when standard error is a terminal)
  --help             this text
  --version          print the version and exit

Files are written under a temporary name in the same folder and renamed when complete,
so an interrupted capture never leaves a partial file under the final name.

Exit status: 0 when the show ended; 2 for bad arguments, a missing ffmpeg with --video,
an output that cannot be written (all reported before anything is rendered), or a
failure while writing (for example a full disk).
)";
}
