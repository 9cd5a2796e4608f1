/*
 * Drives the show frame by frame until a key or the end of the timeline stops it. Each pass
 * refreshes the clock and the music's spectrum before the bass level and the sequencer are worked
 * out, then composes and presents the picture. Keys are drained last, so the shared values they
 * change show from the next frame on.
 */
#include "driver/frame_loop.h"

#include "common/frame.h"
#include "platform/clock.h"
#include "render/frame_composer.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"
#include "show/show_values.h"

bool HandleKey(int code) {
  switch (code) {
    case kEscapeKey:
      return true;
    case kOverlayKey:
      OverlayOption = !OverlayOption;
      break;
    case kFasterKey:
      ColourPeriod -= 1.0;
      break;
    case kSlowerKey:
      ColourPeriod += 1.0;
      break;
    default:
      break;
  }
  return false;
}

FrameLoopExit RunFrameLoop(StreamHandle stream, DisplayConsole& console, FrameSurface& surface,
                           std::optional<KeyPress>& escapeKey) {
  TimelineStart = timeGetTime();
  for (;;) {
    // Only looks: the key stays unread and this frame is not drawn.
    if (console.KeyWaiting()) return FrameLoopExit::TopOfFrame;

    // The difference is taken modulo 2^32, so the clock may wrap during the show.
    ElapsedMs = static_cast<int32_t>(timeGetTime() - TimelineStart);
    BASS_ChannelGetData(stream, SpectrumBuffer, kSpectrumRequest);
    DeriveBassLevel();
    StepSequencer();

    Pixel* frame = static_cast<Pixel*>(surface.Lock());
    ComposeFrame(frame);
    surface.Unlock();
    surface.CopyTo(console);
    console.Update();

    while (console.KeyWaiting()) {
      KeyPress key = console.ReadKey();
      if (HandleKey(key.Code())) {
        escapeKey = std::move(key);
        return FrameLoopExit::Escape;
      }
    }

    // Tested after presenting, so the first frame past the end is still shown.
    if (ElapsedMs > ShowLengthMs) {
      if (!LoopOption) return FrameLoopExit::End;
      SceneState = 0;
      TimelineStart = timeGetTime();
    }
  }
}
