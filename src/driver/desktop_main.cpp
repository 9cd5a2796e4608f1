// kira: the live show on the desktop.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/installed_files.h"
#include "common/version.h"
#include "driver/command_line.h"
#include "driver/live_trace.h"
#include "driver/show_state.h"
#include "driver/startup.h"
#include "platform/audio_library.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/listen_backend.h"
#include "platform/audio/sound_source.h"

// Says, before the silent show starts, which music cannot be played and why.
static void ReportUnplayableMusic(const char* path, int code) {
  // The error_code overload keeps a failed lookup from throwing: it yields false, and the path is
  // reported as not existing. The library's code only tells an unreadable format from other
  // failures of a path that exists.
  std::error_code error;
  const char* reason = !std::filesystem::exists(path, error) ? "it does not exist"
                       : code == kAudioErrorFileFormat      ? "it is not music kira can read, or it is damaged"
                                                            : "it cannot be read";
  std::fprintf(stderr, "kira: cannot play the music %s: %s; the show runs in silence\n", path, reason);
}

// Prints the inputs that --listen takes: outputs' sound first, then microphones and line inputs.
static void PrintSoundInputs(FILE* out, const std::vector<SoundInput>& inputs) {
  // The longest name, taken over both groups so that descriptions line up across the two lists:
  // names of 4 and 9 bytes are both given a width of 9. It stays 0 when there are no inputs.
  size_t width = 0;
  for (const SoundInput& input : inputs) width = std::max(width, input.name.size());
  // Two passes group the inputs without reordering the list. A group with no entry still gets its
  // heading, followed by "(none)".
  for (const bool outputs : {true, false}) {
    std::fputs(outputs ? "What an output plays (kira --listen takes the default one's):\n"
                       : "Microphones and line inputs:\n",
               out);
    bool any = false;
    for (const SoundInput& input : inputs) {
      if (input.outputMix != outputs) continue;
      std::fprintf(out, "%s %-*s  %s\n", input.isDefault ? "*" : " ", static_cast<int>(width), input.name.c_str(),
                   input.description.c_str());
      any = true;
    }
    if (!any) std::fputs("  (none)\n", out);
  }
  std::fputs("(* marks the default; kira --listen=NAME takes another)\n", out);
}

static void ReportListenLoss(const char* message) { std::fprintf(stderr, "kira: %s\n", message); }

// Starts listening as the command line asks; false, after the one-line error (and the
// inputs there are, for a device that does not exist), when it cannot.
static bool StartListening(const ShowArguments& arguments) {
  ListenFailure failure = ListenFailure::None;
  std::string error;
  std::unique_ptr<SoundSource> source = StartSoundSource(arguments.listenDevice, failure, error);
  if (source == nullptr) {
    std::fprintf(stderr, "kira: cannot listen: %s\n", error.c_str());
    std::vector<SoundInput> inputs;
    // The first error is already printed, so its string can be reused for the listing. When the
    // listing fails as well, nothing more is printed.
    if (failure == ListenFailure::UnknownDevice && ListSoundInputs(inputs, error)) PrintSoundInputs(stderr, inputs);
    return false;
  }
  // Ownership of the source passes on here, so it must not be used afterwards. The back end has to
  // be selected before RunShow calls BASS_Init, since a later choice has no effect.
  ListenInstead(std::move(source), arguments.autoLevel, ReportListenLoss);
  SelectAudioBackend(&ListenAudioBackend());
  return true;
}

int main(int argc, char** argv) {
  const ShowArguments arguments = ParseShowArguments(argc, argv);
  // Tested before help and version, so a command line with an error ends with 2 even if it also
  // asks for help.
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "kira: %s (%s; see kira --help)\n", arguments.error.c_str(), ShowUsageLine());
    return kExitUsage;
  }
  if (arguments.help) {
    std::fputs(ShowUsage(), stdout);
    return kExitNormal;
  }
  if (arguments.version) {
    std::printf("kira %s\n", kKiraVersion);
    return kExitNormal;
  }
  if (arguments.listInputs) {
    std::vector<SoundInput> inputs;
    std::string error;
    if (!ListSoundInputs(inputs, error)) {
      std::fprintf(stderr, "kira: cannot list the sound inputs: %s\n", error.c_str());
      return kExitFailed;
    }
    PrintSoundInputs(stdout, inputs);
    return kExitNormal;
  }

  // Must stay alive until the show returns, because RunShowAsChosen keeps only the pointer from
  // c_str().
  const std::string music = ChooseMusic(arguments.music, InstalledShareFile(kMusicFile));
  MusicFailureReport = ReportUnplayableMusic;
  ShowArguments chosen = arguments;
  if (arguments.listen) {
    if (!StartListening(arguments)) return kExitFailed;
    // The music listened to does not end after the show's 250 seconds.
    if (!chosen.choices.loop.has_value()) chosen.choices.loop = true;
  }
  std::string error;
  // Opened after listening has started, so a failure here has to stop listening before leaving.
  if (!arguments.trace.empty() && !StartLiveTrace(arguments.trace, arguments.overwrite, error)) {
    std::fprintf(stderr, "kira: %s\n", error.c_str());
    StopListening();
    return kExitFailed;
  }
  int status = RunShowAsChosen(chosen, music.c_str());
  // A lost trace changes only a normal end: 0 becomes 3, while a cancelled show keeps its 1.
  if (!arguments.trace.empty() && !FinishLiveTrace(error)) {
    std::fprintf(stderr, "kira: the trace is lost: %s\n", error.c_str());
    if (status == kExitNormal) status = kExitFailed;
  }
  StopListening();
  return status;
}
