#include "capture/terminal.h"

// Standard streams on POSIX systems: descriptors 0 to 2 and the terminal's ioctl.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

void PrepareStandardStreams() {
  // Also keeps ffmpeg's messages out of the outputs.
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0) continue;
    // The lowest free descriptor: this one, since those below it are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != descriptor) close(opened);
  }
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO); }

int TerminalColumns(int fallback) {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return fallback;
}

void WriteStandardError(const char* bytes, size_t size) {
  const ssize_t ignored = write(STDERR_FILENO, bytes, size);
  (void)ignored;
}
