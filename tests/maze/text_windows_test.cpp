// Text windows on the mode-13h screen: where a window, its frame and its
// shadow land, how text is drawn and cut, and that closing gives back the
// screen exactly, window by window.
#include "maze/text_windows.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "maze/video.h"
#include "platform/runtime/runtime.h"
#include "platform/vga/fonts.h"
#include "tests/support/test_pc.h"

namespace {

using namespace maze;

using Screen = std::vector<uint8_t>;

class TextWindowTest : public ::testing::Test {
 protected:
  // Runs `body` in mode 13h with the font loaded, no window open and a
  // screen of a pattern that no window draws.
  void Run(const std::function<void()>& body) {
    pc_.RunAsProgram([&] {
      SetGraphicsMode();
      TextWindowSetUp();
      WindowCount = 0;
      TextShadow = ClipText = true;
      Screen pattern(64000);
      for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(1 + i % 251);
      ScreenWrite(0, pattern.data(), uint16_t(pattern.size()));
      body();
    });
  }
  static Screen Snapshot() {
    Screen s(64000);
    ScreenRead(0, s.data(), uint16_t(s.size()));
    return s;
  }
  static uint8_t Pixel(const Screen& s, int x, int y) { return s[size_t(y * 320 + x)]; }
  // Bit (x, y) of a glyph of the video BIOS's own font.
  static bool GlyphBit(uint8_t code, int x, int y) {
    if (x < 0 || x > 7 || y < 0 || y > 7) return false;
    return (pc::fonts::Font8x8()[code * 8 + y] & (0x80 >> x)) != 0;
  }

  pctest::TestPc pc_;
};

TEST_F(TextWindowTest, TheFontIsTheVideoBiosFontUpperHalfIncluded) {
  Run([] {
    const auto& bios_font = pc::fonts::Font8x8();
    EXPECT_EQ(std::memcmp(FontTable, bios_font.data(), 1024), 0);
    EXPECT_EQ(std::memcmp(FontTable + 1024, bios_font.data() + 1024, 1024), 0)
        << "box-drawing and block characters";
  });
}

// Set bits take the colour, clear bits leave the pixel; the shadow is the
// glyph in colour 0 one pixel up and left, drawn first.
TEST_F(TextWindowTest, ACharacterIsTransparentWithItsShadowUpAndLeft) {
  for (bool shadow : {true, false}) {
    SCOPED_TRACE(shadow ? "with shadow" : "without shadow");
    Run([&] {
      ScreenFill(0, 64000, 50);
      TextShadow = shadow;
      DrawChar(10, 10, 200, 'A');
      const Screen s = Snapshot();
      for (int y = 79; y < 88; ++y)
        for (int x = 79; x < 88; ++x) {
          const int gx = x - 80, gy = y - 80;
          const uint8_t expected = GlyphBit('A', gx, gy)                      ? 200
                                   : shadow && GlyphBit('A', gx + 1, gy + 1) ? 0
                                                                             : 50;
          ASSERT_EQ(Pixel(s, x, y), expected) << "at " << x << ", " << y;
        }
    });
  }
}

// Each cell of the screen is the interior, the frame, the shadow or
// untouched; the frame cells hold the style's characters on the fill.
TEST_F(TextWindowTest, ACentredWindowLiesWithItsFrameAndShadowAroundTheMiddle) {
  struct Style {
    uint8_t style;
    std::array<uint8_t, 6> chars;  // corners TL TR BL BR, vertical, horizontal
  };
  const Style styles[] = {
      {0, {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4}}, {1, {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD}},
      {2, {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0}}, {3, {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1}},
      {4, {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2}}, {5, {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB}},
  };
  constexpr uint8_t kFill = 80, kFrame = 88;
  for (const Style& st : styles) {
    SCOPED_TRACE(testing::Message() << "style " << int(st.style));
    Run([&] {
      const Screen before = Snapshot();
      ASSERT_TRUE(OpenCentredWindow(26, 16, kFill, kFrame, st.style));
      const TextWindow& w = Windows[WindowCount];
      EXPECT_EQ(w.Left, 7);
      EXPECT_EQ(w.Right, 32);
      EXPECT_EQ(w.Top, 5);
      EXPECT_EQ(w.Bottom, 20);
      const Screen s = Snapshot();
      for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 40; ++col) {
          const bool interior = col >= 7 && col <= 32 && row >= 5 && row <= 20;
          const bool frame = !interior && col >= 6 && col <= 33 && row >= 4 && row <= 21;
          const bool shadow = (row == 22 && col >= 7 && col <= 34) ||
                              (col == 34 && row >= 5 && row <= 22);
          const bool side = col == 6 || col == 33, edge = row == 4 || row == 21;
          const uint8_t code = side && edge ? st.chars[(col == 33) + 2 * (row == 21)]
                               : side      ? st.chars[4]
                                           : st.chars[5];
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
              const int px = col * 8 + x, py = row * 8 + y;
              const uint8_t expected = interior ? kFill
                                       : frame  ? (GlyphBit(code, x, y) ? kFrame : kFill)
                                       : shadow ? 0
                                                : Pixel(before, px, py);
              ASSERT_EQ(Pixel(s, px, py), expected) << "cell " << col << ", " << row;
            }
        }
    });
  }
}

TEST_F(TextWindowTest, TextIsCutAtTheRightEdgeUnlessClippingIsOff) {
  struct Case {
    bool clip;
    int last_column;
  };
  for (const Case c : {Case{true, 32}, Case{false, 36}}) {
    SCOPED_TRACE(c.clip ? "clipped" : "running on");
    Run([&] {
      ASSERT_TRUE(OpenCentredWindow(26, 16, 80, 88, 0));
      ClipText = c.clip;
      TextShadow = false;
      DrawText(20, 2, 253, "HHHHHHHHHH");  // columns 27..36, row 7; not a pattern colour
      const Screen s = Snapshot();
      for (int col = 26; col <= 38; ++col) {
        const bool drawn = col >= 27 && col <= c.last_column;
        int lit = 0, expected = 0;
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            lit += Pixel(s, col * 8 + x, 56 + y) == 253;
            expected += drawn && GlyphBit('H', x, y);
          }
        EXPECT_EQ(lit, expected) << "column " << col;
      }
    });
  }
}

// Windows in the middle, at a corner, hanging over the right and bottom
// edges, and larger than the screen: the screen comes back byte for byte.
TEST_F(TextWindowTest, ClosingGivesBackTheScreenByteForByte) {
  struct Case {
    int16_t left, top, right, bottom;
  };
  const Case cases[] = {
      {7, 5, 32, 20}, {0, 0, 5, 3}, {36, 21, 44, 30}, {-3, -2, 39, 24}, {-100, -100, 200, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << " .. " << c.right << ", "
                                    << c.bottom);
    Run([&] {
      const Screen before = Snapshot();
      const uint32_t free_before = rt::MemAvail();
      ASSERT_TRUE(OpenWindow(c.left, c.top, c.right, c.bottom, 80, 88, 1));
      EXPECT_TRUE(Snapshot() != before);
      CloseWindow();
      EXPECT_EQ(WindowCount, 0);
      EXPECT_TRUE(Snapshot() == before);
      EXPECT_EQ(rt::MemAvail(), free_before);
    });
  }
}

TEST_F(TextWindowTest, NestedWindowsCloseInOrderAndATenthIsRefused) {
  Run([] {
    std::vector<Screen> under;
    for (int16_t i = 0; i < 9; ++i) {
      under.push_back(Snapshot());
      ASSERT_TRUE(OpenWindow(int16_t(2 + 2 * i), int16_t(1 + i), int16_t(12 + 2 * i),
                             int16_t(8 + i), uint8_t(100 + i), 88, uint8_t(i % 6)));
    }
    const Screen nine = Snapshot();
    EXPECT_FALSE(OpenCentredWindow(4, 2, 70, 71, 0));
    EXPECT_EQ(WindowCount, 9);
    EXPECT_TRUE(Snapshot() == nine);
    while (WindowCount > 0) {
      CloseWindow();
      EXPECT_TRUE(Snapshot() == under[WindowCount]) << "after closing window " << WindowCount + 1;
    }
    CloseWindow();  // none open: nothing happens
    EXPECT_TRUE(Snapshot() == under[0]);
  });
}

TEST_F(TextWindowTest, AWindowIsRefusedWhenTheHeapIsShort) {
  Run([] {
    // The heap full but for one block of 4000 bytes.
    pc::FarPtr last{};
    while (rt::MaxAvail() >= 4000) last = rt::GetMem(4000);
    if (rt::MaxAvail() > 0) rt::GetMem(rt::MaxAvail());
    rt::FreeMem(last, 4000);
    const Screen before = Snapshot();
    EXPECT_FALSE(OpenCentredWindow(26, 16, 80, 88, 0));
    EXPECT_EQ(WindowCount, 0);
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_TRUE(OpenCentredWindow(2, 1, 80, 88, 0)) << "a small one still fits";
  });
}

}  // namespace
