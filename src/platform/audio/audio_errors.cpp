/*
 * Records one process-wide error code and hands the caller its return value in the same step.
 */
#include "platform/audio/audio_errors.h"

static int LastError = kAudioOk;

bool AudioFail(int code) {
  LastError = code;
  return false;
}

StreamHandle AudioFailStream(int code) {
  LastError = code;
  return 0;
}

int32_t AudioFailRequest(int code) {
  LastError = code;
  return -1;
}

bool AudioSucceed() {
  LastError = kAudioOk;
  return true;
}

// Reading does not clear the code.
int AudioLastError() { return LastError; }
