#pragma once
// The music as the page plays it: decoded whole once, handed to the page block by block,
// kept in mono for the spectrum, and the analysis window cut at the position the audio
// output has reached, looping as the page plays it. Plain routines on plain data, so that
// every platform's tests run them.

#include <cstdint>
#include <functional>
#include <vector>

// Samples (frames times channels) of music the page takes: an hour of stereo at 48 kHz,
// 1.4 GB as floats, so that the page's memory stays within what a browser gives a tab.
// Music that would decode to more is not decoded at all, by the show's reader or the
// browser's.
constexpr int64_t kMaxDecodedSamples = int64_t{48000} * 3600 * 2;

// A whole piece of music, decoded, as the spectrum reads it.
struct DecodedMusic {
  int64_t frames = 0;       // Frames (one sample per channel); 0: no music
  int channels = 0;         // Channels per frame
  int rate = 0;             // Samples per second per channel
  std::vector<float> mono;  // frames samples: the channels' mean
};

// Takes frames decoded frames of interleaved samples that start at frame first; false stops the decoding.
using MusicBlockSink = std::function<bool(const float* interleaved, long frames, int64_t first)>;

// Decodes a whole file with the show's own reader (Ogg Vorbis), handing each block to sink
// once ready (with the music's frames as the file declares them, channels and rate) said
// yes: no frames, with errorCode set to the audio library's code, when it cannot or when
// the music would make more than kMaxDecodedSamples samples. A
// chained file whose links differ in rate is decoded at its first link's rate.
DecodedMusic DecodeWithShowReader(const char* path, int& errorCode,
                                  const std::function<bool(int64_t frames, int channels, int rate)>& ready,
                                  const MusicBlockSink& sink);
// The number of the sample heard seconds after the start at rate; 0 before the start.
int64_t HeardPosition(double seconds, int rate);
// Fills window with the count mono samples that end at sample position, the music looping
// without a gap; samples before the start, and all of them without music, are 0.
void LoopedWindow(const std::vector<float>& mono, int64_t position, int count, float* window);
