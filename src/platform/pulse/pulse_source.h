#pragma once
// What the computer plays, or a microphone, recorded through the sound server: PulseAudio's
// client library, which PipeWire serves too (pipewire-pulse). The library runs its own
// thread; the show's thread only copies samples out under a short lock, so it never waits
// for the server. Without a device named, the default output's mix is recorded and a
// change of the default output is followed without a restart.

#include "platform/audio/sound_source.h"

class PulseSource : public SoundSource {
 public:
  // Connects and starts recording; see StartSoundSource.
  static std::unique_ptr<PulseSource> Start(const std::string& device, ListenFailure& failure, std::string& error);
  ~PulseSource() override;
  PulseSource(const PulseSource&) = delete;
  PulseSource& operator=(const PulseSource&) = delete;

  void HeardWindow(float* window, int count) override;
  void KeepRecording() override;
  void TakeRecording(std::vector<float>& frames) override;
  std::string TakeLoss() override;
  double OutputLatency() override;

  struct Impl;

 private:
  explicit PulseSource(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
