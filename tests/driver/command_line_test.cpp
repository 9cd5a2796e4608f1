// kira's command line and the choice of its music.

#include "driver/command_line.h"

#include <sstream>
#include <string>
#include <vector>

#include "show_fixture.h"

struct ArgumentsCase {
  std::vector<const char*> arguments;  // After the program's name
  bool help, version, unpaced;
  const char* music;
  const char* error;
};

TEST(CommandLineTest, ParsesOptionsAndMusic) {
  const ArgumentsCase cases[] = {
      {{}, false, false, false, "", ""},
      {{"--unpaced"}, false, false, true, "", ""},
      {{"song.ogg"}, false, false, false, "song.ogg", ""},
      {{"song.ogg", "--unpaced"}, false, false, true, "song.ogg", ""},
      {{"-h"}, true, false, false, "", ""},
      {{"--help"}, true, false, false, "", ""},
      {{"--version"}, false, true, false, "", ""},
      {{"--", "--unpaced"}, false, false, false, "--unpaced", ""},
      {{"--unpaced", "--", "-h"}, false, false, true, "-h", ""},
      {{"-"}, false, false, false, "-", ""},
      {{"--bogus"}, false, false, false, "", "unknown option \"--bogus\""},
      {{"-x", "song.ogg"}, false, false, false, "", "unknown option \"-x\""},
      {{"--help", "--bogus"}, true, false, false, "", "unknown option \"--bogus\""},
      {{"--unpaced=yes"}, false, false, false, "", "--unpaced takes no value"},
      {{"--help=all"}, false, false, false, "", "--help takes no value"},
      {{"a.ogg", "b.ogg"}, false, false, false, "a.ogg", "one MUSIC file only, but \"b.ogg\" is a second one"},
      {{""}, false, false, false, "", "MUSIC is an empty name"},
      {{"--bo\ngus"}, false, false, false, "", "unknown option \"--bo\\x0agus\""},
  };
  for (const ArgumentsCase& c : cases) {
    std::vector<const char*> argv = {"kira"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string name;
    for (const char* argument : c.arguments) name += std::string(" [") + argument + "]";
    const ShowArguments parsed = ParseShowArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.error, c.error) << "kira" << name;
    if (!parsed.error.empty()) continue;
    EXPECT_EQ(parsed.help, c.help) << "kira" << name;
    EXPECT_EQ(parsed.version, c.version) << "kira" << name;
    EXPECT_EQ(parsed.unpaced, c.unpaced) << "kira" << name;
    EXPECT_EQ(parsed.music, c.music) << "kira" << name;
  }
}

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

TEST(CommandLineTest, UsageFitsEightyColumns) {
  std::istringstream usage(ShowUsage());
  std::string line;
  while (std::getline(usage, line)) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_LE(std::string("kira: ").size() + std::string(ShowUsageLine()).size(), 80u);
}

// The music given wins; without it, the show's own file in the current folder, then the
// installed one; with neither, the show's own name, which then plays in silence.
TEST_F(ShowTest, MusicIsChosenFromTheCommandLineTheFolderOrTheInstalledTrack) {
  const std::string installed = (folder_ / "share" / "qx-kirara.ogg").string();
  const std::string missing = (folder_ / "nowhere" / "qx-kirara.ogg").string();
  EXPECT_EQ(ChooseMusic("", installed), kMusicFile) << "nothing installed";
  EXPECT_EQ(ChooseMusic("", ""), kMusicFile) << "no installed path";

  std::filesystem::create_directory(folder_ / "share");
  WriteFile(installed, {1});
  EXPECT_EQ(ChooseMusic("", installed), installed);
  EXPECT_EQ(ChooseMusic("", missing), kMusicFile);
  EXPECT_EQ(ChooseMusic("mine.ogg", installed), "mine.ogg") << "a given file that does not exist";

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
