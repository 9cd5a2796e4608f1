#include "ogg_fixture.h"

#include <ogg/ogg.h>
#include <stdlib.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>

constexpr float kEncodeQuality = 0.6f;  // Vorbis quality: high enough for the spectrum checks
constexpr long kEncodeBlock = 1024;     // Frames handed to the encoder at a time

static bool WritePages(ogg_stream_state& stream, FILE* file, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    if (std::fwrite(page.header, 1, page.header_len, file) != static_cast<size_t>(page.header_len)) return false;
    if (std::fwrite(page.body, 1, page.body_len, file) != static_cast<size_t>(page.body_len)) return false;
  }
  return true;
}

bool WriteOggVorbis(const std::string& path, int sampleRate, int channels, const std::vector<float>& interleaved,
                    int serial) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;

  vorbis_info info;
  vorbis_info_init(&info);
  bool ok = vorbis_encode_init_vbr(&info, channels, sampleRate, kEncodeQuality) == 0;
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  if (ok) {
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, serial);

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ok = WritePages(stream, file, true);

    const long frames = static_cast<long>(interleaved.size()) / channels;
    for (long start = 0; ok; start += kEncodeBlock) {
      const long count = std::min(kEncodeBlock, frames - start);
      if (count > 0) {
        float** planes = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (long frame = 0; frame < count; ++frame) {
          for (int channel = 0; channel < channels; ++channel) {
            planes[channel][frame] = interleaved[(start + frame) * channels + channel];
          }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      } else {
        vorbis_analysis_wrote(&dsp, 0);
      }
      while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
          ogg_stream_packetin(&stream, &packet);
          ok = ok && WritePages(stream, file, false);
        }
      }
      if (count <= 0) break;
    }
    ok = ok && WritePages(stream, file, true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
  }
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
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
  bool ok = WritePages(stream, file, true);
  for (int n = 0; n < 8; ++n) {
    packet = {};
    packet.packet = data;
    packet.bytes = sizeof data;
    packet.packetno = n + 1;
    packet.granulepos = (n + 1) * 960;
    packet.e_o_s = n == 7;
    ogg_stream_packetin(&stream, &packet);
  }
  ok = ok && WritePages(stream, file, true);
  ogg_stream_clear(&stream);
  return std::fclose(file) == 0 && ok;
}

std::vector<float> SineFrames(int sampleRate, int channels, long frames, double frequency, double amplitude,
                              const std::vector<int>& soundingChannels) {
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
  std::error_code ignored;
  for (const std::string& folder : MadeFolders()) std::filesystem::remove_all(folder, ignored);
}

std::string MakeTempFolder() {
  char pattern[] = "/tmp/kira-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) return "/tmp";
  if (MadeFolders().empty()) std::atexit(RemoveMadeFolders);
  MadeFolders().push_back(made);
  return made;
}
