#include "platform/common/music_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "platform/audio_library.h"

// libvorbisfile reports a damaged page as a hole and goes on; a file made of nothing
// but holes still ends, but this bounds the holes skipped by one read all the same.
constexpr int kMaxHolesPerRead = 4096;  // Holes one Read skips before it calls the rest the end
constexpr long kMaxFramesPerDecode = 4096;  // Frames asked of libvorbisfile at a time

struct MusicFile::Impl {
  OggVorbis_File vorbis{};
  int sampleRate = 0;
  int channels = 0;  // Of the first link; later links of a chained file are fitted to it
  int64_t lengthFrames = 0;
};

static size_t ReadFromFile(void* data, size_t size, size_t count, void* file) {
  return std::fread(data, size, count, static_cast<FILE*>(file));
}

static int SeekInFile(void* file, ogg_int64_t offset, int whence) {
  return fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), whence);
}

static int CloseFile(void* file) { return std::fclose(static_cast<FILE*>(file)); }

static long TellInFile(void* file) { return static_cast<long>(ftello(static_cast<FILE*>(file))); }

std::unique_ptr<MusicFile> MusicFile::Open(const char* path, int& errorCode) {
  struct stat info {};
  // fopen accepts a directory on this system; only a regular file can be music.
  if (path == nullptr || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
    errorCode = kAudioErrorFileOpen;
    return nullptr;
  }
  FILE* file = std::fopen(path, "rbe");
  if (file == nullptr) {
    errorCode = kAudioErrorFileOpen;
    return nullptr;
  }

  auto impl = std::make_unique<Impl>();
  const ov_callbacks callbacks = {ReadFromFile, SeekInFile, CloseFile, TellInFile};
  if (ov_open_callbacks(file, &impl->vorbis, nullptr, 0, callbacks) != 0) {
    // On failure libvorbisfile leaves the file to its caller.
    std::fclose(file);
    errorCode = kAudioErrorFileFormat;
    return nullptr;
  }

  const vorbis_info* format = ov_info(&impl->vorbis, 0);
  const ogg_int64_t length = ov_pcm_total(&impl->vorbis, -1);
  if (format == nullptr || format->channels < 1 || format->rate < 1 || length < 1) {
    ov_clear(&impl->vorbis);
    errorCode = kAudioErrorFileFormat;
    return nullptr;
  }
  impl->sampleRate = static_cast<int>(std::min<long>(format->rate, 0x7FFFFFFF));
  impl->channels = format->channels;
  impl->lengthFrames = length;
  errorCode = kAudioOk;
  return std::unique_ptr<MusicFile>(new MusicFile(std::move(impl)));
}

MusicFile::MusicFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MusicFile::~MusicFile() {
  ov_clear(&impl_->vorbis);
}

int MusicFile::SampleRate() const { return impl_->sampleRate; }

int MusicFile::Channels() const { return impl_->channels; }

int64_t MusicFile::LengthFrames() const { return impl_->lengthFrames; }

long MusicFile::Read(float* interleaved, long frames) {
  const int channels = impl_->channels;
  long written = 0;
  int holes = 0;
  while (written < frames) {
    float** planes = nullptr;
    int link = 0;
    const long got = ov_read_float(&impl_->vorbis, &planes, static_cast<int>(std::min(frames - written, kMaxFramesPerDecode)), &link);
    if (got == OV_HOLE && ++holes <= kMaxHolesPerRead) continue;
    if (got <= 0) break;

    // A chained file may change its channel count from link to link: keep the first
    // link's count, dropping extra channels and silencing missing ones.
    const vorbis_info* format = ov_info(&impl_->vorbis, link);
    const int linkChannels = format != nullptr ? format->channels : 0;
    float* out = interleaved + written * channels;
    for (long frame = 0; frame < got; ++frame) {
      for (int channel = 0; channel < channels; ++channel) {
        *out++ = channel < linkChannels ? planes[channel][frame] : 0.0f;
      }
    }
    written += got;
  }
  return written;
}

bool MusicFile::Seek(int64_t frame) {
  if (frame < 0 || frame >= impl_->lengthFrames) return false;
  return ov_pcm_seek(&impl_->vorbis, frame) == 0;
}
