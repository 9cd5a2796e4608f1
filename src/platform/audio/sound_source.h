#pragma once
// A source of sound that is not a file: what the computer plays now (an output's mix) or a
// microphone, recorded through the system's sound service. It has no length and no seek;
// the show only asks for the samples heard at this moment. Each system has its own
// implementation of StartSoundSource and ListSoundInputs (pulse/ on Linux).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int kListenRate = 44100;  // Frames per second a source delivers
constexpr int kListenChannels = 2;  // Channels a source delivers, mixed to mono for the spectrum

// One input the system offers.
struct SoundInput {
  std::string name;         // The system's name for it, which --listen=DEVICE takes
  std::string description;  // What the system calls it for people
  bool outputMix = false;   // What an output plays, rather than a microphone or line input
  bool isDefault = false;   // The default output's mix, or the default microphone
};

// Why listening could not start.
enum class ListenFailure {
  None,
  NoServer,       // No sound service answered
  UnknownDevice,  // The service has no input of that name
  Broken,         // The service answered, but the recording could not start
};

class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // Fills window with the count mono samples heard now: the last ones recorded, less what
  // the monitored output still holds. Samples that have not come read as silence, so a
  // source that stops sending reads as silence, never as the last sound. Never waits.
  virtual void HeardWindow(float* window, int count) = 0;
  // Starts keeping every recorded frame (interleaved stereo) for TakeRecording.
  virtual void KeepRecording() = 0;
  // Moves the frames kept since the last call onto the end of frames.
  virtual void TakeRecording(std::vector<float>& frames) = 0;
  // A one-line message when the input or the service was lost since the last call, else empty.
  virtual std::string TakeLoss() = 0;
  // The latency the system reports for the monitored output, in seconds (0 for a microphone).
  virtual double OutputLatency() = 0;
};

// Starts recording device (empty: the default output's mix, following a change of the
// default output); null with failure and a one-line error set when that cannot be done.
// Waits a few seconds at most for the system.
std::unique_ptr<SoundSource> StartSoundSource(const std::string& device, ListenFailure& failure, std::string& error);
// The system's inputs, outputs' mixes first; false with error set when no sound service answers.
bool ListSoundInputs(std::vector<SoundInput>& inputs, std::string& error);
