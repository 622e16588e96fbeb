// The frame cycle: slot order, NextSprite, clipping at the window and at
// ClipSlot, the draw styles, bad slot contents, page flips and pacing.
#include "engine/frame.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/sprite_layout.h"
#include "engine/sprites.h"
#include "engine/startup.h"
#include "engine/window.h"
#include "platform/runtime/runtime.h"
#include "tests/engine/engine_pc.h"
#include "tests/engine/engine_test_helpers.h"

namespace {

using namespace engine;
using namespace engine_test;

uint8_t BackgroundAt(int x, int y) { return uint8_t(x * 5 + y * 11 + 3); }

PixelGrid Solid(int w, int h, uint8_t colour) {
  return PixelGrid(uint32_t(w), uint32_t(h), colour);
}

class FrameCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenGraphics();
    EnterGraphicsMode();
    PaintBackground(BackgroundAt);
    for (int i = 0; i < 256; ++i) ShadowTable[i] = uint8_t(255 - i);
  }
  void TearDown() override { ShadowTable = kStartShadowTable; }

  // Renders one frame over the whole background picture and gives the page
  // it drew (the one now shown).
  int RenderOnce() {
    RefreshPages = 1;
    RenderFrame();
    return 1 - DrawPage;
  }

  // The page shows `grid` at screen (sx, sy), transparent pixels left out,
  // cut to `clip`, over the background picture.
  void ExpectSprite(int page, const PixelGrid& grid, int sx, int sy,
                    int x1, int y1, int x2, int y2) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        int c = x - sx, r = y - sy;
        bool on_sprite = c >= 0 && c < int(grid.width) && r >= 0 &&
                         r < int(grid.height) && grid.At(c, r) != 0;
        bool shown = on_sprite && x >= x1 && x <= x2 && y >= y1 && y <= y2;
        ASSERT_EQ(PagePixel(page, x, y),
                  shown ? grid.At(c, r) : BackgroundAt(x, y))
            << "pixel " << x << "," << y;
      }
    }
  }

  static inline const std::array<uint8_t, 256> kStartShadowTable = ShadowTable;
  EnginePc machine_;
};

TEST_F(FrameCycle, LowerSlotsCoverHigherOnes) {
  PlaceSprite(1, Solid(8, 8, 21));
  PlaceSprite(2, Solid(8, 8, 22));
  SlotShape[499] = 1;
  SlotShape[0] = 2;
  SlotX[499] = SlotX[0] = 40;
  SlotY[499] = 30;
  SlotY[0] = 34;
  int page = RenderOnce();
  EXPECT_EQ(PagePixel(page, 40, 33), 21);
  EXPECT_EQ(PagePixel(page, 40, 34), 22) << "slot 0 is drawn last";
  EXPECT_EQ(PagePixel(page, 47, 37), 22);
  EXPECT_EQ(PagePixel(page, 47, 41), 22);
}

TEST_F(FrameCycle, NextSpriteAdvancesEverySlotOncePerFrame) {
  PlaceSprite(10, Solid(4, 4, 10));
  PlaceSprite(11, Solid(4, 4, 11));
  PlaceSprite(12, Solid(4, 4, 12));
  SetSpriteCycle(10, 3);
  SlotShape[3] = 10;
  SlotX[3] = 100;
  SlotY[3] = 100;
  SlotShape[4] = 10;  // wholly outside the screen: not drawn, still advances
  SlotX[4] = -500;
  SlotY[4] = 100;
  for (int expected : {11, 12, 10}) {
    int page = RenderOnce();
    EXPECT_EQ(SlotShape[3], expected);
    EXPECT_EQ(SlotShape[4], expected);
    EXPECT_EQ(PagePixel(page, 101, 101), expected);
  }
}

struct ClipCase {
  const char* name;
  int16_t slot_x, slot_y;  // virtual
  int16_t scroll_x, scroll_y;
  int width = 16;  // above 32, a plane block's row is more than one word
};

class WindowClipping : public FrameCycle,
                       public ::testing::WithParamInterface<ClipCase> {};

// A sprite 12 rows high with a transparent notch and an empty row, in the
// window 100..299 x 50..150.
TEST_P(WindowClipping, DrawsOnlyInsideTheWindow) {
  const ClipCase& c = GetParam();
  const uint32_t width = uint32_t(c.width);
  PixelGrid grid = Solid(c.width, 12, 0);
  for (uint32_t r = 0; r < 12; ++r)
    for (uint32_t x = 0; x < width; ++x)
      if (r != 6 && !(r < 3 && x > width - 4)) grid.At(x, r) = uint8_t(40 + x + 16 * r);
  PlaceSprite(7, grid);
  SetAnimationWindow(100, 50, 299, 150);
  ScrollX = c.scroll_x;
  ScrollY = c.scroll_y;
  SlotShape[250] = 7;
  SlotX[250] = c.slot_x;
  SlotY[250] = c.slot_y;
  int page = RenderOnce();
  ExpectSprite(page, grid, int16_t(c.slot_x - c.scroll_x),
               int16_t(c.slot_y - c.scroll_y), 100, 50, 299, 150);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, WindowClipping,
    ::testing::Values(
        ClipCase{"Inside", 150, 80, 0, 0},
        ClipCase{"InsideUnaligned", 151, 83, 0, 0},
        ClipCase{"LosesFiveColumnsLeft", 95, 80, 0, 0},
        ClipCase{"OnlyThreeRowsAtTheBottom", 150, 148, 0, 0},
        ClipCase{"CutRightAndTop", 290, 45, 0, 0},
        ClipCase{"Scrolled", 1150, -920, 1003, -1000},
        ClipCase{"LeftOfTheWindow", 80, 80, 0, 0},
        ClipCase{"RightOfTheWindow", 300, 80, 0, 0},
        ClipCase{"AboveTheWindow", 150, 38, 0, 0},
        ClipCase{"BelowTheWindow", 150, 151, 0, 0},
        ClipCase{"FarOff", -30000, 30000, 0, 0},
        ClipCase{"WideInsideUnaligned", 151, 83, 0, 0, 75},
        ClipCase{"WideCutLeftUnaligned", 63, 80, 0, 0, 75},
        ClipCase{"WideCutRight", 262, 80, 0, 0, 75}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameCycle, SlotsUpToClipSlotUseTheWholeScreen) {
  PlaceSprite(1, Solid(8, 8, 31));
  SetAnimationWindow(100, 50, 299, 150);
  SetClipSlot(99);
  SlotShape[99] = 1;
  SlotX[99] = 0;
  SlotY[99] = 0;
  SlotShape[100] = 1;
  SlotX[100] = 312;
  SlotY[100] = 192;
  SlotShape[0] = 1;
  SlotX[0] = 20;
  SlotY[0] = 190;
  int page = RenderOnce();
  EXPECT_EQ(PagePixel(page, 0, 0), 31);
  EXPECT_EQ(PagePixel(page, 7, 7), 31);
  EXPECT_EQ(PagePixel(page, 27, 197), 31);
  EXPECT_EQ(PagePixel(page, 315, 195), BackgroundAt(315, 195))
      << "slot 100 is clipped to the window";
  EXPECT_EQ(WinX1, 100);
  EXPECT_EQ(WinY1, 50);
  EXPECT_EQ(WinX2, 299);
  EXPECT_EQ(WinY2, 150);
  EXPECT_EQ(WinStartOffset, 50 * 80 + 25);
  EXPECT_EQ(WinByteWidth, 50);
  EXPECT_EQ(WinTailBytes, 49 * 80 + 5);

  SetClipSlot(499);
  page = RenderOnce();
  EXPECT_EQ(PagePixel(page, 315, 195), 31);
  EXPECT_EQ(WinX1, 100);
  EXPECT_EQ(WinHeight, 101);
}

TEST(ClipSlot, ValuesAbove499MeanNone) {
  const std::pair<int16_t, int16_t> kCases[] = {
      {500, -1}, {32767, -1}, {499, 499}, {0, 0}, {-7, -7}};
  for (auto [given, stored] : kCases) {
    SetClipSlot(given);
    EXPECT_EQ(ClipSlot, stored) << given;
  }
}

struct StyleCase {
  const char* name;
  uint8_t style;
};

class DrawStyles : public FrameCycle,
                   public ::testing::WithParamInterface<StyleCase> {};

// Row 0 has holes inside its span (columns 1..6), row 1 is empty, row 2 is
// full; drawn at an unaligned position so that the four phases start in
// different planes.
TEST_P(DrawStyles, ChangeExactlyTheirPixels) {
  uint8_t style = GetParam().style;
  PixelGrid grid(8, 3);
  const uint8_t kRow0[8] = {0, 5, 0, 6, 0, 0, 7, 0};
  for (uint32_t x = 0; x < 8; ++x) {
    grid.At(x, 0) = kRow0[x];
    grid.At(x, 2) = 9;
  }
  PlaceSprite(5, grid, style);
  const int sx = 13, sy = 20;
  SlotShape[0] = 5;
  SlotX[0] = sx;
  SlotY[0] = sy;
  int page = RenderOnce();
  for (int y = sy - 1; y <= sy + 3; ++y) {
    for (int x = sx - 2; x <= sx + 9; ++x) {
      int c = x - sx, r = y - sy;
      bool in_sprite = c >= 0 && c < 8 && r >= 0 && r < 3;
      uint8_t s = in_sprite ? grid.At(c, r) : 0;
      bool in_span = in_sprite && ((r == 0 && c >= 1 && c <= 6) || r == 2);
      uint8_t d = BackgroundAt(x, y), want = d;
      switch (style) {
        case sprite_record::kTransparent: want = s != 0 ? s : d; break;
        case sprite_record::kOpaque: want = in_span ? s : d; break;
        case sprite_record::kShadowBox: want = in_span ? ShadowTable[d] : d; break;
        case sprite_record::kShadowShape:
          want = s != 0 ? ShadowTable[d] : d;
          break;
      }
      EXPECT_EQ(PagePixel(page, x, y), want) << "pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, DrawStyles,
    ::testing::Values(StyleCase{"Transparent", sprite_record::kTransparent},
                      StyleCase{"Opaque", sprite_record::kOpaque},
                      StyleCase{"ShadowBox", sprite_record::kShadowBox},
                      StyleCase{"ShadowShape", sprite_record::kShadowShape}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameCycle, SkipsSlotsWithoutADrawableSprite) {
  namespace field = sprite_layout::field;
  using sprite_layout::WriteWord;
  std::vector<uint8_t> good = sprite_record::BuildRecord(Solid(16, 16, 44));
  auto damaged = [&](auto change) {
    std::vector<uint8_t> record = good;
    change(record.data());
    return record;
  };
  PlaceRecord(20, damaged([](uint8_t* r) { r[field::kDrawStyle] = 4; }));
  PlaceRecord(21, damaged([&](uint8_t* r) {  // RowFirst outside
    WriteWord(r, field::kRowFirst, uint16_t(good.size() - 8));
  }));
  PlaceRecord(22, damaged([&](uint8_t* r) {  // a plane block outside
    WriteWord(r, field::kPlaneOffset + 2 * 3, uint16_t(good.size() - 10));
  }));
  PlaceRecord(23, damaged([](uint8_t* r) { WriteWord(r, field::kRecordSize, 40); }));
  PlaceRecord(24, damaged([](uint8_t* r) {  // rows reaching past the width
    const uint16_t row_last = sprite_layout::ReadWord(r, field::kRowLast);
    for (int row = 0; row < 16; ++row) WriteWord(r, row_last + 2 * row, 5000);
  }));
  const int16_t kShapes[] = {1001, -3, 32767, 600, 20, 21, 22, 23};
  for (int i = 0; i < 8; ++i) {
    SlotShape[i] = kShapes[i];
    SlotX[i] = int16_t(20 * i);
    SlotY[i] = 10;
  }
  SlotShape[9] = 24;
  SlotX[9] = 300;
  SlotY[9] = 100;
  int page = RenderOnce();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      ASSERT_EQ(PagePixel(page, x, y), BackgroundAt(x, y)) << x << "," << y;
  EXPECT_EQ(SlotShape[0], 1001) << "numbers outside the tables stay";
  EXPECT_EQ(SlotShape[1], -3);
  // The record with over-long rows is drawn, but only within its 16 columns.
  EXPECT_EQ(PagePixel(page, 315, 100), 44);
  EXPECT_EQ(PagePixel(page, 316, 100), BackgroundAt(316, 100));
}

// The frame cycle keeps facts about each record beside it; a program may
// still write into the record between frames, and the next frame must show
// what the record then says. Each case draws the same 8x4 sprite once,
// rewrites it through machine memory and draws it again.
struct RewriteCase {
  const char* what;
  void (*rewrite)(uint16_t seg);
  // Pixel (c, r) of the sprite as the rewritten record draws it (0: the
  // background shows).
  uint8_t (*drawn)(int c, int r);
};

uint8_t StripeColour(int c, int r) { return uint8_t(40 + c + 8 * r); }

PixelGrid Stripes() {
  PixelGrid grid(8, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) grid.At(uint32_t(c), uint32_t(r)) = StripeColour(c, r);
  return grid;
}

uint16_t Field(uint16_t seg, uint32_t at) { return rt::PeekW(seg, uint16_t(at)); }

// Offset of pixel (c, r) in the standard layout of an 8x4 record.
uint16_t PixelAt(uint16_t seg, int c, int r) {
  return uint16_t(Field(seg, sprite_layout::field::kPlaneOffset + 2 * (c & 3)) + 2 * r + c / 4);
}

const RewriteCase kRewrites[] = {
    {"a pixel of the last plane gets a new colour",
     [](uint16_t seg) { rt::PokeB(seg, PixelAt(seg, 7, 3), 200); },
     [](int c, int r) { return c == 7 && r == 3 ? uint8_t(200) : StripeColour(c, r); }},
    {"a pixel becomes transparent",
     [](uint16_t seg) { rt::PokeB(seg, PixelAt(seg, 2, 1), 0); },
     [](int c, int r) { return c == 2 && r == 1 ? uint8_t(0) : StripeColour(c, r); }},
    {"a row span is narrowed",
     [](uint16_t seg) {
       rt::PokeW(seg, uint16_t(Field(seg, sprite_layout::field::kRowFirst) + 2 * 2), 3);
       rt::PokeW(seg, uint16_t(Field(seg, sprite_layout::field::kRowLast) + 2 * 2), 5);
     },
     [](int c, int r) { return r == 2 && (c < 3 || c > 5) ? uint8_t(0) : StripeColour(c, r); }},
    {"the plane blocks trade places",
     [](uint16_t seg) {
       const uint16_t p0 = Field(seg, sprite_layout::field::kPlaneOffset);
       rt::PokeW(seg, sprite_layout::field::kPlaneOffset, Field(seg, 2));
       rt::PokeW(seg, 2, p0);
     },
     [](int c, int r) { return StripeColour(c ^ ((c & 2) ? 0 : 1), r); }},
    {"the draw style becomes unknown",
     [](uint16_t seg) { rt::PokeB(seg, sprite_layout::field::kDrawStyle, 4); },
     [](int, int) { return uint8_t(0); }},
};

class RecordRewrites : public FrameCycle, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(RecordRewrites, TheNextFrameDrawsTheRecordAsItNowReads) {
  const RewriteCase& rewrite = GetParam();
  PlaceSprite(7, Stripes());
  SlotShape[0] = 7;
  SlotX[0] = 101;
  SlotY[0] = 60;
  ExpectSprite(RenderOnce(), Stripes(), 101, 60, 0, 0, 319, 199);
  rewrite.rewrite(SpriteSeg[7]);
  PixelGrid now(8, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) now.At(uint32_t(c), uint32_t(r)) = rewrite.drawn(c, r);
  ExpectSprite(RenderOnce(), now, 101, 60, 0, 0, 319, 199);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordRewrites, ::testing::ValuesIn(kRewrites),
                         [](const auto& info) {
                           // The sentence in words run together.
                           std::string name;
                           bool word_start = true;
                           for (const char* c = info.param.what; *c; ++c) {
                             if (*c == ' ') {
                               word_start = true;
                             } else {
                               name += word_start ? char(std::toupper(*c)) : *c;
                               word_start = false;
                             }
                           }
                           return name;
                         });

// A freed record's block taken by a record of the same size: under the
// freed number nothing is drawn, and the number that now owns the block,
// the old one among them, shows the new record.
TEST_F(FrameCycle, ARecordInAFreedAndReusedBlockIsDrawnAsTheNewOne) {
  PixelGrid before = Stripes(), after(8, 4, 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) after.At(uint32_t(c), uint32_t(r)) = (c + r) % 3 ? uint8_t(90 + r) : 0;
  PlaceSprite(7, before);
  SlotShape[0] = 7;
  SlotX[0] = 30;
  SlotY[0] = 40;
  ExpectSprite(RenderOnce(), before, 30, 40, 0, 0, 319, 199);
  const uint16_t block = SpriteSeg[7];
  for (int owner : {8, 7}) {
    FreeSprite(7);
    FreeSprite(8);
    PlaceSprite(owner, after);
    ASSERT_EQ(SpriteSeg[owner], block) << "the heap hands out the freed block again";
    SlotShape[0] = 7;
    SlotShape[1] = 8;
    SlotX[1] = 30;
    SlotY[1] = 40;
    ExpectSprite(RenderOnce(), after, 30, 40, 0, 0, 319, 199);
  }
}

// A flip waits for a blanking interval and then for the vertical retrace
// that takes the new start address: at most one refresh of the display
// (70 Hz) and a vertical blanking (49 lines, about 1.6 ms).
constexpr pc::Nanos kFlipAtMost = 14'300 * pc::kMicrosecond + 1600 * pc::kMicrosecond;

uint16_t StartAddress(pc::Vga& vga) {
  return uint16_t(vga.Register(pc::Vga::Unit::kCrtc, 0x0C) << 8 |
                  vga.Register(pc::Vga::Unit::kCrtc, 0x0D));
}

TEST_F(FrameCycle, PagesAlternateAndTheFlipWaitsForBlanking) {
  std::vector<uint16_t> draw_pages = {DrawPage};
  std::vector<uint16_t> shown;
  for (int frame = 0; frame < 3; ++frame) {
    RenderFrame();
    draw_pages.push_back(DrawPage);
    shown.push_back(StartAddress(machine_.vga()));
    EXPECT_EQ(DrawPageSeg, PageSeg[DrawPage]);
    // The display has taken the new page before the next frame may draw
    // into the one it showed until now.
    EXPECT_TRUE(rt::InPort(0x3DA) & 0x08) << "frame " << frame;
  }
  EXPECT_EQ(draw_pages, (std::vector<uint16_t>{0, 1, 0, 1}));
  EXPECT_EQ(shown, (std::vector<uint16_t>{0, 16000, 0}));
}

TEST_F(FrameCycle, PacingKeepsFramesTheCycleTimeApart) {
  SetCycleTime(40);
  ASSERT_EQ(CycleTimingOff, 0);
  std::vector<pc::Nanos> returns = {machine_.machine().Now()};
  for (int frame = 0; frame < 4; ++frame) {
    RenderFrame();
    returns.push_back(machine_.machine().Now());
  }
  // A frame without pacing takes no longer than its flip.
  EXPECT_LT(returns[1] - returns[0], kFlipAtMost) << "the first frame does not wait";
  for (int i = 2; i < 5; ++i) {
    EXPECT_GE(returns[i] - returns[i - 1], 40 * pc::kMillisecond) << i;
    EXPECT_LT(returns[i] - returns[i - 1], 41 * pc::kMillisecond) << i;
  }

  SetCycleTime(0);
  EXPECT_EQ(CycleTimingOff, 0x80);
  pc::Nanos before = machine_.machine().Now();
  RenderFrame();
  RenderFrame();
  EXPECT_LT(machine_.machine().Now() - before, 2 * kFlipAtMost) << "pacing off";
}

TEST_F(FrameCycle, PacingNeedsTheModelWithTheEventWait) {
  rt::PokeB(0xF000, 0xFFFE, 0xFF);  // a PC without the event wait
  SetCycleTime(40);
  EXPECT_EQ(CycleTimingOff, 0x80);
  pc::Nanos before = machine_.machine().Now();
  RenderFrame();
  RenderFrame();
  EXPECT_LT(machine_.machine().Now() - before, 2 * kFlipAtMost);
}

TEST_F(FrameCycle, ARefusedEventWaitCountsAsAnIntervalRunOut) {
  SetCycleTime(40);
  RenderFrame();  // starts the first interval
  // That interval still runs, so the BIOS refuses the next request.
  SetCycleTime(40);
  pc::Nanos before = machine_.machine().Now();
  RenderFrame();  // no wait: SetCycleTime marked the interval as over
  RenderFrame();  // its request was refused: no endless wait
  EXPECT_LT(machine_.machine().Now() - before, 41 * pc::kMillisecond);
}

struct CycleCase {
  uint16_t first, count;
  bool rejected;
  std::vector<std::pair<int, int>> links;  // sprite -> successor afterwards
};

TEST(SpriteCycle, LinksARingOrRejectsIt) {
  const CycleCase kCases[] = {
      {0, 5, true, {{0, 0}, {1, 1}}},
      {998, 4, true, {{998, 998}, {1000, 1000}}},
      {998, 3, false, {{998, 999}, {999, 1000}, {1000, 998}}},
      {10, 1, false, {{10, 10}, {11, 11}}},
      {1, 0, false, {{0, 0}, {1, 1}}},  // passes the test, links nothing
      {65535, 2, false, {{0, 0}, {1000, 1000}}},  // wraps to 0: nothing
      {5, 65535, false, {{5, 5}, {4, 4}}},  // wraps to 3: nothing
  };
  for (const CycleCase& c : kCases) {
    for (int n = 0; n < kSpriteNumbers; ++n) NextSprite[n] = uint16_t(n);
    EngineError = 0;
    SetSpriteCycle(c.first, c.count);
    EXPECT_EQ(EngineError, c.rejected ? 14 : 0) << c.first << "," << c.count;
    for (auto [from, to] : c.links)
      EXPECT_EQ(NextSprite[from], to) << c.first << "," << c.count << ": " << from;
  }
}

}  // namespace
