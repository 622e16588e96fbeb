// LoadMap on arbitrary files, with the start-up's textures in the table.
// A map that loads must hold only what the renderer and the movement code
// take on trust: point numbers inside the file's points, kinds 0..2,
// textures of the size their kind draws, points and bounds on the grid.
#include <cstddef>
#include <cstdint>

#include "fuzz/maze_harness.h"
#include "maze/textures.h"
#include "maze/world.h"

namespace {

using namespace maze;

void PretendStartUpTextures() {
  NumOfTxts = 13;
  for (int n = 0; n < kMaxTextures; ++n) SkinKinds[n] = n == 12 ? kSpriteTexture : kWallTexture;
}

bool OnGrid(int16_t cell) { return cell >= 0 && cell < 256; }

void CheckTables() {
  using maze_fuzz::Check;
  Check(NumOfPoints >= 0 && NumOfPoints <= kMaxPoints);
  Check(NumOfTxtObjs >= 0 && NumOfTxtObjs <= kMaxTxtObjs);
  Check(NumOfWalls >= 0 && NumOfWalls <= kMaxWalls);
  for (int i = 0; i < NumOfPoints; ++i) Check(OnGrid(Points[i].x / 32) && OnGrid(Points[i].z / 32));
  for (int i = 0; i < NumOfTxtObjs; ++i) {
    const TxtObj& o = *Obj[i];
    Check(o.Kind <= kBall && o.PointA < NumOfPoints && o.PointB < NumOfPoints);
    if (o.Kind != kBall) Check(o.TextureId < NumOfTxts && SkinKinds[o.TextureId] == o.Kind);
  }
  for (int i = 0; i < NumOfWalls; ++i)
    Check(Walls[i]->PointA < NumOfPoints && Walls[i]->PointB < NumOfPoints);
  Check(OnGrid(MapBounds.MinX) && OnGrid(MapBounds.MaxX) && MapBounds.MinX <= MapBounds.MaxX);
  Check(OnGrid(MapBounds.MinZ) && OnGrid(MapBounds.MaxZ) && MapBounds.MinZ <= MapBounds.MaxZ);
  for (int16_t c = -2; c < 258; c += 13) IsWallCell(c, int16_t(255 - c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  maze_fuzz::Harness& machine = maze_fuzz::Machine();
  machine.WriteFile("VAULTRUN.MAP", data, size);
  machine.Run([] {
    MapGridSetUp();
    PretendStartUpTextures();
    LoadMap("VAULTRUN.MAP");
    CheckTables();
  });
  return 0;
}
