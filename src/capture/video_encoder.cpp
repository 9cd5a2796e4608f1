#include "capture/video_encoder.h"

#include <cstdio>

// What video sites ask of an upload, so that it plays as it is and their own encoding
// starts from the best copy: H.264 High profile in 4:2:0, a closed group of pictures of
// half a second with two B-frames, a constant frame rate, the index at the front, and
// AAC-LC stereo at 48 kHz and 384 kb/s; BT.709 colour, stated in the file, as HD video is.
constexpr const char* kVideoProfile = "high";      // H.264 profile
constexpr int kBFrames = 2;                        // B-frames between the reference frames
constexpr const char* kColourFilter = "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";  // RGB to BT.709 YUV
constexpr const char* kColourSpace = "bt709";      // Matrix, primaries and transfer the file states
constexpr const char* kAudioProfile = "aac_low";   // AAC-LC
constexpr const char* kAudioBitrate = "384k";      // AAC bit rate of the sound track
constexpr const char* kAudioRate = "48000";        // Sound track samples per second
constexpr const char* kAudioChannels = "2";        // Stereo; more are mixed down
constexpr int kMostAacChannels = 8;              // Layouts ffmpeg's AAC encoder takes go up to 7.1
constexpr const char* kSilentTrack = "anullsrc=channel_layout=stereo:sample_rate=48000";  // --no-sound

std::string VideoContainerFor(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of(kPathSeparators);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == "mp4") return "mp4";
  if (extension == "mkv") return "matroska";
  return "";
}

constexpr int kMostMp4Boxes = 64;        // Top-level boxes walked; ffmpeg writes four or five
constexpr uint32_t kEbmlHeaderId = 0x1A45DFA3;  // Matroska: the EBML header's element id
constexpr uint32_t kSegmentId = 0x18538067;     // Matroska: the Segment, which holds everything else

// Reads a big-endian number of count bytes from bytes at at.
static uint64_t BigEndian(const std::string& bytes, size_t at, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Why an MP4 of size bytes is not whole: its top-level boxes must fill it exactly (ffmpeg
// leaves the media's box open, size 0, until the end) and one must be the index (moov),
// which ffmpeg writes last.
static std::string UnfinishedMp4(const std::string& path, uint64_t size) {
  uint64_t offset = 0;
  bool index = false;
  std::string head, reason;
  for (int boxes = 0; offset < size; ++boxes) {
    if (boxes == kMostMp4Boxes) return "it has more boxes than ffmpeg writes";
    if (!ReadFileBytes(path, offset, 16, head, reason)) return reason;
    if (head.size() < 8) return "it ends inside a box's header";
    uint64_t box = BigEndian(head, 0, 4);
    uint64_t header = 8;
    if (box == 1 && head.size() == 16) {
      box = BigEndian(head, 8, 8);
      header = 16;
    }
    if (box == 0) return "a box was left open";
    if (box < header || box > size - offset) return "its boxes do not add up to its size";
    if (head.compare(4, 4, "moov") == 0) index = true;
    offset += box;
  }
  return index ? "" : "it has no index (moov box)";
}

// Reads a Matroska variable-length number at at: an element id (marker kept) or, with
// size set, an element size (marker dropped; ~0 when all its bits are set: unknown);
// its length in length, 0 when it is not one.
static uint64_t MatroskaNumber(const std::string& bytes, size_t at, bool size, size_t& length) {
  length = 0;
  if (at >= bytes.size()) return 0;
  const unsigned char first = static_cast<unsigned char>(bytes[at]);
  size_t count = 1;
  while (count <= 8 && (first & (0x80 >> (count - 1))) == 0) ++count;
  if (count > (size ? 8u : 4u) || at + count > bytes.size()) return 0;
  length = count;
  uint64_t value = BigEndian(bytes, at, count);
  if (!size) return value;
  const uint64_t bits = 7 * count;
  value &= (uint64_t{1} << bits) - 1;
  return value == (uint64_t{1} << bits) - 1 ? ~uint64_t{0} : value;
}

// Why a Matroska file of size bytes is not whole: after the EBML header, the Segment must
// have its size, which ffmpeg writes last (until then it is unknown), and end the file.
static std::string UnfinishedMatroska(const std::string& path, uint64_t size) {
  std::string head, reason;
  uint64_t offset = 0;
  for (const uint32_t expected : {kEbmlHeaderId, kSegmentId}) {
    if (!ReadFileBytes(path, offset, 12, head, reason)) return reason;
    size_t idLength = 0, sizeLength = 0;
    const uint64_t id = MatroskaNumber(head, 0, false, idLength);
    const uint64_t length = MatroskaNumber(head, idLength, true, sizeLength);
    if (idLength == 0 || sizeLength == 0 || id != expected) return "it does not start as Matroska does";
    if (length == ~uint64_t{0}) return "its segment's size was never written";
    const uint64_t header = idLength + sizeLength;
    if (length > size - offset || header > size - offset - length) return "it is shorter than its segment";
    offset += header + length;
  }
  return offset == size ? "" : "its segment does not end the file";
}

std::string UnfinishedVideo(const std::string& path, const std::string& container) {
  const PathStatus status = InspectPath(path);
  if (!status.exists) return status.problem;
  const uint64_t size = static_cast<uint64_t>(status.size);
  if (size == 0) return "it is empty";
  return container == "mp4" ? UnfinishedMp4(path, size) : UnfinishedMatroska(path, size);
}

// The ffmpeg filter that mixes every one of channels channels (a count with no known layout)
// equally into both sides, as the show itself plays them.
static std::string DownMixToStereo(int channels) {
  std::string sum;
  for (int channel = 0; channel < channels; ++channel) sum += (channel > 0 ? "+c" : "c") + std::to_string(channel);
  // "<" scales the gains so that they add up to 1.
  return "pan=stereo|c0<" + sum + "|c1<" + sum;
}

// frames at fps as seconds for ffmpeg, rounded up to a microsecond so that no frame is cut.
static std::string DurationText(int64_t frames, int fps) {
  constexpr int64_t kMicros = 1000000;  // Microseconds per second
  const int64_t micros = (frames * kMicros + fps - 1) / fps;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(micros / kMicros),
                static_cast<long long>(micros % kMicros));
  return text;
}

// A path as ffmpeg's file protocol: without it, "a:b.mp4" names a protocol and "-x.mp4" an option.
static std::string FileUrl(const std::string& path) { return "file:" + path; }

std::vector<std::string> VideoEncoderArguments(const VideoSettings& s) {
  std::vector<std::string> args = {
      kVideoEncoderProgram, "-hide_banner", "-loglevel", "error", "-y",
      // The frames: raw 0x00RRGGBB words, which are bgr0 on a little-endian machine.
      "-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size", std::to_string(s.width) + "x" + std::to_string(s.height),
      "-framerate", std::to_string(s.fps), "-i", "pipe:0"};
  if (s.musicPath.empty()) {
    args.insert(args.end(), {"-f", "lavfi", "-i", kSilentTrack});
  } else {
    // The show's stream loops, so the sound track does too; it ends with the frames.
    args.insert(args.end(), {"-stream_loop", "-1", "-i", FileUrl(s.musicPath)});
  }
  // Half a second, rounded up, and no more keyframes than that (no scene cuts): the
  // group of pictures video sites ask for.
  const std::string group = std::to_string((s.fps + 1) / 2);
  args.insert(args.end(), {"-map", "0:v:0", "-map", "1:a:0", "-vf", kColourFilter, "-c:v", "libx264", "-preset",
                           s.preset, "-crf", std::to_string(s.quality), "-profile:v", kVideoProfile, "-pix_fmt",
                           "yuv420p", "-g", group, "-keyint_min", group, "-sc_threshold", "0", "-flags", "+cgop",
                           "-bf", std::to_string(kBFrames), "-fps_mode", "cfr", "-r", std::to_string(s.fps),
                           "-colorspace", kColourSpace, "-color_primaries", kColourSpace, "-color_trc", kColourSpace,
                           "-c:a", "aac", "-profile:a", kAudioProfile, "-b:a", kAudioBitrate, "-ar", kAudioRate,
                           "-ac", kAudioChannels, "-shortest"});
  // AAC takes no more than 8 channels; more have no layout to map, so they are mixed down.
  if (!s.musicPath.empty() && s.musicChannels > kMostAacChannels) {
    args.insert(args.end(), {"-af", DownMixToStereo(s.musicChannels)});
  }
  // -shortest ends the sound only at the end of a decoded block, and a block of music at a very
  // low rate lasts minutes; the length cuts the sound to the video.
  if (s.frames > 0) args.insert(args.end(), {"-t", DurationText(s.frames, s.fps)});
  const bool stream = s.outputPath.empty();
  // An MP4 on a stream cannot be gone back over: fragments carry what the index would.
  if (s.container == "mp4") args.insert(args.end(), {"-movflags", stream ? "+frag_keyframe+empty_moov" : "+faststart"});
  args.insert(args.end(), {"-f", s.container, stream ? "pipe:1" : FileUrl(s.outputPath)});
  return args;
}

bool StartVideoEncoder(VideoEncoder& encoder, const std::string& program, const VideoSettings& settings,
                       std::string& error) {
  encoder.container = settings.container;
  return StartEncoderProcess(program, VideoEncoderArguments(settings), settings.outputDescriptor, encoder.pid,
                             encoder.pipe, error);
}

bool WriteVideoFrame(VideoEncoder& encoder, const Pixel* pixels, int width, int height, std::string& error) {
  if (encoder.pipe == kNoPipe) {
    // Stopped already: by a failed frame, or by the end.
    error = !encoder.failure.empty() ? encoder.failure
                                     : "writing " + encoder.file.finalPath + " failed: the video has ended";
    return false;
  }
  std::string reason;
  if (!WriteEncoderInput(encoder.pipe, reinterpret_cast<const char*>(pixels),
                         static_cast<size_t>(width) * height * sizeof(Pixel), reason)) {
    CloseEncoderInput(encoder.pipe);
    const std::string ending = WaitForEncoder(encoder.pid);
    encoder.failure = "writing " + encoder.file.finalPath + " failed: " + (ending.empty() ? reason : ending);
    error = encoder.failure;
    DiscardFile(encoder.file);
    return false;
  }
  return true;
}

bool EndVideoEncoder(VideoEncoder& encoder, std::string& error) {
  if (!encoder.failure.empty()) {
    error = encoder.failure;
    return false;
  }
  CloseEncoderInput(encoder.pipe);
  if (encoder.pid != kNoProcess) {
    const std::string ending = WaitForEncoder(encoder.pid);
    if (!ending.empty()) {
      error = "writing " + encoder.file.finalPath + " failed: " + ending;
      DiscardFile(encoder.file);
      return false;
    }
  }
  // ffmpeg ends with status 0 even when it could not finish the file (a full disk as it
  // writes the index): only a whole file replaces anything.
  if (!encoder.file.stream) {
    const std::string unfinished = UnfinishedVideo(encoder.file.tempPath, encoder.container);
    if (!unfinished.empty()) {
      error = "writing " + encoder.file.finalPath + " failed: ffmpeg did not finish it (" + unfinished + ")";
      DiscardFile(encoder.file);
      return false;
    }
  }
  return true;
}

bool FinishVideoEncoder(VideoEncoder& encoder, std::string& error) {
  return EndVideoEncoder(encoder, error) && CommitFile(encoder.file, error);
}

void AbandonVideoEncoder(VideoEncoder& encoder) {
  CloseEncoderInput(encoder.pipe);
  if (encoder.pid != kNoProcess) {
    StopProcess(encoder.pid);
    WaitForEncoder(encoder.pid);
  }
  DiscardFile(encoder.file);
}
