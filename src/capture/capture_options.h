#pragma once
// The command line of kira-capture, parsed into plain data. Parsing touches no file:
// whether the paths can be used is checked later, before any rendering.

#include <cstdint>
#include <string>
#include <vector>

#include "common/frame.h"
#include "platform/capture/capture_platform.h"
#include "platform/audio/music_file.h"

constexpr int kMaxCaptureFps = 1000;            // Highest --fps: one frame per simulated millisecond
constexpr int64_t kMaxCaptureFrames = 1000000000;  // Highest --frames; far beyond any sensible capture
constexpr int kDefaultVideoQuality = 20;        // x264 constant rate factor: visually lossless for lines
constexpr int kMaxVideoQuality = 51;            // x264's worst quality for 8-bit video
constexpr const char* kDefaultVideoPreset = "veryfast";  // x264's speed against size: encoding bounds the capture
constexpr const char* kSecondsOfMusic = "music";  // --seconds music: as long as the music lasts
constexpr int kMaxBatchJobs = 64;               // Highest -j: far more captures than any machine runs at once
constexpr int kCoresPerCapture = 3;             // Cores one capture keeps busy: the show, the pipe, x264's threads
constexpr int kMaxOutputSide = 8192;            // Widest and tallest --size: beyond 8K, past what sites take
// Whether --video can be given: the video is made by the ffmpeg program, and the
// WebAssembly build, run by Node, starts no program.
#ifdef __EMSCRIPTEN__
constexpr bool kVideoOutput = false;
#else
constexpr bool kVideoOutput = true;
#endif

// An inclusive range of frame numbers.
struct FrameRange {
  int64_t first;
  int64_t last;
};

struct CaptureOptions {
  std::string dir;        // --dir: folder to change to first; empty: stay
  std::string music;      // --music: the music file instead of "qx-kirara.ogg"; empty: the show's
  std::string params;     // --params: the parameters file instead of "kirara.txt"; empty: the show's
  int64_t listenFrames = 0;  // --listen SECONDS: frames of the computer's sound to record as the music; 0: none
  std::string input;      // --input: the sound input --listen records; empty: the default output's sound
  std::string keepRecording;  // --keep-recording: where the recording stays; empty: a temporary file
  int fps = kDefaultCaptureFps;
  int64_t frames = 0;     // Frames to capture (from --frames or --seconds); 0: until the show ends
  bool untilMusicEnds = false;  // --seconds music: frames are set to the music's length once it is opened
  bool loop = false;      // --loop: tick "loop" in the dialog
  bool overlay = false;   // --overlay: tick "kanji"
  bool noSound = false;   // --no-sound: clear "sound"
  bool windowed = false;  // --windowed: clear "fullscreen"
  bool gentle = false;    // --gentle: keep within the flash thresholds
  std::vector<CaptureKey> keys;  // --keys, ordered by frame, presses of one frame in their given order
  std::string video;      // --video: the video file; empty: none
  std::string png;        // --png: folder of the PNG frames; empty: none
  std::vector<FrameRange> pngFrames;  // --png-frames; empty: every frame
  std::string trace;      // --trace: the CSV trace; empty: none
  int outputWidth = kFrameWidth;    // --size: the video's and the PNG frames' size in pixels
  int outputHeight = kFrameHeight;
  bool integerScale = false;        // --integer-scale: enlarge by whole multiples only, as kira does
  int videoQuality = kDefaultVideoQuality;        // --crf
  std::string videoPreset = kDefaultVideoPreset;  // --preset
  bool overwrite = false;     // -y, --overwrite: existing outputs may be replaced
  bool allowSilence = false;  // --allow-silence: music that cannot be played gives the silent show
  bool quiet = false;     // --quiet: no progress bar and no summary
  bool progressLines = false;  // --progress-lines: the frames done on standard output, a line each
  std::string videoDir;   // --video-dir: the batch's folder, one video per song; empty: no batch
  std::vector<std::string> songs;  // The batch's music files, in the order given
  int jobs = 0;           // -j: captures of the batch at once; 0: as many as the machine takes
  std::vector<std::string> songArguments;  // The options each capture of the batch is given, as written
  bool help = false;      // --help: print the usage and do nothing else
  bool version = false;   // --version: print the program's version and do nothing else
};

// What ParseCaptureOptions found: the options, or a one-line error.
struct CaptureParse {
  CaptureOptions options;
  std::string error;  // Empty when the command line is sound
};

// Parses the command line (argv[0] is the program); never reads a file.
CaptureParse ParseCaptureOptions(int argc, const char* const* argv);
// Frames a show without --frames or --seconds makes at fps: up to the first frame past its length.
int64_t FramesUntilShowEnd(int fps);
// The show's length as the help and the messages say it ("250 s").
std::string ShowLengthText();
// Frames at fps that cover a music of these stretches, rounding up; at least 1.
int64_t MusicLengthFrames(const std::vector<MusicLink>& links, int fps);
// Frames the capture will make: --frames or --seconds, cut at the show's end unless it loops.
int64_t CapturedFrames(const CaptureOptions& options);
// Parses a --size value, WxH or a name such as 1080p; false with error set when it is not one.
bool ParseOutputSize(const std::string& text, int& width, int& height, std::string& error);
// Parses a --keys list "FRAME:KEY,..."; false with error set when it is malformed.
bool ParseKeyList(const std::string& text, std::vector<CaptureKey>& keys, std::string& error);
// Parses a --png-frames list "all" or "N,A-B,..."; false with error set when it is malformed.
bool ParseFrameList(const std::string& text, std::vector<FrameRange>& ranges, std::string& error);
// True when frame is among ranges (an empty list holds every frame).
bool FrameSelected(const std::vector<FrameRange>& ranges, int64_t frame);
// The usage text that --help prints.
const char* CaptureUsage();
