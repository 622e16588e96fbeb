// LoadFont on arbitrary font files, then a text drawn with the font in force
// into a page and made into a sprite. The first input byte sets the
// direction, the paper and the page, the next two the position (off every
// edge of the screen as well); the rest is the file. A refused file leaves
// the font as it was; drawing touches no pixel outside the text's box, and
// the text's sprite is one the engine can hold.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/draw.h"
#include "engine/text.h"
#include "fuzz/loader_harness.h"

namespace {

using loader_fuzz::Check;

// Characters from all over the set, the empty glyph 0 among them.
constexpr std::string_view kText("Vault 94\0\x7F\xB0\xFF", 12);

struct Font {
  uint8_t width, height, kind, proportional;
  std::array<uint8_t, 256> widths;
  bool operator==(const Font&) const = default;
};

Font CurrentFont() {
  return {engine::FontWidth, engine::FontHeight, engine::FontKind, engine::FontProportional,
          engine::FontWidths};
}

// What the loader left: a font the drawing code can trust, or the old one
// with the error of a refused file.
void CheckLoad(const Font& before) {
  const Font now = CurrentFont();
  Check(!engine::FontGlyphs.IsNull());
  Check(now.width <= 15 && now.height >= 1 && now.height <= 16 && now.kind <= 1);
  switch (engine::EngineError) {
    case 0:
    case 1:  // no room for the glyphs: the built-in font is back
      break;
    case 2:
    case 18:
      Check(now == before);
      break;
    default:
      Check(false);
  }
}

struct Box {
  int x1, y1, x2, y2;  // inclusive
  bool Holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The cells the text takes: advances side by side, or stacked rows of
// the widest advance.
Box TextBox(int x, int y) {
  if (engine::TextVertical == 0)
    return {x, y, x + engine::TextWidth(kText) - 1, y + engine::FontHeight - 1};
  int widest = 0;
  for (uint8_t ch : kText) widest = std::max<int>(widest, engine::FontWidths[ch]);
  return {x, y, x + widest - 1, y + int(kText.size()) * engine::FontHeight - 1};
}

// Screen images: W and H words, then four runs; run k holds the columns
// k, k + 4, ... of the screen, 200 rows of (320 + 3 - k) / 4 bytes. Each
// row of each run must be the same outside the box's columns, and rows
// outside the box the same throughout.
constexpr int kScreenWidth = 320, kScreenHeight = 200;

bool SameBytes(const uint8_t* a, const uint8_t* b, int from, int to) {
  return from >= to || std::memcmp(a + from, b + from, size_t(to - from)) == 0;
}

// The first column of plane k at or after screen column x.
int PlaneColumn(int x, int k) { return x <= k ? 0 : (x - k + 3) / 4; }

void CheckDrawnInside(const Box& box, pc::FarPtr before, pc::FarPtr after) {
  const uint8_t* a = rt::HostPtr(before);
  const uint8_t* b = rt::HostPtr(after);
  int run = 4;
  for (int k = 0; k < 4; ++k) {
    const int row_bytes = (kScreenWidth + 3 - k) / 4;
    const int left = std::min(PlaneColumn(box.x1, k), row_bytes);
    const int right = std::min(PlaneColumn(box.x2 + 1, k), row_bytes);
    for (int y = 0; y < kScreenHeight; ++y, run += row_bytes) {
      if (y < box.y1 || y > box.y2 || right <= left)
        Check(SameBytes(a, b, run, run + row_bytes));
      else
        Check(SameBytes(a, b, run, run + left) && SameBytes(a, b, run + right, run + row_bytes));
    }
  }
}

void DrawAndCheck(int16_t x, int16_t y, uint16_t page) {
  const pc::FarPtr before = engine::GetImage(0, 0, kScreenWidth - 1, kScreenHeight - 1, page);
  engine::WriteTextToPage(x, y, page, kText);
  const pc::FarPtr after = engine::GetImage(0, 0, kScreenWidth - 1, kScreenHeight - 1, page);
  Check(!before.IsNull() && !after.IsNull());
  CheckDrawnInside(TextBox(x, y), before, after);
  engine::FreeImage(after);
  engine::FreeImage(before);
}

// A sprite of the text, or error 4 for one too large for a record.
void MakeSprite() {
  engine::EngineError = 0;
  engine::TextToSprite(kText, 1);
  Check(engine::EngineError == 0 ? engine::SpriteSeg[1] != 0 : engine::EngineError == 4);
  loader_fuzz::CheckHeldRecords();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  loader_fuzz::Harness& machine = loader_fuzz::Machine();
  machine.WriteLibrary(data + 3, size - 3);
  const uint8_t how = data[0];
  engine::TextVertical = how & 1;
  engine::TextPaper = how & 2 ? 3 : engine::TextInk;
  const uint16_t page = (how >> 2) & 3;
  const Font before = CurrentFont();
  engine::LoadFont("LIB.DAT");
  CheckLoad(before);
  DrawAndCheck(int16_t(int8_t(data[1]) * 3), int16_t(int8_t(data[2]) * 2), page);
  MakeSprite();
  machine.Reset();
  return 0;
}
