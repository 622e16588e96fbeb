#include "tests/maze/screen_probe.h"

#include <algorithm>
#include <cstdlib>

#include "platform/vga/fonts.h"

namespace mazetest {
namespace {

// A glyph shows in a cell when every pixel of the cell is in `colour`
// exactly where the glyph has a bit, except that the last column and row
// may be covered by the shadow (colour 0) of the text to the right and
// below.
bool CellShows(const IndexedScreen& screen, int column, int row, uint8_t colour,
               uint8_t code) {
  const uint8_t* glyph = &pc::fonts::Font8x8()[size_t(code) * 8];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool set = (glyph[y] << x & 0x80) != 0;
      uint8_t pixel = screen.At(column * 8 + x, row * 8 + y);
      bool shadowed = (x == 7 || y == 7) && pixel == 0;
      if (set != (pixel == colour) && !(set && shadowed)) return false;
    }
  return true;
}

// Printable characters first, so that a glyph the shadow leaves in doubt
// reads as the letter.
char CellText(const IndexedScreen& screen, int column, int row, uint8_t colour) {
  for (int i = 0; i < 256; ++i) {
    uint8_t code = uint8_t((i + 32) % 256);
    if (CellShows(screen, column, row, colour, code)) return char(code);
  }
  return '?';
}

}  // namespace

IndexedScreen ReadScreen(pc::Vga& vga) {
  IndexedScreen screen;
  screen.pixels.resize(kScreenWidth * kScreenHeight);
  for (size_t i = 0; i < screen.pixels.size(); ++i)
    screen.pixels[i] = vga.ReadVideo(uint16_t(i));
  return screen;
}

std::string ReadText(const IndexedScreen& screen, int column, int row, uint8_t colour,
                     int length) {
  std::string text;
  for (int c = column; c < column + length && c < kScreenWidth / 8; ++c)
    text += CellText(screen, c, row, colour);
  return text;
}

long ReadNumberAfter(const IndexedScreen& screen, int column, int row, uint8_t colour,
                     std::string_view label) {
  std::string text = ReadText(screen, column, row, colour, int(label.size()) + 8);
  if (text.substr(0, label.size()) != label) {
    ADD_FAILURE() << "row " << row << " reads \"" << text << "\", not \"" << label << "\"";
    return -99999;
  }
  return std::strtol(text.c_str() + label.size(), nullptr, 10);
}

TimedCalls::TimedCalls(pc::Machine& machine) : machine_(machine) {
  machine_.AttachTimed(this);
}

TimedCalls::~TimedCalls() { machine_.DetachTimed(this); }

void TimedCalls::At(pc::Nanos time, std::function<void()> call) {
  auto place = std::upper_bound(calls_.begin(), calls_.end(), time,
                                [](pc::Nanos t, const Call& c) { return t < c.time; });
  calls_.insert(place, {time, std::move(call)});
}

pc::Nanos TimedCalls::NextEvent(pc::Nanos) {
  return calls_.empty() ? pc::kNever : calls_.front().time;
}

void TimedCalls::Advance(pc::Nanos now) {
  while (!calls_.empty() && calls_.front().time <= now) {
    std::function<void()> call = std::move(calls_.front().call);
    calls_.erase(calls_.begin());
    call();
  }
}

}  // namespace mazetest
