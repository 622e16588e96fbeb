#include "platform/vga/default_palette.h"

namespace pc {

namespace {

using Palette = std::array<uint8_t, 768>;

void Put(Palette& palette, int colour, int red, int green, int blue) {
  palette[3 * colour] = uint8_t(red);
  palette[3 * colour + 1] = uint8_t(green);
  palette[3 * colour + 2] = uint8_t(blue);
}

// The CGA colours: intensity adds 21 to every component, and colour 6 is
// brown rather than dark yellow.
void PutTextColours(Palette& palette) {
  for (int c = 0; c < 16; ++c) {
    int bright = (c & 8) ? 21 : 0;
    int red = ((c & 4) ? 42 : 0) + bright;
    int green = ((c & 2) ? 42 : 0) + bright;
    int blue = ((c & 1) ? 42 : 0) + bright;
    if (c == 6) green = 21;
    Put(palette, c, red, green, blue);
  }
}

void PutGreyRamp(Palette& palette) {
  constexpr int kLevels[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                               28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) Put(palette, 16 + i, kLevels[i], kLevels[i], kLevels[i]);
}

// Nine runs of a hue circle with four steps per edge: blue, magenta, red,
// yellow, green, cyan and back towards blue. Each step moves one component
// one level up or down; a run starts at (low, low, high).
void PutHueRuns(Palette& palette) {
  constexpr int kLevelSets[9][5] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // Per edge: the component that moves (0 red, 1 green, 2 blue) and its
  // direction.
  constexpr int kMoving[6] = {0, 2, 1, 0, 2, 1};
  constexpr int kDirection[6] = {+1, -1, +1, -1, +1, -1};
  for (int run = 0; run < 9; ++run) {
    int level[3] = {0, 0, 4};
    for (int step = 0; step < 24; ++step) {
      const int* set = kLevelSets[run];
      Put(palette, 32 + 24 * run + step, set[level[0]], set[level[1]], set[level[2]]);
      int edge = step / 4;
      level[kMoving[edge]] += kDirection[edge];
    }
  }
}

Palette Build() {
  Palette palette{};  // 248..255 stay black
  PutTextColours(palette);
  PutGreyRamp(palette);
  PutHueRuns(palette);
  return palette;
}

}  // namespace

const std::array<uint8_t, 768>& DefaultPalette() {
  static const Palette palette = Build();
  return palette;
}

}  // namespace pc
