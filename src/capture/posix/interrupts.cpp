#include "capture/interrupts.h"

// Interruptions on POSIX systems are signals, handled on the thread they interrupt.

#include <pthread.h>
#include <signal.h>

#include <csignal>

// The signals that interrupt a capture from outside, or end it by default for a limit
// (an abort comes from within, and is never held back).
static constexpr int kInterruptSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                                            SIGALRM, SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF};

// The signals of a fault within: a library that aborts (FFTW does when memory runs out)
// or that uses memory it could not get (libvorbis's decoder does not check every
// allocation, so a tight address-space limit can make it fault). Never held back.
static constexpr int kFaultSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// An interrupted capture removes its unfinished files and stops ffmpeg, then ends as
// the signal would have ended it; so does one that ends by a fault.
static void Interrupted(int signal) {
  CleanUpInterruptedCapture();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// True when signal was ignored as the program started: under nohup, or in a script's
// background job; it stays ignored, here and in ffmpeg.
static bool Ignored(int signal) {
  struct sigaction current;
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void InstallInterruptHandlers() {
  // A stopped ffmpeg shows as a failed write, not as the end of this process.
  std::signal(SIGPIPE, SIG_IGN);
  // One clean-up at a time: a second interruption (a batch's capture gets the terminal's
  // Ctrl-C and its batch's request to stop) waits for the first, which ends the process.
  struct sigaction interrupted {};
  interrupted.sa_handler = Interrupted;
  sigemptyset(&interrupted.sa_mask);
  for (int signal : kInterruptSignals) sigaddset(&interrupted.sa_mask, signal);
  for (int signal : kInterruptSignals) {
    if (!Ignored(signal)) sigaction(signal, &interrupted, nullptr);
  }
  for (int signal : kFaultSignals) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reports a fault itself, with where it happened.
    if (signal != SIGABRT) continue;
#endif
    std::signal(signal, Interrupted);
  }
}

// The signal mask from before HoldInterrupts, restored by ReleaseInterrupts.
static sigset_t MaskBeforeHold;

// Blocked signals wait: the handler runs once they are let through again.
void HoldInterrupts() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kInterruptSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &MaskBeforeHold);
}

void ReleaseInterrupts() { pthread_sigmask(SIG_SETMASK, &MaskBeforeHold, nullptr); }
