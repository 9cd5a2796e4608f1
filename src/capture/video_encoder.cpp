#include "capture/video_encoder.h"

constexpr const char* kAudioBitrate = "192k";      // AAC bit rate of the sound track
constexpr const char* kSilentTrack = "anullsrc=channel_layout=stereo:sample_rate=44100";  // --no-sound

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
  args.insert(args.end(), {"-map", "0:v:0", "-map", "1:a:0", "-c:v", "libx264", "-preset", s.preset, "-crf",
                           std::to_string(s.quality), "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", kAudioBitrate, "-shortest"});
  const bool stream = s.outputPath.empty();
  // An MP4 on a stream cannot be gone back over: fragments carry what the index would.
  if (s.container == "mp4") args.insert(args.end(), {"-movflags", stream ? "+frag_keyframe+empty_moov" : "+faststart"});
  args.insert(args.end(), {"-f", s.container, stream ? "pipe:1" : FileUrl(s.outputPath)});
  return args;
}

bool StartVideoEncoder(VideoEncoder& encoder, const std::string& program, const VideoSettings& settings,
                       std::string& error) {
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

bool FinishVideoEncoder(VideoEncoder& encoder, std::string& error) {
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
  return CommitFile(encoder.file, error);
}

void AbandonVideoEncoder(VideoEncoder& encoder) {
  CloseEncoderInput(encoder.pipe);
  if (encoder.pid != kNoProcess) {
    StopProcess(encoder.pid);
    WaitForEncoder(encoder.pid);
  }
  DiscardFile(encoder.file);
}
