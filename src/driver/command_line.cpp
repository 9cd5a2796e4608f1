/*
 * Turns the command line into one ShowArguments and picks the music file to open.
 * ParseShowArguments walks argv once and offers each option to TakeNumber first, then to its own
 * chain of switches, and to SetChoice near the end of that chain; two tables pair option names
 * with the members they fill. Problems are not thrown or printed: the text goes into the result's
 * error member, so a caller has to look at that before using the other members. ChooseMusic falls
 * back from a given name to a file in the current folder, then to an installed one. The usage
 * texts are plain literals, kept in step with the tables by hand.
 */
#include "driver/command_line.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/quoted_argument.h"
#include "driver/show_state.h"

// The options that set one of the dialog's choices, and the value each one gives it.
static const struct {
  // Compared with the whole argument, so a name followed by "=" does not match here.
  const char* name;
  // An optional, so a choice nobody named stays distinct from one set to false: --windowed stores
  // false, while no option at all leaves it unset.
  std::optional<bool> PresetChoices::*choice;
  bool value;
} kChoiceOptions[] = {
    {"--fullscreen", &PresetChoices::fullscreen, true},
    {"--windowed", &PresetChoices::fullscreen, false},
    {"--loop", &PresetChoices::loop, true},
    {"--no-sound", &PresetChoices::sound, false},
    {"--overlay", &PresetChoices::overlay, true},
};

// Sets the choice that argument names; false when it names none.
static bool SetChoice(std::string_view argument, PresetChoices& choices) {
  // Kept out of the table because skipDialog is not one of the optional choices that the table's
  // member pointers can reach.
  if (argument == "--no-dialog") {
    choices.skipDialog = true;
    return true;
  }
  for (const auto& option : kChoiceOptions) {
    if (argument == option.name) {
      // Overwrites what an earlier option stored, so the last one wins: --fullscreen --windowed
      // ends as false.
      choices.*option.choice = option.value;
      return true;
    }
  }
  return false;
}

// The options that take a whole number, its range, what it counts and where it goes.
static const struct {
  const char* name;
  // Both bounds are allowed values.
  int least, most;
  // Goes into the error message straight after "whole number", hence the leading space, or nothing
  // at all.
  const char* unit;
  int ShowArguments::*value;
} kNumberOptions[] = {
    {"--rate", kMinStepsPerSecond, kMaxStepsPerSecond, "", &ShowArguments::rate},
    {"--audio-delay", -kMaxAudioDelayMs, kMaxAudioDelayMs, " of milliseconds", &ShowArguments::audioDelayMs},
};

// A whole decimal number from least to most, with a sign for a negative one.
static bool ParseWhole(std::string_view text, int least, int most, int& value) {
  // Only a minus sign is taken; "+5" fails at the digit check below, and so does the second sign
  // of "--5".
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // A lone "-" is empty by now. Nine digits make at most 999999999, which fits even a 32-bit long,
  // so the sum below cannot overflow; leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return false;
  long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // For "-200" the sign is already gone and number goes 2, 20, 200; it is negated after the
    // loop.
    number = number * 10 + (c - '0');
  }
  if (negative) number = -number;
  if (number < least || number > most) return false;
  // Written only on success, so a refused text leaves the caller's value as it was.
  value = static_cast<int>(number);
  return true;
}

// Takes the value of a number option: what follows "=" in argument, else the next
// argument; false with the error set when there is none or it is out of range.
static bool TakeNumber(std::string_view argument, int argc, const char* const* argv, int& i, ShowArguments& arguments) {
  // For "--rate=60" the name is "--rate" and the text "60". Without "=", find gives npos and
  // substr then keeps the whole argument as the name.
  const size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  for (const auto& option : kNumberOptions) {
    if (name != option.name) continue;
    std::string_view text;
    if (equals != std::string_view::npos) {
      text = argument.substr(equals + 1);
    } else if (i + 1 < argc && argv[i + 1] != nullptr) {
      // Moves the caller's index too, so the loop there does not read the value again as an
      // argument. The value may start with "-", which lets "--audio-delay -200" work; it also
      // means "--rate --loop" is refused for its value "--loop".
      text = argv[++i];
    } else {
      arguments.error = std::string(name) + " needs a value";
      return false;
    }
    if (!ParseWhole(text, option.least, option.most, arguments.*option.value)) {
      arguments.error = std::string(name) + ": " + QuotedArgument(text) + " is not a whole number" + option.unit +
                        " from " + std::to_string(option.least) + " to " + std::to_string(option.most);
      return false;
    }
    return true;
  }
  // No number option has this name. The error is still empty, which is how the caller tells this
  // false from the two above.
  return false;
}

// Stops at the first bad argument, with the members set so far left in place.
ShowArguments ParseShowArguments(int argc, const char* const* argv) {
  ShowArguments arguments;
  // Set by "--"; from then on each argument is a MUSIC name, even a second "--".
  bool optionsEnded = false;
  bool musicGiven = false;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view argument = argv[i];
    // A lone "-" is a file name, as GNU tools take it.
    const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (isOption) {
      // On success i already stands on the last argument used, and the loop's own step moves past
      // it.
      if (TakeNumber(argument, argc, argv, i, arguments)) continue;
      if (!arguments.error.empty()) return arguments;
      if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "-h" || argument == "--help") {
        // Only noted: parsing goes on, so a bad argument after --help still sets the error.
        arguments.help = true;
      } else if (argument == "--version") {
        arguments.version = true;
      } else if (argument == "--unpaced") {
        arguments.unpaced = true;
      } else if (argument == "--integer-scale") {
        arguments.integerScale = true;
      } else if (argument == "--gentle") {
        arguments.gentle = true;
      } else if (argument == "--list-inputs") {
        arguments.listInputs = true;
      } else if (argument == "--listen") {
        arguments.listen = true;
      } else if (argument.starts_with("--listen=")) {
        arguments.listen = true;
        // The device comes only after "=": in "--listen name" the name is read as MUSIC and
        // refused after the loop. A later bare --listen keeps the device given here.
        arguments.listenDevice = argument.substr(std::string_view("--listen=").size());
        if (arguments.listenDevice.empty()) {
          arguments.error = "--listen= names no device (kira --list-inputs lists them)";
          return arguments;
        }
      } else if (argument == "-y" || argument == "--overwrite") {
        arguments.overwrite = true;
      } else if (argument == "--no-auto-level") {
        arguments.autoLevel = false;
      } else if (argument == "--trace" || argument.starts_with("--trace=")) {
        if (argument == "--trace") {
          if (i + 1 >= argc || argv[i + 1] == nullptr) {
            arguments.error = "--trace needs a FILE";
            return arguments;
          }
          // Takes the next argument whatever it looks like, even one that starts with "-".
          arguments.trace = argv[++i];
        } else {
          arguments.trace = argument.substr(std::string_view("--trace=").size());
        }
        // Catches both "--trace=" and an empty argument after "--trace".
        if (arguments.trace.empty()) {
          arguments.error = "--trace names an empty FILE";
          return arguments;
        }
      } else if (SetChoice(argument, arguments.choices)) {
        continue;
      } else if (const std::string_view name = argument.substr(0, argument.find('='));
                 name.size() < argument.size() &&
                 (name == "--help" || name == "--version" || name == "--unpaced" || name == "--integer-scale" ||
                  name == "--gentle" || name == "--list-inputs" || name == "--no-auto-level" || name == "--overwrite" ||
                  SetChoice(name, arguments.choices))) {
        // Every other option of kira is a switch.
        arguments.error = std::string(name) + " takes no value";
        // "--loop=1" ends here, and SetChoice has by then set the choice while testing the name.
        // An unlisted name, as in "-y=1", goes on to the unknown option message.
        return arguments;
      } else {
        arguments.error = "unknown option " + QuotedArgument(argument);
        return arguments;
      }
      continue;
    }
    if (musicGiven) {
      arguments.error = "one MUSIC file only, but " + QuotedArgument(argument) + " is a second one";
      return arguments;
    }
    // An empty name is refused because ChooseMusic reads an empty given name as no MUSIC at all.
    if (argument.empty()) {
      arguments.error = "MUSIC is an empty name";
      return arguments;
    }
    arguments.music = argument;
    musicGiven = true;
  }
  // Checked after the loop because the two may come in either order.
  if (arguments.listen && musicGiven) {
    arguments.error = "--listen follows what the computer plays, so MUSIC " + QuotedArgument(arguments.music) +
                      " cannot be played as well";
  }
  return arguments;
}

std::string ChooseMusic(const std::string& given, const std::string& installed) {
  // Returned without looking for the file, so a mistyped name is not replaced by another track.
  if (!given.empty()) return given;
  // Makes exists report failure through its result instead of throwing; a path that cannot be
  // examined counts as absent.
  std::error_code error;
  // The show's own file is opened by its bare name, so this looks where the show will.
  if (std::filesystem::exists(kMusicFile, error)) return kMusicFile;
  if (!installed.empty() && std::filesystem::exists(installed, error)) return installed;
  // Neither exists: the show opens its own name all the same and plays in silence.
  return kMusicFile;
}

const char* ShowUsageLine() { return "usage: kira [OPTION]... [MUSIC | --listen[=DEVICE]]"; }

// The ranges and defaults in this text are written by hand, so a changed limit in kNumberOptions
// or a new option needs an edit here as well. The raw string ends at the first closing parenthesis
// directly followed by a double quote, so the text must not contain that pair.
const char* ShowUsage() {
  return R"(Usage: kira [OPTION]... [MUSIC]
  or:  kira [OPTION]... --listen[=DEVICE]

Plays the show. A small dialog comes first: tick "fullscreen", "loop", "sound"
and "kanji" (the text overlay) as you like, then OK. The show then runs until
Escape, or ends after 250 seconds unless "loop" was ticked. The options below
tick the dialog's boxes beforehand; with --no-dialog the show starts at once.

  MUSIC        the music to play: Ogg Vorbis, MP3, AAC/M4A, ALAC, FLAC, WAV,
               AIFF, Opus, or the sound of a video. Without it kira plays
               qx-kirara.ogg from the current folder, or else the demo track
               installed with it. Music that cannot be opened leaves the show
               silent.
  --listen     follow what the computer is playing now (a music app, a
               browser tab, a player) instead of a file: the default output's
               sound, and the new one when the default output changes. kira
               plays nothing itself then, so "sound" and --no-sound do nothing,
               and "loop" is ticked at first
  --listen=DEVICE
               follow another input instead: an output's sound, a microphone
               or a line input, by the name that --list-inputs prints
  --list-inputs
               print the inputs --listen can take, the defaults marked, and exit
  --no-auto-level
               with --listen, analyse the sound as it comes; without this, an
               automatic level brings quiet sound up to the scale of music
               played at full volume, rising within seconds, falling at once,
               and leaving silence and faint hiss alone
  --trace FILE write the show's values to FILE, one CSV row per frame, the same
               as the trace of kira-capture
  -y, --overwrite
               replace the --trace FILE when it exists
  --fullscreen, --windowed
               show full screen (ticked at first) or in a window
  --loop       play on after 250 seconds, from the start
  --no-sound   play the music silently (the show still follows it)
  --overlay    lay the lines of text over the frame from the start
  --no-dialog  start at once, without the dialog, with these choices
  --gentle     for viewers sensitive to flashing light: flash pictures are
               held and faded in and the background follows the bass slowly,
               so that nothing flashes more than three times a second
  --rate N     make N steps of the show a second, from 10 to 240 (60 unless
               told otherwise), whatever the display's refresh rate; the figure
               grows once a step, so the show is the same on every display
  --audio-delay MS
               for speakers that play later than the computer knows (Bluetooth,
               a television): show the picture MS milliseconds later, from
               -1000 to 1000 (negative: earlier)
  --unpaced    draw frames as fast as the machine can instead of 60 a second;
               the figure then grows far faster
  --integer-scale
               in full screen, enlarge the frame only by the largest whole
               multiple that fits, with black bars on all sides, so that every
               row of the show stays one even stripe
  -h, --help   print this text and exit
  --version    print the version and exit
  --           take what follows as MUSIC, even if it starts with -

kirara.txt in the current folder, when there is one, sets how fast the colours
swing and the figure turns (its first byte) and how fast the figure grows (its
second byte).

Keys during the show: Escape ends it, K turns the text overlay on or off, R
makes the colours swing and the figure turn faster, T slower.

Exit status:
  0  the show ran and ended
  1  Cancel (or Escape) in the dialog
  2  a bad argument
  3  a failure of the display or the sound: no display, a window that cannot
     open, a wrong audio library version; with --listen, no sound server or
     no such DEVICE (the inputs are then listed); a trace that cannot be
     written
)";
}
