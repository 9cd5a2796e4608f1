#include "capture/interrupts.h"

// An interrupted capture's clean-up, on every system.

#include "capture/capture_batch.h"
#include "capture/encoder_process.h"
#include "capture/output_file.h"
#include "capture/progress_bar.h"

void CleanUpInterruptedCapture() {
  StopBatchCaptures();
  KillVideoEncoder();
  RemovePendingFiles();
  ClearProgressLine();
}
