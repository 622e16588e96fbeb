// Start-up, the graphics mode, page display, shut-down, the error texts and
// the choice of the background buffer's home.
#include "engine/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_state.h"
#include "engine/fonts.h"
#include "engine/frame.h"
#include "engine/window.h"
#include "platform/runtime/runtime.h"
#include "tests/engine/engine_pc.h"
#include "tests/engine/engine_test_helpers.h"

namespace {

using namespace engine;
using engine_test::EnginePc;
using Mode = pc::EmsConfig::Mode;

// INT 10h function 0Fh gives the mode in AL but the number of text columns in AH, so only AL is
// the answer: 3 for the 80-column text mode.
uint16_t CurrentBiosMode() {
  pc::Registers regs;
  regs.ax = 0x0F00;
  rt::Intr(0x10, regs);
  return regs.al();
}

// CRTC register 0Ch holds the high byte of the start address and 0Dh the low byte. In the
// unchained mode one address step covers four pixels, so a whole page is 320 * 200 / 4 = 16000
// steps.
uint16_t StartAddress(pc::Vga& vga) {
  return uint16_t(vga.Register(pc::Vga::Unit::kCrtc, 0x0C) << 8 |
                  vga.Register(pc::Vga::Unit::kCrtc, 0x0D));
}

// Reads the DAC back in the layout of the engine's palettes, three bytes per colour in the order
// red, green, blue, so that the result compares directly with DefaultPalette or CurrentPalette.
PaletteData DacContents(pc::Vga& vga) {
  PaletteData dac;
  for (int c = 0; c < 256; ++c) {
    pc::Vga::Colour colour = vga.DacColour(uint8_t(c));
    dac[3 * c] = colour.red;
    dac[3 * c + 1] = colour.green;
    dac[3 * c + 2] = colour.blue;
  }
  return dac;
}

// Leaves state behind that start-up must put right.
void DirtyTheTables() {
  // The values differ from what start-up has to leave, for example ClipSlot 3 against -1 and
  // BackgroundColour 2 against 15. With untouched globals the checks for 0 could pass without
  // OpenGraphics writing anything.
  SlotShape.fill(7);
  NextSprite.fill(9);
  SpriteSeg.fill(0x1234);
  TileMap.fill(4);
  ScrollX = 5;
  ScrollY = -3;
  ClipSlot = 3;
  DrawPage = 1;
  BackgroundColour = 2;
  BackgroundMode = SCROLLING;
  WinX1 = 40;
  EngineError = 11;
}

TEST(StartUp, LeavesCleanTablesAndTextMode) {
  EnginePc machine;
  DirtyTheTables();
  OpenGraphics();

  EXPECT_EQ(EngineError, 0);
  for (int slot = 0; slot < kSlotCount; ++slot) ASSERT_EQ(SlotShape[slot], 0);
  // Entry 0 exists too, so the loop runs from 0 up to and including kMaxSprite. NextSprite starts
  // as the identity, not as zeros: each sprite is its own successor.
  for (int n = 0; n <= kMaxSprite; ++n) {
    ASSERT_EQ(NextSprite[n], n);
    ASSERT_EQ(SpriteSeg[n], 0);
    ASSERT_TRUE(SpriteMem[n].IsNull());
  }
  for (uint8_t tile : TileMap) ASSERT_EQ(tile, 0);
  EXPECT_EQ(WinX1, 0);
  EXPECT_EQ(WinY1, 0);
  EXPECT_EQ(WinX2, 319);
  EXPECT_EQ(WinY2, 199);
  EXPECT_EQ(WinWidth, 320);
  EXPECT_EQ(WinHeight, 200);
  EXPECT_EQ(ScrollX, 0);
  EXPECT_EQ(ScrollY, 0);
  EXPECT_EQ(DrawPage, 0);
  EXPECT_EQ(DrawPageSeg, 0xA000);
  // Tiles begin at offset 48000 of the video segment, where page 3 starts: 48000 / 16 = 3000 =
  // BB8h paragraphs above A000h.
  EXPECT_EQ(TileSeg, 0xABB8);
  EXPECT_EQ(BackgroundColour, 15);
  EXPECT_EQ(BackgroundMode, STATIC);
  EXPECT_EQ(ClipSlot, -1);
  EXPECT_EQ(CycleTimingOff, 0x80);
  EXPECT_EQ(CrtcPort, 0x3D4);
  EXPECT_EQ(StatusPort, 0x3DA);
  EXPECT_EQ(SavedVideoMode, 3);
  EXPECT_EQ(CurrentBiosMode(), 3);

  // The background buffer: page 2, paragraph aligned, on the heap, clear.
  EXPECT_FALSE(EmsInUse);
  // Offset 0 is what makes the buffer reachable through its segment alone, as HostPtr does below
  // with BackgroundSeg.
  EXPECT_EQ(PageOffset[2], 0);
  EXPECT_EQ(PageSeg[2], BackgroundSeg);
  EXPECT_LT(BackgroundSeg, 0xA000);
  const uint8_t* buffer = rt::HostPtr(pc::FarPtr{0, BackgroundSeg});
  for (int i = 0; i < kBackgroundBytes; ++i) ASSERT_EQ(buffer[i], 0);

  // The built-in font is the current one: "A" in the low bytes of its rows.
  EXPECT_EQ(FontWidth, 6);
  EXPECT_EQ(FontHeight, 6);
  EXPECT_EQ(FontKind, 0);
  const uint8_t* glyphs = rt::HostPtr(FontGlyphs);
  // A glyph takes 32 bytes, two per row, so "A" (65) starts at byte 2080 and its row r at 2080 +
  // 2r. Six pixels fit into the first byte of a row, which leaves the second one 0.
  const uint8_t kA[6] = {0x00, 0x1C, 0x32, 0x3E, 0x32, 0x32};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(glyphs['A' * 32 + 2 * r], kA[r]);
    EXPECT_EQ(glyphs['A' * 32 + 2 * r + 1], 0);
  }
}

TEST(StartUp, WithoutVgaStopsWithError6) {
  EnginePc machine;
  // A video BIOS that answers the display-combination query as an EGA does.
  pc::FarPtr bios = rt::GetIntVec(0x10);
  // Only the one query is intercepted. Other calls go on to the saved handler, because
  // CurrentBiosMode below still needs a working INT 10h while the hook is in place.
  rt::SetIntVec(0x10, rt::MakeHandler([bios](pc::Registers& regs) {
                  if (regs.ax == 0x1A00) return;  // AL stays 00h: unsupported
                  rt::CallHandler(bios, regs);
                }));
  // The 7 is a marker: it survives only if OpenGraphics gives up before it clears the tables.
  SlotShape.fill(7);
  OpenGraphics();
  EXPECT_EQ(EngineError, 6);
  EXPECT_EQ(ErrorText().str(), "No VGA-card found");
  EXPECT_EQ(SlotShape[0], 7) << "nothing else is set up";
  CloseGraphics();  // harmless: nothing to give back
  EXPECT_EQ(CurrentBiosMode(), 3);
  rt::SetIntVec(0x10, bios);
}

TEST(ErrorText, GivesEveryMessageAndKeepsTheCode) {
  const std::pair<int, const char*> kCases[] = {
      {0, "No Error"},
      {1, "Not enough memory available on heap"},
      {2, "I/O-error with file"},
      {3, "Invalid sprite number used"},
      {4, "No (or corrupted) sprite file"},
      {5, "Invalid page number used"},
      {6, "No VGA-card found"},
      {7, "No (or corrupted) picture file"},
      {8, "Percentage value must be 0..100"},
      {9, "No (or corrupted) tile/sprite file"},
      {10, "Invalid tile number used"},
      {11, "Invalid coordinates used"},
      {12, "Background to big for tile-buffer"},
      {13, "Only STATIC or SCROLLING allowed here"},
      {14, "Invalid spriteload number used"},
      {15, "No (or corrupted) palette file"},
      {16, "Attempt to write beyond palette end"},
      {17, "Invalid fade style used"},
      {18, "No (or corrupted) font file"},
      {19, "Problems with EMS memory"},
      {20, "Unknown error"},
      {255, "Unknown error"},
  };
  for (auto [code, message] : kCases) {
    EngineError = uint8_t(code);
    EXPECT_EQ(ErrorText().str(), message) << "code " << code;
    // The second call shows that reading the text neither resets EngineError nor alters the
    // message. Codes past the last known one, 19, share a single text.
    EXPECT_EQ(ErrorText().str(), message) << "code " << code << ", twice";
    EXPECT_EQ(EngineError, code);
  }
}

TEST(DefaultPalette, IsTheBiosModeThirteenPalette) {
  auto colour = [](int c) {
    return std::array<int, 3>{DefaultPalette[3 * c], DefaultPalette[3 * c + 1],
                              DefaultPalette[3 * c + 2]};
  };
  using C = std::array<int, 3>;
  EXPECT_EQ(colour(0), (C{0, 0, 0}));
  EXPECT_EQ(colour(1), (C{0, 0, 42}));
  // Brown is the exception among the dark colours: its green is halved to 21, where plain dark
  // yellow would be (42, 42, 0).
  EXPECT_EQ(colour(6), (C{42, 21, 0}));
  EXPECT_EQ(colour(7), (C{42, 42, 42}));
  EXPECT_EQ(colour(8), (C{21, 21, 21}));
  EXPECT_EQ(colour(14), (C{63, 63, 21}));
  EXPECT_EQ(colour(15), (C{63, 63, 63}));
  const int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24,
                          28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(colour(16 + i), (C{kGreys[i], kGreys[i], kGreys[i]}));
  // Each run starts at (low, low, high); the first walks the full circle.
  const int kLow[9] = {0, 31, 45, 0, 14, 20, 0, 8, 11};
  const int kHigh[9] = {63, 63, 63, 28, 28, 28, 16, 16, 16};
  // Nine runs of 24 colours fill 32 to 247: three brightness levels (63, 28, 16) with three
  // saturations each. Run 4, for example, starts at 32 + 96 = 128 with (14, 14, 28). The eight
  // entries left after the last run are black.
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(colour(32 + 24 * k), (C{kLow[k], kLow[k], kHigh[k]})) << k;
  // A run reaches a corner of the colour circle every four entries: blue at 32, magenta at 36, red
  // at 40, yellow at 44, green at 48, cyan at 52. Entry 55 is the last step before blue would come
  // round again.
  EXPECT_EQ(colour(33), (C{16, 0, 63}));
  EXPECT_EQ(colour(36), (C{63, 0, 63}));
  EXPECT_EQ(colour(40), (C{63, 0, 0}));
  EXPECT_EQ(colour(44), (C{63, 63, 0}));
  EXPECT_EQ(colour(48), (C{0, 63, 0}));
  EXPECT_EQ(colour(52), (C{0, 63, 63}));
  EXPECT_EQ(colour(55), (C{0, 16, 63}));
  for (int c = 248; c < 256; ++c) EXPECT_EQ(colour(c), (C{0, 0, 0}));

  // The same palette as the one the machine's video BIOS loads.
  EnginePc machine;
  pc::Registers regs;
  // The engine is not started here, so the DAC contents come from the BIOS mode set alone and are
  // an independent check of the table.
  regs.ax = 0x0013;
  rt::Intr(0x10, regs);
  EXPECT_EQ(DacContents(machine.vga()), DefaultPalette);
}

TEST(DefaultPalette, ShadowTableStartsAtSeventyPercent) {
  EXPECT_EQ(ShadowPercent, 70);
  // The scaled value is cut, not rounded up: 63 * 70 / 100 = 44.1 gives 44. The entry expected for
  // it is not the closest grey: entry 28 holds grey 45, only one step away, yet 7 with grey 42 is
  // wanted. A plain nearest-colour search would therefore change this result.
  EXPECT_EQ(ShadowTable[15], 7);   // (63,63,63) -> (44,44,44): grey 42
  EXPECT_EQ(ShadowTable[7], 24);   // (42,42,42) -> (29,29,29): grey 28
  EXPECT_EQ(ShadowTable[0], 0);
}

TEST(GraphicsMode, ClearsAllPlanesShowsPageOneAndLoadsTheDac) {
  EnginePc machine;
  OpenGraphics();
  uint8_t* planes = machine.vga().planes();
  // Fills the four planes directly, past the adapter's write logic, so that a plane or an area
  // beyond the visible pages that is not cleared shows up as 55h.
  std::fill(planes, planes + 4 * pc::Vga::kPlaneSize, 0x55);
  CurrentPalette.fill(9);

  EnterGraphicsMode();

  for (uint32_t i = 0; i < 4 * pc::Vga::kPlaneSize; ++i)
    ASSERT_EQ(planes[i], 0) << "byte " << i;
  using Unit = pc::Vga::Unit;
  pc::Vga& vga = machine.vga();
  // These four registers make the unchained mode: chain-4 off with odd/even addressing disabled,
  // all four planes open for writing, and the CRTC counting single bytes instead of doublewords.
  // If the CRTC part were missing, the start addresses and the row length of 80 bytes would no
  // longer fit.
  EXPECT_EQ(vga.Register(Unit::kSequencer, 0x04) & 0x0C, 0x04);
  EXPECT_EQ(vga.Register(Unit::kSequencer, 0x02), 0x0F);
  EXPECT_EQ(vga.Register(Unit::kCrtc, 0x14) & 0x40, 0);
  EXPECT_EQ(vga.Register(Unit::kCrtc, 0x17) & 0x40, 0x40);
  // Page 1 is on display while OpenGraphics has set DrawPage to 0, so the first frame is drawn out
  // of sight.
  EXPECT_EQ(StartAddress(vga), 16000);
  EXPECT_EQ(CurrentPalette, DefaultPalette);
  EXPECT_EQ(DacContents(vga), DefaultPalette);
  CloseGraphics();
  EXPECT_EQ(CurrentBiosMode(), 3);
}

TEST(GraphicsMode, ShowPageTakesThePageModuloFour) {
  EnginePc machine;
  OpenGraphics();
  EnterGraphicsMode();
  // 5 and 7 wrap to pages 1 and 3. Page 2 is the background buffer, which is not a display page;
  // its offset is 0, and so is the start address. Each expected start differs from the one before
  // it, beginning with the 16000 set by EnterGraphicsMode, so a call without effect is noticed.
  const std::pair<uint16_t, uint16_t> kCases[] = {
      {0, 0}, {1, 16000}, {3, 48000}, {5, 16000}, {2, 0}, {7, 48000}};
  for (auto [page, start] : kCases) {
    ShowPage(page);
    EXPECT_EQ(StartAddress(machine.vga()), start) << "page " << page;
  }
}

TEST(ShutDown, GivesBackTheBufferAndEverythingAfterIt) {
  EnginePc machine;
  OpenGraphics();
  uint32_t after_start_up = rt::MemAvail();
  // These two blocks are deliberately not freed by the test: CloseGraphics has to release the heap
  // from the background buffer upwards, whatever was allocated later.
  ASSERT_FALSE(rt::GetMem(1000).IsNull());
  ASSERT_FALSE(rt::GetMem(30000).IsNull());
  CloseGraphics();
  uint32_t after_close = rt::MemAvail();
  // The 64015-byte buffer and the two later blocks, nothing below them.
  EXPECT_GE(after_close, after_start_up + kBackgroundBlock);
  EXPECT_LE(after_close, after_start_up + kBackgroundBlock + 15);
}

// ---- Expanded memory ---------------------------------------------------------

struct EmsCase {
  // Becomes part of the test's name through the lambda at the end of the list, so it must be
  // unique and free of spaces and punctuation.
  const char* name;
  pc::EmsConfig driver;
  bool in_ems;
  bool message;
  uint8_t error;
};

class EmsStartUp : public ::testing::TestWithParam<EmsCase> {};

TEST_P(EmsStartUp, PlacesTheBackgroundBuffer) {
  const EmsCase& c = GetParam();
  EnginePc machine(c.driver);
  OpenGraphics();
  EXPECT_EQ(EmsInUse, c.in_ems);
  EXPECT_EQ(EngineError, c.error);
  EXPECT_EQ(machine.output(),
            c.message ? "EMS-Allozierungsfehler!\r\n" : "");
  EXPECT_EQ(PageSeg[2], BackgroundSeg);
  EXPECT_EQ(PageOffset[2], 0);
  if (c.in_ems) {
    EXPECT_EQ(BackgroundSeg, 0xD000);
    // The 64000-byte picture needs four EMS pages of 16 KB, since three hold only 49152 bytes.
    // CloseGraphics must return them, because EMS pages stay allocated until their handle is
    // released.
    EXPECT_EQ(machine.pc().ems().FreePages(), c.driver.pages - 4);
    CloseGraphics();
    EXPECT_EQ(machine.pc().ems().FreePages(), c.driver.pages);
  } else {
    EXPECT_LT(BackgroundSeg, 0xA000) << "on the heap";
  }
  if (c.driver.mode == Mode::kAbsent) {
    EXPECT_EQ(EmsStatus, 0);
  }
}

// Each driver but the first ends with the buffer on the heap. Only a failed allocation is
// reported, with a message and error 19; too few pages, an incomplete mapping or no driver at all
// fall back silently with error 0.
INSTANTIATE_TEST_SUITE_P(
    Drivers, EmsStartUp,
    ::testing::Values(
        EmsCase{"TwentyFreePages", {Mode::kPresent, 20}, true, false, 0},
        EmsCase{"ThreeFreePages", {Mode::kPresent, 3}, false, false, 0},
        EmsCase{"AllocationFails", {Mode::kAllocationFails, 20}, false, true,
                19},
        EmsCase{"MapsFirstPairOnly", {Mode::kMapsFirstPairOnly, 20}, false,
                false, 0},
        EmsCase{"NoDriver", {Mode::kAbsent, 0}, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmsBackground, IsMappedAgainBeforeTheFrameUsesIt) {
  EnginePc machine({Mode::kPresent, 20});
  OpenGraphics();
  ASSERT_TRUE(EmsInUse);
  EnterGraphicsMode();
  FillBackground(9);
  // Something else takes window 0 of the page frame.
  pc::Registers regs;
  // Function 43h allocates BX pages and returns the new handle in DX. The same regs object is used
  // for the mapping call below, which expects the handle in DX, so DX must not be changed in
  // between.
  regs.ax = 0x4300;
  regs.bx = 1;
  rt::Intr(0x67, regs);
  ASSERT_EQ(regs.ah(), 0);
  regs.ax = 0x4400;  // map logical page 0 into physical page 0
  regs.bx = 0;
  rt::Intr(0x67, regs);
  ASSERT_EQ(regs.ah(), 0);
  // Confirms that the engine's first page is really mapped out. If 9 were still visible here, the
  // checks after RenderFrame would prove nothing.
  ASSERT_NE(engine_test::BackgroundPixel(0, 0), 9);

  RefreshPages = 2;
  RenderFrame();
  EXPECT_EQ(engine_test::PagePixel(0, 0, 0), 9);
  EXPECT_EQ(engine_test::PagePixel(0, 319, 199), 9);
}

}  // namespace
