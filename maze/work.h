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
// from counts of the work done (docs/vaultrun-view.md explains the figures
// and their calibration).
namespace cost {

// Loading a point, forming its offsets from the eye and testing them
// against the projection box.
constexpr uint32_t kPointTest = 14;
// A point inside the box: four multiplications, two divisions, the stores.
constexpr uint32_t kPointProjection = 160;
// Per object or occluding wall: the visibility test, the depth key (two
// multiplications), the far test and its share of the sort.
constexpr uint32_t kObjectVisibility = 48;
// Per occlusion test of an object against a wall.
constexpr uint32_t kOcclusionTest = 8;
// Per wall column: stepping the interpolation, the texture column division
// and the step division, the entry into the pixel loop.
constexpr uint32_t kWallColumn = 130;
// Per pair of wall pixels: two texel loads that mostly miss the 486's 8 KiB
// cache (a column walks the texture 128 bytes at a time) and two stores
// down a column of the view buffer.
constexpr uint32_t kWallPixelPair = 22;
// Per sprite or ball pixel looked at.
constexpr uint32_t kFigurePixel = 9;
// Per sprite, per ball: the set-up, the clipping and the height records.
constexpr uint32_t kFigure = 400;
// Per byte of the view buffer cleared (string stores to main memory).
constexpr uint32_t kClearedByte = 1;
// Per byte copied to the screen: string moves to an ISA VGA, whose memory
// takes several bus cycles of 8.33 MHz per 16-bit transfer.
constexpr uint32_t kScreenByte = 30;

}  // namespace cost
}  // namespace maze
