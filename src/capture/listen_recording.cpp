#include "capture/listen_recording.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "capture/file_system.h"
#include "capture/output_file.h"
#include "platform/audio/sound_source.h"

using Clock = std::chrono::steady_clock;

constexpr auto kCollectPeriod = std::chrono::milliseconds(50);  // How often the recorded frames are written out
constexpr double kGraceSeconds = 1.0;  // Past the recording's length, what has not come was silence
constexpr int kWavHeaderBytes = 44;    // RIFF, fmt and data headers of a plain WAV file
constexpr uint16_t kWavFloat = 3;      // WAV format tag of IEEE floats

static void PutLittle(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The header of a WAV file of frames frames of 32-bit float stereo at the listening rate.
static void WavHeader(int64_t frames, unsigned char* header) {
  const uint32_t frameBytes = kListenChannels * sizeof(float);
  const auto dataBytes = static_cast<uint32_t>(frames * frameBytes);
  std::memcpy(header, "RIFF", 4);
  PutLittle(header + 4, dataBytes + kWavHeaderBytes - 8, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLittle(header + 16, 16, 4);
  PutLittle(header + 20, kWavFloat, 2);
  PutLittle(header + 22, kListenChannels, 2);
  PutLittle(header + 24, kListenRate, 4);
  PutLittle(header + 28, kListenRate * frameBytes, 4);
  PutLittle(header + 32, frameBytes, 2);
  PutLittle(header + 34, 8 * sizeof(float), 2);
  std::memcpy(header + 36, "data", 4);
  PutLittle(header + 40, dataBytes, 4);
}

// The file a recording that is not kept is written to: in the system's folder of temporary files.
static std::string TemporaryRecordingPath() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) folder = ".";
  return (folder / ("kira-capture-recording-" + std::to_string(CurrentProcessId()) + ".wav")).string();
}

bool RecordListening(const std::string& device, int64_t frames, const std::string& keepPath, bool overwrite,
                     bool announce, ListenRecording& recording, std::string& error) {
  recording = {keepPath.empty() ? TemporaryRecordingPath() : keepPath, !keepPath.empty()};
  const std::string label = recording.kept ? "--keep-recording " + keepPath : "the recording " + recording.path;
  const OutputTarget target = ExamineOutput(recording.path);
  if (target.kind != OutputKind::New && target.kind != OutputKind::Regular) {
    error = label + ": cannot write it" + (target.problem.empty() ? "" : ": " + target.problem);
    return false;
  }
  if (target.kind == OutputKind::Regular && recording.kept && !overwrite) {
    error = label + " exists already (-y or --overwrite replaces it)";
    return false;
  }
  // The size must be known before the file is opened: its header says it.
  if (frames > (INT32_MAX - kWavHeaderBytes) / (kListenChannels * static_cast<int64_t>(sizeof(float)))) {
    error = "--listen: a recording that long does not fit in a WAV file";
    return false;
  }

  ListenFailure failure = ListenFailure::None;
  std::unique_ptr<SoundSource> source = StartSoundSource(device, failure, error);
  if (source == nullptr) {
    error = "cannot listen: " + error;
    return false;
  }
  PendingFile file;
  if (!PrepareFile(recording.path, file, error)) return false;
  FILE* out = fdopen(file.descriptor, "wb");
  if (out == nullptr) {
    error = "cannot write " + recording.path + ": " + std::strerror(errno);
    DiscardFile(file);
    return false;
  }
  file.descriptor = -1;  // The stream owns it now
  const auto fail = [&](const std::string& message) {
    error = message;
    std::fclose(out);
    DiscardFile(file);
    return false;
  };

  if (announce) {
    std::fprintf(stderr, "kira-capture: recording %.1f s of %s\n", static_cast<double>(frames) / kListenRate,
                 device.empty() ? "what the computer plays" : device.c_str());
  }
  unsigned char header[kWavHeaderBytes];
  WavHeader(frames, header);
  if (std::fwrite(header, 1, sizeof header, out) != sizeof header) return fail("writing " + recording.path + " failed");
  source->KeepRecording();
  const Clock::time_point start = Clock::now();
  const double seconds = static_cast<double>(frames) / kListenRate;
  std::vector<float> taken;
  int64_t written = 0;
  while (written < frames) {
    std::this_thread::sleep_for(kCollectPeriod);
    if (const std::string loss = source->TakeLoss(); !loss.empty()) return fail("the recording failed: " + loss);
    taken.clear();
    source->TakeRecording(taken);
    int64_t count = std::min<int64_t>(frames - written, static_cast<int64_t>(taken.size() / kListenChannels));
    // An output that plays nothing sends nothing at all: once the time is up, the rest was silence.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (written + count < frames && elapsed > seconds + kGraceSeconds) {
      taken.resize(static_cast<size_t>(frames - written) * kListenChannels, 0.0f);
      count = frames - written;
    }
    if (count > 0 && std::fwrite(taken.data(), kListenChannels * sizeof(float), static_cast<size_t>(count), out) !=
                         static_cast<size_t>(count)) {
      return fail("writing " + recording.path + " failed: " + std::strerror(errno));
    }
    written += count;
  }
  source.reset();
  const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
  const bool closed = std::fclose(out) == 0;
  if (!flushed || !closed) {
    error = "writing " + recording.path + " failed: " + std::strerror(errno != 0 ? errno : EIO);
    DiscardFile(file);
    return false;
  }
  return CommitFile(file, error);
}

void EndRecording(const ListenRecording& recording) {
  if (!recording.kept && !recording.path.empty()) RemoveFile(recording.path.c_str());
}
