#pragma once
// What a source of the show's sound implements behind the audio library. Every BASS_* call
// is written once (audio_library.cpp) over this table: the argument checks, the error
// codes, the table of stream handles and the spectrum analyser. A back end only starts
// and stops its output and makes sources; a source only plays and says which of its
// samples are heard at this moment. A source need not be a file: one that plays what it
// is pushed (a recording) has no length and no seek, and keeps its own latency.
//
// Each platform links one back end as its own (PlatformAudioBackend); a program may pick
// another before BASS_Init. The library calls a back end from the show's thread only; a
// back end whose output runs on a thread of its own guards what that thread shares.

#include <cstdint>
#include <memory>

#include "platform/audio/spectrum.h"

// One stream as its back end plays it; the library releases it after the back end's shutdown at the latest.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Starts playing (again from the start when restart), looping at the end when loop; kAudioOk or an error code.
  virtual int Play(bool loop, bool restart) = 0;
  // Fills mono with the kSpectrumWindow mono samples that end at the one heard now, at the
  // source's own rate; 0 for what is not heard (before play, before the start).
  virtual void HeardWindow(float* mono) = 0;
};

// The primitives of one output of sound.
struct AudioBackend {
  // Starts the output on device (-1 the default, 0 none, 1 the first) at frequency Hz (0:
  // its own choice), running; false when no output at all can start.
  bool (*init)(int device, uint32_t frequency);
  // Stops the output for good; the sources it made are released after it.
  void (*shutdown)();
  // Holds the output where it is (true) or lets it run on (false).
  void (*pause)(bool paused);
  // Sets the output's volume, 0 (silent) to 100 (full).
  void (*volume)(uint32_t volume);
  // Makes a source of the music named path; null, with errorCode set, when it cannot.
  std::unique_ptr<AudioSource> (*open)(const char* path, int& errorCode);
};

// The back end of the platform linked in; each platform defines it once.
const AudioBackend& PlatformAudioBackend();
// Makes the next BASS_Init use backend (null: the platform's own); no effect while the library is initialised.
void SelectAudioBackend(const AudioBackend* backend);
// Releases everything the library holds and forgets its last error and its handles, as at
// start; the platform's own back end is selected again. For a fresh run in one process.
void ResetAudioLibrary();
// How much later than its output reports the sound is heard (SetAudioDelayMs: a Bluetooth
// speaker, a television); a source that plays to the user allows for it in its heard-now.
int AudioDelayMs();
