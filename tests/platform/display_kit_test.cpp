// The display kit's objects over a scripted back end: what reaches the back end, the key
// queue it pumps into, and the checks the kit makes itself.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/display_backend.h"
#include "platform/display_kit.h"

namespace {
// The record shared by the scripted back end and the tests: calls append to log in the order they
// happen, and a test sets arriving or waitsWithKeys to decide which keys turn up. It is a global
// because the console creates its output through PlatformDisplayBackend, so a test never holds the
// output itself.
struct Script {
  std::vector<std::string> log;
  std::vector<int> arriving;  // Key codes the next pump finds
  int waitsWithKeys = 0;      // Waits after which a key arrives (then none can)
} Backend;

class ScriptedOutput final : public ConsoleOutput {
 public:
  // Logging the destruction shows when the console lets go of its output, including whether that
  // comes before the next open.
  ~ScriptedOutput() override { Backend.log.push_back("close"); }
  void Copy(const Pixel* pixels) override { Backend.log.push_back("copy " + std::to_string(pixels[0])); }
  void Present(const Pixel* content) override {
    Backend.log.push_back(content != nullptr ? "present " + std::to_string(content[0]) : "present nothing");
  }
  // Arriving keys go behind those already queued and are then cleared, so each key is delivered
  // once and in order.
  void Pump(std::deque<int>& keys) override {
    keys.insert(keys.end(), Backend.arriving.begin(), Backend.arriving.end());
    Backend.arriving.clear();
  }
  // With waitsWithKeys at 2, the first wait returns true but brings no key, the second brings 'K',
  // and a third returns false because no key can come any more. A reader therefore has to pump and
  // check again after each wait.
  bool Wait() override {
    Backend.log.push_back("wait");
    if (Backend.waitsWithKeys == 0) return false;
    if (--Backend.waitsWithKeys == 0) Backend.arriving.push_back('K');
    return true;
  }
};

const DisplayBackend kScripted{
    [](const ConsoleSettings& settings) -> std::unique_ptr<ConsoleOutput> {
      // A setting adds its word only when it is on, so a missing "paced" in the log is evidence
      // too.
      Backend.log.push_back(std::string("open ") + settings.title + " " + std::to_string(settings.width) + "x" +
                            std::to_string(settings.height) + (settings.fullscreen ? " fullscreen" : "") +
                            (settings.hideCursor ? " hidden" : "") + (settings.paced ? " paced" : "") +
                            (settings.integerScale ? " integer" : ""));
      return std::make_unique<ScriptedOutput>();
    },
    [] { Backend.log.push_back("lock"); }, [](const char*) {}};

// The message of the DynamicError that operation throws, or "" when it throws none.
template <typename Operation>
std::string ErrorOf(Operation operation) {
  // Only DynamicError is caught; an exception of another type leaves this function and fails the
  // test.
  try {
    operation();
  } catch (const DynamicError& error) {
    return error.Message();
  }
  return "";
}
}  // namespace

// The tests' platform is the scripted one.
const DisplayBackend& PlatformDisplayBackend() { return kScripted; }

class DisplayKit : public testing::Test {
 protected:
  void SetUp() override { Backend = Script{}; }
  void TearDown() override {
    // Pacing and integer scale are set by free functions, not on a console, so a value changed in
    // one test would carry over into the next.
    SetPresentPacing(true);
    SetIntegerScale(false);
  }
  PixelFormat format{kPixelBits, kPixelRedMask, kPixelGreenMask, kPixelBlueMask, 0};
};

TEST_F(DisplayKit, OptionsAndSettingsReachTheOpenAndFramesGoCopyThenPresent) {
  SetPresentPacing(false);
  SetIntegerScale(true);
  DisplayConsole console;
  EXPECT_TRUE(console.Option("fullscreen output"));
  EXPECT_TRUE(console.Option("hide cursor"));
  EXPECT_FALSE(console.Option("sparkles"));
  console.Open("kira", 4, 2, format, 0);
  FrameSurface surface(4, 2, format);
  console.Update();  // Nothing copied on yet
  static_cast<Pixel*>(surface.Lock())[0] = 7;
  surface.Unlock();
  surface.CopyTo(console);
  console.Update();
  // The options given before the first open must still hold here, as the last expected entry
  // shows. The log is compared while this console is open, so its own "close" is not in it.
  console.Open("kira", 4, 2, format, 0);  // A second open closes the first
  const std::vector<std::string> expected = {"open kira 4x2 fullscreen hidden integer", "present nothing", "lock",
                                             "copy 7", "present 7", "close", "open kira 4x2 fullscreen hidden integer"};
  EXPECT_EQ(Backend.log, expected);
}

TEST_F(DisplayKit, KeysQueueInOrderAndAReadWaitsOnlyWhereAKeyCanCome) {
  DisplayConsole console;
  console.Open("kira", 4, 2, format, 0);
  EXPECT_FALSE(console.KeyWaiting());
  Backend.arriving = {'R', 27};
  EXPECT_TRUE(console.KeyWaiting());
  // 'T' arrives while 'R' and 27 are still unread, so it must come out after them.
  Backend.arriving = {'T'};
  EXPECT_EQ(console.ReadKey().Code(), 'R');
  EXPECT_EQ(console.ReadKey().Code(), 27);
  EXPECT_EQ(console.ReadKey().Code(), 'T');
  Backend.waitsWithKeys = 2;
  EXPECT_EQ(console.ReadKey().Code(), 'K');
  // The script has no waits left, so the read must throw instead of blocking forever.
  EXPECT_EQ(ErrorOf([&] { console.ReadKey(); }), "display: cannot read a key: none is waiting");
  Backend.arriving = {'K'};
  console.Close();
  EXPECT_FALSE(console.KeyWaiting());  // A closed console takes no keys
}

TEST_F(DisplayKit, MisuseAndSizesOutOfRangeRaiseTheKitsError) {
  DisplayConsole console;
  // The operations run while this table is being built, before the console is opened below, which
  // the "closed" cases depend on.
  const struct {
    const char* what;
    std::string error;
    std::string expected;
  } cases[] = {
      {"format", ErrorOf([] { PixelFormat(32, kPixelBlueMask, kPixelGreenMask, kPixelRedMask, 0); }),
       "display: cannot make the pixel format: only 32-bit 0x00RRGGBB pixels are supported"},
      {"alpha", ErrorOf([] { PixelFormat(32, kPixelRedMask, kPixelGreenMask, kPixelBlueMask, 0xFF000000); }),
       "display: cannot make the pixel format: only 32-bit 0x00RRGGBB pixels are supported"},
      {"width closed", ErrorOf([&] { console.Width(); }), "display: cannot tell the width: the console is not open"},
      {"update closed", ErrorOf([&] { console.Update(); }), "display: cannot present the frame: the console is not open"},
      {"open 0 high", ErrorOf([&] { console.Open("kira", 4, 0, format, 0); }),
       "display: cannot open a 4x0 console: the size is out of range"},
      {"surface too wide", ErrorOf([&] { FrameSurface(kMaxConsoleSide + 1, 2, format); }),
       "display: cannot make a 16385x2 surface: the size is out of range"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, c.expected) << c.what;
  console.Open("kira", 4, 2, format, 0);
  // Both sizes hold 8 pixels, so only a comparison of the sides themselves can tell them apart.
  FrameSurface other(2, 4, format);
  EXPECT_EQ(ErrorOf([&] { other.CopyTo(console); }), "display: cannot copy a 2x4 surface onto a 4x2 console");
}
