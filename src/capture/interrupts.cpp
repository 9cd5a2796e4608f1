#include "capture/interrupts.h"

// An interrupted capture's clean-up, on every system.

#include "capture/encoder_process.h"
#include "capture/output_file.h"
#include "capture/progress_bar.h"

// What else a program stops first (a batch, its running captures); read inside a handler.
static void (*volatile AlsoStopped)() = nullptr;

void StopAlsoOnInterrupt(void (*stop)()) { AlsoStopped = stop; }

void CleanUpInterruptedCapture() {
  if (void (*stop)() = AlsoStopped; stop != nullptr) stop();
  KillVideoEncoder();
  RemovePendingFiles();
  ClearProgressLine();
}
