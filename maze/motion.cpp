// The eye, the creatures and the worms: one mover with one wall test for
// all of them, in 8.8 fixed point.
#include "maze/motion.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "maze/keyboard.h"
#include "maze/program_state.h"
#include "maze/video.h"
#include "maze/work.h"
#include "platform/runtime/runtime.h"

namespace maze {

int16_t EyeX = 0, EyeZ = 0;
int32_t EyeFixX = 0, EyeFixZ = 0;
int16_t EyeAngle = 0;

Creature* Creatures[kMaxCreatures] = {};
int16_t NumOfCreats = 0;
Worm* Worms[kMaxWorms] = {};
int16_t NumOfWorms = 0;

namespace {

// The wall test looks this far ahead, in half world units: 74.5 units
// toward +x or +z, 42.5 units toward -x or -z.
constexpr int32_t kReachPositive = 149;
constexpr int32_t kReachNegative = 85;

constexpr int16_t kWormStep = 24;          // world units per frame
constexpr int16_t kPhaseStep = 32;         // degrees per frame and segment
constexpr int16_t kMaxTurnSpeed = 16;
constexpr int16_t kMaxMoveSpeed = 32;
constexpr int16_t kMouseCentreX = 16;
constexpr int16_t kMouseCentreY = 32;

// What a 486 spends on one creature (two 32-bit divisions, the mover and
// its four bitmap tests), on one worm head (the same mover, the random
// draw) and on passing the phase and the point down one worm segment.
constexpr uint32_t kCreatureCycles = 320;
constexpr uint32_t kWormHeadCycles = 260;
constexpr uint32_t kWormSegmentCycles = 40;

int16_t NormalisedAngle(int32_t angle) {
  angle %= 360;
  if (angle < 0) angle += 360;
  return int16_t(angle);
}

// Twice the world coordinate of a fixed-point value, truncating.
int32_t Doubled(int32_t fix) { return fix * 2 / 256; }
int16_t MapCell(int32_t doubled) { return int16_t(doubled / 64); }

template <typename Record>
Record* NewRecord() {
  return new (AllocateBlock(sizeof(Record))) Record{};
}

WorldPoint& PointOf(const TxtObj& obj) { return Points[obj.PointA]; }

// One step of a speed option while plus or minus is held.
void StepSpeed(int16_t& speed, int16_t limit) {
  if (KeyDown[kPadPlus] && speed < limit)
    ++speed;
  else if (KeyDown[kPadMinus] && speed > 1)
    --speed;
}

void SteerWithMouse() {
  const int16_t mx = int16_t((MouseX() - kMouseCentreX) / 2);
  const int16_t my = int16_t(kMouseCentreY - MouseY());
  MouseSetPos(kMouseCentreX, kMouseCentreY);
  if (my < 0)
    MoveEye(180, int16_t(-my));
  else
    MoveEye(0, my);
  if (KeyDown[kAlt])
    MoveEye(int16_t(SignOf(mx) * 90), int16_t(std::abs(mx)));
  else
    TurnEye(mx);
}

// The speed factors of a creature on each axis: mode 1 lines up in x
// first, mode 2 in z first, mode 0 heads straight for the eye.
void CreatureFactors(uint8_t mode, int32_t dx, int32_t dz, int32_t& a, int32_t& b) {
  a = 8;
  b = 8;
  if (mode == 1) (std::abs(dx) > 4 ? b : a) = 1;
  if (mode == 2) (std::abs(dz) > 4 ? a : b) = 1;
}

// Heading of the quadrant the eye lies in; only the wall test uses it.
int16_t QuadrantHeading(int32_t dx, int32_t dz) {
  if (dx < 0) return dz >= 0 ? 315 : 225;
  return dz >= 0 ? 45 : 135;
}

void UpdateCreature(Creature& creature) {
  WorldPoint& p = PointOf(*creature.TxtObjRef);
  const int32_t dx = int32_t(EyeX) - p.x;
  const int32_t dz = int32_t(EyeZ) - p.z;
  const int32_t m = std::max<int32_t>({std::abs(dx), std::abs(dz), 1});
  int32_t a, b;
  CreatureFactors(creature.Mode, dx, dz, a, b);
  const int32_t vx = a * 256 * dx / m;
  const int32_t vz = b * 256 * dz / m;
  MoveWithCollision(creature.FixX, creature.FixZ, p.x, p.z, int16_t(vx), int16_t(vz),
                    QuadrantHeading(dx, dz));
  Spend(kCreatureCycles);
}

// Each segment takes the place and phase its front neighbour had, so the
// body follows the head and the bobbing travels down it.
void FollowHead(Worm& worm) {
  for (int16_t k = int16_t(worm.Length - 1); k >= 1; --k) {
    TxtObj& segment = *worm.Segments[k];
    const TxtObj& ahead = *worm.Segments[k - 1];
    segment.Phase = ahead.Phase;
    PointOf(segment) = PointOf(ahead);
    Spend(kWormSegmentCycles);
  }
}

void Wander(Worm& worm) {
  if ((Random16() & 15) == 0) worm.TurnRate = int16_t(Random16() % 17 - 8);
  worm.Heading = NormalisedAngle(worm.Heading + worm.TurnRate);
}

void UpdateWorm(Worm& worm) {
  FollowHead(worm);
  Wander(worm);
  TxtObj& head = *worm.Segments[0];
  WorldPoint& p = PointOf(head);
  MoveWithCollision(worm.FixX, worm.FixZ, p.x, p.z,
                    int16_t(SinTable[worm.Heading] * kWormStep),
                    int16_t(CosTable[worm.Heading] * kWormStep), worm.Heading);
  head.Phase = int16_t((head.Phase + kPhaseStep) % 360);
  Spend(kWormHeadCycles);
}

}  // namespace

void PlaceEye(int16_t cell_x, int16_t cell_z, int16_t heading) {
  EyeX = cell_x;
  EyeZ = cell_z;
  CellToWorld(EyeX, EyeZ);
  EyeFixX = int32_t(EyeX) * 256;
  EyeFixZ = int32_t(EyeZ) * 256;
  EyeAngle = heading;
}

void TurnEye(int16_t delta) { EyeAngle = NormalisedAngle(int32_t(EyeAngle) + delta); }

void MoveEye(int16_t relative, int16_t speed) {
  const int16_t h = NormalisedAngle(int32_t(EyeAngle) + relative);
  MoveWithCollision(EyeFixX, EyeFixZ, EyeX, EyeZ, int16_t(SinTable[h] * speed),
                    int16_t(CosTable[h] * speed), h);
}

bool BlockedX(int32_t fix_x, int32_t fix_z, int16_t heading) {
  if (!WallCollision) return false;
  const int16_t cz = MapCell(Doubled(fix_z));
  const bool toward_plus_x = heading >= 0 && heading < 180;
  const int16_t cx = MapCell(Doubled(fix_x) + (toward_plus_x ? kReachPositive : -kReachNegative));
  return IsWallCell(cx, cz) || IsWallCell(cx, int16_t(cz + 1));
}

bool BlockedZ(int32_t fix_x, int32_t fix_z, int16_t heading) {
  if (!WallCollision) return false;
  const int16_t cx = MapCell(Doubled(fix_x));
  const bool toward_minus_z = heading >= 90 && heading < 270;
  const int16_t cz = MapCell(Doubled(fix_z) + (toward_minus_z ? -kReachNegative : kReachPositive));
  return IsWallCell(cx, cz) || IsWallCell(int16_t(cx + 1), cz);
}

// Each axis is tested alone (the z test from the old x), so a move into a
// wall at an angle keeps its free component and slides along the wall.
void MoveWithCollision(int32_t& fix_x, int32_t& fix_z, int16_t& x, int16_t& z,
                       int16_t dx, int16_t dz, int16_t heading) {
  const int32_t new_x = fix_x + dx;
  const int32_t new_z = fix_z + dz;
  const int32_t moved_x = BlockedX(new_x, fix_z, heading) ? fix_x : new_x;
  const int32_t moved_z = BlockedZ(fix_x, new_z, heading) ? fix_z : new_z;
  fix_x = moved_x;
  fix_z = moved_z;
  x = int16_t(moved_x / 256);
  z = int16_t(moved_z / 256);
}

void ReadControls() {
  if (MousePresent) SteerWithMouse();
  if (KeyDown[kPadPlus] || KeyDown[kPadMinus]) AdjustSpeed();
  const bool sideways = KeyDown[kAlt] != 0;
  if (KeyDown[kRight]) {
    if (sideways) MoveEye(90, MoveSpeed); else TurnEye(TurnSpeed);
  }
  if (KeyDown[kLeft]) {
    if (sideways) MoveEye(-90, MoveSpeed); else TurnEye(int16_t(-TurnSpeed));
  }
  if (KeyDown[kUp])
    MoveEye(0, MoveSpeed);
  else if (KeyDown[kDown])
    MoveEye(180, MoveSpeed);
}

// The border shows the speed being changed: move speeds in the blues
// 129..191, turn speeds in the greys 195..255. The two retrace waits pace
// the change to one step per two retraces.
void AdjustSpeed() {
  WaitRetrace();
  if (KeyDown[kAlt]) {
    StepSpeed(TurnSpeed, kMaxTurnSpeed);
    SetBorder(uint8_t(TurnSpeed * 64 / kMaxTurnSpeed + 191));
  } else {
    StepSpeed(MoveSpeed, kMaxMoveSpeed);
    SetBorder(uint8_t(MoveSpeed * 64 / kMaxMoveSpeed + 127));
  }
  WaitRetrace();
}

void AddCreature(int16_t cell_x, int16_t cell_z, uint8_t texture, uint8_t mode) {
  if (NumOfCreats == kMaxCreatures) FatalError("\"Creatures\" array full!");
  Creature* creature = NewRecord<Creature>();
  creature->TxtObjRef = Obj[AddTxtObj(cell_x, cell_z, kSprite, texture, 0)];
  const WorldPoint& p = PointOf(*creature->TxtObjRef);
  creature->FixX = int32_t(p.x) * 256;
  creature->FixZ = int32_t(p.z) * 256;
  creature->Mode = mode;
  Creatures[NumOfCreats++] = creature;
}

void UpdateCreatures() {
  for (int16_t i = 0; i < NumOfCreats; ++i) UpdateCreature(*Creatures[i]);
}

// All segments start on one spot, each with its own point, so the body
// unrolls behind the head as it moves.
void AddWorm(int16_t cell_x, int16_t cell_z, int16_t length, uint8_t colour) {
  if (NumOfWorms == kMaxWorms) FatalError("\"Worms\" array full!");
  if (length > kMaxWormLength) FatalError("Too long Worm!");
  if (length < 1) FatalError("Too short Worm!");
  Worm* worm = NewRecord<Worm>();
  worm->Length = length;
  worm->Heading = 0;
  worm->TurnRate = 0;
  for (int16_t k = 0; k < length; ++k)
    worm->Segments[k] = Obj[AddTxtObj(cell_x, cell_z, kBall, uint8_t(colour - k),
                                      int16_t(k * kPhaseStep % 360))];
  const WorldPoint& head = PointOf(*worm->Segments[0]);
  worm->FixX = int32_t(head.x) * 256;
  worm->FixZ = int32_t(head.z) * 256;
  Worms[NumOfWorms++] = worm;
}

void UpdateWorms() {
  for (int16_t i = 0; i < NumOfWorms; ++i) UpdateWorm(*Worms[i]);
}

}  // namespace maze
