// Stands in for the desktop platform until its SDL2 and GTK implementation exists:
// no sound, no dialog, and a console that reports that there is no display.

#include <chrono>
#include <cstdio>

#include "platform/audio_library.h"
#include "platform/display_kit.h"
#include "platform/window_ui.h"

// Returns -1 without ever calling the procedure, the same answer the GTK dialog gives when it has
// no display.
DialogResult DialogBoxParamA(InstanceHandle, int, WindowHandle, DialogProcedure, intptr_t) { return -1; }
int CheckDlgButton(WindowHandle, int, uint32_t) { return 0; }
uint32_t IsDlgButtonChecked(WindowHandle, int) { return kButtonUnchecked; }
int EndDialog(WindowHandle, DialogResult) { return 0; }
int MessageBoxA(WindowHandle, const char* text, const char* caption, uint32_t) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  // 1 is also what the GTK message box returns once dismissed.
  return 1;
}
WindowHandle GetForegroundWindow() { return nullptr; }
uint32_t timeGetTime() {
  using namespace std::chrono;
  // The clock's starting point is arbitrary, so only differences mean anything. The cast wraps
  // after about 49.7 days, and unsigned subtraction still gives the right interval across one
  // wrap.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Answers with the header's own constant, so a comparison against it succeeds and the lack of
// sound first shows in BASS_Init.
uint32_t BASS_GetVersion() { return kAudioLibraryVersion; }
bool BASS_Init(int, uint32_t, uint32_t, WindowHandle) { return false; }
StreamHandle BASS_StreamCreateFile(bool, const void*, uint32_t, uint32_t, uint32_t) { return 0; }
// The code is fixed, whichever call failed.
int BASS_ErrorGetCode() { return kAudioErrorInit; }
bool BASS_SetVolume(uint32_t) { return false; }
bool BASS_Start() { return false; }
bool BASS_StreamPlay(StreamHandle, bool, uint32_t) { return false; }
int32_t BASS_ChannelGetData(uint32_t, void*, uint32_t) { return -1; }
bool BASS_Stop() { return false; }
bool BASS_Free() { return false; }

// The header only declares these nested types; here they are completed with nothing inside.
struct PixelFormat::Impl {};
struct KeyPress::Impl {};
struct DisplayConsole::Impl {};
struct FrameSurface::Impl {};

void DynamicError::Report() const { std::fprintf(stderr, "%s\n", message_.c_str()); }
PixelFormat::PixelFormat(int, uint32_t, uint32_t, uint32_t, uint32_t) {}
PixelFormat::~PixelFormat() = default;
KeyPress::~KeyPress() = default;
int KeyPress::Code() const { return 0; }
// Throwing here means no console object ever comes to exist, so the console members below serve
// only to satisfy the linker.
DisplayConsole::DisplayConsole() { throw DynamicError("display: no display implementation yet"); }
DisplayConsole::~DisplayConsole() = default;
bool DisplayConsole::Option(const char*) { return false; }
void DisplayConsole::Open(const char*, int, int, const PixelFormat&, int) {}
int DisplayConsole::Width() const { return 0; }
int DisplayConsole::Height() const { return 0; }
bool DisplayConsole::KeyWaiting() { return false; }
KeyPress DisplayConsole::ReadKey() { return KeyPress(); }
void DisplayConsole::Update() {}
void DisplayConsole::Close() {}
FrameSurface::FrameSurface(int, int, const PixelFormat&) {}
FrameSurface::~FrameSurface() = default;
// No pixels lie behind the surface, so the address is null and must not be written through.
void* FrameSurface::Lock() { return nullptr; }
void FrameSurface::Unlock() {}
void FrameSurface::CopyTo(DisplayConsole&) {}
