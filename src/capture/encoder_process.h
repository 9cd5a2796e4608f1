#pragma once
// ffmpeg as a child process: what the video output needs of the system, one file per
// system (encoder_process_posix.cpp, encoder_process_win32.cpp). Used by video_encoder.cpp.

#include <cstddef>
#include <string>
#include <vector>

#include "capture/video_encoder.h"

// Starts program with args (its name first): standard input a new pipe, standard output the
// descriptor or the null device, standard error shared; false with error set when it cannot.
bool StartEncoderProcess(VideoEncoder& encoder, const std::string& program, const std::vector<std::string>& args,
                         int outputDescriptor, std::string& error);
// Writes every byte to ffmpeg's input; false with the system's reason when the pipe failed.
bool WriteEncoderInput(VideoEncoder& encoder, const char* bytes, size_t size, std::string& reason);
// Closes ffmpeg's input if it is open: the end of the frames.
void CloseEncoderInput(VideoEncoder& encoder);
// Waits for ffmpeg and describes how it ended; empty when it succeeded.
std::string WaitForEncoder(VideoEncoder& encoder);
// Tells ffmpeg to stop, without waiting for it.
void StopEncoder(VideoEncoder& encoder);
