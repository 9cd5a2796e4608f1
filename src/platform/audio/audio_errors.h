#pragma once
// The audio library's last error, as BASS_ErrorGetCode reports it, and the answers of its
// failed calls. Every call sets it: to its failure, or to kAudioOk when it succeeds. Every
// implementation of the audio library (desktop, capture, page) keeps it here; it belongs to
// the show's thread.

#include <cstdint>

#include "platform/audio_library.h"

// Sets the last error to code; false, the answer of a failed call that returns bool.
bool AudioFail(int code);
// Sets the last error to code; 0, the answer of a failed stream creation.
StreamHandle AudioFailStream(int code);
// Sets the last error to code; -1, the answer of a failed data request.
int32_t AudioFailRequest(int code);
// Sets the last error to kAudioOk; true, the answer of a call that succeeded.
bool AudioSucceed();
// The last error: what BASS_ErrorGetCode returns.
int AudioLastError();
