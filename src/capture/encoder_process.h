#pragma once
// ffmpeg as a child process. The rules (finding the program, starting it so that an
// interruption cannot miss it, feeding it, waiting for it, killing it from a handler) are
// in encoder_process.cpp; under them, the system's primitives, one file per system
// (posix/encoder_process.cpp, win32/encoder_process.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A started process as its system names it: a process id on POSIX systems, a process handle
// on Windows. Only the per-system files look inside.
using ProcessHandle = intptr_t;
constexpr ProcessHandle kNoProcess = -1;  // Before the start and after the end
// The write end of a pipe: a descriptor on POSIX systems, a handle on Windows.
using PipeHandle = intptr_t;
constexpr PipeHandle kNoPipe = -1;  // Not opened, or closed

// Stops a running ffmpeg at once and waits for it; safe inside a signal handler.
void KillVideoEncoder();
// The full path of an executable program found in PATH (NAME.exe on Windows), or empty.
std::string FindProgram(const std::string& name);
// Starts program with args (its name first): standard input a new pipe, whose write end is
// input, standard output the descriptor or the null device, standard error shared, and
// noted for KillVideoEncoder before an interruption can come; false with error set when it cannot.
bool StartEncoderProcess(const std::string& program, const std::vector<std::string>& args, int outputDescriptor,
                         ProcessHandle& process, PipeHandle& input, std::string& error);
// Writes every byte to ffmpeg's input; false with the system's reason when the pipe failed.
bool WriteEncoderInput(PipeHandle input, const char* bytes, size_t size, std::string& reason);
// Closes ffmpeg's input if it is open: the end of the frames.
void CloseEncoderInput(PipeHandle& input);
// Waits for ffmpeg, forgets it, and describes how it ended; empty when it succeeded.
std::string WaitForEncoder(ProcessHandle& process);

// The system's primitives under them.

// Starts program as StartEncoderProcess says, without noting it, its standard error the
// descriptor errorDescriptor (-1: ours, shared); false with the system's reason.
bool StartProcess(const std::string& program, const std::vector<std::string>& args, int outputDescriptor,
                  int errorDescriptor, ProcessHandle& process, PipeHandle& input, std::string& reason);
// Waits until process has ended, without releasing it; how it ended after "ffmpeg ": empty
// when it succeeded, "failed with exit status 1", "could not be waited for: ...".
std::string WaitForProcess(ProcessHandle process);
// Lets go of a process WaitForProcess saw end (reaps it, or closes its handle).
void ReleaseProcess(ProcessHandle process);
// Ends process at once and waits for it; safe inside a signal handler.
void KillProcess(ProcessHandle process);
// Asks process to stop: SIGTERM on POSIX systems; on Windows no gentler stop reaches a
// console program outside our console group than ending it.
void StopProcess(ProcessHandle process);
// Writes up to size bytes to a pipe; how many, or 0 with the reason when it failed.
size_t WritePipe(PipeHandle pipe, const char* bytes, size_t size, std::string& reason);
// Closes a pipe's end.
void ClosePipe(PipeHandle pipe);
// Ends a capture of a batch that was asked to stop (on Windows it had the console's event
// itself), letting it remove its unfinished files first, and waits for it; safe inside a
// signal handler.
void EndChildCapture(ProcessHandle process);
// Makes a pipe as two descriptors that no started program inherits; false with the reason.
bool MakePipe(int& readEnd, int& writeEnd, std::string& reason);
// The system's call behind MakePipe: ends[0] reads, ends[1] writes; false with errno set.
bool OpenPipe(int (&ends)[2]);
// Reads up to size bytes from a pipe's read end: how many, 0 at its end or on a failure.
size_t ReadPipe(int readEnd, char* bytes, size_t size);
// Closes a descriptor of MakePipe.
void ClosePipeDescriptor(int descriptor);
// The full path of the running program's own file; empty when the system cannot tell.
std::string RunningProgramPath();
// The folders PATH names, in order, as the system reads it.
std::vector<std::string> ProgramSearchFolders();
// The file a program's name is looked for as: NAME.exe on Windows.
std::string ProgramFileName(const std::string& name);
// True when path is a program that can be started.
bool IsProgramFile(const std::string& path);
