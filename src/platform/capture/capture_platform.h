#pragma once
// The capture platform: the show's window UI, audio library and display kit on a
// simulated clock. Time advances one frame period per presented frame, the spectrum is
// read from the music file at the simulated play position, the options dialog is driven
// to match the command line, keys come from a list, and every presented frame is handed
// to CaptureConfig.present. The platform reads nothing of the show: the program learns
// of each frame through CaptureConfig.lock and reads the show's values itself.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/frame.h"

constexpr int kDefaultCaptureFps = 60;  // Frames per simulated second unless told otherwise

// One key press that waits in the key drain of a frame.
struct CaptureKey {
  int64_t frame;  // 0-based frame whose drain finds the press
  int code;       // The display kit's key code
};

// Called when the show locks the surface of a frame, numbered by the frames presented
// before it: the show has stepped its sequencer and is about to compose.
using FrameLockHook = std::function<void(int64_t frame)>;

// Receives a presented frame: its number and its pixels (width x height, 0x00RRGGBB).
// It may throw DynamicError to stop the capture; the show then ends through its kit error handler.
using FramePresenter = std::function<void(int64_t frame, const Pixel* pixels, int width, int height)>;

// How the capture platform behaves; set before RunShow.
struct CaptureSetup {
  int fps = kDefaultCaptureFps;       // Frames per simulated second
  int64_t lastFrame = -1;             // Escape waits in this frame's drain after its own keys; -1: none
  std::vector<CaptureKey> keys;       // Key presses by frame, in drain order
  std::string musicPath;              // Opened instead of the name the show asks for; empty: that name
  bool fullscreen = true;             // How the dialog's "fullscreen" box is left
  bool sound = true;                  // How the "sound" box is left
  bool loop = false;                  // How the "loop" box is left
  bool overlay = false;               // How the "kanji" box is left
  FrameLockHook lock;                 // Told of every lock; may be empty
  FramePresenter present;             // Receives every presented frame; may be empty
};

// What the show did with its music, for muxing the sound track.
struct CaptureMusicState {
  bool streamOpen;        // BASS_StreamCreateFile succeeded
  bool playing;           // BASS_StreamPlay was called on it
  bool muted;             // BASS_SetVolume(0) was called
  int64_t playStartFrame; // Frames presented when play started
  std::string path;       // The file the stream reads
  int channels;           // Its channels (of its first link)
};

extern CaptureSetup CaptureConfig;  // The capture platform's instructions

// Resets the platform's clock, audio, dialog and key state (CaptureConfig is left alone).
void ResetCapturePlatform();
// Resets the audio side alone; part of ResetCapturePlatform.
void ResetCaptureAudio();
// Resets the display side alone (frames presented, keys queued); part of ResetCapturePlatform.
void ResetCaptureDisplay();
// Frames presented (consoles updated) since the reset: the simulated clock's frame count.
int64_t CaptureFramesPresented();
// The simulated millisecond clock after frames presented frames at fps: floor(frames * 1000 / fps).
uint32_t SimulatedClockMs(int64_t frames, int fps);
// What the show did with its music so far.
CaptureMusicState CaptureMusic();
