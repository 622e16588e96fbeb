/*
 * Holds the current font and text settings, and installs the built-in font by spreading its six
 * bytes per character over sixteen row words in a heap block.
 */
#include "engine/fonts.h"

#include "engine/builtin_font.h"
#include "engine/engine_state.h"
#include "platform/runtime/runtime.h"

namespace engine {

pc::FarPtr FontGlyphs;
uint8_t FontWidth = 6;
uint8_t FontHeight = 6;
uint8_t FontKind = 0;
uint8_t FontProportional = 0;
std::array<uint8_t, 256> FontWidths{};

uint8_t TextInk = 15;
uint8_t TextPaper = 15;
uint8_t TextVertical = 0;

void InstallDefaultFont() {
  if (!FontGlyphs.IsNull()) {
    // The size follows the old FontKind, so the block is freed before that changes.
    rt::FreeMem(FontGlyphs,
                FontKind == 0 ? kMonoGlyphBytes : kColourGlyphBytes);
    FontGlyphs = {};
  }
  if (rt::MaxAvail() < kMonoGlyphBytes) {
    EngineError = 1;
    return;
  }
  FontGlyphs = rt::GetMem(kMonoGlyphBytes);
  FontKind = 0;
  FontWidth = 6;
  FontHeight = 6;
  FontProportional = 0;
  FontWidths.fill(6);
  // Each glyph row byte becomes the low byte of its row word.
  uint8_t* glyphs = rt::HostPtr(FontGlyphs);
  // The copy below leaves high bytes and rows 6 to 15 untouched.
  for (int i = 0; i < kMonoGlyphBytes; ++i) glyphs[i] = 0;
  // Character 65, row 2: byte 392 goes to offset 2084.
  for (int c = 0; c < 256; ++c)
    for (int r = 0; r < 6; ++r) glyphs[c * 32 + 2 * r] = kBuiltinFont[c * 6 + r];
}

}  // namespace engine
