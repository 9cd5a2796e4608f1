/*
 * Answers the window calls, the BASS audio calls and the display kit's calls from a script, so
 * that a test can run the show without a screen or sound. A test fills Script, runs the driver and
 * reads CallLog, where the calls stand in order. State holds how far the run has got: calls
 * counted, keys queued, frames presented. Keys enter the queue in KeyWaiting and Update and leave
 * it in ReadKey. ResetFakePlatform puts all three back and belongs before each independent run.
 */
#include "fake_platform.h"

#include <deque>
#include <memory>
#include <vector>

#include "common/frame.h"

FakeScript Script;
std::vector<std::string> CallLog;

namespace {

struct FakeState {
  std::map<std::string, int> calls;
  std::map<int, uint32_t> boxes;
  std::deque<int> keys;
  // False when the next KeyWaiting counts as the one at the top of a frame; true from then until a
  // later poll finds the queue empty.
  bool topPolled = false;
  // Also the index into the script's keys, for the top of the coming frame and for the drain after
  // it.
  int presented = 0;
  int clockCalls = 0;
  uint32_t lastClock = 0;
  int spectrumRequests = 0;
  int lastError = 0;
  bool dialogEnded = false;
  DialogResult dialogResult = 0;
  // Borrowed from the surface locked last: null before the first Lock, and not to be read once
  // that surface is released.
  const uint32_t* lastLocked = nullptr;
};

FakeState State;

// Logs an operation and throws DynamicError when the script says this call fails.
void Call(const std::string& operation, const std::string& details = "") {
  // Logged before the throw, so a failing call is still in the log.
  CallLog.push_back(details.empty() ? operation : operation + "(" + details + ")");
  // A name seen for the first time starts at 0, so the first call counts as 1.
  const int count = ++State.calls[operation];
  if (operation == Script.failOperation && count == Script.failOnCall) {
    throw DynamicError("fake: " + operation + " failed");
  }
}

// For calls the script cannot make throw. The destructors need this one, as an exception leaving a
// destructor would end the program.
void Log(const std::string& entry) { CallLog.push_back(entry); }

}  // namespace

void ResetFakePlatform() {
  Script = FakeScript{};
  CallLog.clear();
  State = FakeState{};
}

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
  std::vector<std::string> matching;
  for (const std::string& entry : CallLog) {
    if (entry.rfind(prefix, 0) == 0) matching.push_back(entry);
  }
  return matching;
}

int FakeFramesPresented() { return State.presented; }

// ---- Window UI -------------------------------------------------------------------

static int kDialogWindow;  // Its address is the fake dialog's handle

// Plays the whole dialog within the call: the init message, one command for each scripted click,
// then the closing command. The init message has to come first, because the boxes are set during
// it and a click toggles what it finds.
DialogResult DialogBoxParamA(InstanceHandle, int templateId, WindowHandle owner, DialogProcedure procedure,
                             intptr_t initParam) {
  Log("DialogBoxParamA(" + std::to_string(templateId) + "," + (owner ? "owner" : "null") + "," +
      std::to_string(initParam) + ")");
  if (Script.dialogUnavailable) return -1;
  WindowHandle dialog = &kDialogWindow;
  // Without this, the result of an earlier dialog would be returned when the procedure does not
  // end this one.
  State.dialogEnded = false;
  procedure(dialog, kInitDialogMessage, 0, 0);
  for (int id : Script.dialogClicks) {
    // Automatic check boxes toggle before their command arrives.
    State.boxes[id] = State.boxes[id] == kButtonChecked ? kButtonUnchecked : kButtonChecked;
    procedure(dialog, kCommandMessage, static_cast<uintptr_t>(id), 0);
  }
  procedure(dialog, kCommandMessage, static_cast<uintptr_t>(Script.dialogCommand), 0);
  return State.dialogEnded ? State.dialogResult : -1;
}

int CheckDlgButton(WindowHandle, int id, uint32_t check) {
  Log("CheckDlgButton(" + std::to_string(id) + "," + std::to_string(check) + ")");
  State.boxes[id] = check;
  return 1;
}

uint32_t IsDlgButtonChecked(WindowHandle, int id) {
  Log("IsDlgButtonChecked(" + std::to_string(id) + ")");
  return State.boxes[id];
}

int EndDialog(WindowHandle, DialogResult result) {
  Log("EndDialog(" + std::to_string(result) + ")");
  State.dialogEnded = true;
  State.dialogResult = result;
  return 1;
}

int MessageBoxA(WindowHandle owner, const char* text, const char* caption, uint32_t type) {
  Log(std::string("MessageBoxA(") + (owner ? "owner" : "null") + "," + text + "," + caption + "," +
      std::to_string(type) + ")");
  return 1;
}

WindowHandle GetForegroundWindow() {
  Log("GetForegroundWindow");
  return nullptr;
}

// Follows the scripted readings, then adds clockStepAfter at each call. With readings {1000, 1016}
// and a step of 10 the calls give 1000, 1016, 1026; with no readings the first gives 0 and the
// second 10.
uint32_t timeGetTime() {
  const int call = State.clockCalls++;
  if (call < static_cast<int>(Script.clockReadings.size())) {
    State.lastClock = Script.clockReadings[call];
  } else if (call > 0) {
    State.lastClock += Script.clockStepAfter;
  }
  Log("timeGetTime=" + std::to_string(State.lastClock));
  return State.lastClock;
}

// ---- Audio library ---------------------------------------------------------------

uint32_t BASS_GetVersion() {
  Log("BASS_GetVersion");
  return Script.version;
}

void SetAudioDelayMs(int delayMs) { Call("SetAudioDelayMs", std::to_string(delayMs)); }

bool BASS_Init(int device, uint32_t frequency, uint32_t flags, WindowHandle) {
  Log("BASS_Init(" + std::to_string(device) + "," + std::to_string(frequency) + "," + std::to_string(flags) + ")");
  return Script.initSucceeds;
}

StreamHandle BASS_StreamCreateFile(bool fromMemory, const void* file, uint32_t offset, uint32_t length,
                                   uint32_t flags) {
  // The file is logged as a path whatever fromMemory says, so it has to be a null-terminated
  // string.
  Log(std::string("BASS_StreamCreateFile(") + (fromMemory ? "true" : "false") + "," +
      static_cast<const char*>(file) + "," + std::to_string(offset) + "," + std::to_string(length) + "," +
      std::to_string(flags) + ")");
  State.lastError = Script.stream == 0 ? Script.streamErrorCode : 0;
  return Script.stream;
}

int BASS_ErrorGetCode() {
  Log("BASS_ErrorGetCode");
  return State.lastError;
}

bool BASS_SetVolume(uint32_t volume) {
  Log("BASS_SetVolume(" + std::to_string(volume) + ")");
  return true;
}

bool BASS_Start() {
  Log("BASS_Start");
  return true;
}

bool BASS_StreamPlay(StreamHandle stream, bool flush, uint32_t flags) {
  Log("BASS_StreamPlay(" + std::to_string(stream) + "," + (flush ? "true" : "false") + "," + std::to_string(flags) +
      ")");
  State.lastError = Script.playSucceeds ? 0 : Script.playErrorCode;
  return Script.playSucceeds;
}

int32_t BASS_ChannelGetData(uint32_t handle, void* buffer, uint32_t request) {
  Log("BASS_ChannelGetData(" + std::to_string(handle) + "," + std::to_string(request) + ")");
  const int index = State.spectrumRequests++;
  // The script's function is told which request this is, counted from 0. Without one the buffer
  // keeps what it held, though the full byte count is returned.
  if (Script.spectrum) Script.spectrum(index, static_cast<float*>(buffer));
  return kSpectrumBins * static_cast<int32_t>(sizeof(float));
}

bool BASS_Stop() {
  Log("BASS_Stop");
  return true;
}

bool BASS_Free() {
  Log("BASS_Free");
  return true;
}

// ---- Display kit -----------------------------------------------------------------

struct PixelFormat::Impl {};
struct KeyPress::Impl {
  int code;
};
struct DisplayConsole::Impl {
  int width = 0;
  int height = 0;
};
struct FrameSurface::Impl {
  std::vector<uint32_t> pixels;
};

void DynamicError::Report() const { Log(std::string("report(") + message_ + ")"); }

PixelFormat::PixelFormat(int bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  char masks[80];
  std::snprintf(masks, sizeof masks, "%d,%06X,%06X,%06X,%X", bits, red, green, blue, alpha);
  // A throw here comes before the allocation, so nothing leaks. The destructor does not run for an
  // object whose constructor threw, so the log then has no release line for it.
  Call("format.Create", masks);
  impl = new Impl;
}

PixelFormat::~PixelFormat() {
  if (impl) Log("release PixelFormat");
  delete impl;
}

KeyPress::~KeyPress() {
  if (impl) Log("release KeyPress(" + std::to_string(impl->code) + ")");
  delete impl;
}

int KeyPress::Code() const {
  Call("key.Code");
  return impl ? impl->code : 0;
}

DisplayConsole::DisplayConsole() {
  Call("console.Create");
  impl = new Impl;
}

DisplayConsole::~DisplayConsole() {
  if (impl) Log("release DisplayConsole");
  delete impl;
}

void SetPresentPacing(bool paced) { Call("SetPresentPacing", paced ? "1" : "0"); }

void SetIntegerScale(bool integer) { Call("SetIntegerScale", integer ? "1" : "0"); }

void SetShowRate(int stepsPerSecond) { Call("SetShowRate", std::to_string(stepsPerSecond)); }

bool DisplayConsole::Option(const char* text) {
  Call("console.Option", text);
  return true;
}

void DisplayConsole::Open(const char* title, int width, int height, const PixelFormat&, int pages) {
  Call("console.Open", std::string(title) + "," + std::to_string(width) + "," + std::to_string(height) + "," +
                           std::to_string(pages));
  impl->width = width;
  impl->height = height;
}

int DisplayConsole::Width() const {
  Call("console.Width");
  return impl->width;
}

int DisplayConsole::Height() const {
  Call("console.Height");
  return impl->height;
}

// Relies on the driver polling once at the top of a frame and then, after Update, until a poll
// returns false. That false marks the next poll as a top one. A run that ends on a waiting key
// leaves topPolled set, so a later run needs ResetFakePlatform first to get its keysAtTop.
bool DisplayConsole::KeyWaiting() {
  Call("console.KeyWaiting");
  if (!State.topPolled) {
    // The first poll after a finished drain is the test at the top of the next frame.
    State.topPolled = true;
    for (int code : Script.keysAtTop[State.presented]) State.keys.push_back(code);
    return !State.keys.empty();
  }
  const bool waiting = !State.keys.empty();
  if (!waiting) State.topPolled = false;
  return waiting;
}

KeyPress DisplayConsole::ReadKey() {
  Call("console.ReadKey");
  // The queue must not be empty here, so a call has to follow a KeyWaiting that returned true. The
  // KeyPress takes ownership and deletes this.
  auto* key = new KeyPress::Impl{State.keys.front()};
  State.keys.pop_front();
  return KeyPress(key);
}

void DisplayConsole::Update() {
  Call("console.Update");
  // Runs before the count goes up, so the first frame has index 0, as do its keysAtDrain; the next
  // top poll then uses 1.
  if (Script.onPresent) Script.onPresent(State.presented, State.lastLocked);
  for (int code : Script.keysAtDrain[State.presented]) State.keys.push_back(code);
  ++State.presented;
}

void DisplayConsole::Close() { Call("console.Close"); }

FrameSurface::FrameSurface(int width, int height, const PixelFormat&) {
  Call("surface.Create", std::to_string(width) + "," + std::to_string(height));
  impl = new Impl;
  // Widened before the multiplication, which is then not done in int; 1024 by 768 gives 786432
  // zeroed pixels.
  impl->pixels.assign(static_cast<size_t>(width) * height, 0);
}

FrameSurface::~FrameSurface() {
  if (impl) Log("release FrameSurface");
  delete impl;
}

void* FrameSurface::Lock() {
  Call("surface.Lock");
  // Update hands this to onPresent; the address holds because the pixels are not resized after
  // construction.
  State.lastLocked = impl->pixels.data();
  return impl->pixels.data();
}

void FrameSurface::Unlock() { Call("surface.Unlock"); }

// Copies nothing: a test sees the pixels through onPresent, straight from the surface.
void FrameSurface::CopyTo(DisplayConsole&) { Call("surface.CopyTo"); }
