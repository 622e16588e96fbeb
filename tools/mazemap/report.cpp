/*
 * Checks a map against the program's limits and writes it out as text. ProgramProblems gathers
 * messages and keeps going after the first, and DescribeMap prints them between its counts and its
 * tables. Neither changes the map. Objects and occluders refer to points by number, and these
 * numbers must already be valid indexes when the map arrives.
 */
#include "tools/mazemap/report.h"

#include <algorithm>
#include <bit>
#include <sstream>

#include "tools/mazemap/program_table.h"

namespace mazemap {

namespace {

// Looks the id up by value, not by position. 3 gives "3 MARBLE1" and 40 gives "40 (no texture)",
// so a bad number still prints.
std::string TextureLabel(uint8_t id) {
  for (const TextureName& t : kTextures) {
    if (t.id == id) return std::to_string(id) + " " + std::string(t.name);
  }
  return std::to_string(id) + " (no texture)";
}

std::string KindName(Kind kind) {
  switch (kind) {
    case Kind::kWallSegment: return "wall segment";
    case Kind::kSprite: return "sprite";
    case Kind::kBall: return "ball";
  }
  return "";
}

std::string PointLabel(const MapFile& map, uint16_t n) {
  const Point& p = map.points[n];
  return std::to_string(n) + " (" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
}

// A placement cell is open when none of its four map cells is blocked.
bool PlacementOpen(const MapFile& map, int x, int z) {
  const int cx = PlacementToMapCell(x), cz = PlacementToMapCell(z);
  return !map.Blocked(cx, cz) && !map.Blocked(cx + 1, cz) && !map.Blocked(cx, cz + 1) && !map.Blocked(cx + 1, cz + 1);
}

// Returns the first problem only, worded to follow "object N is ", or an empty string when there
// is none. A wall segment needs two different points and returns inside the switch; sprites and
// balls go on to the check below it, which wants both ends on one point.
std::string ObjectProblem(const MapFile& map, const TxtObj& o) {
  switch (o.kind) {
    case Kind::kWallSegment:
      if (o.texture > kLastWallTexture) return "a wall segment with texture " + TextureLabel(o.texture);
      if (o.a == o.b) return "a wall segment from a point to itself";
      return "";
    case Kind::kSprite:
      if (o.texture != kSpriteTexture) return "a sprite with texture " + TextureLabel(o.texture);
      break;
    // The texture is not checked for a ball, as the field holds its palette colour. Phase 360 is
    // refused: a full turn is written 0.
    case Kind::kBall:
      if (o.phase < 0 || o.phase > 359) return "a ball with phase " + std::to_string(o.phase) + ", not 0..359";
      break;
  }
  if (o.a != o.b) return "a " + KindName(o.kind) + " on two points (" + PointLabel(map, o.a) + ", " + PointLabel(map, o.b) + ")";
  return "";
}

}  // namespace

std::vector<std::string> ProgramProblems(const MapFile& map) {
  std::vector<std::string> problems;
  // Three creatures and three worms take 3 + 48 = 51 entries in each table, and the room is what
  // that leaves of the capacity. One message covers both tables even if just one is too full.
  if (map.points.size() > size_t(kMapPointRoom) || map.objects.size() > size_t(kMapObjectRoom)) {
    problems.push_back("the program adds " + std::to_string(kStartUpEntries) + " points and objects at start-up: the file may hold " +
                       std::to_string(kMapPointRoom) + " of each, not " + std::to_string(map.points.size()) + " and " +
                       std::to_string(map.objects.size()));
  }
  for (size_t i = 0; i < map.points.size(); ++i) {
    const Point& p = map.points[i];
    if (p.x < 0 || p.z < 0 || p.x >= kWorldSize || p.z >= kWorldSize) {
      problems.push_back("point " + PointLabel(map, uint16_t(i)) + " lies outside the grid");
    }
  }
  for (size_t i = 0; i < map.objects.size(); ++i) {
    const std::string problem = ObjectProblem(map, map.objects[i]);
    if (!problem.empty()) problems.push_back("object " + std::to_string(i) + " is " + problem);
  }
  const Bounds& b = map.bounds;
  // The span is the difference of the bounds, not the number of cells: x from 10 to 290 is 280 and
  // passes, 10 to 291 is reported.
  if (b.max_x - b.min_x > kMapScreenMaxWidth || b.max_z - b.min_z > kMapScreenMaxDepth) {
    problems.push_back("the map bounds span " + std::to_string(b.max_x - b.min_x) + " x " + std::to_string(b.max_z - b.min_z) +
                       " map cells; the map screen fits " + std::to_string(kMapScreenMaxWidth) + " x " +
                       std::to_string(kMapScreenMaxDepth));
  }
  for (const Placement& p : kPlacements) {
    if (!PlacementOpen(map, p.x, p.z)) {
      problems.push_back("the " + std::string(PlacedName(p.what)) + "'s placement cell (" + std::to_string(p.x) + ", " +
                         std::to_string(p.z) + ") is blocked");
    }
  }
  return problems;
}

std::string DescribeMap(const MapFile& map) {
  std::ostringstream out;
  // by_kind is indexed by the numeric value of Kind, and the output below takes 0 as wall
  // segments, 1 as sprites and 2 as balls, so reordering the enum would swap the labels.
  // by_texture has a slot for each byte value, so wrong texture numbers are counted too.
  int by_kind[3] = {}, by_texture[256] = {};
  for (const TxtObj& o : map.objects) {
    ++by_kind[int(o.kind)];
    if (o.kind == Kind::kWallSegment) ++by_texture[o.texture];
  }
  const Bounds& b = map.bounds;
  int blocked = 0;
  // One set bit is one blocked map cell: a byte of 0x13 adds 3.
  for (uint8_t byte : map.wall_bits) blocked += std::popcount(byte);
  out << "points: " << map.points.size() << " (room for " << kMapPointRoom << ")\n"
      << "objects: " << map.objects.size() << " (room for " << kMapObjectRoom << "): " << by_kind[0]
      << " wall segments, " << by_kind[1] << " sprites, " << by_kind[2] << " balls\n";
  for (int t = 0; t < 256; ++t) {
    if (by_texture[t]) out << "  texture " << TextureLabel(uint8_t(t)) << ": " << by_texture[t] << " segments\n";
  }
  out << "occluders: " << map.walls.size() << " (at most " << kWallCapacity << ")\n"
      << "bounds: map cells (" << b.min_x << ", " << b.min_z << ") to (" << b.max_x << ", " << b.max_z << ")\n"
      << "blocked map cells: " << blocked << "\n";
  for (const Placement& p : kPlacements) {
    out << "placement " << PlacedName(p.what) << " (" << p.x << ", " << p.z << "): "
        << (PlacementOpen(map, p.x, p.z) ? "open" : "BLOCKED") << "\n";
  }
  // Gathered before printing because the count comes ahead of the messages.
  const std::vector<std::string> problems = ProgramProblems(map);
  out << "problems: " << (problems.empty() ? "none" : std::to_string(problems.size())) << "\n";
  for (const std::string& p : problems) out << "  " << p << "\n";
  out << "\npoints\n";
  for (size_t i = 0; i < map.points.size(); ++i) out << "  " << PointLabel(map, uint16_t(i)) << "\n";
  out << "\nobjects\n";
  for (size_t i = 0; i < map.objects.size(); ++i) {
    const TxtObj& o = map.objects[i];
    out << "  " << i << ": " << KindName(o.kind) << " " << PointLabel(map, o.a);
    // Sprites and balls are expected on one point; a differing second point shows up among the
    // problems instead.
    if (o.kind == Kind::kWallSegment) out << " to " << PointLabel(map, o.b);
    out << (o.kind == Kind::kBall ? ", colour " + std::to_string(o.texture) + ", phase " + std::to_string(o.phase)
                                  : ", texture " + TextureLabel(o.texture))
        << "\n";
  }
  out << "\noccluders\n";
  for (size_t i = 0; i < map.walls.size(); ++i) {
    out << "  " << i << ": " << PointLabel(map, map.walls[i].a) << " to " << PointLabel(map, map.walls[i].b) << "\n";
  }
  return out.str();
}

}  // namespace mazemap
