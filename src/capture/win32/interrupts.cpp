#include "capture/interrupts.h"

// Interruptions on Windows: Ctrl-C, Ctrl-Break and a closed console come to the console's
// control handler on a thread of its own while the capture goes on; an abort comes as the
// C library's SIGABRT. The handler holds the lock below for good, so that no file or
// ffmpeg comes into being after it has looked, then cleans up and ends the process.

#include <windows.h>

#include <csignal>

// Held while an output or ffmpeg comes into being, and by the clean-up until the end.
static SRWLOCK CleanupLock = SRWLOCK_INIT;

static void CleanUp() {
  AcquireSRWLockExclusive(&CleanupLock);
  CleanUpInterruptedCapture();
}

static BOOL WINAPI ConsoleInterrupted(DWORD) {
  CleanUp();
  // The status the console's own handler ends a program with.
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

static void Aborted(int signal) {
  CleanUp();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallInterruptHandlers() {
  SetConsoleCtrlHandler(ConsoleInterrupted, TRUE);
  std::signal(SIGABRT, Aborted);
}

void HoldInterrupts() { AcquireSRWLockExclusive(&CleanupLock); }
void ReleaseInterrupts() { ReleaseSRWLockExclusive(&CleanupLock); }
