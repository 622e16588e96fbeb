// Projection of the world points for the current eye, culling of objects
// off screen, behind the eye or too far, depth keys, hidden-face removal
// behind the occluding walls, and the far-to-near sort of what is left.
// The object and wall tables are partitioned in place: the visible ones
// stand first.
#pragma once

#include <cstdint>

#include "maze/world.h"

namespace maze {

constexpr int16_t BehindEye = 16000;
constexpr int16_t kProjectionBox = 1664;
constexpr int32_t kFarLimitSquared = 2560000;  // 1600 units

extern int16_t ViewX[kMaxPoints];
extern int16_t ViewZ[kMaxPoints];
extern int16_t ScreenX[kMaxPoints];
extern uint16_t ScreenH[kMaxPoints];
extern int16_t NumOfVisTxtObjs;
extern int16_t NumOfVisWalls;
// The points the last projection found inside the projection box (what its
// work is charged by).
extern int16_t NumOfProjectedPoints;

// The two projectors: the 32-bit one is the reference; the 16-bit one is
// what a 286 runs.
void ProjectPoints32();
void ProjectPoints16();

void CullTxtObjs();
void KeyTxtObjs();
void FarCullTxtObjs();
void CullWalls();
void KeyWalls();
void FarCullWalls();
void SortWalls();
void SortTxtObjs();
void OccludeTxtObjs();

}  // namespace maze
