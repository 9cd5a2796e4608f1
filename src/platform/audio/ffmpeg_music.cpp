#include "platform/audio/ffmpeg_music.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

constexpr int kIoBufferBytes = 1 << 16;  // Bytes FFmpeg reads from the source at a time
constexpr int kMinRate = 1000;           // Slowest sound taken: below it no music is heard
constexpr int kMaxRate = 768000;         // Fastest sound taken: the fastest any recorder makes
constexpr int kMaxChannels = 64;         // Most channels taken: what the resampler can convert
// Packets of the stream that may decode to nothing in a row before the rest counts as not
// music: a decoder that swallows packets for ever still ends.
constexpr int kMaxPacketsWithoutSound = 1 << 14;
// Packets of other streams (the pictures of a video) skipped in a row before the rest
// counts as having no more sound.
constexpr int kMaxOtherPackets = 1 << 16;
// Samples one decoded frame may become after conversion; more (a frame at a far slower
// rate than the first, with many channels) ends the music rather than fill memory.
constexpr int64_t kMaxSamplesPerConvert = int64_t{1} << 24;

// What decoding needs, opened anew from the first byte by every Rewind.
struct Decoding {
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  // The form of the frames the resampler takes, to notice when the stream changes it.
  int inRate = 0;
  int inFormat = -1;
  AVChannelLayout inLayout{};
  bool demuxed = false;  // The last packet has gone to the decoder
  bool decoded = false;  // The decoder has given its last frame
  bool ended = false;    // The resampler has given its last frame too
};

struct FfmpegMusic::Impl {
  std::unique_ptr<MusicBytes> bytes;
  Decoding decoding;
  int rate = 0;
  AVChannelLayout layout{};
  int64_t declaredFrames = 0;
  // Frames converted but not yet read: interleaved, from first on.
  std::vector<float> converted;
  size_t first = 0;
};

static int ReadBytes(void* source, uint8_t* bytes, int count) {
  const int got = static_cast<MusicBytes*>(source)->Read(bytes, count);
  return got > 0 ? got : AVERROR_EOF;
}

static int64_t SeekBytes(void* source, int64_t offset, int whence) {
  MusicBytes& bytes = *static_cast<MusicBytes*>(source);
  if (whence & AVSEEK_SIZE) return bytes.Size();
  int64_t target = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: target += bytes.Position(); break;
    case SEEK_END: target += bytes.Size(); break;
    default: return AVERROR(EINVAL);
  }
  return bytes.SeekTo(target) ? target : AVERROR(EIO);
}

// A demuxer that names another file or address (a playlist, say) opens nothing: the
// music is these bytes alone.
static int RefuseToOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

static void Close(Decoding& d) {
  swr_free(&d.resampler);
  avcodec_free_context(&d.codec);
  avformat_close_input(&d.format);
  if (d.io != nullptr) av_freep(&d.io->buffer);
  avio_context_free(&d.io);
  av_packet_free(&d.packet);
  av_frame_free(&d.frame);
  av_channel_layout_uninit(&d.inLayout);
  d = Decoding{};
}

// Opens the bytes from their start: the container, its first audio stream that has a
// decoder, and that decoder. False when any of them fails.
static bool OpenDecoding(MusicBytes& bytes, Decoding& d) {
  if (!bytes.SeekTo(0)) return false;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return false;
  d.io = avio_alloc_context(buffer, kIoBufferBytes, 0, &bytes, ReadBytes, nullptr, SeekBytes);
  if (d.io == nullptr) {
    av_free(buffer);
    return false;
  }
  d.format = avformat_alloc_context();
  if (d.format == nullptr) return false;
  d.format->pb = d.io;
  d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  d.format->io_open = RefuseToOpen;
  // Told by the bytes alone: no name to guess from.
  if (avformat_open_input(&d.format, "", nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(d.format, nullptr) < 0) return false;
  const AVCodec* decoder = nullptr;
  for (unsigned i = 0; i < d.format->nb_streams; ++i) {
    const AVCodecParameters* parameters = d.format->streams[i]->codecpar;
    if (d.stream < 0 && parameters->codec_type == AVMEDIA_TYPE_AUDIO &&
        (decoder = avcodec_find_decoder(parameters->codec_id)) != nullptr) {
      d.stream = static_cast<int>(i);
    } else {
      d.format->streams[i]->discard = AVDISCARD_ALL;
    }
  }
  if (d.stream < 0) return false;
  const AVStream* stream = d.format->streams[d.stream];
  d.codec = avcodec_alloc_context3(decoder);
  if (d.codec == nullptr || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0) return false;
  d.codec->pkt_timebase = stream->time_base;
  // One thread: the same frames on every system, and no threads started behind the show's back.
  d.codec->thread_count = 1;
  if (avcodec_open2(d.codec, decoder, nullptr) < 0) return false;
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  return d.packet != nullptr && d.frame != nullptr;
}

// The next decoded frame into d.frame; false at the end of the sound, or where the
// stream stops making sense.
static bool DecodeFrame(Decoding& d) {
  int withoutSound = 0;
  int others = 0;
  while (!d.decoded) {
    const int received = avcodec_receive_frame(d.codec, d.frame);
    if (received == 0) {
      if (d.frame->nb_samples > 0) return true;
      av_frame_unref(d.frame);
      continue;
    }
    if (received != AVERROR(EAGAIN) || d.demuxed) {
      d.decoded = true;
      break;
    }
    if (av_read_frame(d.format, d.packet) < 0) {
      // The end, or damage the demuxer cannot pass: what the decoder holds still plays.
      d.demuxed = true;
      avcodec_send_packet(d.codec, nullptr);
      continue;
    }
    const bool ours = d.packet->stream_index == d.stream;
    if (ours ? ++withoutSound > kMaxPacketsWithoutSound : ++others > kMaxOtherPackets) {
      av_packet_unref(d.packet);
      d.decoded = true;
      break;
    }
    if (ours) {
      // A damaged packet is skipped: the decoder goes on with the next one.
      avcodec_send_packet(d.codec, d.packet);
    }
    av_packet_unref(d.packet);
  }
  return false;
}

// Makes the resampler take frames of the form of d.frame and give impl's; false when
// that form cannot be taken.
static bool FitResampler(FfmpegMusic::Impl& impl, Decoding& d) {
  AVFrame& f = *d.frame;
  if (d.resampler != nullptr && f.sample_rate == d.inRate && f.format == d.inFormat &&
      av_channel_layout_compare(&f.ch_layout, &d.inLayout) == 0) {
    return true;
  }
  if (f.sample_rate < kMinRate || f.sample_rate > kMaxRate || f.ch_layout.nb_channels < 1 ||
      f.ch_layout.nb_channels > kMaxChannels) {
    return false;
  }
  // Frames still held for the old form are let go: a change of form mid-stream is rare, and
  // a few milliseconds at it are not missed.
  swr_free(&d.resampler);
  if (swr_alloc_set_opts2(&d.resampler, &impl.layout, AV_SAMPLE_FMT_FLT, impl.rate, &f.ch_layout,
                          static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr) < 0 ||
      swr_init(d.resampler) < 0) {
    swr_free(&d.resampler);
    return false;
  }
  d.inRate = f.sample_rate;
  d.inFormat = f.format;
  av_channel_layout_uninit(&d.inLayout);
  return av_channel_layout_copy(&d.inLayout, &f.ch_layout) == 0;
}

// Converts the next decoded frame (or, at the end, what the resampler still holds) into
// impl.converted; false once nothing more comes.
static bool ConvertMore(FfmpegMusic::Impl& impl) {
  Decoding& d = impl.decoding;
  const int channels = impl.layout.nb_channels;
  while (!d.ended) {
    const bool decoded = DecodeFrame(d);
    if (decoded && !FitResampler(impl, d)) {
      av_frame_unref(d.frame);
      d.decoded = true;
    }
    if (d.resampler == nullptr) {
      d.ended = true;
      break;
    }
    const int inSamples = decoded && !d.decoded ? d.frame->nb_samples : 0;
    const int room = swr_get_out_samples(d.resampler, inSamples);
    if (room < 0 || int64_t{room} * channels > kMaxSamplesPerConvert) {
      d.ended = true;
      break;
    }
    impl.converted.resize(static_cast<size_t>(room) * channels);
    auto* out = reinterpret_cast<uint8_t*>(impl.converted.data());
    const auto** in = inSamples > 0 ? const_cast<const uint8_t**>(d.frame->extended_data) : nullptr;
    const int got = swr_convert(d.resampler, &out, room, in, inSamples);
    if (inSamples > 0) av_frame_unref(d.frame);
    if (inSamples == 0) d.ended = true;  // The resampler's last frames
    impl.first = 0;
    impl.converted.resize(static_cast<size_t>(std::max(got, 0)) * channels);
    if (got > 0) return true;
  }
  impl.converted.clear();
  impl.first = 0;
  return false;
}

std::unique_ptr<FfmpegMusic> FfmpegMusic::Open(std::unique_ptr<MusicBytes> bytes) {
  av_log_set_level(AV_LOG_QUIET);
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  Decoding& d = impl->decoding;
  // The first sound decides the form every frame is given in.
  if (!OpenDecoding(*impl->bytes, d) || !DecodeFrame(d) || d.frame->sample_rate < kMinRate ||
      d.frame->sample_rate > kMaxRate || d.frame->ch_layout.nb_channels < 1 ||
      d.frame->ch_layout.nb_channels > kMaxChannels || av_channel_layout_copy(&impl->layout, &d.frame->ch_layout) != 0) {
    Close(d);
    return nullptr;
  }
  impl->rate = d.frame->sample_rate;
  const AVStream* stream = d.format->streams[d.stream];
  if (stream->duration > 0) {
    impl->declaredFrames = av_rescale_q(stream->duration, stream->time_base, {1, impl->rate});
  } else if (d.format->duration > 0) {
    impl->declaredFrames = av_rescale_q(d.format->duration, {1, AV_TIME_BASE}, {1, impl->rate});
  }
  impl->declaredFrames = std::max<int64_t>(impl->declaredFrames, 0);
  if (!FitResampler(*impl, d)) {
    Close(d);
    av_channel_layout_uninit(&impl->layout);
    return nullptr;
  }
  // The first frame is converted now, so that reading starts with it.
  const int room = swr_get_out_samples(d.resampler, d.frame->nb_samples);
  impl->converted.resize(static_cast<size_t>(std::max(room, 0)) * impl->layout.nb_channels);
  auto* out = reinterpret_cast<uint8_t*>(impl->converted.data());
  const int got = swr_convert(d.resampler, &out, std::max(room, 0),
                              const_cast<const uint8_t**>(d.frame->extended_data), d.frame->nb_samples);
  av_frame_unref(d.frame);
  impl->converted.resize(static_cast<size_t>(std::max(got, 0)) * impl->layout.nb_channels);
  return std::unique_ptr<FfmpegMusic>(new FfmpegMusic(std::move(impl)));
}

FfmpegMusic::FfmpegMusic(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FfmpegMusic::~FfmpegMusic() {
  Close(impl_->decoding);
  av_channel_layout_uninit(&impl_->layout);
}

int FfmpegMusic::Rate() const { return impl_->rate; }

int FfmpegMusic::Channels() const { return impl_->layout.nb_channels; }

int64_t FfmpegMusic::DeclaredFrames() const { return impl_->declaredFrames; }

long FfmpegMusic::Read(float* interleaved, long frames) {
  Impl& impl = *impl_;
  const int channels = impl.layout.nb_channels;
  long written = 0;
  while (written < frames) {
    if (impl.first == impl.converted.size() && !ConvertMore(impl)) break;
    const long got = std::min<long>(frames - written, static_cast<long>((impl.converted.size() - impl.first) / channels));
    std::copy_n(impl.converted.begin() + static_cast<long>(impl.first), got * channels, interleaved + written * channels);
    impl.first += static_cast<size_t>(got * channels);
    written += got;
  }
  return written;
}

bool FfmpegMusic::Rewind() {
  Impl& impl = *impl_;
  Close(impl.decoding);
  impl.converted.clear();
  impl.first = 0;
  // Opened afresh, the music gives the very frames it gave when it first opened, the
  // skipped start of an MP3 and an MP4's edit list applied as then.
  return OpenDecoding(*impl.bytes, impl.decoding);
}
