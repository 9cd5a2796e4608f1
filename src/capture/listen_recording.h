#pragma once
// kira-capture --listen: what the computer plays (or a microphone), recorded for a while
// into a WAV file that the capture then plays as its music, so that the show rendered on
// it is frame-exact and the video's sound track is what was heard.

#include <cstdint>
#include <string>

// The recording the capture plays.
struct ListenRecording {
  std::string path;   // The WAV file: --keep-recording's, or a temporary one
  bool kept = false;  // --keep-recording: the file stays after the capture
};

// Records frames frames (at the listening rate) of device (empty: the default output's
// sound) into keepPath, or into a temporary file when it is empty; a new WAV file, written
// whole. Says what it records on standard error when told. False with a one-line error
// (nothing left behind) when the input cannot be recorded.
bool RecordListening(const std::string& device, int64_t frames, const std::string& keepPath, bool overwrite,
                     bool announce, ListenRecording& recording, std::string& error);
// Removes a temporary recording once the capture is done with it.
void EndRecording(const ListenRecording& recording);
