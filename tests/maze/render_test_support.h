// What the projection and renderer tests share: a small world built
// straight into the unit tables (points, objects, occluders owned by the
// test), textures made from a rule, and the eye.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "maze/motion.h"
#include "maze/projection.h"
#include "maze/render.h"
#include "maze/textures.h"
#include "maze/world.h"

namespace mazetest {

// Empties the world tables, the screen values of every point and the eye.
inline void ClearWorld() {
  maze::NumOfPoints = 0;
  maze::NumOfTxtObjs = 0;
  maze::NumOfWalls = 0;
  maze::NumOfVisTxtObjs = 0;
  maze::NumOfVisWalls = 0;
  std::fill(std::begin(maze::ScreenX), std::end(maze::ScreenX), int16_t{0});
  std::fill(std::begin(maze::ScreenH), std::end(maze::ScreenH), uint16_t{0});
  maze::EyeX = 0;
  maze::EyeZ = 0;
  maze::EyeAngle = 0;
}

// A world whose records live as long as it does.
class Scene {
 public:
  Scene() { ClearWorld(); }

  uint16_t Point(int16_t x, int16_t z) {
    maze::Points[maze::NumOfPoints] = {x, z};
    return uint16_t(maze::NumOfPoints++);
  }
  maze::TxtObj& Object(uint8_t kind, uint16_t a, uint16_t b, uint8_t texture,
                       int16_t phase = 0) {
    maze::TxtObj& o = objects_.emplace_back();
    o = {0, a, b, texture, kind, phase};
    maze::Obj[maze::NumOfTxtObjs++] = &o;
    return o;
  }
  maze::TxtObj& Segment(uint16_t a, uint16_t b, uint8_t texture = 0) {
    return Object(maze::kWallSegment, a, b, texture);
  }
  maze::TxtObj& Sprite(uint16_t p, uint8_t texture = 1) {
    return Object(maze::kSprite, p, p, texture);
  }
  maze::TxtObj& Ball(uint16_t p, uint8_t colour, int16_t phase = 0) {
    return Object(maze::kBall, p, p, colour, phase);
  }
  maze::Wall& Occluder(uint16_t a, uint16_t b) {
    maze::Wall& w = walls_.emplace_back();
    w = {0, a, b};
    maze::Walls[maze::NumOfWalls++] = &w;
    return w;
  }
  // Screen values set by hand, for the tests of what follows projection.
  uint16_t ScreenPoint(int16_t x, uint16_t h) {
    const uint16_t p = Point(0, 0);
    maze::ScreenX[p] = x;
    maze::ScreenH[p] = h;
    return p;
  }

 private:
  std::deque<maze::TxtObj> objects_;
  std::deque<maze::Wall> walls_;
};

// A texture of `columns` x `rows` whose texel at (row, column) is `rule`.
inline std::vector<uint8_t> MakeTexture(int columns, int rows,
                                        const std::function<uint8_t(int, int)>& rule) {
  std::vector<uint8_t> texels(size_t(columns) * size_t(rows));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) texels[size_t(r * columns + c)] = rule(r, c);
  }
  return texels;
}

inline uint8_t ViewPixel(int column, int row) {
  return maze::ViewBuffer[row * maze::kViewWidth + column];
}

}  // namespace mazetest
