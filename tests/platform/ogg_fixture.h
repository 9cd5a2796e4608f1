#pragma once
// Small Ogg files made by the tests themselves: Vorbis-encoded signals, and an Ogg
// stream that carries another codec.

#include <string>
#include <vector>

// Encodes interleaved samples as an Ogg Vorbis file with one logical stream of that serial; false on failure.
bool WriteOggVorbis(const std::string& path, int sampleRate, int channels, const std::vector<float>& interleaved,
                    int serial = 1);
// Writes a chained Ogg Vorbis file: one mono link per signal, at the rate given for it, one after the other; false on failure.
bool WriteChainedOggVorbis(const std::string& path, const std::vector<int>& rates,
                           const std::vector<std::vector<float>>& monoLinks);
// Writes an Ogg file whose only stream holds packets of a codec that is not Vorbis; false on failure.
bool WriteOggOtherCodec(const std::string& path);
// Frames of a sine of frequency Hz and amplitude, on the given channels (others silent), interleaved.
std::vector<float> SineFrames(int sampleRate, int channels, long frames, double frequency, double amplitude,
                              const std::vector<int>& soundingChannels);
// A fresh empty folder under the system's temporary folder.
std::string MakeTempFolder();
