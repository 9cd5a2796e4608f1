/*
 * Puts a live source where the show expects a music file, with everything kept in one static
 * record. ListenInstead fills that record, and the streams the back end opens hold nothing of
 * their own: each HeardWindow looks the record up afresh. So every stream shares one level and one
 * request time, and a stream opened earlier follows a later change or loss of the source.
 */
#include "platform/audio/listen_backend.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/audio/auto_level.h"
#include "platform/audio_library.h"

using Clock = std::chrono::steady_clock;

constexpr double kLongestLevelStep = 0.1;  // Seconds: a stall of the show does not count as a long silence

static struct {
  std::unique_ptr<SoundSource> source;
  bool autoLevel = true;
  ListenLossReport report = nullptr;
  AutoLevel level = StartAutoLevel();
  Clock::time_point lastRequest{};
  bool requested = false;
} Listen;

void ListenInstead(std::unique_ptr<SoundSource> source, bool autoLevel, ListenLossReport report) {
  Listen.source = std::move(source);
  Listen.autoLevel = autoLevel;
  Listen.report = report;
  Listen.level = StartAutoLevel();
  // The next request then counts as a first one, so time spent on a former source never reaches
  // the fresh level.
  Listen.requested = false;
}

void StopListening() { Listen.source.reset(); }

// A stream of the show: what the source hears now, levelled.
class ListenedStream : public AudioSource {
 public:
  int Play(bool, bool) override { return kAudioOk; }

  void HeardWindow(float* mono) override {
    // Silence goes in first, so a return without a source leaves zeros and not the caller's old
    // samples.
    std::fill(mono, mono + kSpectrumWindow, 0.0f);
    if (Listen.source == nullptr) return;
    Listen.source->HeardWindow(mono, kSpectrumWindow);
    // The text passed to the report lives only until this block ends.
    if (const std::string loss = Listen.source->TakeLoss(); !loss.empty() && Listen.report != nullptr) {
      Listen.report(loss.c_str());
    }
    if (!Listen.autoLevel) return;
    const Clock::time_point now = Clock::now();
    const double seconds = Listen.requested ? std::chrono::duration<double>(now - Listen.lastRequest).count() : 0.0;
    Listen.lastRequest = now;
    Listen.requested = true;
    // Requests 0.016 s apart step the level by 0.016; after a stall of 2 s the step is 0.1, and a
    // first request steps by 0.
    ApplyAutoLevel(Listen.level, mono, kSpectrumWindow, std::min(seconds, kLongestLevelStep));
  }
};

static bool StartNothing(int, uint32_t) { return true; }
static void StopNothing() {}
static void PauseNothing(bool) {}
static void SetNoVolume(uint32_t) {}

static std::unique_ptr<AudioSource> OpenListened(const char*, int& errorCode) {
  if (Listen.source == nullptr) {
    errorCode = kAudioErrorFileOpen;
    return nullptr;
  }
  return std::make_unique<ListenedStream>();
}

const AudioBackend& ListenAudioBackend() {
  static const AudioBackend backend = {StartNothing, StopNothing, PauseNothing, SetNoVolume, OpenListened};
  return backend;
}
