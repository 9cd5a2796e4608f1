#include "platform/audio/ffmpeg_music.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/audio/ffmpeg_formats.h"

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
// Bytes FFmpeg looks at to tell the container and the streams' form: its own default, named
// so that the bound is ours.
constexpr int64_t kProbeBytes = 5000000;
constexpr int64_t kProbeMicros = 5000000;  // Music the stream probe decodes at most
// Bytes one allocation of FFmpeg's may take: far more than any table, packet or picture
// of a music file needs, and what a size field claiming gigabytes is refused at.
constexpr size_t kMaxAllocationBytes = size_t{1} << 27;
// Frames the container's stated length may differ from its packets' by and still be
// taken: an encoder's delay and padding (an MP3's, an AAC's priming, an Opus pre-skip).
constexpr int64_t kLengthSlackFrames = 8192;
constexpr long kCountBlockFrames = 4096;  // Frames decoded at a time where the length is counted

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

// Where FFmpeg's reads come from, and until when it may read: every open, probe and read
// of FFmpeg's gets a deadline, so that no demuxer spins for ever.
struct ByteSource {
  MusicBytes* bytes = nullptr;
  std::chrono::steady_clock::time_point deadline{};
};

struct FfmpegMusic::Impl {
  std::unique_ptr<MusicBytes> bytes;
  ByteSource source;
  double deadlineSeconds = 0.0;  // Time each open and each read of a packet may take
  Decoding decoding;
  int rate = 0;
  AVChannelLayout layout{};
  int64_t frames = 0;  // What the music lasts: the container's word, or the frames counted
  // Frames converted but not yet read: interleaved, from first on.
  std::vector<float> converted;
  size_t first = 0;
};

static bool PastDeadline(const ByteSource& source) { return std::chrono::steady_clock::now() > source.deadline; }

// FFmpeg's interrupt check, called as it opens, probes and reads: past the deadline, it gives up.
static int Interrupted(void* source) { return PastDeadline(*static_cast<ByteSource*>(source)) ? 1 : 0; }

static void StartDeadline(FfmpegMusic::Impl& impl) {
  impl.source.deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(impl.deadlineSeconds));
}

static int ReadBytes(void* opaque, uint8_t* bytes, int count) {
  ByteSource& source = *static_cast<ByteSource*>(opaque);
  if (PastDeadline(source)) return AVERROR_EXIT;
  const int got = source.bytes->Read(bytes, count);
  return got > 0 ? got : AVERROR_EOF;
}

static int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
  ByteSource& source = *static_cast<ByteSource*>(opaque);
  MusicBytes& bytes = *source.bytes;
  if (whence & AVSEEK_SIZE) return bytes.Size();
  if (PastDeadline(source)) return AVERROR_EXIT;
  int64_t target = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: target += bytes.Position(); break;
    case SEEK_END: target += bytes.Size(); break;
    default: return AVERROR(EINVAL);
  }
  return bytes.SeekTo(target) ? target : AVERROR(EIO);
}

// A demuxer that names another file or address opens nothing: the music is these bytes
// alone. (The demuxers allowed name none; this holds should one of them try.)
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

// The decoder of an audio stream, when it is one of the music decoders; null otherwise.
static const AVCodec* MusicDecoder(const AVStream& stream) {
  if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) return nullptr;
  const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
  return decoder != nullptr && av_match_list(decoder->name, KIRA_MUSIC_DECODERS, ',') > 0 ? decoder : nullptr;
}

// The first stream of d.format that a music decoder reads, made the music's; null when
// there is none (yet).
static const AVCodec* ChooseStream(Decoding& d) {
  for (unsigned i = 0; i < d.format->nb_streams; ++i) {
    if (const AVCodec* decoder = MusicDecoder(*d.format->streams[i])) {
      d.stream = static_cast<int>(i);
      return decoder;
    }
  }
  return nullptr;
}

// Every stream but the music's is read past: never probed, decoded or held.
static void DiscardOthers(Decoding& d) {
  for (unsigned i = 0; i < d.format->nb_streams; ++i) {
    if (static_cast<int>(i) != d.stream) d.format->streams[i]->discard = AVDISCARD_ALL;
  }
}

// Opens the bytes from their start: the container (only a music demuxer, which opens
// nothing but these bytes), its first audio stream that a music decoder reads, and that
// decoder. Every other stream is discarded before the streams are probed, so that no
// picture of a video is decoded or held. False when any of it fails or takes longer
// than the deadline.
static bool OpenDecoding(FfmpegMusic::Impl& impl, Decoding& d) {
  StartDeadline(impl);
  if (!impl.bytes->SeekTo(0)) return false;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return false;
  d.io = avio_alloc_context(buffer, kIoBufferBytes, 0, &impl.source, ReadBytes, nullptr, SeekBytes);
  if (d.io == nullptr) {
    av_free(buffer);
    return false;
  }
  d.format = avformat_alloc_context();
  if (d.format == nullptr) return false;
  d.format->pb = d.io;
  d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  d.format->io_open = RefuseToOpen;
  d.format->interrupt_callback = {Interrupted, &impl.source};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", KIRA_MUSIC_DEMUXERS, 0);
  av_dict_set(&options, "codec_whitelist", KIRA_MUSIC_DECODERS, 0);
  // No protocol at all: the bytes come only through our own source.
  av_dict_set(&options, "protocol_whitelist", "", 0);
  av_dict_set_int(&options, "probesize", kProbeBytes, 0);
  av_dict_set_int(&options, "analyzeduration", kProbeMicros, 0);
  // Told by the bytes alone: no name to guess from. On failure FFmpeg frees the context.
  const int opened = avformat_open_input(&d.format, "", nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return false;
  // Most containers name their streams' kinds in their header; those that find their
  // streams as they read have theirs chosen once the probe has found them.
  const AVCodec* decoder = ChooseStream(d);
  if (decoder != nullptr) DiscardOthers(d);
  if (avformat_find_stream_info(d.format, nullptr) < 0) return false;
  if (decoder == nullptr) decoder = ChooseStream(d);
  if (decoder == nullptr) return false;
  DiscardOthers(d);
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

// The next packet of the music's stream into d.packet, within a deadline of its own;
// false at the end, on damage the demuxer cannot pass, or past the deadline.
static bool ReadPacket(FfmpegMusic::Impl& impl, Decoding& d) {
  StartDeadline(impl);
  return av_read_frame(d.format, d.packet) >= 0;
}

// The next decoded frame into d.frame; false at the end of the sound, or where the
// stream stops making sense.
static bool DecodeFrame(FfmpegMusic::Impl& impl, Decoding& d) {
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
    if (!ReadPacket(impl, d)) {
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
    const bool decoded = DecodeFrame(impl, d);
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

// What the music's packets last by their own durations, in its stream's time base, read
// once from the start with nothing decoded; -1 when a packet does not say or the sum
// cannot be had.
static int64_t PacketDuration(FfmpegMusic::Impl& impl, AVRational& base) {
  Decoding d;
  int64_t total = -1;
  if (OpenDecoding(impl, d)) {
    base = d.format->streams[d.stream]->time_base;
    total = 0;
    while (ReadPacket(impl, d)) {
      if (d.packet->stream_index == d.stream) {
        const int64_t duration = d.packet->duration;
        total = total >= 0 && duration > 0 && total <= INT64_MAX - duration ? total + duration : -1;
      }
      av_packet_unref(d.packet);
    }
    if (PastDeadline(impl.source)) total = -1;
  }
  Close(d);
  return total;
}

// Frames the container says the music lasts at rate; -1 when it does not say, or says
// more than 64 bits hold.
static int64_t StatedFrames(const Decoding& d, int rate) {
  const AVStream* stream = d.format->streams[d.stream];
  int64_t frames = -1;
  if (stream->duration > 0) {
    frames = av_rescale_q(stream->duration, stream->time_base, {1, rate});
  } else if (d.format->duration > 0) {
    frames = av_rescale_q(d.format->duration, {1, AV_TIME_BASE}, {1, rate});
  }
  return std::max<int64_t>(frames, -1);  // av_rescale_q gives INT64_MIN where the result does not fit
}

std::unique_ptr<FfmpegMusic> FfmpegMusic::Open(std::unique_ptr<MusicBytes> bytes, double deadlineSeconds) {
  av_log_set_level(AV_LOG_QUIET);
  av_max_alloc(kMaxAllocationBytes);
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  impl->source.bytes = impl->bytes.get();
  impl->deadlineSeconds = deadlineSeconds;
  AVRational packetBase{1, 1};
  const int64_t packetDuration = PacketDuration(*impl, packetBase);
  Decoding& d = impl->decoding;
  // The first sound decides the form every frame is given in.
  if (!OpenDecoding(*impl, d) || !DecodeFrame(*impl, d) || d.frame->sample_rate < kMinRate ||
      d.frame->sample_rate > kMaxRate || d.frame->ch_layout.nb_channels < 1 ||
      d.frame->ch_layout.nb_channels > kMaxChannels || av_channel_layout_copy(&impl->layout, &d.frame->ch_layout) != 0) {
    Close(d);
    return nullptr;
  }
  impl->rate = d.frame->sample_rate;
  const int64_t stated = StatedFrames(d, impl->rate);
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
  std::unique_ptr<FfmpegMusic> music(new FfmpegMusic(std::move(impl)));

  // The container's length stands where its packets bear it out. Where it says none (a
  // stream written as it was recorded), or one its packets do not hold (a file cut short,
  // a size field that lies), the music is decoded to its end once and its frames counted.
  const int64_t packets = packetDuration >= 0 ? av_rescale_q(packetDuration, packetBase, {1, music->impl_->rate}) : -1;
  if (stated > 0 && packets >= 0 && std::max(stated, packets) - std::min(stated, packets) <= kLengthSlackFrames) {
    music->impl_->frames = stated;
    return music;
  }
  std::vector<float> block(static_cast<size_t>(kCountBlockFrames) * music->Channels());
  int64_t frames = 0;
  for (long read; (read = music->Read(block.data(), kCountBlockFrames)) > 0;) frames += read;
  if (frames == 0 || !music->Rewind()) return nullptr;
  music->impl_->frames = frames;
  return music;
}

FfmpegMusic::FfmpegMusic(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FfmpegMusic::~FfmpegMusic() {
  Close(impl_->decoding);
  av_channel_layout_uninit(&impl_->layout);
}

int FfmpegMusic::Rate() const { return impl_->rate; }

int FfmpegMusic::Channels() const { return impl_->layout.nb_channels; }

int64_t FfmpegMusic::Frames() const { return impl_->frames; }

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
  return OpenDecoding(impl, impl.decoding);
}
