/*
 * Checks the generated Windows dialog script and icon file in two ways. The committed copies are
 * read from disk and compared byte for byte with what the generators return now, so a change to
 * the dialog or icon data fails here until the files are regenerated. The generators' output is
 * then checked by itself: the script against literal text for a made-up dialog, the icon by
 * decoding its bytes and comparing them with freshly painted pixels.
 */
#include "resources/windows_resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/dialog_ids.h"
#include "resources/program_icon.h"

// Binary mode keeps line endings as stored. A file that cannot be opened gives an empty string, so
// the comparison fails with its hint.
static std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Reads little-endian; the top byte is cast first because shifting a promoted int by 24 could
// reach its sign bit.
static uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The files windres compiles into kira.exe are what the generator makes of today's data:
// the Windows dialog and icon cannot drift from the Linux ones.
TEST(WindowsResources, CommittedFilesMatchTheirData) {
  EXPECT_EQ(ReadFile(KIRA_WINDOWS_RESOURCES "/options_dialog.rc"),
            DialogResourceScript(*FindDialogTemplate(kOptionsDialogTemplate)))
      << "run make_windows_resources resources/windows";
  const std::vector<uint8_t> icon = ProgramIconFile();
  EXPECT_EQ(ReadFile(KIRA_WINDOWS_RESOURCES "/kira.ico"), std::string(icon.begin(), icon.end()))
      << "run make_windows_resources resources/windows";
}

TEST(WindowsResources, ScriptCarriesEveryFieldOfTheTemplate) {
  static const DialogControl controls[] = {
      {ControlKind::CheckBox, 7, "say \"hi\"", 1, 2, 3, 4, 0x50010003, 0x1000},
  };
  const DialogTemplate dialog = {42, "a \"b\"", 5, 6, 70, 80, 0x80C008C5, 0x20, "Small Fonts", 7, 400, true, 1,
                                 controls, 1};
  const std::string script = DialogResourceScript(dialog);
  // Drops the script's first line, which this test leaves unchecked.
  const std::string body = script.substr(script.find('\n') + 1);
  EXPECT_EQ(body,
            "42 DIALOGEX 5, 6, 70, 80\n"
            "STYLE 0x80C008C5\n"
            "EXSTYLE 0x00000020\n"
            "CAPTION \"a \"\"b\"\"\"\n"
            "FONT 7, \"Small Fonts\", 400, 1, 1\n"
            "BEGIN\n"
            "  CONTROL \"say \"\"hi\"\"\", 7, \"Button\", 0x50010003, 1, 2, 3, 4, 0x00001000\n"
            "END\n");
}

TEST(WindowsResources, IconHoldsThePaintedPixelsBottomUpWithTheirMask) {
  std::vector<uint32_t> pixels(kProgramIconSize * kProgramIconSize);
  PaintProgramIcon(pixels.data());
  const std::vector<uint8_t> icon = ProgramIconFile();
  // A 6-byte file header and one 16-byte directory entry put the image at 22; its 40-byte bitmap
  // header puts the colours at 62.
  constexpr size_t kImage = 22, kColours = kImage + 40;
  constexpr size_t kMask = kColours + kProgramIconSize * kProgramIconSize * 4;
  constexpr size_t kMaskRow = kProgramIconSize / 8;
  // Must stop the test on a mismatch, since the reads below index without bounds checks.
  ASSERT_EQ(icon.size(), kMask + kMaskRow * kProgramIconSize);
  EXPECT_EQ(Word(icon, 14), icon.size() - kImage);  // The entry's byte count
  EXPECT_EQ(Word(icon, 18), kImage);
  // An icon's bitmap header counts the colour rows and the mask rows together, hence twice the
  // height.
  EXPECT_EQ(Word(icon, kImage + 8), 2u * kProgramIconSize);

  int opaque = 0;
  for (int row = 0; row < kProgramIconSize; ++row) {
    const size_t fileRow = kProgramIconSize - 1 - row;
    for (int column = 0; column < kProgramIconSize; ++column) {
      const uint32_t pixel = pixels[row * kProgramIconSize + column];
      ASSERT_EQ(Word(icon, kColours + (fileRow * kProgramIconSize + column) * 4), pixel) << row << "," << column;
      // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1. A set bit means
      // transparent.
      const bool masked = (icon[kMask + fileRow * kMaskRow + column / 8] >> (7 - column % 8)) & 1;
      ASSERT_EQ(masked, (pixel >> 24) == 0) << row << "," << column;
      opaque += masked ? 0 : 1;
    }
  }
  // Rules out a blank icon, which would pass every check in the loop.
  EXPECT_GT(opaque, 0);
}
