#pragma once
// When the desktop display kit lets the show step and when it shows a frame. The show
// makes a fixed number of steps a second (60 unless told otherwise), whatever the
// display's refresh rate, and each refresh of the display shows the newest finished
// frame: at 120 Hz a frame stays up for two refreshes, at 30 Hz every other frame is
// drawn and never shown. A display refreshing at the show's own rate shows every frame
// once, each a refresh after the one before. Pure arithmetic on a monotonic clock in
// nanoseconds, so that it can be checked on a made-up one.

#include <cstdint>

// Nanoseconds between ticks of a clock ticking hz times a second; 60 Hz when hz is 0 or less.
int64_t TickPeriodNs(int hz);

// The schedule of one display's presents and of the show's steps.
struct FramePacer {
  int64_t stepNs = 0;         // Time from one show step to the next
  int64_t refreshNs = 0;      // Time from one refresh of the display to the next
  int64_t stepDueNs = 0;      // When the next step is due, on the show's own schedule
  int64_t stepStartNs = 0;    // When the step of the frame being finished began
  int64_t lastPresentNs = 0;  // When the last frame shown was presented
  bool started = false;       // False until a first frame was presented
};

// What the kit does with a finished frame: present it at presentNs or not at all (a newer
// frame will be finished for the same refresh), then begin the next step at stepNs.
struct PaceDecision {
  bool present = false;
  int64_t presentNs = 0;
  int64_t stepNs = 0;
};

// A pacer for a display of refreshHz (60 when it reports 0 or less) and a show of stepsPerSecond.
FramePacer MakeFramePacer(int refreshHz, int stepsPerSecond);
// Decides for the frame finished at nowNs; the first frame is presented at once.
PaceDecision PaceFrame(FramePacer& pacer, int64_t nowNs);
// Tells the pacer when the present of decision went out; one that waited for the display's own refresh moves the schedules to it.
void FramePresented(FramePacer& pacer, const PaceDecision& decision, int64_t presentedNs);
