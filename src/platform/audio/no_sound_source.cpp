// Where the system's sound service is not reached (yet): listening cannot start.

#include "platform/audio/sound_source.h"

constexpr const char* kNoListening = "this build of kira cannot listen to the computer's sound";

std::unique_ptr<SoundSource> StartSoundSource(const std::string&, ListenFailure& failure, std::string& error) {
  failure = ListenFailure::NoServer;
  error = kNoListening;
  return nullptr;
}

bool ListSoundInputs(std::vector<SoundInput>& inputs, std::string& error) {
  inputs.clear();
  error = kNoListening;
  return false;
}
