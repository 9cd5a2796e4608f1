#pragma once
// A scripted platform for driver tests: answers from FakeScript, every call logged in order.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/audio_library.h"
#include "platform/clock.h"
#include "platform/display_kit.h"
#include "platform/window_ui.h"

struct FakeScript {
  uint32_t version = kAudioLibraryVersion;  // BASS_GetVersion's answer
  bool initSucceeds = true;                 // BASS_Init's answer
  StreamHandle stream = 1;                  // BASS_StreamCreateFile's answer; 0 fails
  int streamErrorCode = kAudioErrorFileOpen;  // BASS_ErrorGetCode after a failed creation
  bool playSucceeds = true;                 // BASS_StreamPlay's answer
  int playErrorCode = kAudioErrorHandle;    // BASS_ErrorGetCode after a failed play

  bool dialogUnavailable = false;  // DialogBoxParamA returns -1 without running the procedure
  std::vector<int> dialogClicks;   // Check boxes the user toggles, in order
  int dialogCommand = kOkCommand;  // Command sent after the clicks (kOkCommand or kCancelCommand)

  std::vector<uint32_t> clockReadings;  // Successive timeGetTime answers
  uint32_t clockStepAfter = 16;         // Added per call once the readings run out

  std::map<int, std::vector<int>> keysAtTop;    // Key codes waiting when frame n begins
  std::map<int, std::vector<int>> keysAtDrain;  // Key codes arriving while frame n is presented

  // Fills the spectrum of request n (0-based); unset leaves the buffer as it is.
  std::function<void(int request, float* bins)> spectrum;
  // Called when frame n has been composed, with the locked pixels; for checks between frames.
  std::function<void(int frame, const uint32_t* pixels)> onPresent;

  std::string failOperation;  // Operation that throws DynamicError, e.g. "console.Open"
  int failOnCall = 1;         // Which call of it throws (1: the first)
};

extern FakeScript Script;          // What the fake answers; reset by ResetFakePlatform
extern std::vector<std::string> CallLog;  // Every platform call, in order

// Clears the script, the log and every counter.
void ResetFakePlatform();
// The log entries that start with prefix, in order.
std::vector<std::string> CallsStartingWith(const std::string& prefix);
// Frames presented since the reset.
int FakeFramesPresented();
