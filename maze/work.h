// What the maze's computations cost the processor. The machine has a
// processor of a given class and speed; code that computes tells the run
// time how many clock cycles its work took, so that a frame takes the
// machine time it took on the PC. The figures are cycles of a 486; the
// machine scales them for the processor it has.
#pragma once

#include <cstdint>

#include "platform/runtime/runtime.h"

namespace maze {

inline void Spend(uint32_t cycles) { rt::Compute(cycles); }

// The renderer's cost model, in 486 cycles, charged a few times a frame
// from counts of the work done. The drawing loops and the screen copy are
// priced from instruction and bus timings of a 486DX2-66 with an ISA VGA;
// the per-frame table work (projection and the passes over the objects) is
// the calibrated part: it brings the frame at the start view to about 2.6
// million cycles (docs/vaultrun-view.md gives the counts and the sums).
namespace cost {

// Loading a point, forming its offsets from the eye and testing them
// against the projection box.
constexpr uint32_t kPointTest = 40;
// A point inside the box: four 32-bit multiplications, two divisions and
// the stores, in the table code's far-pointer arithmetic (calibrated).
constexpr uint32_t kPointProjection = 2000;
// Per object and per occluder: the visibility test, the depth key, the far
// test and its share of the partition and the sort.
constexpr uint32_t kObjectVisibility = 400;
// Per occlusion test of an object against a wall.
constexpr uint32_t kOcclusionTest = 20;
// Per wall column: stepping the interpolation, the texture column division
// (IDIV, 43 cycles) and the step division, the entry into the pixel loop.
constexpr uint32_t kWallColumn = 150;
// Per pair of wall pixels: two texel loads that mostly miss the 486's 8 KiB
// cache (a column walks the texture 128 bytes at a time) and two stores
// down a column of the view buffer, which the write-through cache sends to
// memory one by one.
constexpr uint32_t kWallPixelPair = 34;
// Per sprite or ball pixel looked at.
constexpr uint32_t kFigurePixel = 12;
// Per sprite, per ball: the set-up, the clipping and the height records.
constexpr uint32_t kFigure = 600;
// Per byte of the view buffer cleared (string stores of double words).
constexpr uint32_t kClearedByte = 1;
// Per byte copied to the screen: four cycles of the 8.33 MHz ISA bus.
constexpr uint32_t kScreenByte = 32;

}  // namespace cost
}  // namespace maze
