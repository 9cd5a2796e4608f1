// flash_check: says whether frames stay within the general and red flash thresholds
// (see flash_analysis.h), second by second. Reads a folder of PNG frames as kira-capture
// --png writes them, or raw frames from a file or standard input, so any video can come
// through the ffmpeg program as a pipe.

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/quoted_argument.h"
#include "common/version.h"
#include "tools/flash_analysis.h"

// ParseArguments turns the command line into one CheckOptions, and main hands it to CheckFolder or
// CheckRaw. Both bring their frames to packed 8-bit RGB and feed them in order to AnalyseFrame,
// with one FlashAnalysis carrying the state from frame to frame. Note folds the counts of each
// frame into a Verdict, and Report prints that and picks the exit status. StartFlashAnalysis must
// come before the first frame, and Note straight after each AnalyseFrame, because it takes the
// frame's number from the analysis.
constexpr int kWithin = 0;        // Exit status: every second within the thresholds
constexpr int kOver = 1;          // Exit status: some second over them
constexpr int kUsageError = 2;    // Exit status: bad arguments
constexpr int kReadFailure = 3;   // Exit status: the frames could not be read
constexpr int kDefaultFps = 60;   // kira-capture's own rate
constexpr const char* kProgram = "flash_check";

// Byte order of a raw pixel: three bytes red, green, blue, or four bytes blue, green, red and one
// that is ignored.
enum class RawLayout { kRgb24, kBgr0 };

struct CheckOptions {
  std::string input;        // The PNG folder, or the raw file ("-": standard input)
  bool raw = false;         // --raw given
  int width = 0;            // --raw WxH
  int height = 0;
  RawLayout layout = RawLayout::kRgb24;
  int fps = kDefaultFps;
  bool everySecond = false;  // --all
  bool quiet = false;
  bool help = false;
  bool version = false;
  // Not empty when parsing stopped at a bad argument; the other fields may then be half filled, so
  // main tests this first.
  std::string error;
};

static const char* Usage() {
  return R"(Usage: flash_check [OPTIONS] FOLDER
       flash_check [OPTIONS] --raw WIDTHxHEIGHT [FILE]

Counts the general flashes and red flashes of a sequence of frames by the web's
accessibility guideline (WCAG 2.x, 2.3.1) and broadcasting's (ITU-R BT.1702): no
more than three in any one second over any quarter of a 10-degree field (341 x
256 pixels of a 1024 x 768 frame). Prints each second that flashes and a verdict.

FOLDER holds the PNG frames of kira-capture --png, every frame in order
(frame-000000.png, frame-000001.png, ...). Any video goes through ffmpeg:
  ffmpeg -i show.mp4 -f rawvideo -pix_fmt rgb24 - | flash_check --raw 1024x768 -

  --raw WxH         read raw frames of W x H pixels from FILE, or standard input
                    when FILE is - or missing
  --pix-fmt FORMAT  the raw frames' pixels: rgb24 (default) or bgr0
  --fps N           frames per second of the input (default 60)
  --all             print every second, also those without a flash
  --quiet           print only the verdict
  -h, --help        print this text and exit
  --version         print the version and exit

Exit status:
  0  within the thresholds
  1  over them: the verdict names the worst second and its flashes
  2  a bad argument
  3  the frames could not be read
)";
}

// Parses "WxH" into two positive sides; false when it is not that.
static bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  // Both sides need at least one character, so "x768" and "1024x" fail here.
  if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
  char* end = nullptr;
  errno = 0;
  const long w = std::strtol(text.c_str(), &end, 10);
  // The first number must end exactly at the x: in "10 24x768" strtol stops after "10" and the
  // size is refused. A number too big for a long sets errno.
  if (end != text.c_str() + x || errno != 0 || w < 1 || w > kMaxFrameSide) return false;
  // errno is still 0 here, or the line above would have returned. This number must reach the end
  // of the text, so "1024x768x2" fails.
  const long h = std::strtol(text.c_str() + x + 1, &end, 10);
  if (*end != '\0' || errno != 0 || h < 1 || h > kMaxFrameSide) return false;
  // Written only once both sides are good, so a refused size leaves the caller's values as they
  // were.
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Walks the arguments once and stops at the first bad one, with the reason in error. A repeated
// option simply overwrites the earlier value.
static CheckOptions ParseArguments(int argc, char** argv) {
  CheckOptions options;
  bool optionsEnded = false;
  bool inputGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // A lone "-" is too short to be an option and becomes the input name. After "--" every
    // argument is an input name, even one that starts with a dash.
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      std::string value;
      bool hasValue = false;
      const size_t equals = argument.find('=');
      // Only long options split at the equals sign: "--fps=30" becomes the option "--fps" and the
      // value "30".
      if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
        value = argument.substr(equals + 1);
        argument.resize(equals);
        hasValue = true;
      }
      const bool takesValue = argument == "--raw" || argument == "--fps" || argument == "--pix-fmt";
      if (takesValue && !hasValue) {
        if (i + 1 >= argc) {
          options.error = argument + " needs a value";
          return options;
        }
        // The next argument is taken whatever it looks like: "--fps --all" makes "--all" the
        // value, which the number check then refuses.
        value = argv[++i];
      } else if (!takesValue && hasValue) {
        options.error = argument + " takes no value";
        return options;
      }
      if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "-h" || argument == "--help") {
        // Parsing goes on after this, so a bad argument later in the line still wins over the help
        // text.
        options.help = true;
      } else if (argument == "--version") {
        options.version = true;
      } else if (argument == "--all") {
        options.everySecond = true;
      } else if (argument == "--quiet") {
        options.quiet = true;
      } else if (argument == "--raw") {
        options.raw = true;
        if (!ParseSize(value, options.width, options.height)) {
          options.error = "--raw takes WIDTHxHEIGHT, such as 1024x768, not " + QuotedArgument(value);
          return options;
        }
      } else if (argument == "--pix-fmt") {
        if (value == "rgb24") {
          options.layout = RawLayout::kRgb24;
        } else if (value == "bgr0") {
          options.layout = RawLayout::kBgr0;
        } else {
          options.error = "--pix-fmt takes rgb24 or bgr0, not " + QuotedArgument(value);
          return options;
        }
      } else if (argument == "--fps") {
        char* end = nullptr;
        errno = 0;
        const long fps = std::strtol(value.c_str(), &end, 10);
        // "30fps" fails because end stops at the "f", and a number beyond the range of long fails
        // through errno.
        if (value.empty() || *end != '\0' || errno != 0 || fps < 1 || fps > kMaxAnalysedFps) {
          options.error = "--fps takes a whole number from 1 to " + std::to_string(kMaxAnalysedFps) + ", not " +
                          QuotedArgument(value);
          return options;
        }
        options.fps = static_cast<int>(fps);
      } else {
        options.error = "unknown option " + QuotedArgument(argument);
        return options;
      }
      continue;
    }
    if (inputGiven) {
      options.error = "one input only, but " + QuotedArgument(argument) + " is a second one";
      return options;
    }
    options.input = argument;
    inputGiven = true;
  }
  // Help and version need no input, so they leave before a missing folder counts as an error.
  if (options.help || options.version) return options;
  if (!options.raw && !inputGiven) options.error = "no FOLDER of PNG frames given, and no --raw";
  if (options.raw && !inputGiven) options.input = "-";
  return options;
}

// What the check has seen: the worst window of each second and of the whole input.
struct Verdict {
  std::vector<FlashCounts> seconds;  // The worst window ending in each second
  // Both counts come from one and the same window, unlike an entry of seconds, whose two maxima
  // may come from different windows.
  FlashCounts worst;
  int64_t worstFrame = -1;           // The frame ending the worst window
  int secondsOver = 0;
};

// Adds the counts of the window that ends at the newest frame. The frame's number is zero-based:
// at 60 frames per second, frame 119 belongs to second 1.
static void Note(Verdict& verdict, const FlashAnalysis& analysis, const FlashCounts& counts) {
  const int64_t frame = analysis.frames - 1;
  const size_t second = static_cast<size_t>(frame / analysis.fps);
  // Frames come one by one, so this adds an entry only at the first frame of a new second.
  if (verdict.seconds.size() <= second) verdict.seconds.resize(second + 1);
  FlashCounts& s = verdict.seconds[second];
  s.general = std::max(s.general, counts.general);
  s.red = std::max(s.red, counts.red);
  const int worst = std::max(counts.general, counts.red);
  // The first frame is always taken, even with no flashes, so worstFrame is valid once a frame has
  // been noted. The strict comparison keeps the earliest of equally bad windows.
  if (verdict.worstFrame < 0 || worst > std::max(verdict.worst.general, verdict.worst.red)) {
    verdict.worst = counts;
    verdict.worstFrame = frame;
  }
}

// Flashes of a count of transitions: half pairs show as .5, so that an odd seventh
// transition shows as over the limit.
static std::string Flashes(int transitions) {
  return std::to_string(transitions / kTransitionsPerFlash) + (transitions % kTransitionsPerFlash != 0 ? ".5" : ".0");
}

// Prints the table and the verdict and returns the exit status. It adds to secondsOver as it goes,
// so it may run only once on a Verdict.
static int Report(Verdict& verdict, const CheckOptions& options, int64_t frames) {
  // Without a frame there is nothing to judge, and worstFrame would still be -1 in the sums below.
  if (frames == 0) {
    std::fprintf(stderr, "%s: no frames in %s\n", kProgram, options.input.c_str());
    return kReadFailure;
  }
  if (!options.quiet) std::printf("second  general flashes  red flashes\n");
  for (size_t s = 0; s < verdict.seconds.size(); ++s) {
    const FlashCounts& c = verdict.seconds[s];
    // A second over both limits still counts once.
    if (OverFlashLimit(c.general) || OverFlashLimit(c.red)) ++verdict.secondsOver;
    if (!options.quiet && (options.everySecond || c.general > 0 || c.red > 0)) {
      std::printf("%6zu  %15s  %11s%s\n", s, Flashes(c.general).c_str(), Flashes(c.red).c_str(),
                  OverFlashLimit(c.general) || OverFlashLimit(c.red) ? "  over" : "");
    }
  }
  // The window ends when its last frame does, hence the added one: frame 89 at 60 frames per
  // second gives 90 / 60 = 1.5 s.
  const double endSeconds = static_cast<double>(verdict.worstFrame + 1) / options.fps;
  if (verdict.secondsOver == 0) {
    std::printf("within the thresholds: at most %s general and %s red flashes in any one second (%lld frames)\n",
                Flashes(verdict.worst.general).c_str(), Flashes(verdict.worst.red).c_str(),
                static_cast<long long>(frames));
    return kWithin;
  }
  std::printf(
      "over the thresholds: %s general and %s red flashes in the second ending at %.3f s (frame %lld); "
      "%d of %zu seconds over\n",
      Flashes(verdict.worst.general).c_str(), Flashes(verdict.worst.red).c_str(), endSeconds,
      static_cast<long long>(verdict.worstFrame), verdict.secondsOver, verdict.seconds.size());
  return kOver;
}

// Reads one PNG as 8-bit RGB; false with error set when it cannot.
static bool ReadPng(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height,
                    std::string& error) {
  // libpng's simplified reader needs the structure zeroed and its version set before the first
  // call.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = "cannot read " + path + ": " + image.message;
    return false;
  }
  // Asks libpng to convert palette, grey or 16-bit images to three bytes a pixel. It must be set
  // before PNG_IMAGE_SIZE, which works out the buffer's size from it.
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  // Checked from the header alone, before the pixel buffer is allocated. The reader must be freed
  // by hand here because png_image_finish_read, which otherwise releases it, is not reached.
  if (width > kMaxFrameSide || height > kMaxFrameSide) {
    png_image_free(&image);
    error = path + " is larger than " + std::to_string(kMaxFrameSide) + " pixels a side";
    return false;
  }
  rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, the same shape as the raw frames.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = "cannot read " + path + ": " + image.message;
    return false;
  }
  return true;
}

// The folder's frames in order; false with error set when they are not a whole run.
static bool ListFrames(const std::string& folder, std::vector<std::string>& paths, std::string& error) {
  std::error_code code;
  if (!std::filesystem::is_directory(folder, code)) {
    error = folder + " is not a folder of PNG frames";
    return false;
  }
  std::vector<std::string> names;
  // If the folder cannot be opened, the iterator starts at its end and the loop body never runs,
  // so the code is tested after the loop.
  for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) names.push_back(name);
  }
  if (code) {
    error = "cannot list " + folder + ": " + code.message();
    return false;
  }
  // A folder is listed in no particular order. Sorting as text gives the order in time because the
  // numbers are padded with zeros: frame-000009 comes before frame-000010.
  std::sort(names.begin(), names.end());
  // Frames named by number must follow on: a gap would join frames far apart in time.
  long previous = -1;
  for (const std::string& name : names) {
    long number = -1;
    if (std::sscanf(name.c_str(), "frame-%ld.png", &number) == 1) {
      // The first number may be anything, but each later one must be one higher: 7 followed by 9
      // is refused. Names that carry no such number are kept and not checked.
      if (previous >= 0 && number != previous + 1) {
        error = folder + " lacks the frames between " + std::to_string(previous) + " and " + std::to_string(number) +
                ": the flashes of a sequence with gaps cannot be counted";
        return false;
      }
      previous = number;
    }
    paths.push_back(folder + "/" + name);
  }
  return true;
}

// Reads and analyses one PNG at a time, reusing a single pixel buffer, so memory does not grow
// with the number of images' pixels.
static int CheckFolder(const CheckOptions& options) {
  std::vector<std::string> paths;
  std::string error;
  if (!ListFrames(options.input, paths, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kReadFailure;
  }
  FlashAnalysis analysis;
  Verdict verdict;
  std::vector<uint8_t> rgb;
  for (const std::string& path : paths) {
    int width = 0;
    int height = 0;
    if (!ReadPng(path, rgb, width, height, error)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return kReadFailure;
    }
    // The size is known only once the first PNG is read, so the analysis starts here. A refusal is
    // a read failure, since the size came from the file; in CheckRaw it came from the command line
    // and is a usage error.
    if (analysis.frames == 0 && !StartFlashAnalysis(analysis, width, height, options.fps, error)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return kReadFailure;
    }
    // AnalyseFrame gets a bare pointer without a size, so a frame of other dimensions has to be
    // stopped here.
    if (width != analysis.width || height != analysis.height) {
      std::fprintf(stderr, "%s: %s is %dx%d, the frames before it %dx%d\n", kProgram, path.c_str(), width, height,
                   analysis.width, analysis.height);
      return kReadFailure;
    }
    // Note receives the analysis by reference and runs after AnalyseFrame has returned, so it sees
    // the frame count with this frame included.
    Note(verdict, analysis, AnalyseFrame(analysis, rgb.data()));
  }
  return Report(verdict, options, analysis.frames);
}

// Reads frames of a fixed byte size until the input ends; only an end exactly between two frames
// leads to a verdict.
static int CheckRaw(const CheckOptions& options) {
  std::string error;
  FlashAnalysis analysis;
  if (!StartFlashAnalysis(analysis, options.width, options.height, options.fps, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kUsageError;
  }
  const bool standardInput = options.input == "-";
  FILE* file = standardInput ? stdin : std::fopen(options.input.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", kProgram, options.input.c_str(), std::strerror(errno));
    return kReadFailure;
  }
  // Widened before multiplying, so the product is not worked out in int.
  const size_t pixels = static_cast<size_t>(options.width) * static_cast<size_t>(options.height);
  const size_t bytesPerPixel = options.layout == RawLayout::kBgr0 ? 4 : 3;
  std::vector<uint8_t> frame(pixels * bytesPerPixel);
  std::vector<uint8_t> rgb(pixels * 3);
  Verdict verdict;
  int status = kWithin;
  for (;;) {
    // fread gathers a whole frame even when a pipe delivers it in small pieces; a short count
    // means the end of the input or an error.
    const size_t got = std::fread(frame.data(), 1, frame.size(), file);
    // A read error with no bytes is not an end of file, so it falls through to the failure below.
    if (got == 0 && std::feof(file)) break;
    if (got != frame.size()) {
      std::fprintf(stderr, "%s: %s ends inside frame %lld (%zu of %zu bytes): is it %dx%d %s?\n", kProgram,
                   standardInput ? "the input" : options.input.c_str(), static_cast<long long>(analysis.frames), got,
                   frame.size(), options.width, options.height,
                   options.layout == RawLayout::kBgr0 ? "bgr0" : "rgb24");
      // Leaves the loop instead of returning, so that the file is still closed below.
      status = kReadFailure;
      break;
    }
    const uint8_t* source = frame.data();
    if (options.layout == RawLayout::kBgr0) {
      // Swaps blue and red and drops the fourth byte: pixel 1 takes its red from frame[6] and
      // stores it in rgb[3]. Frames in rgb24 skip this and are analysed straight from the read
      // buffer.
      for (size_t p = 0; p < pixels; ++p) {
        rgb[3 * p] = frame[4 * p + 2];
        rgb[3 * p + 1] = frame[4 * p + 1];
        rgb[3 * p + 2] = frame[4 * p];
      }
      source = rgb.data();
    }
    Note(verdict, analysis, AnalyseFrame(analysis, source));
  }
  if (!standardInput) std::fclose(file);
  // A cut-off input gets no verdict, even though its earlier frames were analysed.
  if (status != kWithin) return status;
  return Report(verdict, options, analysis.frames);
}

// Errors come first, then help, then version, and only then is any input opened. Help and version
// return kWithin because it is 0, the usual status for success.
int main(int argc, char** argv) {
  const CheckOptions options = ParseArguments(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, options.error.c_str(),
                 kProgram);
    return kUsageError;
  }
  if (options.help) {
    std::fputs(Usage(), stdout);
    return kWithin;
  }
  if (options.version) {
    std::printf("%s %s\n", kProgram, kKiraVersion);
    return kWithin;
  }
  return options.raw ? CheckRaw(options) : CheckFolder(options);
}
