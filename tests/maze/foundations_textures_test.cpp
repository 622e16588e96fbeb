// The textures unit: the table and its sizes, raw and PCX loading (also of
// damaged pictures into guarded targets), the generated textures, the
// palette, the stone frame and the clock hands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maze/program_state.h"
#include "maze/textures.h"
#include "maze/video.h"
#include "maze/world.h"
#include "platform/runtime/runtime.h"
#include "platform/vga/vga.h"
#include "tests/maze/foundations_files.h"
#include "tests/support/test_pc.h"

namespace {

using namespace maze;
using Bytes = std::vector<uint8_t>;
using mazefiles::Pcx;

// Runs small programs on an emulated PC and checks how textures are loaded, generated and drawn
// on. A test writes its input files, calls the texture code inside a program body and compares
// texture bytes, screen bytes or DAC colours with worked-out values. The code under test keeps its
// state in globals such as NumOfTxts, Skins, TextureIds and the current drawing target, so a body
// sets what it depends on before the call it tests. Exit code 0 shows that the body ended
// normally; a fatal error gives 1 and a message ending in the text below.
constexpr char kFatalTail[] = "  -->\r\nProgram cannot be continued, exiting to DOS...\r\n";

class TexturesTest : public ::testing::Test {
 protected:
  // Runs `body` with an empty texture table; gives the exit code.
  int Run(const std::function<void()>& body) {
    return pc_.RunAsProgram([&] {
      // Numbering restarts on each run, so the first texture a body adds is number 0 even when a
      // test calls Run several times.
      NumOfTxts = 0;
      MapGridSetUp();
      body();
    });
  }
  pctest::TestPc pc_;
};

// A PCX target of `width` x `rows` in a heap block, with guard bytes before
// and after it, first filled with `fill`.
class GuardedTarget {
 public:
  static constexpr uint32_t kGuard = 256;
  GuardedTarget(int width, int rows, uint8_t fill = 0) : width_(width), rows_(rows) {
    const uint32_t size = uint32_t(width * rows) + 2 * kGuard;
    block_ = rt::HostPtr(rt::GetMem(size));
    // The whole block gets the guard value and the pixels are filled afterwards, which leaves 256
    // guard bytes on each side. A 4 x 3 target takes 12 + 512 = 524 bytes.
    std::fill_n(block_, size, kGuardByte);
    std::fill_n(pixels(), width * rows, fill);
    // LoadPCX draws into the target set last, so it has to be called before another target is set.
    SetPCXTarget(uint16_t(width), uint16_t(rows), pixels());
  }
  uint8_t* pixels() const { return block_ + kGuard; }
  Bytes Contents() const { return Bytes(pixels(), pixels() + width_ * rows_); }
  bool GuardsIntact() const {
    const uint8_t* after = pixels() + width_ * rows_;
    for (uint32_t i = 0; i < kGuard; ++i)
      if (block_[i] != kGuardByte || after[i] != kGuardByte) return false;
    return true;
  }

 private:
  static constexpr uint8_t kGuardByte = 0xA5;
  int width_, rows_;
  uint8_t* block_;
};

struct PcxCase {
  const char* what;
  std::string file;
  int target_width, target_rows, x, y;
  Bytes expected;  // the target afterwards (filled with 0x33 before)
};

// Takes ints so that a case can list values above 7Fh without casts; each one is cut to a single
// byte.
std::string Encoded(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += char(b);
  return out;
}

// PCX packs runs: a byte of C0h or more holds a count in its low six bits and the next byte is the
// pixel, while a smaller byte is itself one pixel. C6h 7 is six sevens, which in a 4-wide picture
// fill row 0 and half of row 1. In the 3-wide picture placed at x = 1, a run of four paints
// columns 1 to 4; its extra pixel also uses up the first place of the next row, which keeps 33h,
// and 1 and 2 follow it.
std::vector<PcxCase> PcxCases() {
  constexpr uint8_t F = 0x33;  // what the target held
  std::string twelve_wide;  // rows 0, 1, 2 ... of 12 pixels valued 10 x row + column
  // The values stay below C0h, so they need no run codes. At x = -2, y = -1 the target's first
  // pixel is picture row 1, column 2, that is 12.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 12; ++col) twelve_wide += char(10 * row + col);
  std::string sixteen_rows = std::string(Pcx(4, 16, std::string(64, 9)));
  // FFh is the longest run, 63 pixels; on the last row of a 4-wide target four are drawn and 59
  // dropped. In the last four cases nothing may be drawn, so the target keeps its fill.
  return {
      {"run of 0 sets no run", Pcx(4, 1, Encoded({0xC0, 0x05, 1, 2, 3})), 4, 1, 0, 0, {5, 1, 2, 3}},
      {"run crosses rows", Pcx(4, 3, Encoded({0xC6, 7, 1, 2, 0xC4, 9})), 4, 3, 0, 0,
       {7, 7, 7, 7, 7, 7, 1, 2, 9, 9, 9, 9}},
      {"run past a narrow picture's row", Pcx(3, 2, Encoded({0xC4, 7, 1, 2})), 5, 2, 1, 0,
       {F, 7, 7, 7, 7, F, F, 1, 2, F}},
      {"cut short", Pcx(4, 3, Encoded({0xC5, 6})), 4, 3, 0, 0, {6, 6, 6, 6, 6, F, F, F, F, F, F, F}},
      {"wider than the target", Pcx(12, 3, twelve_wide), 8, 2, 0, 0,
       {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17}},
      {"left of and above the target", Pcx(12, 3, twelve_wide), 8, 2, -2, -1,
       {12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25, 26, 27, 28, 29}},
      {"right of the target", Pcx(12, 3, twelve_wide), 8, 1, 6, 0, {F, F, F, F, F, F, 0, 1}},
      {"taller than the target", sixteen_rows, 4, 2, 0, 0, Bytes(8, 9)},
      {"a long run on the last row", Pcx(4, 2, Encoded({1, 2, 3, 4, 0xFF, 8})), 4, 2, 0, 0,
       {1, 2, 3, 4, 8, 8, 8, 8}},
      {"huge window", Pcx(30000, 30000, Encoded({0xFF, 1, 0xFF, 2})), 16, 4, 0, 0,
       [F] {
         Bytes b(64, F);
         std::fill_n(b.begin(), 16, 1);  // 63 ones: the first row only, clipped
         return b;
       }()},
      {"empty window", Pcx(0, 3, Encoded({1, 2, 3})), 4, 1, 0, 0, {F, F, F, F}},
      {"not 8 bits per pixel", Pcx(4, 1, Encoded({1, 2, 3, 4}), {}, 4), 4, 1, 0, 0, {F, F, F, F}},
      {"not a PCX", "GIF89a" + std::string(200, 1), 4, 1, 0, 0, {F, F, F, F}},
      {"header cut short", Pcx(4, 1, "").substr(0, 100), 4, 1, 0, 0, {F, F, F, F}},
  };
}

TEST_F(TexturesTest, PcxDecodingStaysInsideItsTarget) {
  for (const PcxCase& c : PcxCases()) {
    pc_.WriteFile("PIC.PCX", c.file);
    // Exit code 0 means that even a file that is no PCX, or is cut short, does not end the
    // program.
    ASSERT_EQ(Run([&] {
                GuardedTarget target(c.target_width, c.target_rows, 0x33);
                LoadPCX("PIC.PCX", int16_t(c.x), int16_t(c.y), true);
                EXPECT_EQ(target.Contents(), c.expected) << c.what;
                EXPECT_TRUE(target.GuardsIntact()) << c.what;
              }),
              0);
  }
}

TEST_F(TexturesTest, GhostPictureFillsTextureTwelveExactly) {
  Bytes ghost(48 * 64);
  // Mixes row and column so that a shifted picture would not compare equal: pixel 50 is in row 1
  // and 50 % 7 is 1, which gives 2.
  for (size_t i = 0; i < ghost.size(); ++i) ghost[i] = uint8_t(i % 48 == 0 ? 0 : i / 48 + i % 7);
  pc_.WriteFile("GHOST.PCX", Pcx(48, 64, mazefiles::PcxEncode(ghost)));
  ASSERT_EQ(Run([&] {
              // Wall textures take numbers 0 to 11 first, which gives the ghost the number it also
              // has after LoadTextures.
              for (int n = 0; n < 12; ++n) AllocTexture(kWallTexture);
              const int16_t n = AddTexture("GHOST.PCX", kSpriteTexture, kPcxFile);
              uint8_t* after = rt::HostPtr(rt::GetMem(16));
              std::fill_n(after, 16, 0xA5);
              ASSERT_EQ(n, 12);
              EXPECT_EQ(SkinKinds[12], kSpriteTexture);
              EXPECT_EQ(Bytes(Skins[12], Skins[12] + 3072), ghost);
              EXPECT_EQ(Bytes(after, after + 16), Bytes(16, 0xA5));
            }),
            0);
}

TEST_F(TexturesTest, PaletteComesFromTheEndOfTheFileWhenItIsThere) {
  Bytes colours(768);
  // Byte 3 is the red of colour 1: 3 * 5 = 15 in the file, and 15 >> 2 = 3 in the DAC, which holds
  // six bits per component.
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = uint8_t(i * 5);
  const std::string picture = Pcx(2, 2, Encoded({1, 2, 3, 4}), colours);
  std::string unmarked = picture;
  // A marker byte of 12 stands before the 768 palette bytes, 769 from the end. With 11 there the
  // palette is not used, but the picture is still drawn.
  unmarked[unmarked.size() - 769] = 11;
  struct Case {
    const char* what;
    std::string file;
    bool palette_sent;
  };
  // The 700 added bytes all have the marker's value but are fewer than the 769 that marker and
  // palette need.
  const std::vector<Case> cases = {
      {"marked", picture, true},
      {"unmarked", unmarked, false},
      {"too short to hold one", Pcx(2, 2, Encoded({1, 2, 3, 4})) + std::string(700, 12), false},
  };
  for (const Case& c : cases) {
    pc_.WriteFile("PIC.PCX", c.file);
    ASSERT_EQ(Run([&] {
                SetGraphicsMode();
                // With the colours black beforehand, a red of 0 afterwards shows that no palette
                // was sent.
                BlackPalette();
                SetPCXTarget(320, 200, kScreen);
                // The 2 x 2 picture exactly fills the bottom right corner, so its last pixel lands
                // at offset 63999.
                LoadPCX("PIC.PCX", 318, 198, true);
                EXPECT_EQ(ScreenGet(198 * 320 + 318), 1) << c.what;
                EXPECT_EQ(ScreenGet(199 * 320 + 319), 4) << c.what;
                const pc::Vga::Colour colour = pc_.pc().vga().DacColour(1);
                const int expected = c.palette_sent ? (3 * 5) >> 2 : 0;
                EXPECT_EQ(colour.red, expected) << c.what;
              }),
              0);
  }
}

TEST_F(TexturesTest, TextureSizesByKind) {
  struct Case {
    uint8_t kind;
    bool columns, rows;
    uint16_t size;
  };
  // Both flags give the product, 48 x 64 = 3072 for kind 1 and 128 x 128 = 16384 for kind 0; one
  // flag gives its own dimension. With neither flag, kind 1 gives its row count.
  for (const Case& c : std::vector<Case>{{1, true, false, 48},
                                         {1, false, false, 64},
                                         {1, false, true, 64},
                                         {1, true, true, 3072},
                                         {0, true, true, 16384},
                                         {0, true, false, 128},
                                         {0, false, true, 128}})
    EXPECT_EQ(TextureSize(c.kind, c.columns, c.rows), c.size);
}

TEST_F(TexturesTest, FatalTextureErrors) {
  pc_.WriteFile("RAW.DAT", std::string(100, 1));
  struct Case {
    const char* message;
    std::function<void()> body;
  };
  // A fatal error ends the program inside the call, so each case needs a program of its own.
  const std::vector<Case> cases = {
      {"Illegal Texture type!", [] { TextureSize(2, true, true); }},
      {"Illegal Texture type!", [] { AllocTexture(7); }},
      {"Illegal file-type!", [] { AddTexture("RAW.DAT", kWallTexture, 2); }},
      {"Cannot load file NONE.DAT!", [] { AddTexture("NONE.DAT", kWallTexture, kRawFile); }},
      {"Cannot load file NONE.PCX!", [] { AddTexture("NONE.PCX", kSpriteTexture, kPcxFile); }},
      {"\"Skins\"-table full", [] {
         // AllocTexture treats a full table as fatal, while AddTexture returns -1 in the same
         // state, as the next test shows.
         for (int n = 0; n < 32; ++n) AllocTexture(kSpriteTexture);
         AllocTexture(kSpriteTexture);
       }},
  };
  for (const Case& c : cases) {
    pctest::TestPc pc;
    pc.WriteFile("RAW.DAT", "x");
    EXPECT_EQ(pc.RunAsProgram([&] {
                NumOfTxts = 0;
                c.body();
              }),
              1)
        << c.message;
    EXPECT_EQ(pc.output(), std::string(c.message) + kFatalTail);
  }
}

TEST_F(TexturesTest, TheThirtyThirdTextureIsRefusedQuietly) {
  pc_.WriteFile("RAW.DAT", std::string(100, 7));
  ASSERT_EQ(Run([] {
              for (int n = 0; n < 32; ++n) {
                ASSERT_EQ(AddTexture("RAW.DAT", kSpriteTexture, kRawFile), n);
                EXPECT_EQ(Skins[n][99], 7);
              }
              // No message is printed and the program goes on, so a caller learns of the refusal
              // only from the -1.
              EXPECT_EQ(AddTexture("RAW.DAT", kSpriteTexture, kRawFile), -1);
              EXPECT_EQ(NumOfTxts, 32);
            }),
            0);
  EXPECT_EQ(pc_.output(), "");
}

TEST_F(TexturesTest, ShortRawTextureKeepsTheRestAsAllocated) {
  pc_.WriteFile("RAW.DAT", std::string(10, 7));
  ASSERT_EQ(Run([] {
              const int16_t n = AllocTexture(kSpriteTexture);
              // A known value in every byte tells kept bytes from loaded ones: the ten bytes of
              // the file become 7 and the rest stays 2.
              std::fill_n(Skins[n], 3072, 2);
              LoadTexture("RAW.DAT", Skins[n], kSpriteTexture, kRawFile);
              EXPECT_EQ(Bytes(Skins[n], Skins[n] + 12), Bytes({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 2, 2}));
              EXPECT_EQ(Skins[n][3071], 2);
            }),
            0);
}

TEST_F(TexturesTest, StartUpTexturesTakeTheirNumbersInOrder) {
  const char* pcx_files[] = {"BRICK0.PCX", "BRICK1.PCX", "MURAL.PCX", "CLOCK.PCX",
                             "BRICK2.PCX", "BRICK3.PCX", "3D.PCX"};
  // Each file holds one distinct value, counted up in the order of writing: pictures 1 to 7, raw
  // files 8 to 10, the ghost 11. Byte 0 of a texture then tells which file it came from.
  uint8_t mark = 1;
  for (const char* name : pcx_files) pc_.WriteFile(name, Pcx(1, 1, Encoded({mark++})));
  for (const char* name : {"MARBLE0.DAT", "MARBLE1.DAT", "3DMANDEL.DAT"})
    pc_.WriteFile(name, std::string(1, char(mark++)));
  pc_.WriteFile("GHOST.PCX", Pcx(1, 1, Encoded({mark++})));
  ASSERT_EQ(Run([] {
              LoadTextures();
              ASSERT_EQ(NumOfTxts, 13);
              // Map files name textures by number, so the loading order has to stay as it is.
              const TextureIdTable& t = TextureIds;
              EXPECT_EQ(Bytes({t.Brick0, t.Brick1, t.Marble0, t.Marble1, t.Plasma, t.DarkPlasma,
                               t.Mandel, t.Mural, t.Clock, t.Brick2, t.Brick3, t.Logo3D, t.Ghost}),
                        Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
              // Indexed by texture number, not by writing order: number 7 is the mural, the third
              // file written, hence 3.
              const uint8_t marks[13] = {1, 2, 8, 9, 0, 0, 10, 3, 4, 5, 6, 7, 11};
              for (int n = 0; n < 13; ++n) {
                if (n == 4 || n == 5) continue;  // generated
                EXPECT_EQ(Skins[n][0], marks[n]) << n;
              }
              EXPECT_EQ(SkinKinds[12], kSpriteTexture);
              EXPECT_EQ(SkinKinds[11], kWallTexture);
            }),
            0);
}

TEST_F(TexturesTest, PlasmaIsAGreyRampGrownFromItsCorners) {
  Bytes first, again, other;
  // Sets both generator words, since the pixels depend on them, and copies the result so that it
  // can be compared after the program has ended.
  auto plasma = [](uint16_t seed) {
    RandomOld = seed;
    RandomNew = 0;
    const int16_t n = PlasmaTexture();
    return Bytes(Skins[n], Skins[n] + 16384);
  };
  ASSERT_EQ(Run([&] {
              first = plasma(1234);
              again = plasma(1234);
              other = plasma(999);
            }),
            0);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  // Greys start at 192: PaletteRamps finds level 16 at 208 and 63 at 255, the number less 192. The
  // corners' 224 is then the middle grey, 32.
  for (uint8_t v : first) ASSERT_GE(v, 192);
  for (size_t corner : {size_t(0), size_t(127), size_t(127 * 128), size_t(16383)})
    EXPECT_EQ(first[corner], 224);
}

TEST_F(TexturesTest, DarkTextureTakesNineteenTwentiethsPlusOne) {
  ASSERT_EQ(Run([] {
              const int16_t source = AllocTexture(kWallTexture);
              const uint8_t values[] = {255, 192, 0, 40, 100};
              // 255 * 19 / 20 is 242.25, cut to 242, and plus 1 gives 243; 0 becomes 1. Index
              // 16383 leaves 3 when divided by 5, so the last byte is 40 and must become 39.
              for (int i = 0; i < 16384; ++i) Skins[source][i] = values[i % 5];
              const int16_t n = DarkTexture(source);
              EXPECT_EQ(n, 1);
              EXPECT_EQ(Bytes(Skins[n], Skins[n] + 5), Bytes({243, 183, 1, 39, 96}));
              EXPECT_EQ(Skins[n][16383], 39);  // the last byte is darkened too
            }),
            0);
}

TEST_F(TexturesTest, PaletteRamps) {
  // Has room for 257 colours, one more than the DAC holds, because BuildPalette also writes entry
  // 256. A buffer passed to it needs 771 bytes.
  uint8_t palette[257 * 3];
  BuildPalette(palette);
  auto entry = [&](int n) { return Bytes(palette + 3 * n, palette + 3 * n + 3); };
  EXPECT_EQ(entry(0), Bytes({0, 0, 0}));
  EXPECT_EQ(entry(15), Bytes({48, 48, 0}));  // the help text's yellow
  EXPECT_EQ(entry(63), Bytes({48, 48, 48}));
  EXPECT_EQ(entry(37), Bytes({16, 16, 32}));
  EXPECT_EQ(entry(95), Bytes({62, 0, 0}));
  EXPECT_EQ(entry(112), Bytes({0, 32, 0}));
  EXPECT_EQ(entry(191), Bytes({0, 0, 63}));
  EXPECT_EQ(entry(208), Bytes({16, 16, 16}));
  EXPECT_EQ(entry(255), Bytes({63, 63, 63}));
  EXPECT_EQ(entry(256), Bytes({64, 64, 64}));
}

// The start screen's bevels, then the frame between them grown from them.
TEST_F(TexturesTest, StoneFrameFillsTheFrameAndLeavesTheView) {
  ASSERT_EQ(Run([] {
              SetGraphicsMode();
              SetTarget(320, 200, kScreen);
              // Draws two bevels of three lines each. The outer one is light (255) at the top and
              // left and dark (208) at the bottom and right; the inner one is the reverse. Its
              // last lines, at x = 31 and 288 and y = 35 and 164, touch the view.
              for (int16_t i = 0; i < 3; ++i) {
                PlotLine(i, 199 - i, 319 - i, 199 - i, 208);
                PlotLine(319 - i, i, 319 - i, 199 - i, 208);
                PlotLine(i, i, 319 - i, i, 255);
                PlotLine(i, i, i, 199 - i, 255);
                PlotLine(29 + i, 166 - i, 290 - i, 166 - i, 255);
                PlotLine(290 - i, 33 + i, 290 - i, 166 - i, 255);
                PlotLine(29 + i, 33 + i, 290 - i, 33 + i, 208);
                PlotLine(29 + i, 33 + i, 29 + i, 166 - i, 208);
              }
              for (int y = 36; y < 164; ++y) ScreenFill(uint16_t(y * 320 + 32), 256, 7);
              RandomOld = 5;
              RandomNew = 0;
              StoneFrame();
              for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) {
                  const uint8_t v = ScreenGet(uint16_t(y * 320 + x));
                  // The view must keep its 7, and from the first line of the inner bevel outwards
                  // each pixel must be grey. The two-pixel ring between these areas is not
                  // compared.
                  if (x >= 32 && x < 288 && y >= 36 && y < 164) {
                    ASSERT_EQ(v, 7) << x << "," << y;
                  } else if (x < 30 || x > 289 || y < 34 || y > 165) {
                    ASSERT_GE(v, 192) << x << "," << y;
                  }
                }
            }),
            0);
}

// A DOS clock that tells a fixed time of day; other calls go through.
class FixedClock {
 public:
  // The old vector is read before the new one is set, because both the handler and the destructor
  // need it. The handler reaches it through this object, which must therefore stay in place while
  // the handler is installed.
  FixedClock(uint8_t hour, uint8_t minute, uint8_t second) {
    previous_ = rt::GetIntVec(0x21);
    rt::SetIntVec(0x21, rt::MakeHandler([=, this](pc::Registers& r) {
                    if (r.ah() != 0x2C) return rt::CallHandler(previous_, r);
                    // DOS function 2Ch returns the hour in CH, the minute in CL, the second in DH
                    // and the hundredths in DL.
                    r.set_ch(hour), r.set_cl(minute), r.set_dh(second), r.set_dl(0);
                  }));
  }
  ~FixedClock() { rt::SetIntVec(0x21, previous_); }

 private:
  pc::FarPtr previous_;
};

TEST_F(TexturesTest, ClockHandsFollowTheTimeOfDay) {
  ASSERT_EQ(Run([] {
              TextureIds.Clock = uint8_t(AllocTexture(kWallTexture));
              uint8_t* face = Skins[TextureIds.Clock];
              std::fill_n(face, 16384, 20);
              ResetHands();
              SetTarget(128, 128, face);
              // Draws the upright hands once, so that UpdateClock has old hands to erase.
              DrawHands(63, 63, 127);
              // Differs from second 15, so the first UpdateClock has a change to draw.
              LastClockSecond = 0;
              {
                FixedClock clock(3, 30, 15);
                // The hour angle fits 3 * 5 + 30 / 12 = 17 sixtieths of the dial, since 90 - 17 *
                // 6 is -12, or 348. From the centre 64, 64 a length of 32 puts the tip 31 across
                // and 6 down, fractions dropped: 95, 70.
                UpdateClock();
              }
              // Hour 348 degrees, minute 270, second 0.
              EXPECT_EQ(std::vector<int>({HourX, HourY, MinuteX, MinuteY, SecondX, SecondY}),
                        std::vector<int>({95, 70, 64, 106, 106, 64}));
              EXPECT_EQ(LastClockSecond, 15);
              EXPECT_EQ(face[64 * 128 + 106], 127);  // the second hand's tip
              EXPECT_EQ(face[64 * 128 + 107], 127);  // and its pen
              EXPECT_EQ(face[106 * 128 + 64], 63);   // the minute hand's
              EXPECT_EQ(face[70 * 128 + 95], 63);    // the hour hand's
              EXPECT_EQ(face[32 * 128 + 64], 20);    // the old hour hand erased
              EXPECT_EQ(face[42 * 128 + 64], 20);
              // The target was the face before the call, so UpdateClock itself has made the screen
              // the target again.
              EXPECT_EQ(TargetPixels, kScreen);
              EXPECT_EQ(TargetWidth, 320);
              // Within the same second nothing is drawn.
              std::fill_n(face, 16384, 20);
              {
                // The minute has changed but the second has not, and an equal second is enough to
                // skip the update, so MinuteY keeps its old value.
                FixedClock clock(3, 31, 15);
                UpdateClock();
              }
              EXPECT_EQ(Bytes(face, face + 16384), Bytes(16384, 20));
              EXPECT_EQ(MinuteY, 106);
            }),
            0);
}

}  // namespace
