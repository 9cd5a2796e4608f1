#include "capture/encoder_process.h"

// ffmpeg's process on every system: found in PATH, noted for an interruption as it starts,
// fed, waited for and forgotten.

#include "capture/file_system.h"
#include "capture/interrupts.h"

// The ffmpeg process while it runs, for KillVideoEncoder.
static volatile ProcessHandle RunningEncoder = kNoProcess;

void KillVideoEncoder() {
  // Not asked to stop: ffmpeg would go on to finish the file that is being removed. And
  // waited for: one that is opening its output as the interruption comes would create it
  // after the caller has removed it.
  const ProcessHandle encoder = RunningEncoder;
  if (encoder != kNoProcess) KillProcess(encoder);
}

std::string FindProgram(const std::string& name) {
  const std::string file = ProgramFileName(name);
  // A name with a folder is taken as it is.
  if (name.find_first_of(kPathSeparators) != std::string::npos || (kDriveLetters && name.find(':') != std::string::npos)) {
    return IsProgramFile(file) ? file : "";
  }
  for (const std::string& folder : ProgramSearchFolders()) {
    const bool separated = !folder.empty() && std::string(kPathSeparators).find(folder.back()) != std::string::npos;
    const std::string candidate = separated ? folder + file : folder + kFolderSeparator + file;
    if (IsProgramFile(candidate)) return candidate;
  }
  return "";
}

bool StartEncoderProcess(const std::string& program, const std::vector<std::string>& args, int outputDescriptor,
                         ProcessHandle& process, PipeHandle& input, std::string& error) {
  std::string reason;
  // Started and noted at once, so that an interruption in between cannot miss it.
  HoldInterrupts();
  const bool started = StartProcess(program, args, outputDescriptor, -1, process, input, reason);
  if (started) RunningEncoder = process;
  ReleaseInterrupts();
  if (!started) error = "cannot start " + program + ": " + reason;
  return started;
}

bool WriteEncoderInput(PipeHandle input, const char* bytes, size_t size, std::string& reason) {
  while (size > 0) {
    const size_t written = WritePipe(input, bytes, size, reason);
    if (written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

void CloseEncoderInput(PipeHandle& input) {
  if (input != kNoPipe) ClosePipe(input);
  input = kNoPipe;
}

std::string WaitForEncoder(ProcessHandle& process) {
  const std::string ending = WaitForProcess(process);
  // Forgotten before it is let go, so that an interruption never stops another process by it.
  HoldInterrupts();
  RunningEncoder = kNoProcess;
  ReleaseInterrupts();
  ReleaseProcess(process);
  process = kNoProcess;
  return ending.empty() ? "" : "ffmpeg " + ending;
}

bool MakePipe(int& readEnd, int& writeEnd, std::string& reason) {
  int ends[2];
  if (!OpenPipe(ends)) return FailedWithErrno(reason);
  readEnd = ends[0];
  writeEnd = ends[1];
  return true;
}
