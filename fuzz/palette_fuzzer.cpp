// LoadPalette on arbitrary files: the first input byte is the first colour,
// the rest is the file. A palette read holds its colours from that colour
// on, every component 0..63, and the colours in force everywhere else; a
// refused file leaves the palette as it was, with its error. A palette read
// goes into the DAC with its shadow table, as a program shows it.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/palette.h"
#include "fuzz/loader_harness.h"

namespace {

using loader_fuzz::Check;

void CheckRead(const engine::PaletteData& palette, uint8_t start, uint16_t colours) {
  const auto first = palette.begin() + 3 * start, end = first + 3 * colours;
  Check(colours >= 1 && start + colours <= 256);
  Check(std::all_of(first, end, [](uint8_t c) { return c <= 63; }));
  Check(std::equal(palette.begin(), first, engine::CurrentPalette.begin()));
  Check(std::equal(end, palette.end(), engine::CurrentPalette.begin() + (end - palette.begin())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  loader_fuzz::Harness& machine = loader_fuzz::Machine();
  machine.WriteLibrary(data + 1, size - 1);
  const uint8_t start = data[0];
  engine::PaletteData palette;
  palette.fill(0xEE);  // no colour of a palette read
  const engine::PaletteData untouched = palette;
  const uint16_t colours = engine::LoadPalette("LIB.DAT", start, palette);
  if (colours == 0) {
    Check(palette == untouched);
    Check(engine::EngineError == 2 || engine::EngineError == 15 || engine::EngineError == 16);
  } else {
    Check(engine::EngineError == 0);
    CheckRead(palette, start, colours);
    engine::SetPalette(palette, true);
  }
  machine.Reset();
  return 0;
}
