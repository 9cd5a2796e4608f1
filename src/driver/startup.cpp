#include "driver/startup.h"

#include <cstdarg>
#include <cstdio>
#include <optional>

#include "assets/picture_set.h"
#include "assets/text_block_index.h"
#include "common/file_modes.h"
#include "common/frame.h"
#include "driver/command_line.h"
#include "driver/frame_loop.h"
#include "driver/initial_values.h"
#include "driver/options_dialog.h"
#include "driver/show_state.h"
#include "platform/audio_library.h"
#include "platform/display_kit.h"
#include "render/gentle_flashes.h"
#include "show/show_values.h"

constexpr int kDefaultDevice = -1;            // The audio library's default output device
constexpr uint32_t kOutputFrequency = 44100;  // Output sample rate in Hz
constexpr int kPlayFailureTag = 5;            // Last number of the play failure's diagnostic

void (*MusicFailureReport)(const char* path, int code) = nullptr;
PresetChoices ShowPresets;

// Sets the dialog's choices that the program was given, over their initial values.
static void ApplyPresetChoices() {
  const struct {
    const std::optional<bool>& preset;
    bool& option;
  } choices[] = {
      {ShowPresets.fullscreen, FullscreenOption},
      {ShowPresets.sound, SoundOption},
      {ShowPresets.loop, LoopOption},
      {ShowPresets.overlay, OverlayOption},
  };
  for (const auto& choice : choices) {
    if (choice.preset.has_value()) choice.option = *choice.preset;
  }
}

// Writes a formatted diagnostic when the log is open.
__attribute__((format(printf, 1, 2))) static void Diagnose(const char* format, ...) {
  if (DiagnosticLog == nullptr) return;
  va_list values;
  va_start(values, format);
  std::vfprintf(DiagnosticLog, format, values);
  va_end(values);
}

static void CloseDiagnosticLog() {
  if (DiagnosticLog != nullptr) std::fclose(DiagnosticLog);
  DiagnosticLog = nullptr;
}

// Opens the display, plays the music and runs the show; every kit object is released
// by destruction, newest first, on every way out of this routine.
static void RunDisplayedShow() {
  DisplayConsole console;
  PixelFormat format(kPixelBits, kPixelRedMask, kPixelGreenMask, kPixelBlueMask, 0);
  console.Option(FullscreenOption ? "fullscreen output" : "windowed output");
  console.Option("hide cursor");
  console.Open("kira", kFrameWidth, kFrameHeight, format, 0);
  const int width = console.Width();
  const int height = console.Height();
  FrameSurface surface(width, height, format);

  BASS_Start();
  if (!BASS_StreamPlay(MusicStream, false, kStreamLoopFlag)) {
    Diagnose("\nthe time is now - %d - %d,%d\n", static_cast<int>(MusicStream), BASS_ErrorGetCode(), kPlayFailureTag);
  }

  std::optional<KeyPress> escapeKey;
  const FrameLoopExit exit = RunFrameLoop(MusicStream, console, surface, escapeKey);
  if (exit == FrameLoopExit::TopOfFrame) return;

  console.Close();
  BASS_Stop();
  BASS_Free();
  CloseDiagnosticLog();
  escapeKey.reset();
}

int RunShow(InstanceHandle instance, bool diagnostics) {
  SetInitialValues(diagnostics);
  ApplyPresetChoices();
  ReadParameters();
  if (DiagnosticSwitch) DiagnosticLog = std::fopen(kDiagnosticLogFile, "w" KIRA_FOPEN_PRIVATE);

  PreparePictures();
  IndexTextBlocks();

  if (BASS_GetVersion() != kAudioLibraryVersion) {
    MessageBoxA(nullptr, "BASS version 1.8 was not loaded", "Incorrect BASS.DLL", kMessageBoxOk);
    return kExitFailed;
  }
  if (!BASS_Init(kDefaultDevice, kOutputFrequency, 0, GetForegroundWindow())) Diagnose("bass fucked up on init");
  MusicStream = BASS_StreamCreateFile(false, MusicPath, 0, 0, 0);
  if (MusicStream == 0) {
    const int code = BASS_ErrorGetCode();
    Diagnose("\nbass fucked up on streamcreate %d\n", code);
    if (MusicFailureReport != nullptr) MusicFailureReport(MusicPath, code);
  }

  if (!ShowPresets.skipDialog &&
      DialogBoxParamA(instance, kOptionsDialogTemplate, nullptr, OptionsDialogProc, 0) == 0) {
    return kExitCancelled;
  }
  if (!SoundOption) BASS_SetVolume(0);

  try {
    RunDisplayedShow();
  } catch (DynamicError error) {
    error.Report();
    if (DiagnosticLog != nullptr) {
      std::fputs(error.Message(), DiagnosticLog);
      CloseDiagnosticLog();
    }
    // The show failed: whoever started it must be able to tell that from a show that ran.
    return kExitFailed;
  }
  return kExitNormal;
}

int RunShowAsChosen(const ShowArguments& arguments, const char* musicPath) {
  SetPresentPacing(!arguments.unpaced);
  if (arguments.rate != 0) SetShowRate(arguments.rate);
  SetIntegerScale(arguments.integerScale);
  SetAudioDelayMs(arguments.audioDelayMs);
  GentleOption = arguments.gentle;
  MusicPath = musicPath;
  ShowPresets = arguments.choices;
  return RunShow(nullptr, false);
}
