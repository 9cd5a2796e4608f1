/*
 * Turns one array of floats per channel into a single Ogg Vorbis stream. Samples go into the
 * encoder, which hands back blocks; blocks become packets, packets gather in the Ogg stream, and
 * the stream gives out pages to write. The three header packets must come before any sound. A
 * failed write ends the loops early but still passes through the release of all encoder state.
 */
#include "tools/ogg_vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

constexpr size_t kEncodeBlock = 4096;  // Frames handed to the encoder at a time

bool WriteOggPages(ogg_stream_state& stream, FILE* file, bool flush) {
  ogg_page page;
  // Both calls return 0 when there is no page to give. The page points into the stream's own
  // memory, so it is written before another packet goes in.
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    if (std::fwrite(page.header, 1, page.header_len, file) != static_cast<size_t>(page.header_len)) return false;
    if (std::fwrite(page.body, 1, page.body_len, file) != static_cast<size_t>(page.body_len)) return false;
  }
  return true;
}

bool WriteOggVorbisStream(FILE* file, const OggVorbisFormat& format, const std::vector<const float*>& planes,
                          size_t frames) {
  const int channels = static_cast<int>(planes.size());
  vorbis_info info;
  vorbis_info_init(&info);
  // At this point only info exists, so it alone is cleared on failure.
  if (channels < 1 || vorbis_encode_init_vbr(&info, channels, format.sampleRate, format.quality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  for (const auto& [tag, value] : format.tags) vorbis_comment_add_tag(&comment, tag.c_str(), value.c_str());
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, format.serial);

  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  // Flushing closes the header pages, so the first sound packet starts on a fresh page as Vorbis
  // requires.
  bool ok = WriteOggPages(stream, file, true);

  // A last call with no frames tells the encoder that the sound has ended.
  size_t done = 0;
  for (bool ended = false; ok && !ended;) {
    // With 10000 frames the counts are 4096, 4096, 1808 and then 0, which ends the sound.
    const size_t count = std::min(kEncodeBlock, frames - done);
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);
      ended = true;
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (int channel = 0; channel < channels; ++channel) std::copy_n(planes[channel] + done, count, buffer[channel]);
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      done += count;
    }
    // Blocks overlap and vary in size, so one submission may release none or several.
    while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (ok && vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        ok = WriteOggPages(stream, file, false);
      }
    }
  }
  ok = ok && WriteOggPages(stream, file, true);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return ok;
}
