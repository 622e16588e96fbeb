// Framed text windows on the mode-13h screen, stacked: each keeps the
// screen bytes it covers and gives them back when it closes.
#include "maze/text_windows.h"

#include <algorithm>
#include <array>

#include "maze/video.h"
#include "platform/runtime/runtime.h"

namespace maze {

uint8_t FontTable[2048];
bool TextShadow = true;
bool ClipText = true;
uint16_t WindowCount = 0;
TextWindow Windows[kMaxWindows + 1] = {};

namespace {

constexpr int32_t kScreenWidth = 320;
constexpr int32_t kScreenHeight = 200;
constexpr int32_t kCell = 8;
constexpr uint8_t kShadowColour = 0;
constexpr uint8_t kFullBlock = 0xDB;

// Per style: top-left, top-right, bottom-left, bottom-right, vertical,
// horizontal (code page 437).
struct FrameStyle {
  uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Vertical, Horizontal;
};
constexpr std::array<FrameStyle, 6> FrameStyles = {{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4},  // single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD},  // double line
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
}};

// The heap blocks behind the windows' save areas, to give them back.
pc::FarPtr SaveBlocks[kMaxWindows + 1] = {};

// A pixel rectangle, right and bottom exclusive.
struct PixelRect {
  int32_t Left, Top, Right, Bottom;

  // The part on the screen. A window near an edge has its frame or shadow
  // partly off the screen: only the rows and columns on it are read or
  // written, so nothing outside offsets 0..63999 is touched.
  PixelRect OnScreen() const {
    PixelRect r{std::max<int32_t>(Left, 0), std::max<int32_t>(Top, 0),
                std::min(Right, kScreenWidth), std::min(Bottom, kScreenHeight)};
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    return r;
  }
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  uint16_t Offset(int32_t row) const { return uint16_t(row * kScreenWidth + Left); }
};

// From the frame's top left corner to the shadow's bottom right one.
PixelRect SavedRect(const TextWindow& w) {
  return PixelRect{int32_t(w.Left) * kCell - kCell, int32_t(w.Top) * kCell - kCell,
                   int32_t(w.Right) * kCell + 3 * kCell,
                   int32_t(w.Bottom) * kCell + 3 * kCell}
      .OnScreen();
}

// The interior and the frame.
PixelRect FilledRect(const TextWindow& w) {
  return PixelRect{int32_t(w.Left) * kCell - kCell, int32_t(w.Top) * kCell - kCell,
                   int32_t(w.Right) * kCell + 2 * kCell,
                   int32_t(w.Bottom) * kCell + 2 * kCell}
      .OnScreen();
}

// Set bits only: text is transparent. Pixels off the screen are left out.
void DrawGlyph(int32_t x, int32_t y, uint8_t colour, uint8_t code) {
  const uint8_t* glyph = &FontTable[code * 8];
  for (int32_t row = 0; row < 8; ++row) {
    const int32_t py = y + row;
    if (py < 0 || py >= kScreenHeight) continue;
    for (int32_t bit = 0; bit < 8; ++bit) {
      const int32_t px = x + bit;
      if ((glyph[row] & (0x80 >> bit)) == 0 || px < 0 || px >= kScreenWidth) continue;
      ScreenPut(uint16_t(py * kScreenWidth + px), colour);
    }
  }
}

// A character with the text shadow, one pixel up and left, when it is on.
void DrawCell(int32_t column, int32_t row, uint8_t colour, uint8_t code) {
  const int32_t x = column * kCell;
  const int32_t y = row * kCell;
  if (TextShadow) DrawGlyph(x - 1, y - 1, kShadowColour, code);
  DrawGlyph(x, y, colour, code);
}

// Frames and shadows are drawn without the text shadow.
void DrawPlainChar(int32_t column, int32_t row, uint8_t colour, uint8_t code) {
  DrawGlyph(column * kCell, row * kCell, colour, code);
}

void DrawShadow(const TextWindow& w) {
  for (int32_t c = w.Left; c <= w.Right + 2; ++c)
    DrawPlainChar(c, w.Bottom + 2, kShadowColour, kFullBlock);
  for (int32_t r = w.Top; r <= w.Bottom + 2; ++r)
    DrawPlainChar(w.Right + 2, r, kShadowColour, kFullBlock);
}

void DrawFrame(const TextWindow& w) {
  const FrameStyle& s = FrameStyles[size_t(w.FrameStyle)];
  const uint8_t colour = uint8_t(w.FrameColour);
  for (int32_t c = w.Left; c <= w.Right; ++c) {
    DrawPlainChar(c, w.Top - 1, colour, s.Horizontal);
    DrawPlainChar(c, w.Bottom + 1, colour, s.Horizontal);
  }
  for (int32_t r = w.Top; r <= w.Bottom; ++r) {
    DrawPlainChar(w.Left - 1, r, colour, s.Vertical);
    DrawPlainChar(w.Right + 1, r, colour, s.Vertical);
  }
  DrawPlainChar(w.Left - 1, w.Top - 1, colour, s.TopLeft);
  DrawPlainChar(w.Right + 1, w.Top - 1, colour, s.TopRight);
  DrawPlainChar(w.Left - 1, w.Bottom + 1, colour, s.BottomLeft);
  DrawPlainChar(w.Right + 1, w.Bottom + 1, colour, s.BottomRight);
}

void FillWindow(TextWindow& w, uint8_t colour) {
  DrawShadow(w);
  w.FillColour = colour;
  const PixelRect fill = FilledRect(w);
  for (int32_t y = fill.Top; y < fill.Bottom; ++y)
    ScreenFill(fill.Offset(y), uint16_t(fill.Width()), colour);
  DrawFrame(w);
}

void SaveBackground(const TextWindow& w) {
  const PixelRect saved = SavedRect(w);
  uint8_t* to = w.SaveArea;
  for (int32_t y = saved.Top; y < saved.Bottom; ++y, to += saved.Width())
    ScreenRead(saved.Offset(y), to, uint16_t(saved.Width()));
}

void RestoreBackground(const TextWindow& w) {
  const PixelRect saved = SavedRect(w);
  const uint8_t* from = w.SaveArea;
  for (int32_t y = saved.Top; y < saved.Bottom; ++y, from += saved.Width())
    ScreenWrite(saved.Offset(y), from, uint16_t(saved.Width()));
}

// The size the program has always reserved, a little more than the frame
// and shadow need. Its 16-bit product wraps for a window larger than the
// screen; then the bytes actually saved decide.
uint16_t SaveSizeOf(const TextWindow& w) {
  const uint16_t reserved =
      uint16_t((w.BottomPx - w.TopPx + 41) * (w.RightPx - w.LeftPx + 33));
  const PixelRect saved = SavedRect(w);
  return uint16_t(std::max<int32_t>(reserved, saved.Width() * saved.Height()));
}

TextWindow DescribeWindow(int16_t left, int16_t top, int16_t right, int16_t bottom,
                          uint8_t fill_colour, uint8_t frame_colour, uint8_t style) {
  TextWindow w{};
  w.Left = left;
  w.Top = top;
  w.Right = right;
  w.Bottom = bottom;
  w.LeftPx = int16_t(left * kCell);
  w.RightPx = int16_t(right * kCell);
  w.TopPx = int16_t(top * kCell);
  w.BottomPx = int16_t(bottom * kCell);
  w.FillColour = fill_colour;
  w.FrameColour = frame_colour;
  w.FrameStyle = int16_t(std::min<size_t>(style, FrameStyles.size() - 1));
  w.SaveSize = SaveSizeOf(w);
  return w;
}

}  // namespace

void TextWindowSetUp() {
  pc::Registers regs;
  regs.ax = 0x1130;  // font information
  regs.bx = 0x0300;  // BH 3: the 8 x 8 font
  rt::Intr(0x10, regs);
  // The machine's video BIOS keeps all 256 glyphs of the 8 x 8 font in one
  // run, so the upper 128 follow the first 128 there.
  rt::Mem().CopyOut(FontTable, pc::MakeFarPtr(regs.es, regs.bp).Linear(),
                    sizeof FontTable);
}

void DrawChar(int16_t column, int16_t row, uint8_t colour, uint8_t code) {
  DrawCell(column, row, colour, code);
}

void DrawText(int16_t column, int16_t row, uint8_t colour, std::string_view text) {
  const TextWindow& w = Windows[WindowCount];
  const int32_t first = int32_t(w.Left) + column;
  int32_t last = first + int32_t(text.size()) - 1;
  if (ClipText && last > w.Right) last = w.Right;
  for (int32_t c = first; c <= last; ++c)
    DrawCell(c, int32_t(w.Top) + row, colour, uint8_t(text[size_t(c - first)]));
}

bool OpenWindow(int16_t left, int16_t top, int16_t right, int16_t bottom,
                uint8_t fill_colour, uint8_t frame_colour, uint8_t style) {
  if (WindowCount == kMaxWindows) return false;
  TextWindow& w = Windows[WindowCount + 1];
  w = DescribeWindow(left, top, right, bottom, fill_colour, frame_colour, style);
  if (rt::MaxAvail() < w.SaveSize) return false;
  // The heap rounds blocks up, so the largest free block can still be a
  // few bytes short.
  const pc::FarPtr block = rt::GetMem(w.SaveSize);
  if (block.IsNull()) return false;
  ++WindowCount;
  SaveBlocks[WindowCount] = block;
  w.SaveArea = rt::HostPtr(block);
  SaveBackground(w);
  FillWindow(w, fill_colour);
  return true;
}

// The interior is width x height cells; the halving is unsigned, as the
// sizes always are positive.
bool OpenCentredWindow(int16_t width, int16_t height, uint8_t fill_colour,
                       uint8_t frame_colour, uint8_t style) {
  const int16_t w = int16_t(width - 1);
  const int16_t h = int16_t(height - 1);
  const int16_t left = int16_t(20 - (uint16_t(w) >> 1) - 1);
  const int16_t top = int16_t(12 - (uint16_t(h) >> 1));
  return OpenWindow(left, top, int16_t(left + w), int16_t(top + h), fill_colour,
                    frame_colour, style);
}

void CloseWindow() {
  if (WindowCount < 1) return;
  TextWindow& w = Windows[WindowCount];
  RestoreBackground(w);
  rt::FreeMem(SaveBlocks[WindowCount], w.SaveSize);
  SaveBlocks[WindowCount] = {};
  w.SaveArea = nullptr;
  --WindowCount;
}

}  // namespace maze
