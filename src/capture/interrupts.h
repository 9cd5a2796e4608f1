#pragma once
// How kira-capture ends when it is interrupted (Ctrl-C, a closed terminal or console, a
// termination request, an abort): ffmpeg is stopped, unfinished files are removed, and the
// process ends as the interruption would have ended it. One file per system
// (interrupts_posix.cpp: signal handlers; interrupts_win32.cpp: the console's control handler).

// Installs the handlers; a stopped ffmpeg then shows as a failed write, not as this process's end.
void InstallInterruptHandlers();
// Holds an interruption's clean-up back while an output file or ffmpeg comes into being, so
// that nothing made meanwhile outlives it: a clean-up that ran between the start of ffmpeg
// and the note of its process id, say, would leave it running to create its output again.
// Held for a system call or two, never across a frame, and never nested.
void HoldInterrupts();
// Lets a held-back clean-up go ahead.
void ReleaseInterrupts();
