#pragma once
// What the computer plays, or a microphone, recorded through Windows' audio sessions
// (WASAPI): an output's mix through a loopback recording of it, in shared mode, on a
// thread of its own that looks for packets every few milliseconds. The show's thread
// only copies samples out under a short lock, so it never waits for the recording.
// Without a device named, the default output's mix is recorded and a change of the
// default output is followed without a restart.

#include "platform/audio/sound_source.h"

class WasapiSource : public SoundSource {
 public:
  // Starts recording; see StartSoundSource.
  static std::unique_ptr<WasapiSource> Start(const std::string& device, ListenFailure& failure, std::string& error);
  ~WasapiSource() override;
  WasapiSource(const WasapiSource&) = delete;
  WasapiSource& operator=(const WasapiSource&) = delete;

  void HeardWindow(float* window, int count) override;
  void KeepRecording() override;
  void TakeRecording(std::vector<float>& frames) override;
  std::string TakeLoss() override;
  double OutputLatency() override;

  struct Impl;

 private:
  explicit WasapiSource(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};
