// Everything that moves: the eye (arrow keys or mouse), the creatures that
// chase it and the worms that wander and bob, all in 8.8 fixed point with
// the same wall test, so that they slide along walls.
#pragma once

#include <cstdint>

#include "maze/world.h"

namespace maze {

constexpr int16_t kMaxCreatures = 8;
constexpr int16_t kMaxWorms = 4;
constexpr int16_t kMaxWormLength = 16;

extern int16_t EyeX, EyeZ;
extern int32_t EyeFixX, EyeFixZ;
extern int16_t EyeAngle;

struct Creature {
  TxtObj* TxtObjRef;
  int32_t FixX, FixZ;
  uint8_t Mode;  // 0 straight, 1 x first, 2 z first
};
struct Worm {
  int32_t FixX, FixZ;
  int16_t Heading;
  int16_t TurnRate;
  int16_t Length;
  TxtObj* Segments[kMaxWormLength];  // segment 0 is the head
};

extern Creature* Creatures[kMaxCreatures];
extern int16_t NumOfCreats;
extern Worm* Worms[kMaxWorms];
extern int16_t NumOfWorms;

void PlaceEye(int16_t cell_x, int16_t cell_z, int16_t heading);
void TurnEye(int16_t delta);
void MoveEye(int16_t relative, int16_t speed);
bool BlockedX(int32_t fix_x, int32_t fix_z, int16_t heading);
bool BlockedZ(int32_t fix_x, int32_t fix_z, int16_t heading);
void MoveWithCollision(int32_t& fix_x, int32_t& fix_z, int16_t& x, int16_t& z,
                       int16_t dx, int16_t dz, int16_t heading);
void ReadControls();
void AdjustSpeed();
void AddCreature(int16_t cell_x, int16_t cell_z, uint8_t texture, uint8_t mode);
void UpdateCreatures();
void AddWorm(int16_t cell_x, int16_t cell_z, int16_t length, uint8_t colour);
void UpdateWorms();

}  // namespace maze
