#include "platform/audio/music_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "common/file_modes.h"
#include "platform/audio/ffmpeg_music.h"
#include "platform/audio_library.h"

// libvorbisfile reports a damaged page as a hole and goes on; a file made of nothing
// but holes still ends, but this bounds the holes skipped by one read all the same.
constexpr int kMaxHolesPerRead = 4096;  // Holes one Read skips before it calls the rest the end
constexpr long kMaxFramesPerDecode = 4096;  // Frames asked of libvorbisfile at a time
// Bytes after the last Ogg page searched for another one before the rest counts as a tail
// that is not music (zeros of a preallocated download, say). More than libvorbisfile
// itself searches for the first page, so whatever it would open still opens.
constexpr int64_t kMaxGapBytes = int64_t{1} << 22;
constexpr int kPageHeaderBytes = 27;  // An Ogg page header before its segment table
constexpr unsigned char kBeginsStream = 0x02;  // Header flag of the first page of a logical stream
// Logical streams an Ogg file may begin before it is not music: a chained file has a
// handful of links, and each costs libvorbisfile its headers and tables as it opens.
constexpr int kMaxOggStreams = 256;
constexpr int64_t kMaxFramesPerPacket = 4096;  // Half of Vorbis's longest block: the most one packet decodes to

// What the page walk finds: where the pages end, and how many logical streams begin.
struct OggExtent {
  int64_t end = 0;
  int streams = 0;
};
// A file of at most this many frames is decoded once when it opens: looping it from
// memory costs nothing, where a seek back to its start for every pass would.
constexpr int64_t kMaxFramesInMemory = int64_t{1} << 16;
constexpr int64_t kMaxSamplesInMemory = int64_t{1} << 21;  // Samples (frames times channels) held at most
// libvorbis does not check every allocation it makes as it sets a decoder up and decodes
// (it writes through a failed one), so the memory it may take is made sure of first.
constexpr size_t kDecoderBaseBytes = size_t{1} << 20;  // Its tables and state, whatever the stream
constexpr size_t kDecoderBytesPerSample = 16;  // Per channel and sample of a long block: the buffers it keeps and builds per packet

// The part of the file handed to the decoder: from its start to the end of the last Ogg
// page, so that the decoder's search for that page from the end never crosses the tail.
struct SpanFile {
  FILE* file = nullptr;
  int64_t position = 0;
  int64_t end = 0;
};

struct MusicFile::Impl {
  OggVorbis_File vorbis{};
  SpanFile span;
  bool vorbisOpen = false;
  // Every other format, read by FFmpeg; null for Ogg Vorbis.
  std::unique_ptr<FfmpegMusic> other;
  // Frames the FFmpeg reader has given since its start: at the end, the length in place
  // of the container's word.
  int64_t otherRead = 0;
  int sampleRate = 0;
  int channels = 0;  // Of the first link; later links of a chained file are fitted to it
  size_t decoderBytes = kDecoderBaseBytes;  // Memory the Vorbis decoder may take in one call, for any link
  int64_t lengthFrames = 0;
  std::vector<MusicLink> links;
  int readRate = 0;
  // Frames of a new rate that the decoder gave while a read of another rate was under
  // way; the next read starts with them.
  std::vector<float> pending;
  long pendingFrames = 0;
  long pendingFirst = 0;
  int pendingRate = 0;
  // A short file, decoded whole: interleaved frames and the read position in them.
  bool inMemory = false;
  std::vector<float> decoded;
  int64_t position = 0;
};

static size_t ReadFromSpan(void* data, size_t size, size_t count, void* source) {
  SpanFile& span = *static_cast<SpanFile*>(source);
  if (size == 0 || span.position >= span.end) return 0;
  const auto left = static_cast<uint64_t>(span.end - span.position);
  const size_t items = static_cast<size_t>(std::min<uint64_t>(count, left / size));
  const size_t got = std::fread(data, size, items, span.file);
  span.position += static_cast<int64_t>(got * size);
  return got;
}

static int SeekInSpan(void* source, ogg_int64_t offset, int whence) {
  SpanFile& span = *static_cast<SpanFile*>(source);
  int64_t target = offset;
  if (whence == SEEK_CUR) target += span.position;
  if (whence == SEEK_END) target += span.end;
  if (target < 0 || fseeko(span.file, static_cast<off_t>(target), SEEK_SET) != 0) return -1;
  span.position = target;
  return 0;
}

static int CloseSpan(void* source) { return std::fclose(static_cast<SpanFile*>(source)->file); }

static long TellInSpan(void* source) { return static_cast<long>(static_cast<SpanFile*>(source)->position); }

// Reads count bytes at offset; false when the file has fewer.
static bool ReadAt(FILE* file, int64_t offset, unsigned char* bytes, size_t count) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(bytes, 1, count, file) == count;
}

// The bytes of one stretch of a file, read once: a search that resumes just past a false
// capture pattern finds the rest of the stretch already here instead of reading it again.
struct ScanWindow {
  static constexpr size_t kBlock = size_t{1} << 16;  // Bytes read at a time
  FILE* file = nullptr;
  int64_t start = 0;  // File offset of bytes[0]
  size_t count = 0;   // Bytes held
  std::vector<unsigned char> bytes = std::vector<unsigned char>(kBlock);
};

// Offset of the first "OggS" at from .. stop - 1, or -1 when there is none. Reads each
// byte of the stretch at most once across the calls of one walk (plus three of overlap).
static int64_t FindCapturePattern(ScanWindow& window, int64_t from, int64_t stop) {
  static constexpr unsigned char kPattern[4] = {'O', 'g', 'g', 'S'};
  for (int64_t at = from; at + 4 <= stop;) {
    const bool held = at >= window.start && at + 4 <= window.start + static_cast<int64_t>(window.count);
    if (!held) {
      const size_t count = static_cast<size_t>(std::min<int64_t>(ScanWindow::kBlock, stop - at));
      if (!ReadAt(window.file, at, window.bytes.data(), count)) return -1;
      window.start = at;
      window.count = count;
    }
    const auto first = window.bytes.begin() + (at - window.start);
    const auto last = window.bytes.begin() + std::min<int64_t>(static_cast<int64_t>(window.count), stop - window.start);
    const auto found = std::search(first, last, kPattern, kPattern + 4);
    if (found != last) return window.start + (found - window.bytes.begin());
    // A pattern across the window's end starts in its last three bytes.
    at = window.start + static_cast<int64_t>(window.count) - 3;
  }
  return -1;
}

// Where the decoder's view of the file ends: just after the last Ogg page that a walk
// from page to page reaches, the walk searching at most kMaxGapBytes past the last page
// (or the file's start) for the next one, however many false capture patterns lie in
// between. It reads the page headers and at most kMaxGapBytes more, whatever the file's
// size. A file with no page at all keeps its first kMaxGapBytes, for the decoder to judge.
// Also counts the pages that begin a logical stream: one per link of a chained file.
static OggExtent FindMusicEnd(FILE* file, int64_t size) {
  OggExtent extent;
  ScanWindow window;
  window.file = file;
  int64_t position = 0;
  int64_t end = -1;
  unsigned char header[kPageHeaderBytes + 255];
  while (position < size) {
    const bool isPage = ReadAt(file, position, header, kPageHeaderBytes) && std::memcmp(header, "OggS", 4) == 0 &&
                        header[4] == 0 && ReadAt(file, position + kPageHeaderBytes, header + kPageHeaderBytes, header[26]);
    if (isPage) {
      int64_t length = kPageHeaderBytes + header[26];
      for (int segment = 0; segment < header[26]; ++segment) length += header[kPageHeaderBytes + segment];
      if ((header[5] & kBeginsStream) != 0) ++extent.streams;
      // A page cut short by the end of the file is the decoder's to judge.
      position = std::min(size, position + length);
      end = position;
      continue;
    }
    const int64_t gapStart = std::max<int64_t>(end, 0);
    position = FindCapturePattern(window, position + 1, std::min(size, gapStart + kMaxGapBytes));
    if (position < 0) break;
  }
  extent.end = end >= 0 ? end : std::min(size, kMaxGapBytes);
  return extent;
}

// Throws std::bad_alloc unless bytes can be allocated now: given back at once, they are
// there for the decoder's next call, which would otherwise crash where it cannot have them.
static void EnsureDecoderMemory(size_t bytes) {
  void* volatile probe = std::malloc(bytes);  // volatile: the allocation is made, not optimised away
  if (probe == nullptr) throw std::bad_alloc();
  std::free(probe);
}

// The memory bound of the decoder over every link of an opened file.
static size_t DecoderBytes(OggVorbis_File& vorbis) {
  size_t bytes = kDecoderBaseBytes;
  for (long link = 0; link < ov_streams(&vorbis); ++link) {
    vorbis_info* format = ov_info(&vorbis, static_cast<int>(link));
    if (format == nullptr || format->channels < 1) continue;
    const long longBlock = std::max(vorbis_info_blocksize(format, 1), 0);
    bytes = std::max(bytes, kDecoderBaseBytes + kDecoderBytesPerSample * static_cast<size_t>(format->channels) *
                                                    static_cast<size_t>(longBlock));
  }
  return bytes;
}

// The stretches of one rate of an opened file, from the decoder's table of links; false
// when a link has no usable format.
static bool ReadLinks(OggVorbis_File& vorbis, std::vector<MusicLink>& links, int64_t& total) {
  links.clear();
  total = 0;
  const long count = ov_streams(&vorbis);
  for (long link = 0; link < count; ++link) {
    const vorbis_info* format = ov_info(&vorbis, static_cast<int>(link));
    if (format == nullptr || format->rate < 1) return false;
    const int rate = static_cast<int>(std::min<long>(format->rate, INT_MAX));
    const int64_t frames = std::max<ogg_int64_t>(ov_pcm_total(&vorbis, static_cast<int>(link)), 0);
    // Granule positions that add up past 64 bits are no music's.
    if (frames > INT64_MAX - total) return false;
    if (links.empty() || links.back().rate != rate) links.push_back({0, rate});
    links.back().frames += frames;
    total += frames;
  }
  return !links.empty();
}

// Decodes a short file whole; false (and nothing changed) when it gives no frame or more than fit.
static bool DecodeIntoMemory(MusicFile& music, MusicFile::Impl& impl) {
  const int channels = impl.channels;
  std::vector<float> decoded;
  std::vector<MusicLink> links;
  std::vector<float> block(static_cast<size_t>(kMaxFramesPerDecode) * channels);
  int64_t frames = 0;
  while (true) {
    const long got = music.Read(block.data(), kMaxFramesPerDecode);
    if (got == 0) break;
    frames += got;
    if (frames > kMaxFramesInMemory) return false;
    decoded.insert(decoded.end(), block.begin(), block.begin() + got * channels);
    if (links.empty() || links.back().rate != music.ReadRate()) links.push_back({0, music.ReadRate()});
    links.back().frames += got;
  }
  if (frames == 0) return false;
  impl.decoded = std::move(decoded);
  impl.links = std::move(links);
  impl.lengthFrames = frames;
  impl.inMemory = true;
  impl.position = 0;
  if (impl.vorbisOpen) ov_clear(&impl.vorbis);
  impl.vorbisOpen = false;
  impl.other.reset();
  return true;
}

// Decodes a file short enough whole, so that looping it costs no seek; a file that turns
// out longer than it said is read as it plays, from its start.
static void DecodeIfShort(MusicFile& music, MusicFile::Impl& opened) {
  if (opened.lengthFrames <= kMaxFramesInMemory && opened.lengthFrames * opened.channels <= kMaxSamplesInMemory &&
      !DecodeIntoMemory(music, opened)) {
    music.Seek(0);
  }
}

std::unique_ptr<MusicFile> MusicFile::OpenOther(std::unique_ptr<MusicBytes> bytes, std::unique_ptr<Impl> impl,
                                                int& errorCode) {
  impl->other = FfmpegMusic::Open(std::move(bytes));
  if (impl->other == nullptr) {
    errorCode = kAudioErrorFileFormat;
    return nullptr;
  }
  impl->sampleRate = impl->other->Rate();
  impl->channels = impl->other->Channels();
  impl->readRate = impl->sampleRate;
  // The container's word for the length where the packets bear it out, else the frames
  // counted; exact once the end has been read.
  impl->lengthFrames = std::max<int64_t>(impl->other->Frames(), 1);
  impl->links = {{impl->lengthFrames, impl->sampleRate}};
  std::unique_ptr<MusicFile> music(new MusicFile(std::move(impl)));
  DecodeIfShort(*music, *music->impl_);
  errorCode = kAudioOk;
  return music;
}

std::unique_ptr<MusicFile> MusicFile::OpenBytes(const uint8_t* bytes, size_t size, int& errorCode) {
  return OpenOther(MemoryBytes(bytes, size), std::make_unique<Impl>(), errorCode);
}

std::unique_ptr<MusicFile> MusicFile::Open(const char* path, int& errorCode) {
  struct stat info {};
  // fopen accepts a directory on this system; only a regular file can be music.
  if (path == nullptr || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
    errorCode = kAudioErrorFileOpen;
    return nullptr;
  }
  EnsureDecoderMemory(kDecoderBaseBytes);  // For the headers' tables, read as the file opens
  FILE* file = std::fopen(path, "rb" KIRA_FOPEN_PRIVATE);
  if (file == nullptr || fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    if (file != nullptr) std::fclose(file);
    errorCode = kAudioErrorFileOpen;
    return nullptr;
  }

  auto impl = std::make_unique<Impl>();
  const auto size = static_cast<int64_t>(info.st_size);
  const OggExtent extent = FindMusicEnd(file, size);
  if (extent.streams > kMaxOggStreams) {
    std::fclose(file);
    errorCode = kAudioErrorFileFormat;
    return nullptr;
  }
  impl->span = {file, 0, extent.end};
  const ov_callbacks callbacks = {ReadFromSpan, SeekInSpan, CloseSpan, TellInSpan};
  if (std::fseek(file, 0, SEEK_SET) != 0 || ov_open_callbacks(&impl->span, &impl->vorbis, nullptr, 0, callbacks) != 0) {
    // Not Ogg Vorbis: FFmpeg reads it, or nothing does. On failure libvorbisfile leaves
    // the file to its caller.
    return OpenOther(FileBytes(file, size), std::move(impl), errorCode);
  }
  impl->vorbisOpen = true;

  const vorbis_info* format = ov_info(&impl->vorbis, 0);
  // Every packet takes a byte of the file at least and gives at most half a long block,
  // so a length beyond that is a granule position that lies: no such file can be played
  // for as long as it says.
  if (format == nullptr || format->channels < 1 || !ReadLinks(impl->vorbis, impl->links, impl->lengthFrames) ||
      impl->lengthFrames < 1 || impl->lengthFrames / kMaxFramesPerPacket > size) {
    ov_clear(&impl->vorbis);
    errorCode = kAudioErrorFileFormat;
    return nullptr;
  }
  impl->decoderBytes = DecoderBytes(impl->vorbis);
  impl->sampleRate = impl->links.front().rate;
  impl->channels = format->channels;
  impl->readRate = impl->sampleRate;
  const bool chained = ov_streams(&impl->vorbis) > 1;
  std::unique_ptr<MusicFile> music(new MusicFile(std::move(impl)));
  // libvorbisfile leaves a chained file ready to decode its last link, not its first.
  if (chained && !music->Seek(0)) {
    errorCode = kAudioErrorFileFormat;
    return nullptr;
  }
  DecodeIfShort(*music, *music->impl_);
  errorCode = kAudioOk;
  return music;
}

MusicFile::MusicFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MusicFile::~MusicFile() {
  if (impl_->vorbisOpen) ov_clear(&impl_->vorbis);
}

int MusicFile::SampleRate() const { return impl_->sampleRate; }

int MusicFile::Channels() const { return impl_->channels; }

int64_t MusicFile::LengthFrames() const { return impl_->lengthFrames; }

const std::vector<MusicLink>& MusicFile::Links() const { return impl_->links; }

int MusicFile::ReadRate() const { return impl_->readRate; }

// Reads from a file decoded whole, up to the end of the stretch the position is in.
static long ReadFromMemory(MusicFile::Impl& impl, float* interleaved, long frames) {
  int64_t stretchEnd = 0;
  for (const MusicLink& link : impl.links) {
    stretchEnd += link.frames;
    if (impl.position < stretchEnd) {
      const long got = static_cast<long>(std::min<int64_t>(frames, stretchEnd - impl.position));
      const float* from = impl.decoded.data() + impl.position * impl.channels;
      std::copy(from, from + got * impl.channels, interleaved);
      impl.position += got;
      impl.readRate = link.rate;
      return got;
    }
  }
  return 0;
}

// Reads through FFmpeg, which gives one rate; the end learnt makes the length exact.
static long ReadOther(MusicFile::Impl& impl, float* interleaved, long frames) {
  const long got = impl.other->Read(interleaved, frames);
  impl.otherRead += got;
  if (got == 0 && impl.otherRead > 0) {
    impl.lengthFrames = impl.otherRead;
    impl.links = {{impl.lengthFrames, impl.sampleRate}};
  }
  return got;
}

long MusicFile::Read(float* interleaved, long frames) {
  Impl& impl = *impl_;
  if (impl.inMemory) return ReadFromMemory(impl, interleaved, frames);
  if (impl.other) return ReadOther(impl, interleaved, frames);
  const int channels = impl.channels;
  long written = 0;
  if (impl.pendingFrames > 0) {
    written = std::min(frames, impl.pendingFrames);
    const float* from = impl.pending.data() + impl.pendingFirst * channels;
    std::copy(from, from + written * channels, interleaved);
    impl.pendingFirst += written;
    impl.pendingFrames -= written;
    impl.readRate = impl.pendingRate;
    if (impl.pendingFrames > 0) return written;
  }
  EnsureDecoderMemory(impl.decoderBytes);
  int holes = 0;
  while (written < frames) {
    float** planes = nullptr;
    int link = 0;
    const long got = ov_read_float(&impl.vorbis, &planes, static_cast<int>(std::min(frames - written, kMaxFramesPerDecode)), &link);
    if (got == OV_HOLE && ++holes <= kMaxHolesPerRead) continue;
    if (got <= 0) break;

    // A chained file may change its channel count from link to link: keep the first
    // link's count, dropping extra channels and silencing missing ones.
    const vorbis_info* format = ov_info(&impl.vorbis, link);
    const int linkChannels = format != nullptr ? format->channels : 0;
    const int rate = format != nullptr && format->rate >= 1 ? static_cast<int>(std::min<long>(format->rate, INT_MAX))
                                                             : impl.sampleRate;
    // Frames of another rate than those already read wait for the next read.
    const bool keep = written > 0 && rate != impl.readRate;
    if (keep) impl.pending.resize(static_cast<size_t>(got) * channels);
    float* out = keep ? impl.pending.data() : interleaved + written * channels;
    for (long frame = 0; frame < got; ++frame) {
      for (int channel = 0; channel < channels; ++channel) {
        *out++ = channel < linkChannels ? planes[channel][frame] : 0.0f;
      }
    }
    if (keep) {
      impl.pendingFrames = got;
      impl.pendingFirst = 0;
      impl.pendingRate = rate;
      break;
    }
    impl.readRate = rate;
    written += got;
  }
  return written;
}

bool MusicFile::Seek(int64_t frame) {
  Impl& impl = *impl_;
  if (frame < 0 || frame >= impl.lengthFrames) return false;
  if (impl.inMemory) {
    impl.position = frame;
    return true;
  }
  if (impl.other) {
    // Exact for every format: decoded forward to the frame, from the start as opened when
    // the frame lies behind the read position.
    if (frame < impl.otherRead) {
      if (!impl.other->Rewind()) return false;
      impl.otherRead = 0;
    }
    std::vector<float> skipped(static_cast<size_t>(kMaxFramesPerDecode) * impl.channels);
    while (impl.otherRead < frame) {
      if (ReadOther(impl, skipped.data(), static_cast<long>(std::min<int64_t>(kMaxFramesPerDecode, frame - impl.otherRead))) == 0) {
        return false;
      }
    }
    return true;
  }
  impl.pendingFrames = 0;
  EnsureDecoderMemory(impl.decoderBytes);
  const int links = static_cast<int>(ov_streams(&impl.vorbis));
  if (links <= 1) return ov_pcm_seek(&impl.vorbis, frame) == 0;
  // libvorbisfile's sample-exact seek lands some samples off inside a later link of a
  // chained file. Every link starts with a fresh decoder, so the link's own start is
  // exact: go there and decode forward to the frame.
  int link = 0;
  int64_t linkStart = 0;
  while (link + 1 < links && frame >= linkStart + std::max<ogg_int64_t>(ov_pcm_total(&impl.vorbis, link), 0)) {
    linkStart += std::max<ogg_int64_t>(ov_pcm_total(&impl.vorbis, link), 0);
    ++link;
  }
  if (ov_raw_seek(&impl.vorbis, impl.vorbis.offsets[link]) != 0) return false;
  int holes = 0;
  for (int64_t skip = frame - linkStart; skip > 0;) {
    float** planes = nullptr;
    const long got = ov_read_float(&impl.vorbis, &planes, static_cast<int>(std::min<int64_t>(skip, kMaxFramesPerDecode)), nullptr);
    if (got == OV_HOLE && ++holes <= kMaxHolesPerRead) continue;
    if (got <= 0) return false;
    skip -= got;
  }
  return true;
}
