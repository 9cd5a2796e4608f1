#pragma once
// How kira-capture ends when it is interrupted (Ctrl-C, a closed terminal or console, a
// termination request, an abort or a fault): ffmpeg is stopped, unfinished files are
// removed, and the process ends as the interruption would have ended it. The clean-up is
// in interrupts.cpp; how an interruption arrives and is held back, one file per system
// (posix/interrupts.cpp: signal handlers; win32/interrupts.cpp: the console's control
// handler).

// Installs the handlers; a stopped ffmpeg then shows as a failed write, not as this process's end.
void InstallInterruptHandlers();
// Holds an interruption's clean-up back while an output file or ffmpeg comes into being, so
// that nothing made meanwhile outlives it: a clean-up that ran between the start of ffmpeg
// and the note of its process id, say, would leave it running to create its output again.
// Held for a system call or two, never across a frame, and never nested.
void HoldInterrupts();
// Lets a held-back clean-up go ahead.
void ReleaseInterrupts();
// Makes every handler call stop first (a batch stops its running captures); safe inside one.
void StopAlsoOnInterrupt(void (*stop)());
// What every handler does before the process ends: stops a batch's captures and ffmpeg,
// removes the unfinished files and clears the progress bar; safe inside a signal handler.
void CleanUpInterruptedCapture();
