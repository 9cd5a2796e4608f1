#include "render/gentle_flashes.h"

#include <algorithm>
#include <cstddef>

#include "assets/picture_set.h"
#include "render/pass_loops.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"
#include "show/show_values.h"

bool GentleOption = false;

constexpr int kChannelShifts[] = {16, 8, 0};  // Bit positions of red, green and blue in a pixel
constexpr double kMsPerSecond = 1000.0;       // Milliseconds of a second

// What gentle mode remembers between frames.
struct GentleState {
  bool started = false;      // A frame has been composed since the reset
  int32_t lastMs = 0;        // ElapsedMs of the last frame composed
  bool flashShown = false;   // The last frame was a flash frame
  int32_t heldPicture = 0;   // The flash picture shown
  int32_t heldSinceMs = 0;   // When it began to fade in
  float level = 0.0f;        // The eased bass level of the background
  bool levelStarted = false; // level follows the bass; before the first figure frame it has none
};

static GentleState gentle;

void ResetGentleFlashes() { gentle = GentleState{}; }

// Moves the clock on to this frame; returns the time of the frame before, never later than
// now (the timeline restarts in a looping show).
static int32_t AdvanceClock(int32_t now) {
  const int32_t last = gentle.started ? std::min(gentle.lastMs, now) : now;
  gentle.started = true;
  gentle.lastMs = now;
  return last;
}

// Moves every pixel of the flash pass's area the part step / left of the way to the grey of
// picture: each channel runs straight to its goal, so each pixel makes one monotonic run.
static void FadeTowards(Pixel* frame, const int32_t* picture, int32_t step, int32_t left) {
  for (int row = 0; row < kPassRows; ++row) {
    Pixel* out = frame + static_cast<ptrdiff_t>(row) * kFrameWidth;
    const int32_t* in = picture + static_cast<ptrdiff_t>(row) * kFrameWidth;
    for (int x = kFirstColumn; x < kFrameWidth; ++x) {
      const int32_t goal = in[x] & 0xFF;
      Pixel word = 0;
      for (int shift : kChannelShifts) {
        const int32_t now = static_cast<int32_t>((out[x] >> shift) & 0xFF);
        // |goal - now| * step fits easily: step <= left, and both are milliseconds of a fade.
        const int64_t moved = static_cast<int64_t>(goal - now) * step / left;
        word |= static_cast<Pixel>(now + static_cast<int32_t>(moved)) << shift;
      }
      out[x] = word;
    }
  }
}

void GentleFlashPass(Pixel* frame) {
  const int32_t now = ElapsedMs;
  const int32_t last = AdvanceClock(now);
  // A new passage, or a restarted timeline, starts with the show's pick; later picks wait
  // until the held one has had its time.
  const bool restart = !gentle.flashShown || now < gentle.heldSinceMs;
  if (restart || (now - gentle.heldSinceMs >= kGentleHoldMs && FlashPicture != gentle.heldPicture)) {
    gentle.heldPicture = FlashPicture;
    gentle.heldSinceMs = now;
  }
  gentle.flashShown = true;
  const int32_t* picture = FlashPictures + static_cast<ptrdiff_t>(gentle.heldPicture) * kPicturePixels;
  const int32_t fadeEndMs = gentle.heldSinceMs + kGentleFadeMs;
  if (now >= fadeEndMs) {
    FlashPass(frame, picture);
    return;
  }
  FadeTowards(frame, picture, now - last, fadeEndMs - last);
}

float GentleBackgroundLevel() {
  const int32_t now = ElapsedMs;
  const int32_t last = AdvanceClock(now);
  gentle.flashShown = false;
  // A level that is not a number counts as silence, as the truncation of its products does.
  const float goal = BassLevel > 0.0f ? std::min(BassLevel, static_cast<float>(kGentleTopLevel)) : 0.0f;
  if (!gentle.levelStarted) {
    gentle.levelStarted = true;
    gentle.level = goal;
    return gentle.level;
  }
  const double most = kGentleLuminanceRate * (now - last) / kMsPerSecond / kSteepestLuminanceSlope;
  const double moved = std::clamp(static_cast<double>(goal) - gentle.level, -most, most);
  gentle.level = static_cast<float>(gentle.level + moved);
  return gentle.level;
}
