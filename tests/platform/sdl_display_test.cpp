#include "platform/sdl/sdl_display.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/display_kit.h"
#include "platform/sdl/present_pacing.h"

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;  // The show's pixel layout

// The message of the DynamicError that operation throws, or "" when it throws none.
template <typename Operation>
static std::string ErrorOf(Operation operation) {
  try {
    operation();
  } catch (const DynamicError& error) {
    return error.Message();
  }
  return "";
}

TEST(KeyCodeOf, LettersAreUpperCaseAsciiAndEscapeIs27) {
  const struct {
    SDL_Keycode key;
    SDL_Scancode scancode;
    int expected;
  } cases[] = {
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27}, {SDLK_k, SDL_SCANCODE_K, 75},        {SDLK_r, SDL_SCANCODE_R, 82},
      {SDLK_t, SDL_SCANCODE_T, 84},           {SDLK_a, SDL_SCANCODE_A, 65},        {SDLK_z, SDL_SCANCODE_Z, 90},
      {SDLK_1, SDL_SCANCODE_1, 49},           {SDLK_SPACE, SDL_SCANCODE_SPACE, 32}, {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
      {SDLK_F1, SDL_SCANCODE_F1, 256 + 58},   {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 256 + 225},
  };
  for (const auto& key : cases) {
    EXPECT_EQ(KeyCodeOf(key.key, key.scancode), key.expected) << "SDL key " << key.key << ", scancode " << key.scancode;
  }
}

TEST(KeyCodeOf, WithoutALatinLetterTheKeysPositionDecides) {
  const struct {
    SDL_Keycode key;
    SDL_Scancode scancode;
    int expected;
  } cases[] = {
      {0x43B, SDL_SCANCODE_K, 75},  // Russian: л on the K key
      {0x43A, SDL_SCANCODE_R, 82},  // Russian: к on the R key, not K
      {0x435, SDL_SCANCODE_T, 84},  // Russian: е on the T key
      {0x3BA, SDL_SCANCODE_K, 75},  // Greek: κ
      {0x3C1, SDL_SCANCODE_R, 82},  // Greek: ρ
      {0x3C4, SDL_SCANCODE_T, 84},  // Greek: τ
      // The ends of the letter range: ф and я lie on A and Z, α and ζ too.
      {0x444, SDL_SCANCODE_A, 65}, {0x44F, SDL_SCANCODE_Z, 90}, {0x3B1, SDL_SCANCODE_A, 65}, {0x3B6, SDL_SCANCODE_Z, 90},
      {SDLK_UNKNOWN, SDL_SCANCODE_K, 75},  // A layout with nothing on the key
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
      {0x445, SDL_SCANCODE_LEFTBRACKET, 256 + 47},  // Russian х: no letter position, no code of the show
      // A Latin layout's letter wins over the position: French AZERTY, German QWERTZ.
      {SDLK_a, SDL_SCANCODE_Q, 65}, {SDLK_z, SDL_SCANCODE_Y, 90}, {SDLK_k, SDL_SCANCODE_K, 75},
      // Dvorak: R and T lie on the O and K keys, and K on the V key.
      {SDLK_r, SDL_SCANCODE_O, 82}, {SDLK_t, SDL_SCANCODE_K, 84}, {SDLK_k, SDL_SCANCODE_V, 75},
  };
  for (const auto& key : cases) {
    EXPECT_EQ(KeyCodeOf(key.key, key.scancode), key.expected) << "SDL key " << std::hex << key.key << std::dec
                                                              << ", scancode " << key.scancode;
  }
}

TEST(ScaledDrawTooSlow, AQuarterOfARefreshAt60HzIsTheLimit) {
  EXPECT_FALSE(ScaledDrawTooSlow(0)) << "not measured";
  EXPECT_FALSE(ScaledDrawTooSlow(3900000));
  EXPECT_FALSE(ScaledDrawTooSlow(4000000));
  EXPECT_TRUE(ScaledDrawTooSlow(4100000));
}

TEST(PixelFormat, TakesOnly32BitRgbWithoutAlpha) {
  EXPECT_EQ(ErrorOf([] { PixelFormat format(32, kRed, kGreen, kBlue, 0); }), "");
  const struct {
    int bits;
    uint32_t red, green, blue, alpha;
  } refused[] = {{24, kRed, kGreen, kBlue, 0}, {32, kBlue, kGreen, kRed, 0}, {32, kRed, kGreen, kBlue, 0xFF000000}};
  for (const auto& format : refused) {
    EXPECT_EQ(ErrorOf([&] { PixelFormat refusedFormat(format.bits, format.red, format.green, format.blue, format.alpha); }),
              "display: cannot make the pixel format: only 32-bit 0x00RRGGBB pixels are supported")
        << format.bits << " bits, red mask " << std::hex << format.red;
  }
}

TEST(FrameSurface, StartsBlackAndKeepsItsPixels) {
  PixelFormat format(32, kRed, kGreen, kBlue, 0);
  FrameSurface surface(1024, 768, format);
  auto* pixels = static_cast<uint32_t*>(surface.Lock());
  EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 1024 * 768), std::vector<uint32_t>(1024 * 768, 0u));
  pixels[0] = 0x123456;
  pixels[1024 * 768 - 1] = 0xABCDEF;
  surface.Unlock();
  auto* again = static_cast<uint32_t*>(surface.Lock());
  EXPECT_EQ(again[0], 0x123456u);
  EXPECT_EQ(again[1024 * 768 - 1], 0xABCDEFu);
  surface.Unlock();
  EXPECT_EQ(ErrorOf([&] { FrameSurface empty(0, 768, format); }), "display: cannot make a 0x768 surface: the size is out of range");
}

TEST(DynamicError, ReportWritesTheMessageAndALineBreak) {
  testing::internal::CaptureStderr();
  DynamicError("display: cannot open a 1024x768 window: no display available").Report();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kira: display: cannot open a 1024x768 window: no display available\n");
}

TEST(DisplayConsole, WithoutADisplayOpenFailsAndSaysWhy) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  PixelFormat format(32, kRed, kGreen, kBlue, 0);
  DisplayConsole console;
  console.Option("fullscreen output");
  EXPECT_EQ(ErrorOf([&] { console.Open("kira", 1024, 768, format, 0); }),
            "display: cannot open a 1024x768 window: no display available");
  EXPECT_EQ(ErrorOf([&] { console.Width(); }), "display: cannot tell the width: the console is not open");
  EXPECT_FALSE(console.KeyWaiting());
}

// SDL's own off-screen driver stands in for a desktop here.
class OpenConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    console.Option("windowed output");
    console.Option("hide cursor");
    console.Open("kira", 1024, 768, format, 0);
  }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

  static void Press(SDL_Keycode key, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
  }

  PixelFormat format{32, kRed, kGreen, kBlue, 0};
  DisplayConsole console;
};

TEST_F(OpenConsoleTest, ReportsItsSizeAndPresentsTheSurface) {
  EXPECT_EQ(console.Width(), 1024);
  EXPECT_EQ(console.Height(), 768);
  EXPECT_FALSE(console.Option("stretch output"));
  FrameSurface surface(console.Width(), console.Height(), format);
  EXPECT_EQ(ErrorOf([&] {
              surface.CopyTo(console);
              console.Update();
            }),
            "");
  FrameSurface small(640, 480, format);
  EXPECT_EQ(ErrorOf([&] { small.CopyTo(console); }), "display: cannot copy a 640x480 surface onto a 1024x768 console");
  console.Close();
  EXPECT_EQ(ErrorOf([&] { console.Update(); }), "display: cannot present the frame: the console is not open");
}

// The pixel at (x, y) of what the console's window shows, as 0x00RRGGBB.
static uint32_t ShownPixel(int x, int y) {
  // SDL numbers windows from 1; the console's is the one titled "kira".
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 1000 && window == nullptr; ++id) {
    SDL_Window* candidate = SDL_GetWindowFromID(id);
    if (candidate != nullptr && std::string(SDL_GetWindowTitle(candidate)) == "kira") window = candidate;
  }
  if (window == nullptr) return 0xBADBAD;
  SDL_Surface* shown = SDL_GetWindowSurface(window);
  if (shown == nullptr || x >= shown->w || y >= shown->h) return 0xBADBAD;
  SDL_LockSurface(shown);
  Uint32 value = 0;
  SDL_memcpy(&value, static_cast<Uint8*>(shown->pixels) + y * shown->pitch + x * shown->format->BytesPerPixel,
             shown->format->BytesPerPixel);
  SDL_UnlockSurface(shown);
  Uint8 red = 0, green = 0, blue = 0;
  SDL_GetRGB(value, shown->format, &red, &green, &blue);
  return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
}

TEST_F(OpenConsoleTest, UpdateShowsTheCopiedSurfaceInTheWindow) {
  FrameSurface surface(console.Width(), console.Height(), format);
  const struct {
    int x, y;
    uint32_t colour;
  } points[] = {{0, 0, 0x123456}, {1023, 0, 0xFF0000}, {0, 767, 0x00FF00}, {1023, 767, 0x0000FF}, {512, 383, 0xFEDCBA}};
  auto* pixels = static_cast<uint32_t*>(surface.Lock());
  for (const auto& point : points) pixels[point.y * 1024 + point.x] = point.colour;
  surface.Unlock();
  surface.CopyTo(console);
  console.Update();
  for (const auto& point : points) {
    EXPECT_EQ(ShownPixel(point.x, point.y), point.colour) << "pixel " << point.x << "," << point.y;
  }
  EXPECT_EQ(ShownPixel(1, 0), 0u) << "a pixel the surface left black";
}

TEST_F(OpenConsoleTest, KeysArriveInOrderAndACloseRequestIsEscape) {
  EXPECT_FALSE(console.KeyWaiting());
  Press(SDLK_k, SDL_SCANCODE_K);
  Press(SDLK_r, SDL_SCANCODE_R);
  Press(SDLK_t, SDL_SCANCODE_T);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  std::vector<int> codes;
  while (console.KeyWaiting()) codes.push_back(console.ReadKey().Code());
  EXPECT_EQ(codes, (std::vector<int>{75, 82, 84, 27}));
}

// What presenting frames cost the calling thread: the time it took and how often it gave
// up the processor of its own accord (a sleep or any other wait does; drawing does not).
struct PresentCost {
  double seconds = 0;
  long waits = 0;
};

// Opens a window on SDL's off-screen driver (which reports no refresh rate: 60 Hz, unless
// refreshHz says another) with the pacing given, and presents frames in a row.
static PresentCost PresentFrames(bool paced, int frames, int refreshHz = 0) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (refreshHz > 0) setenv("KIRA_REFRESH_RATE", std::to_string(refreshHz).c_str(), 1);
  SetPresentPacing(paced);
  PixelFormat format(32, kRed, kGreen, kBlue, 0);
  DisplayConsole console;
  console.Option("windowed output");
  console.Open("kira", 1024, 768, format, 0);
  FrameSurface surface(1024, 768, format);
  surface.CopyTo(console);
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < frames; ++frame) console.Update();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  getrusage(RUSAGE_THREAD, &after);
  console.Close();
  SetPresentPacing(true);
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("KIRA_REFRESH_RATE");
  return {elapsed.count(), after.ru_nvcsw - before.ru_nvcsw};
}

// Paced, the 30 frames after the first are shown a refresh apart: half a second at least
// (only a lower bound, which no busy machine can break; a frame that came late waits for
// nothing, so how many waited depends on the machine). Unpaced, no frame waits for
// anything: the thread gives up the processor hardly ever, where paced it does for
// nearly every frame on an idle machine.
TEST(DisplayConsole, PacedFramesWaitForTheRefreshAndUnpacedOnesNever) {
  constexpr int kFrames = 31;
  const PresentCost paced = PresentFrames(true, kFrames);
  EXPECT_GE(paced.seconds, 0.49) << paced.waits << " waits";
  const PresentCost unpaced = PresentFrames(false, kFrames);
  EXPECT_LT(unpaced.waits, kFrames / 3) << unpaced.seconds << " s";
}

// The show's steps keep their rate on a display of any refresh rate, faster or slower,
// and at the rate the show is given: 31 steps take half a second at 60 a second, a whole
// one at 30. Only lower bounds, which no busy machine can break; the rule itself is
// checked on a made-up clock in present_pacing_test.
TEST(DisplayConsole, StepsKeepTheShowsRateWhateverTheRefresh) {
  constexpr int kFrames = 31;
  for (const int hz : {30, 240}) EXPECT_GE(PresentFrames(true, kFrames, hz).seconds, 0.49) << hz << " Hz";
  SetShowRate(30);
  EXPECT_GE(PresentFrames(true, kFrames, 144).seconds, 0.99) << "--rate 30 at 144 Hz";
  SetShowRate(60);
}
