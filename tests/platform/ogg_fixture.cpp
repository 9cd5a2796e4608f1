/*
 * Builds the Ogg files and sine signals that the audio tests read, and the temporary folders that
 * hold them. SineFrames supplies interleaved samples, WriteOggVorbis encodes them as one stream,
 * and WriteChainedOggVorbis joins several such streams into one file. The writers report failure
 * by returning false, and a failed close counts as a failure. Folders from MakeTempFolder are
 * recorded in a shared list that is emptied from disk when the program exits.
 */
#include "ogg_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <random>

#include "tools/ogg_vorbis_writer.h"

constexpr float kEncodeQuality = 0.6f;  // Vorbis quality: high enough for the spectrum checks

bool WriteOggVorbis(const std::string& path, int sampleRate, int channels, const std::vector<float>& interleaved,
                    int serial) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // Integer division drops an incomplete last frame: 5 samples in 2 channels make 2 frames.
  const size_t frames = channels > 0 ? interleaved.size() / channels : 0;
  std::vector<std::vector<float>> planes(std::max(channels, 0), std::vector<float>(frames));
  for (size_t frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < channels; ++channel) planes[channel][frame] = interleaved[frame * channels + channel];
  }
  // These pointers lead into planes, which must stay alive and unresized until the stream is
  // written.
  std::vector<const float*> starts;
  for (const std::vector<float>& plane : planes) starts.push_back(plane.data());
  const bool ok = WriteOggVorbisStream(file, {sampleRate, kEncodeQuality, serial, {}}, starts, frames);
  // The close comes first in the condition so that the file is closed even when encoding failed.
  return std::fclose(file) == 0 && ok;
}

bool WriteOggOtherCodec(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  ogg_stream_state stream;
  ogg_stream_init(&stream, 7);
  // An identification packet of another codec, then a few data packets.
  unsigned char head[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2, 0x38, 1, 0x80, 0xBB, 0, 0, 0, 0, 0};
  unsigned char data[64];
  std::memset(data, 0x5A, sizeof data);
  ogg_packet packet{};
  packet.packet = head;
  packet.bytes = sizeof head;
  packet.b_o_s = 1;
  ogg_stream_packetin(&stream, &packet);
  // Written before any data packet is queued, so the identification packet has the first page to
  // itself.
  bool ok = WriteOggPages(stream, file, true);
  for (int n = 0; n < 8; ++n) {
    packet = {};
    packet.packet = data;
    packet.bytes = sizeof data;
    packet.packetno = n + 1;
    // Positions run from 960 to 7680 over the eight packets, and the last one also ends the
    // stream.
    packet.granulepos = (n + 1) * 960;
    packet.e_o_s = n == 7;
    ogg_stream_packetin(&stream, &packet);
  }
  ok = ok && WriteOggPages(stream, file, true);
  ogg_stream_clear(&stream);
  return std::fclose(file) == 0 && ok;
}

bool WriteChainedOggVorbis(const std::string& path, const std::vector<int>& rates,
                           const std::vector<std::vector<float>>& monoLinks) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  // Lists of different lengths skip the loop, which leaves an empty file and a false result.
  bool written = rates.size() == monoLinks.size();
  const std::string part = path + ".link";
  for (size_t i = 0; written && i < rates.size(); ++i) {
    // Each link has a serial number of its own, as concatenated files do.
    written = WriteOggVorbis(part, rates[i], 1, monoLinks[i], static_cast<int>(i + 1));
    // Each link is encoded to the same scratch file, then copied to the end of the output.
    FILE* in = written ? std::fopen(part.c_str(), "rb") : nullptr;
    written = in != nullptr;
    char buffer[4096];
    for (size_t got; written && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
      written = std::fwrite(buffer, 1, got, out) == got;
    }
    if (in != nullptr) std::fclose(in);
  }
  std::remove(part.c_str());
  return std::fclose(out) == 0 && written;
}

std::vector<float> SineFrames(int sampleRate, int channels, long frames, double frequency, double amplitude,
                              const std::vector<int>& soundingChannels) {
  // Starting from silence leaves the channels not listed at zero. Each listed channel must be
  // below channels, since it is used directly as an index.
  std::vector<float> samples(static_cast<size_t>(frames) * channels, 0.0f);
  for (long frame = 0; frame < frames; ++frame) {
    const float value =
        static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * frame / sampleRate));
    for (int channel : soundingChannels) samples[frame * channels + channel] = value;
  }
  return samples;
}

// Every folder MakeTempFolder made; the test program removes them when it exits.
static std::vector<std::string>& MadeFolders() {
  static std::vector<std::string> folders;
  return folders;
}

static void RemoveMadeFolders() {
  // Errors are dropped so that one folder that cannot be removed does not keep the rest from being
  // tried.
  std::error_code ignored;
  for (const std::string& folder : MadeFolders()) std::filesystem::remove_all(folder, ignored);
}

// A new folder under the system's temporary folder, named at random (no mkdtemp on Windows).
std::string MakeTempFolder() {
  // Static, so it is seeded once and later calls continue the same sequence of names.
  static std::mt19937_64 names{std::random_device{}()};
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  for (int attempt = 0; attempt < 100 && !error; ++attempt) {
    const std::filesystem::path folder = temp / ("kira-test-" + std::to_string(names()));
    // A name already taken returns false without an error, and the loop tries another; a real
    // error ends it.
    if (!std::filesystem::create_directory(folder, error)) continue;
    // Registered once, with the first folder. The call to MadeFolders constructs the list before
    // atexit runs, so at exit the handler runs before the list is destroyed.
    if (MadeFolders().empty()) std::atexit(RemoveMadeFolders);
    MadeFolders().push_back(folder.string());
    return folder.string();
  }
  return temp.string();
}
