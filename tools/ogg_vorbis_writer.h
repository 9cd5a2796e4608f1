#pragma once
// Encodes sound as an Ogg Vorbis file with libvorbisenc: the demo track and the tests'
// small music files are made with it.

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct OggVorbisFormat {
  int sampleRate;       // Frames per second
  float quality;        // Vorbis VBR quality, -0.1 .. 1.0
  int serial;           // Serial number of the one logical stream
  std::vector<std::pair<std::string, std::string>> tags;  // Comment tags, e.g. {"TITLE", "..."}
};

// Writes the pages the stream holds to file: all of them with flush, else only full ones.
bool WriteOggPages(ogg_stream_state& stream, FILE* file, bool flush);
// Writes frames frames of planes.size() channels (one array of floats per channel) to an
// open file as one Ogg Vorbis stream; false when the encoder refuses the format or a write fails.
bool WriteOggVorbisStream(FILE* file, const OggVorbisFormat& format, const std::vector<const float*>& planes,
                          size_t frames);
