#pragma once
// When the page lets the show step and when it draws a frame on the canvas. The show
// makes a fixed number of steps a second (60 unless told otherwise) whatever the rate of
// the browser's animation frames, which follow the screen's refresh (or run unlimited).
// The browser shows the canvas at its animation frames, only between two of the show's
// waits, so a frame is drawn on the canvas unless the next step is due before the browser
// shows anything. Plain arithmetic on a clock in nanoseconds, built everywhere so that
// its tests run on a made-up clock.

#include <cstdint>

// The schedule of the show's steps against the browser's animation frames.
struct AnimationPacer {
  int64_t stepNs = 0;            // Time from one show step to the next
  int64_t stepDueNs = 0;         // When the next step is due
  int64_t stepStartNs = 0;       // When the step of the frame being finished began
  int64_t lastAnimationNs = -1;  // The latest animation frame, -1 before the first
  int64_t animationNs = 0;       // Time between the last two animation frames
  bool started = false;          // False until a first step was let go
};

// A pacer for a show of stepsPerSecond.
AnimationPacer MakeAnimationPacer(int stepsPerSecond);
// For the frame finished at nowNs: true when it goes on the canvas, false when the next step is due at once.
bool DrawAtAnimationFrame(AnimationPacer& pacer, int64_t nowNs);
// At the animation frame of nowNs: true when the next step begins now, false to wait for another.
bool StepAtAnimationFrame(AnimationPacer& pacer, int64_t nowNs);
