// kira's command line and the choice of its music.

#include "driver/command_line.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "show_fixture.h"

// The arguments after the program's name, as a readable label.
static std::string Label(const std::vector<const char*>& arguments) {
  // Brackets keep the arguments apart, so an empty one still shows: {"song.ogg", ""} becomes kira
  // [song.ogg] [].
  std::string name = "kira";
  for (const char* argument : arguments) name += std::string(" [") + argument + "]";
  return name;
}

// Calls the parser as main would: the program's name goes in front, so two arguments give a count
// of 3. No null pointer follows the last one, so the parser has to stop at the count. The vector
// dies on return, but the strings are the tables' literals and outlive the result.
static ShowArguments Parse(const std::vector<const char*>& arguments) {
  std::vector<const char*> argv = {"kira"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ParseShowArguments(static_cast<int>(argv.size()), argv.data());
}

// Options and MUSIC may come in either order. A bare "--" ends the options, so in {"--unpaced",
// "--", "-h"} the first sets unpaced and "-h" becomes the music instead of asking for help. A
// single "-" is a music name too, not an option.
TEST(CommandLineTest, ParsesOptionsAndMusic) {
  const struct {
    std::vector<const char*> arguments;  // After the program's name
    bool help, version, unpaced;
    const char* music;
  } accepted[] = {
      {{}, false, false, false, ""},
      {{"--unpaced"}, false, false, true, ""},
      {{"song.ogg"}, false, false, false, "song.ogg"},
      {{"song.ogg", "--unpaced"}, false, false, true, "song.ogg"},
      {{"-h"}, true, false, false, ""},
      {{"--help"}, true, false, false, ""},
      {{"--version"}, false, true, false, ""},
      {{"--", "--unpaced"}, false, false, false, "--unpaced"},
      {{"--unpaced", "--", "-h"}, false, false, true, "-h"},
      {{"-"}, false, false, false, "-"},
  };
  for (const auto& c : accepted) {
    const ShowArguments parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.error, "") << Label(c.arguments);
    EXPECT_EQ(parsed.help, c.help) << Label(c.arguments);
    EXPECT_EQ(parsed.version, c.version) << Label(c.arguments);
    EXPECT_EQ(parsed.unpaced, c.unpaced) << Label(c.arguments);
    EXPECT_EQ(parsed.music, c.music) << Label(c.arguments);
  }
}

// The flag is seen set, left out and wrongly given a value. The count is passed by hand here and
// includes "kira": 3 for two arguments.
TEST(CommandLineTest, IntegerScaleIsAFlagWithoutValue) {
  const char* withMusic[] = {"kira", "--integer-scale", "song.ogg"};
  const ShowArguments parsed = ParseShowArguments(3, withMusic);
  EXPECT_EQ(parsed.error, "");
  EXPECT_TRUE(parsed.integerScale);
  EXPECT_EQ(parsed.music, "song.ogg");
  const char* plain[] = {"kira", "song.ogg"};
  EXPECT_FALSE(ParseShowArguments(2, plain).integerScale);
  const char* valued[] = {"kira", "--integer-scale=2"};
  EXPECT_EQ(ParseShowArguments(2, valued).error, "--integer-scale takes no value");
}

// A usage error wins over everything else on the line, --help included.
TEST(CommandLineTest, RefusesWhatItDoesNotKnowWithOneLine) {
  // The whole message is compared. With two MUSIC names it quotes the second, b.ogg. A newline
  // inside an argument comes out as the four characters \x0a, which keeps the error on one line.
  // An empty argument counts as a MUSIC with an empty name, not as a missing one.
  const struct {
    std::vector<const char*> arguments;  // After the program's name
    const char* error;
  } refused[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"-x", "song.ogg"}, "unknown option \"-x\""},
      {{"--help", "--bogus"}, "unknown option \"--bogus\""},
      {{"--unpaced=yes"}, "--unpaced takes no value"},
      {{"--help=all"}, "--help takes no value"},
      {{"a.ogg", "b.ogg"}, "one MUSIC file only, but \"b.ogg\" is a second one"},
      {{""}, "MUSIC is an empty name"},
      {{"--bo\ngus"}, "unknown option \"--bo\\x0agus\""},
  };
  for (const auto& c : refused) EXPECT_EQ(Parse(c.arguments).error, c.error) << Label(c.arguments);
}

// One command line and the choices it must give. The rows fill the fields by position, so a field
// added in the middle shifts the values of every row.
struct ChoicesCase {
  std::vector<const char*> arguments;  // After the program's name
  // Three states: empty when the line does not name the choice, else the value it sets. An empty
  // optional is not equal to one holding false, so --windowed and no option at all are told apart.
  std::optional<bool> fullscreen, sound, loop, overlay;
  bool skipDialog;
  const char* error;
};

// The dialog's choices: each option sets its own, the last of --fullscreen and
// --windowed wins, and an unnamed choice stays the dialog's.
TEST(CommandLineTest, ParsesTheDialogsChoices) {
  const std::optional<bool> unset;
  // Names must match in full: --window is not taken for --windowed, and --sound is unknown
  // although --no-sound exists. An "=" with nothing after it still counts as a value, so
  // "--no-dialog=" is refused. After "--", --loop is a music name and loop stays unset.
  const ChoicesCase cases[] = {
      {{}, unset, unset, unset, unset, false, ""},
      {{"--windowed"}, false, unset, unset, unset, false, ""},
      {{"--fullscreen"}, true, unset, unset, unset, false, ""},
      {{"--fullscreen", "--windowed"}, false, unset, unset, unset, false, ""},
      {{"--windowed", "--fullscreen"}, true, unset, unset, unset, false, ""},
      {{"--no-sound"}, unset, false, unset, unset, false, ""},
      {{"--loop"}, unset, unset, true, unset, false, ""},
      {{"--overlay"}, unset, unset, unset, true, false, ""},
      {{"--no-dialog"}, unset, unset, unset, unset, true, ""},
      {{"--no-dialog", "--windowed", "--loop", "--no-sound", "--overlay", "song.ogg"}, false, false, true, true, true, ""},
      {{"--", "--loop"}, unset, unset, unset, unset, false, ""},
      {{"--loop=yes"}, unset, unset, unset, unset, false, "--loop takes no value"},
      {{"--no-dialog="}, unset, unset, unset, unset, false, "--no-dialog takes no value"},
      {{"--sound"}, unset, unset, unset, unset, false, "unknown option \"--sound\""},
      {{"--window"}, unset, unset, unset, unset, false, "unknown option \"--window\""},
  };
  for (const ChoicesCase& c : cases) {
    const ShowArguments parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << Label(c.arguments);
    // A refused line ends here with its choices unchecked. If a row meant to pass is refused, the
    // check above has already failed.
    if (!parsed.error.empty()) continue;
    EXPECT_EQ(parsed.choices.fullscreen, c.fullscreen) << Label(c.arguments);
    EXPECT_EQ(parsed.choices.sound, c.sound) << Label(c.arguments);
    EXPECT_EQ(parsed.choices.loop, c.loop) << Label(c.arguments);
    EXPECT_EQ(parsed.choices.overlay, c.overlay) << Label(c.arguments);
    EXPECT_EQ(parsed.choices.skipDialog, c.skipDialog) << Label(c.arguments);
  }
}

TEST(CommandLineTest, UsageFitsEightyColumns) {
  std::istringstream usage(ShowUsage());
  // getline drops the line end, so the limit of 80 applies to the text alone.
  std::string line;
  while (std::getline(usage, line)) EXPECT_LE(line.size(), 80u) << line;
  // The 6 characters of "kira: " count too, which leaves 74 for the usage line.
  EXPECT_LE(std::string("kira: ").size() + std::string(ShowUsageLine()).size(), 80u);
}

// The music given wins; without it, the show's own file in the current folder, then the
// installed one; with neither, the show's own name, which then plays in silence.
TEST_F(ShowTest, MusicIsChosenFromTheCommandLineTheFolderOrTheInstalledTrack) {
  // The fixture has made folder_ the current folder, so the bare kMusicFile is looked for there,
  // while this path lies in a subfolder. Neither file exists yet, and the cases below depend on
  // the order in which they are created.
  const std::string installed = (folder_ / "share" / "qx-kirara.ogg").string();
  const std::string missing = (folder_ / "nowhere" / "qx-kirara.ogg").string();
  EXPECT_EQ(ChooseMusic("", installed), kMusicFile) << "nothing installed";
  EXPECT_EQ(ChooseMusic("", ""), kMusicFile) << "no installed path";

  // WriteFile opens a stream, which does not make folders, and it reports no failure, so the
  // folder has to come first.
  std::filesystem::create_directory(folder_ / "share");
  // One byte is enough: the choice needs the file to be there, not to hold music.
  WriteFile(installed, {1});
  EXPECT_EQ(ChooseMusic("", installed), installed);
  EXPECT_EQ(ChooseMusic("", missing), kMusicFile);
  EXPECT_EQ(ChooseMusic("mine.ogg", installed), "mine.ogg") << "a given file that does not exist";

  // Written last, because from here on the installed file no longer wins.
  WriteFile(kMusicFile, {1});
  EXPECT_EQ(ChooseMusic("", installed), kMusicFile);
  EXPECT_EQ(ChooseMusic("mine.ogg", installed), "mine.ogg");
}

TEST(CommandLineTest, GentleIsAFlag) {
  const char* plain[] = {"kira", "song.ogg"};
  EXPECT_FALSE(ParseShowArguments(2, plain).gentle);
  const char* gentle[] = {"kira", "--gentle", "song.ogg", "--unpaced"};
  const ShowArguments parsed = ParseShowArguments(4, gentle);
  EXPECT_EQ(parsed.error, "");
  EXPECT_TRUE(parsed.gentle && parsed.unpaced);
  EXPECT_EQ(parsed.music, "song.ogg");
  const char* valued[] = {"kira", "--gentle=1"};
  EXPECT_EQ(ParseShowArguments(2, valued).error, "--gentle takes no value");
}

// --rate and --audio-delay take a whole number in their range, as the next argument or
// after "=", and refuse anything else with one line that says what they take.
TEST(CommandLineTest, RateAndAudioDelayTakeWholeNumbersInTheirRange) {
  // A rate of 0 means not given, which no valid rate can be, as they start at 10; a delay of 0 is
  // both the default and a valid value. The rate's limits are tried from both sides: 10 and 240
  // pass, 9 and 241 do not.
  const struct {
    std::vector<const char*> arguments;  // After the program's name
    // The argument after the option is taken as its value whatever it looks like: "-1000" is not
    // read as an option, nor "song.ogg" as the music. "0150" is decimal 150, not octal 104, and
    // 99999999999, too big for a 32-bit int, is refused instead of wrapping.
    int rate, delayMs;
    const char* music;
    const char* error;
  } cases[] = {
      {{}, 0, 0, "", ""},
      {{"--rate", "30"}, 30, 0, "", ""},
      {{"--rate=240", "song.ogg"}, 240, 0, "song.ogg", ""},
      {{"--rate", "10", "--audio-delay", "-1000"}, 10, -1000, "", ""},
      {{"--audio-delay=1000", "--", "--rate"}, 0, 1000, "--rate", ""},
      {{"--audio-delay", "0150"}, 0, 150, "", ""},
      {{"--rate", "9"}, 0, 0, "", "--rate: \"9\" is not a whole number from 10 to 240"},
      {{"--rate=241"}, 0, 0, "", "--rate: \"241\" is not a whole number from 10 to 240"},
      {{"--rate", "60.5"}, 0, 0, "", "--rate: \"60.5\" is not a whole number from 10 to 240"},
      {{"--rate="}, 0, 0, "", "--rate: \"\" is not a whole number from 10 to 240"},
      {{"--rate", "song.ogg"}, 0, 0, "", "--rate: \"song.ogg\" is not a whole number from 10 to 240"},
      {{"--rate"}, 0, 0, "", "--rate needs a value"},
      {{"--audio-delay", "-1001"}, 0, 0, "",
       "--audio-delay: \"-1001\" is not a whole number of milliseconds from -1000 to 1000"},
      {{"--audio-delay", "99999999999"}, 0, 0, "",
       "--audio-delay: \"99999999999\" is not a whole number of milliseconds from -1000 to 1000"},
      {{"--audio-delay", "-"}, 0, 0, "", "--audio-delay: \"-\" is not a whole number of milliseconds from -1000 to 1000"},
      {{"--audio-delay"}, 0, 0, "", "--audio-delay needs a value"},
  };
  for (const auto& c : cases) {
    const ShowArguments parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << Label(c.arguments);
    if (!parsed.error.empty()) continue;
    EXPECT_EQ(parsed.rate, c.rate) << Label(c.arguments);
    EXPECT_EQ(parsed.audioDelayMs, c.delayMs) << Label(c.arguments);
    EXPECT_EQ(parsed.music, c.music) << Label(c.arguments);
  }
}

// Listening, its device and level, the list of inputs, and the trace with its file.
TEST(CommandLineTest, ParsesListeningAndTheTrace) {
  // --listen and --trace treat the next argument differently. --listen takes a device after "="
  // alone, so in {"--listen", "song.ogg"} the second is MUSIC and clashes with it. --trace takes
  // what follows, even "--", which then does not end the options: --overwrite after it still
  // counts.
  const struct {
    std::vector<const char*> arguments;  // After the program's name
    bool listen;
    const char* device;
    // autoLevel starts true and --no-auto-level turns it off, the other way round from listInputs.
    bool autoLevel, listInputs;
    const char* trace;
    bool overwrite;
    const char* error;
  } cases[] = {
      {{}, false, "", true, false, "", false, ""},
      {{"--listen"}, true, "", true, false, "", false, ""},
      {{"--listen=alsa_input.usb-mic"}, true, "alsa_input.usb-mic", true, false, "", false, ""},
      {{"--listen", "--no-auto-level"}, true, "", false, false, "", false, ""},
      {{"--list-inputs"}, false, "", true, true, "", false, ""},
      {{"--trace", "t.csv"}, false, "", true, false, "t.csv", false, ""},
      {{"--trace=t.csv", "-y", "song.ogg"}, false, "", true, false, "t.csv", true, ""},
      {{"--listen", "--trace", "--", "--overwrite"}, true, "", true, false, "--", true, ""},
      {{"--listen="}, false, "", true, false, "", false, "--listen= names no device (kira --list-inputs lists them)"},
      {{"--trace"}, false, "", true, false, "", false, "--trace needs a FILE"},
      {{"--trace="}, false, "", true, false, "", false, "--trace names an empty FILE"},
      {{"--no-auto-level=1"}, false, "", true, false, "", false, "--no-auto-level takes no value"},
      {{"--list-inputs=all"}, false, "", true, false, "", false, "--list-inputs takes no value"},
      {{"--listen", "song.ogg"}, false, "", true, false, "", false,
       "--listen follows what the computer plays, so MUSIC \"song.ogg\" cannot be played as well"},
  };
  for (const auto& c : cases) {
    const ShowArguments parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << Label(c.arguments);
    if (!parsed.error.empty()) continue;
    EXPECT_EQ(parsed.listen, c.listen) << Label(c.arguments);
    EXPECT_EQ(parsed.listenDevice, c.device) << Label(c.arguments);
    EXPECT_EQ(parsed.autoLevel, c.autoLevel) << Label(c.arguments);
    EXPECT_EQ(parsed.listInputs, c.listInputs) << Label(c.arguments);
    EXPECT_EQ(parsed.trace, c.trace) << Label(c.arguments);
    EXPECT_EQ(parsed.overwrite, c.overwrite) << Label(c.arguments);
  }
}
