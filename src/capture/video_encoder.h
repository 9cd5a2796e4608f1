#pragma once
// The video output: the ffmpeg program, started with an argument vector (never through a
// shell), reads raw bgr0 frames on a pipe and writes H.264 with the music muxed in.

#include <cstdint>
#include <string>
#include <vector>

#include "common/frame.h"
#include "capture/capture_options.h"
#include "capture/encoder_process.h"
#include "capture/output_file.h"

constexpr const char* kVideoEncoderProgram = "ffmpeg";  // Looked up in PATH (as ffmpeg.exe on Windows)

struct VideoSettings {
  std::string outputPath;  // Where ffmpeg writes (the temporary name); empty: outputDescriptor
  int outputDescriptor = -1;  // A stream ffmpeg writes on its standard output instead
  std::string container;   // "mp4" or "matroska"
  int quality = kDefaultVideoQuality;        // x264 constant rate factor, 0 to 51
  std::string preset = kDefaultVideoPreset;  // x264 preset
  int width = kFrameWidth;
  int height = kFrameHeight;
  int fps = 60;
  std::string musicPath;   // The music to loop under the frames; empty: a silent track
  int musicChannels = 2;   // Channels of the music (its first link)
  int64_t frames = 0;      // Frames the capture means to write; 0: not known
};

struct VideoEncoder {
  PendingFile file;
  ProcessHandle pid = kNoProcess;  // The ffmpeg process while it runs
  PipeHandle pipe = kNoPipe;       // Write end of its standard input
  std::string container;           // As VideoSettings has it, for checking the finished file
  std::string failure;  // Why a frame could not be written; the video is gone then
};

// The container format for a video file name by its extension, or empty when it is not .mp4 or .mkv.
std::string VideoContainerFor(const std::string& path);
// Empty when the video file at path is whole as its container ("mp4" or "matroska") says;
// else why not. Cheap: it reads only the headers of the top-level parts.
std::string UnfinishedVideo(const std::string& path, const std::string& container);
// The argument vector of ffmpeg (program name first) for these settings.
std::vector<std::string> VideoEncoderArguments(const VideoSettings& settings);
// Starts program with the arguments, its standard input a pipe, its standard output the stream
// or the null device, and no other descriptor of ours but standard error; false with error set when it cannot.
bool StartVideoEncoder(VideoEncoder& encoder, const std::string& program, const VideoSettings& settings, std::string& error);
// Sends one frame of width x height pixels; false with error set when the encoder has stopped,
// which removes the unfinished video, and for every frame after that.
bool WriteVideoFrame(VideoEncoder& encoder, const Pixel* pixels, int width, int height, std::string& error);
// Ends the input, waits for ffmpeg and checks that the video is whole, still under its temporary
// name; false with error set (and the video removed) on failure, also when a frame could not be
// written before.
bool EndVideoEncoder(VideoEncoder& encoder, std::string& error);
// Ends the video as EndVideoEncoder does and renames the video to its final name; false with error set on
// failure, also when a frame could not be written before.
bool FinishVideoEncoder(VideoEncoder& encoder, std::string& error);
// Stops ffmpeg and removes the unfinished video.
void AbandonVideoEncoder(VideoEncoder& encoder);
