// The maze map tool: the compiler's faces, corners, occupancy bits and
// errors, the map-file reader's refusals, and the maze the build makes,
// checked against what the program does with a map.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tools/formats/tool_support.h"
#include "tools/mazemap/compiler.h"
#include "tools/mazemap/map_file.h"
#include "tools/mazemap/program_table.h"

namespace {

using mazemap::Kind;
using mazemap::MapFile;
using mazemap::Point;

// Placement cell 10 is where the test drawings start: map cell 148,
// world 4736.
constexpr int kOrigin = 10;

// A drawing placed with its south-west character in placement cell
// (kOrigin, kOrigin), with the keys our tests use.
std::string Source(const std::string& rows, const std::string& extra_keys = "") {
  return "origin " + std::to_string(kOrigin) + " " + std::to_string(kOrigin) +
         "\nkey # wall 0\nkey N wall 1\nkey E wall 2\nkey S wall 3\nkey W wall 4\nkey g sprite\nkey o ball 95 45\n" +
         extra_keys + "begin maze\n" + rows + "end\n";
}

// Small drawings need not hold the program's placement cells.
mazemap::CompiledMaze Compile(const std::string& text, bool check_placements = false) {
  // With the placement check left off, a drawing of a few cells compiles even though it holds none
  // of the cells the program places things in.
  return mazemap::CompileMaze(mazemap::ParseMazeSource(text), {.check_placements = check_placements});
}

// Compiles with the placement check on, so a source that is otherwise good must also hold the
// program's placement cells. Only std::invalid_argument is turned into text; another exception
// type escapes and fails the calling test.
std::string CompileError(const std::string& text) {
  try {
    Compile(text, true);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  // This text contains none of the expected messages, so a source that compiles by mistake fails
  // the caller's search and shows up in its output.
  return "(no error)";
}

// The column the program projects a point to, for an eye at (ex, ez) with
// a heading of 0, 90, 180 or 270 degrees; +infinity behind the eye.
double ScreenX(const Point& p, double ex, double ez, int heading) {
  // Rounding to whole 256ths makes sine and cosine exactly 0 or 256 in size at the four headings,
  // so no tiny remainder of cos(90) leaks in. The factor 256 cancels in lateral / depth: a point
  // 32 to the left and 32 ahead gives -8192 * 192 / 8192 + 128 = -64.
  const double c = std::lround(std::cos(heading * M_PI / 180) * 256);
  const double s = std::lround(std::sin(heading * M_PI / 180) * 256);
  const double dx = p.x - ex, dz = p.z - ez;
  const double lateral = c * dx - s * dz, depth = s * dx + c * dz;
  // For whole-unit positions depth is a multiple of 256 here, so "less than 1" means level with
  // the eye or behind it. The test also keeps the division away from zero.
  return depth < 1 ? INFINITY : lateral * 192 / depth + 128;
}

// The map cells on either side of the middle of a segment or occluder: the
// one on the side it is seen from (to the right of A -> B) and the other.
std::pair<std::pair<int, int>, std::pair<int, int>> SidesOf(const MapFile& map, uint16_t a, uint16_t b) {
  // The two points must differ, since their distance is a divisor below. Decorations use one point
  // twice, so callers pass only wall segments and occluders.
  const Point& pa = map.points[a];
  const Point& pb = map.points[b];
  const double mx = (pa.x + pb.x) / 2.0, mz = (pa.z + pb.z) / 2.0;
  const double len = std::hypot(pb.x - pa.x, pb.z - pa.z);
  // The direction turned a quarter to the right and cut to 8 units, well inside a map cell of 32.
  // For a face running toward +x this gives (0, -8), so the front is the cell to the south.
  const double nx = (pb.z - pa.z) / len * 8, nz = -(pb.x - pa.x) / len * 8;
  // Rounding down, not toward zero, keeps a position just below 0 in cell -1 instead of folding it
  // into cell 0.
  auto cell = [](double x, double z) { return std::pair{int(std::floor(x / 32)), int(std::floor(z / 32))}; };
  return {cell(mx + nx, mz + nz), cell(mx - nx, mz - nz)};
}

void ExpectOpenInFrontBlockedBehind(const MapFile& map, uint16_t a, uint16_t b, const std::string& what) {
  const auto [front, back] = SidesOf(map, a, b);
  EXPECT_FALSE(map.Blocked(front.first, front.second)) << what << " is not seen from open floor";
  EXPECT_TRUE(map.Blocked(back.first, back.second)) << what << " has no wall block behind it";
}

TEST(MazeMapFaces, EachFaceListsTheViewersLeftEndFirst) {
  // One open cell whose four walls each have a texture of their own.
  const MapFile map = Compile(Source("#N#\nW.E\n#S#\n")).map;
  ASSERT_EQ(map.objects.size(), 4u);
  // The open cell is one placement cell in from the drawing's corner on both axes, cell (11, 11),
  // so its south-west corner is at world 4800 and one value serves for x and z.
  const double x0 = mazemap::PlacementToWorld(kOrigin + 1), z0 = x0;
  struct Case {
    uint8_t texture;
    int heading;  // looking from the open cell at the face
    bool along_x;
    double line;  // the face's constant coordinate
  };
  // The first drawing row is the northernmost, so N lies at the larger z. Each heading turns the
  // eye toward the wall whose texture number stands beside it.
  const Case cases[] = {
      {1, 0, true, z0 + 64},    // north
      {2, 90, false, x0 + 64},  // east
      {3, 180, true, z0},       // south
      {4, 270, false, x0},      // west
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("texture " + std::to_string(c.texture));
    const auto face = std::find_if(map.objects.begin(), map.objects.end(),
                                   [&](const mazemap::TxtObj& o) { return o.texture == c.texture; });
    ASSERT_NE(face, map.objects.end());
    EXPECT_EQ(face->kind, Kind::kWallSegment);
    const Point& a = map.points[face->a];
    const Point& b = map.points[face->b];
    EXPECT_EQ(c.along_x ? a.z : a.x, c.line);
    EXPECT_EQ(c.along_x ? b.z : b.x, c.line);
    // One of the two differences is zero for a face along an axis, so the absolute value of their
    // sum is the face's length.
    EXPECT_EQ(std::abs((b.x - a.x) + (b.z - a.z)), 64) << "one texture width";
    const double xa = ScreenX(a, x0 + 32, z0 + 32, c.heading), xb = ScreenX(b, x0 + 32, z0 + 32, c.heading);
    // From the middle of the cell the ends project to columns -64 and 320, on either side of the
    // centre column 128. If a face listed its points in the other order, xa would be the larger.
    EXPECT_LT(xa, xb);
    EXPECT_LT(xa, 128);
    EXPECT_GT(xb, 128);
    ExpectOpenInFrontBlockedBehind(map, face->a, face->b, "the face");
  }
}

TEST(MazeMapFaces, CornersAreSharedAndEveryFaceOfOpenFloorIsThere) {
  struct Case {
    const char* name;
    const char* rows;
    size_t segments, points;
  };
  // Segments count the sides where open floor meets a wall block, points the distinct corners of
  // those sides. Two cells touching at a corner have 4 + 4 sides but 4 + 4 - 1 corners; the pillar
  // adds 4 of each to the 12 around its room.
  const Case cases[] = {
      {"one cell", "###\n#.#\n###\n", 4, 4},
      {"a corridor of two", "####\n#..#\n####\n", 6, 6},
      {"a room of four", "####\n#..#\n#..#\n####\n", 8, 8},
      {"cells touching at a corner", "####\n#.##\n##.#\n####\n", 8, 7},
      {"a pillar in a room", "#####\n#...#\n#.#.#\n#...#\n#####\n", 16, 16},
      {"an L", "####\n#..#\n#.##\n####\n", 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MapFile map = Compile(Source(c.rows)).map;
    EXPECT_EQ(map.objects.size(), c.segments);
    EXPECT_EQ(map.points.size(), c.points);
    // The set drops equal coordinates, so a size below the number of points means that some corner
    // was stored twice.
    const std::set<std::pair<int, int>> distinct = [&] {
      std::set<std::pair<int, int>> s;
      for (const Point& p : map.points) s.insert({p.x, p.z});
      return s;
    }();
    EXPECT_EQ(distinct.size(), map.points.size()) << "a corner is one point";
    std::vector<int> uses(map.points.size());
    for (const auto& o : map.objects) {
      ++uses[o.a];
      ++uses[o.b];
      ExpectOpenInFrontBlockedBehind(map, o.a, o.b, "a face");
    }
    // The faces form closed outlines, so a corner ends two faces, or four where two open cells
    // touch diagonally. An odd count means a face is missing or ends at the wrong point.
    for (int u : uses) EXPECT_EQ(u % 2, 0) << "each corner ends faces in pairs";
  }
}

TEST(MazeMapFaces, DecorationsStandOnAPointOfTheirOwnInTheMiddleOfTheirCell) {
  const mazemap::CompiledMaze maze = Compile(Source("####\n#go#\n####\n"));
  EXPECT_EQ(maze.sprites, 1);
  EXPECT_EQ(maze.balls, 1);
  const double x0 = mazemap::PlacementToWorld(kOrigin + 1), z0 = mazemap::PlacementToWorld(kOrigin + 1);
  for (const auto& o : maze.map.objects) {
    if (o.kind == Kind::kWallSegment) continue;
    // A decoration has no length: it names the same point at both ends, which is also how later
    // tests can look up its place through either one.
    EXPECT_EQ(o.a, o.b);
    const Point& p = maze.map.points[o.a];
    EXPECT_EQ(p.z, z0 + 32);
    if (o.kind == Kind::kSprite) {
      EXPECT_EQ(p.x, x0 + 32);
      EXPECT_EQ(o.texture, mazemap::kSpriteTexture);
    } else {
      // The ball is in the second open cell, so its middle is 64 + 32 = 96 from x0. A ball keeps
      // its colour number in the texture field, here the 95 of the key line, followed by the phase
      // 45.
      EXPECT_EQ(p.x, x0 + 96);
      EXPECT_EQ(o.texture, 95);
      EXPECT_EQ(o.phase, 45);
    }
  }
}

TEST(MazeMapBits, EveryMapCellOfAWallBlockAndNothingElseIsBlocked) {
  const char* rows = "#####\n#.#.#\n#...#\n#####\n";
  const MapFile map = Compile(Source(rows)).map;
  const int first = mazemap::PlacementToMapCell(kOrigin);
  const std::vector<std::string> lines = {"#####", "#.#.#", "#...#", "#####"};
  // The drawing covers 10 x 8 map cells, two each way for a placement cell. The loops go four map
  // cells past it on all sides to catch bits set outside.
  for (int cz = first - 4; cz < first + 12; ++cz) {
    for (int cx = first - 4; cx < first + 14; ++cx) {
      const int col = (cx - first) / 2, row = (cz - first) / 2;
      // Comparing cx and cz with first is needed besides the column and row limits: division
      // rounds toward zero, so the map cell just before the drawing would otherwise count as
      // column 0.
      const bool inside = cx >= first && cz >= first && col < 5 && row < 4;
      // The rows are listed from north to south while row counts from the south, hence 3 - row.
      // The check of inside comes first and keeps both indexes within the drawing.
      const bool wall = inside && lines[size_t(3 - row)][size_t(col)] == '#';
      EXPECT_EQ(map.Blocked(cx, cz), wall) << "map cell " << cx << ", " << cz;
    }
  }
  EXPECT_EQ(map.bounds.min_x, first);
  EXPECT_EQ(map.bounds.min_z, first);
  // The bounds are inclusive: five placement cells are ten map cells, first to first + 9.
  EXPECT_EQ(map.bounds.max_x, first + 9);
  EXPECT_EQ(map.bounds.max_z, first + 7);
}

TEST(MazeMapBits, MapCellsAreGroupsOfEightColumnsDownTheRows) {
  struct Case {
    int cx, cz;
    size_t byte;
    uint8_t mask;
  };
  // The byte is cx / 8 * 256 + cz and the bit is cx % 8, lowest first. Map cell (13, 5) is in byte
  // 1 * 256 + 5 = 261 with mask 1 << 5 = 32, and (255, 255) is the top bit of the last byte, 8191.
  const Case cases[] = {{0, 0, 0, 1}, {13, 5, 261, 32}, {7, 255, 255, 128}, {8, 0, 256, 1}, {255, 255, 8191, 128}};
  for (const Case& c : cases) {
    MapFile map;
    map.Block(c.cx, c.cz);
    for (size_t i = 0; i < map.wall_bits.size(); ++i) {
      EXPECT_EQ(map.wall_bits[i], i == c.byte ? c.mask : 0) << c.cx << ", " << c.cz << " byte " << i;
    }
    EXPECT_TRUE(map.Blocked(c.cx, c.cz));
  }
}

TEST(MazeMapOccluders, RunsOfFacesMergeLongestFirstAndSeeFromTheOpenSide) {
  // A room of 9 x 3: every wall is one run, the long ones too long for one
  // occluder.
  const MapFile map = Compile(Source("###########\n#.........#\n#.........#\n#.........#\n###########\n")).map;
  // The starting value is larger than any wall length, so the first occluder passes the order
  // check.
  int total = 0, previous = 1 << 30;
  for (const auto& w : map.walls) {
    const Point& a = map.points[w.a];
    const Point& b = map.points[w.b];
    const int length = std::abs(b.x - a.x) + std::abs(b.z - a.z);
    EXPECT_TRUE(a.x == b.x || a.z == b.z);
    EXPECT_LE(length, previous) << "longest first";
    EXPECT_LE(length, 64 * mazemap::kMaxOccluderFaces);
    ExpectOpenInFrontBlockedBehind(map, w.a, w.b, "an occluder");
    total += length;
    previous = length;
  }
  // The sum alone could hide a gap balanced by an overlap, so the count below is checked too: each
  // long wall needs 9 / kMaxOccluderFaces pieces, rounded up, and each short wall of three faces
  // fits in one.
  EXPECT_EQ(total, 2 * (9 + 3) * 64) << "the pieces cover every wall once";
  EXPECT_EQ(map.walls.size(), 2 * ((9 + mazemap::kMaxOccluderFaces - 1) / mazemap::kMaxOccluderFaces) + 2u);
}

TEST(MazeMapOccluders, TheProgramsLimitKeepsTheLongest) {
  // Many separate pillars give many short runs, the room's walls long ones.
  std::string rows = std::string(23, '#') + "\n";
  for (int r = 0; r < 21; ++r) {
    std::string row = "#";
    // Odd rows and columns of 0 to 20 give 10 x 10 pillars, none touching another or the room's
    // walls. Their 400 sides are runs of one face each, far more than the table takes.
    for (int c = 0; c < 21; ++c) row += (r % 2 == 1 && c % 2 == 1) ? '#' : '.';
    rows += row + "#\n";
  }
  rows += std::string(23, '#') + "\n";
  const mazemap::CompiledMaze maze = Compile(Source(rows));
  EXPECT_GT(maze.occluder_candidates, mazemap::kWallCapacity);
  ASSERT_EQ(maze.map.walls.size(), size_t(mazemap::kWallCapacity));
  // The four walls of the room, in pieces, then single pillar faces.
  const size_t room_pieces = 4 * ((21 + mazemap::kMaxOccluderFaces - 1) / mazemap::kMaxOccluderFaces);
  for (size_t i = 0; i < maze.map.walls.size(); ++i) {
    const Point& a = maze.map.points[maze.map.walls[i].a];
    const Point& b = maze.map.points[maze.map.walls[i].b];
    const int length = std::abs(b.x - a.x) + std::abs(b.z - a.z);
    // This relies on every piece of a 21-face wall being longer than one face. A piece limit that
    // left a single face over would put a piece of length 64 among the first room_pieces and fail
    // here.
    EXPECT_EQ(length > 64, i < room_pieces) << "occluder " << i << " is " << length << " long";
  }
}

TEST(MazeMapSource, BadSourcesAreRefusedWithTheirPlace) {
  auto room = [](const std::string& middle) { return "#####\n#" + middle + "#\n#####\n"; };
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // A 45 x 45 drawing with 21 x 21 pillars inside has 441 * 4 + 4 * 43 = 1936 faces, beyond the
  // 1024 objects a map file may hold. With the origin at -1, pillars fall on odd placement
  // coordinates, so the placement cells named in these tests, all even, stay open.
  const std::string big_with_pillars = [] {
    std::string rows;
    for (int r = 0; r < 45; ++r) {
      std::string row;
      for (int c = 0; c < 45; ++c) {
        const bool edge = r == 0 || c == 0 || r == 44 || c == 44;
        row += edge || (r % 2 == 0 && c % 2 == 0) ? '#' : '.';
      }
      rows += row + "\n";
    }
    return "origin -1 -1\nkey # wall 0\nbegin maze\n" + rows + "end\n";
  }();
  const Case cases[] = {
      {"unknown character", Source(room(".x.")), "line 11: column 3: no key for 'x'"},
      {"ragged rows", Source("#####\n#...#\n####\n"), "line 12: the row is 4 characters long, the rows above are 5"},
      {"no origin", "key # wall 0\nbegin maze\n###\nend\n", "no \"origin X Z\" line"},
      {"no end", "origin 0 0\nkey # wall 0\nbegin maze\n###\n", "has no \"end\""},
      {"no drawing", "origin 0 0\n", "no drawing"},
      {"unknown directive", "origin 0 0\ncolour 3\n", "line 2: unknown directive 'colour'"},
      {"the sprite texture on a wall", "origin 0 0\nkey # wall 12\n", "line 2: '12' is no wall texture"},
      {"an unknown texture name", "origin 0 0\nkey # wall GRANITE\n", "'GRANITE' is no wall texture"},
      {"a ball colour beyond 255", "origin 0 0\nkey o ball 300\n", "a ball colour must be a number 0..255"},
      {"a ball phase beyond 359", "origin 0 0\nkey o ball 3 360\n", "a ball phase must be a number 0..359"},
      {"a key of two characters", "origin 0 0\nkey ## wall 0\n", "key takes one character"},
      {"open floor on the edge", Source("#.#\n#.#\n###\n"), "line 10, column 2: open floor on the edge"},
      {"beyond the grid", "origin 62 0\nkey # wall 0\nbegin maze\n###\n#.#\n###\nend\n", "outside the grid"},
      {"too tall for the map screen",
       "origin -64 -64\nkey # wall 0\nbegin maze\n" + [] {
         // Ninety rows make 180 map cells from south to north. They fit on the grid when started
         // at -64, so it is the height that must be refused.
         std::string r;
         for (int i = 0; i < 90; ++i) r += "###\n";
         return r;
       }() + "end\n",
       "the map screen shows at most"},
      {"a placement cell outside the drawing", Source(room("...")), "the program puts the creature in placement cell (2, 14), outside the drawing"},
      {"too many faces", big_with_pillars, "the maze needs"},
  };
  // The expected texts are fragments, so wording around them may change. Several of these drawings
  // also lack the placement cells, so the compiler has to report the edge, grid and height errors
  // before it looks at placements.
  for (const Case& c : cases) {
    EXPECT_NE(CompileError(c.text).find(c.message), std::string::npos) << c.name << ": " << CompileError(c.text);
  }
}

// A drawing of the whole area the program places things in: a room of
// 37 x 41 cells with `extra` characters put in (placement cell x, z).
std::string PlacementRoom(const std::vector<std::pair<std::pair<int, int>, char>>& extra) {
  // The border puts the room's cell (0, 0) at column 1 of the last row but one. Rows run from
  // north to south, so placement cell (22, 28) is at rows[41 - 28][22 + 1], that is rows[13][23].
  std::vector<std::string> rows(43, "#" + std::string(37, '.') + "#");
  rows.front() = rows.back() = std::string(39, '#');
  for (const auto& [cell, ch] : extra) rows[size_t(41 - cell.second)][size_t(cell.first + 1)] = ch;
  std::string text = "origin -1 -1\nkey # wall 0\nkey e eye\nkey c creature\nkey w worm\nbegin maze\n";
  for (const std::string& r : rows) text += r + "\n";
  return text + "end\n";
}

TEST(MazeMapSource, PlacementCellsMustBeOpenAndMarksMustAgree) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::pair<int, int>, char>> extra;
    const char* message;
  };
  const Case cases[] = {
      {"a wall on the eye", {{{22, 28}, '#'}}, "the program puts the eye in placement cell (22, 28), which is a wall block"},
      {"a worm on a creature's cell", {{{2, 14}, 'w'}}, "a worm mark at placement cell (2, 14), but the program puts them at (6, 14), (24, 38), (32, 8)"},
      {"an eye one cell off", {{{22, 29}, 'e'}}, "an eye mark"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(CompileError(PlacementRoom(c.extra)).find(c.message), std::string::npos)
        << c.name << ": " << CompileError(PlacementRoom(c.extra));
  }
  // A wall next to a placement cell and missing marks only warn.
  const mazemap::CompiledMaze maze = Compile(PlacementRoom({{{22, 29}, '#'}, {{22, 28}, 'e'}}), true);
  // Seven things are placed: the eye, three creatures and three worms. Only the eye is marked
  // here, which leaves six notes for missing marks and one for the wall. The count is asserted
  // because the next line reads notes[0].
  ASSERT_EQ(maze.notes.size(), 6u + 1u) << "six unmarked cells and the wall north of the eye";
  EXPECT_NE(maze.notes[0].find("not marked"), std::string::npos);
  const bool names_the_wall = std::any_of(maze.notes.begin(), maze.notes.end(), [](const std::string& n) {
    return n.find("eye in placement cell (22, 28), next to the wall block") != std::string::npos;
  });
  EXPECT_TRUE(names_the_wall);
}

// ---- the map-file reader ----

MapFile SmallMap() {
  MapFile map = Compile(Source("####\n#.o#\n####\n")).map;
  // This map cell lies far outside the drawing, which covers 148 to 155 by 148 to 153. The bit
  // therefore survives a round trip only if the whole bitmap is written and read, not just the
  // part within the bounds.
  map.Block(200, 3);
  return map;
}

TEST(MazeMapFile, WhatIsWrittenReadsBackTheSame) {
  const MapFile map = SmallMap();
  const std::vector<uint8_t> bytes = mazemap::EncodeMap(map);
  // Three counted tables of 4, 12 and 8 bytes a record, each after a 2-byte count, then 8 bytes of
  // bounds and one bit for each of the 256 x 256 map cells, 65536 / 8 = 8192 bytes.
  EXPECT_EQ(bytes.size(), 2 + 4 * map.points.size() + 2 + 12 * map.objects.size() + 2 + 8 * map.walls.size() + 8 + 8192);
  const MapFile back = mazemap::DecodeMap(bytes);
  EXPECT_EQ(back.points, map.points);
  ASSERT_EQ(back.objects.size(), map.objects.size());
  for (size_t i = 0; i < map.objects.size(); ++i) {
    EXPECT_EQ(back.objects[i].a, map.objects[i].a);
    EXPECT_EQ(back.objects[i].b, map.objects[i].b);
    EXPECT_EQ(back.objects[i].texture, map.objects[i].texture);
    EXPECT_EQ(back.objects[i].kind, map.objects[i].kind);
    EXPECT_EQ(back.objects[i].phase, map.objects[i].phase);
  }
  ASSERT_EQ(back.walls.size(), map.walls.size());
  EXPECT_EQ(back.wall_bits, map.wall_bits);
  // Encoding the result again also covers what is not compared field by field above, such as the
  // occluders' points and the bounds.
  EXPECT_EQ(mazemap::EncodeMap(back), bytes);
}

TEST(MazeMapFile, DamagedFilesAreRefusedSayingWhatIsWrong) {
  const MapFile map = SmallMap();
  const std::vector<uint8_t> good = mazemap::EncodeMap(map);
  const size_t points = map.points.size(), objects = map.objects.size(), walls = map.walls.size();
  // Each offset is that of a table's count, with the records starting 2 bytes later. They follow
  // from the sizes of this map, so the damage below still hits the intended field if SmallMap
  // changes.
  const size_t objects_at = 2 + 4 * points, walls_at = objects_at + 2 + 12 * objects;
  const size_t bounds_at = walls_at + 2 + 8 * walls;
  // Writes the low byte first, as the file stores its numbers. A negative value goes in as two's
  // complement, so -1 becomes FF FF.
  auto put16 = [](std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "the file ends in the count of points"},
      {"cut in the points", [&](auto& b) { b.resize(objects_at - 1); }, "the file ends in the points"},
      {"cut in the objects", [&](auto& b) { b.resize(walls_at - 5); }, "the file ends in the objects"},
      {"cut in the occluders", [&](auto& b) { b.resize(bounds_at - 1); }, "the file ends in the occluders"},
      {"cut in the bounds", [&](auto& b) { b.resize(bounds_at + 7); }, "the file ends in the map bounds"},
      {"cut in the bitmap", [](auto& b) { b.pop_back(); }, "the file ends in the occupancy bitmap"},
      {"a byte too many", [](auto& b) { b.push_back(0); }, "goes on for 1 bytes after"},
      {"negative point count", [&](auto& b) { put16(b, 0, -1); }, "the count of points is -1"},
      {"point count beyond the table", [&](auto& b) { put16(b, 0, 1025); }, "the count of points is 1025, not 0..1024"},
      {"object count beyond the table", [&](auto& b) { put16(b, objects_at, 1025); }, "the count of objects is 1025"},
      {"occluders beyond the table", [&](auto& b) { put16(b, walls_at, 129); }, "the count of occluders is 129, not 0..128"},
      {"object point beyond the points", [&](auto& b) { put16(b, objects_at + 2 + 4, int(points)); },
       "object 0 refers to point"},
      {"object's second point beyond", [&](auto& b) { put16(b, objects_at + 2 + 6, 0xFFFF); }, "refers to point 65535"},
      {"kind 3", [&](auto& b) { b[objects_at + 2 + 9] = 3; }, "object 0 has kind 3, not 0..2"},
      {"occluder point beyond", [&](auto& b) { put16(b, walls_at + 2 + 6, int(points) + 7); }, "occluder 0 refers to point"},
      {"bounds reversed", [&](auto& b) { put16(b, bounds_at, 250); }, "are not an ordered rectangle"},
      {"bounds off the grid", [&](auto& b) { put16(b, bounds_at + 6, 256); }, "are not an ordered rectangle"},
      {"negative bounds", [&](auto& b) { put16(b, bounds_at + 2, -3); }, "are not an ordered rectangle"},
  };
  // The occluder cases change record 0. Without an occluder those offsets would fall in the
  // bounds, and the cases would test something else.
  ASSERT_GT(walls, 0u);
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so one fault cannot hide or cause the next.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    try {
      mazemap::DecodeMap(bytes);
      // Reached only when the reader threw nothing. An exception of another type is not caught
      // below and fails the test as well, so the reader must report damage as MapFileError.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const mazemap::MapFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

// ---- our maze, as the build makes it ----

MapFile BuiltMaze() { return mazemap::DecodeMap(formats::ReadBinaryFile(std::string(DOSPC_DATA_DIR) + "/VAULTRUN.MAP")); }

// The program's wall test for a step of one unit from (x, z) in a direction
// (dx, dz of -1, 0, 1): it looks 74.5 units ahead toward +x or +z and 42.5
// toward -x or -z, and at two map cells across the move.
bool MoveBlocked(const MapFile& map, int x, int z, int dx, int dz) {
  // Positions are doubled so that 74.5 and 42.5 become the whole numbers 149 and 85; dividing by
  // 64 then gives the map cell of 32 units.
  auto cell = [](int doubled) { return doubled / 64; };
  const int fx = 2 * (x + dx), fz = 2 * (z + dz);
  if (dx != 0) {
    // From x = 5504, in map cell 172, a step toward +x looks at (11010 + 149) / 64 = 174 and one
    // toward -x at (11006 - 85) / 64 = 170. The position across the move is taken before the step,
    // as it does not change.
    const int cx = cell(dx > 0 ? fx + 149 : fx - 85), cz = cell(2 * z);
    return map.Blocked(cx, cz) || map.Blocked(cx, cz + 1);
  }
  const int cz = cell(dz > 0 ? fz + 149 : fz - 85), cx = cell(2 * x);
  return map.Blocked(cx, cz) || map.Blocked(cx + 1, cz);
}

// Every whole-unit position inside the bounds that the wall test lets the
// eye reach from (x, z) in steps of one unit. Steps of up to a map cell, as
// the program makes, reach no more: walls are two map cells thick.
class Reach {
 public:
  // A flood fill from the start, which must lie inside the bounds because it is marked without a
  // check. The bounds are inclusive map cells, hence the + 1 in both sizes.
  Reach(const MapFile& map, int x, int z)
      : x0_(map.bounds.min_x * 32), z0_(map.bounds.min_z * 32),
        w_((map.bounds.max_x - map.bounds.min_x + 1) * 32), d_((map.bounds.max_z - map.bounds.min_z + 1) * 32),
        seen_(size_t(w_) * size_t(d_)) {
    std::vector<std::pair<int, int>> todo = {{x, z}};
    Mark(x, z);
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!todo.empty()) {
      const auto [px, pz] = todo.back();
      todo.pop_back();
      for (const auto& s : steps) {
        const int nx = px + s[0], nz = pz + s[1];
        // MoveBlocked gets the position before the step and adds the step itself; passing nx and
        // nz would look one unit too far.
        if (!Inside(nx, nz) || Reached(nx, nz) || MoveBlocked(map, px, pz, s[0], s[1])) continue;
        // Marking when a position is queued, not when it is taken out, keeps it from being queued
        // again by its other neighbours.
        Mark(nx, nz);
        todo.push_back({nx, nz});
      }
    }
  }
  // Positions outside the bounds count as not reached, so callers may ask about a window that
  // sticks out past the maze.
  bool Reached(int x, int z) const { return Inside(x, z) && seen_[Index(x, z)]; }

 private:
  bool Inside(int x, int z) const { return x >= x0_ && z >= z0_ && x < x0_ + w_ && z < z0_ + d_; }
  size_t Index(int x, int z) const { return size_t(z - z0_) * size_t(w_) + size_t(x - x0_); }
  void Mark(int x, int z) { seen_[Index(x, z)] = 1; }
  // These must stay declared before seen_: members are initialised in declaration order, and its
  // size is computed from w_ and d_.
  int x0_, z0_, w_, d_;
  std::vector<uint8_t> seen_;
};

TEST(VaultrunMap, FitsTheProgramsTablesWithRoomForWhatItAdds) {
  const MapFile map = BuiltMaze();
  // Three creatures of one object and three worms of 16 balls.
  EXPECT_LE(map.points.size() + 51, 1024u);
  // The additions are 3 + 3 * 16 = 51 objects, and the same number of points is kept free for
  // them.
  EXPECT_LE(map.objects.size() + 51, 1024u);
  EXPECT_LE(map.walls.size(), 128u);
  EXPECT_GE(map.walls.size(), 100u) << "the occluders are what hide objects behind walls";
  for (const Point& p : map.points) {
    EXPECT_TRUE(p.x >= 0 && p.z >= 0 && p.x < 8192 && p.z < 8192) << p.x << ", " << p.z;
  }
  const mazemap::Bounds& b = map.bounds;
  EXPECT_LE(b.max_x - b.min_x, 280);
  EXPECT_LE(b.max_z - b.min_z, 176);
  for (const Point& p : map.points) {
    // The + 1 admits a point on the far edge of the last map cell: with max_x 157 that edge is x =
    // 5056, and 5056 / 32 = 158.
    EXPECT_TRUE(p.x / 32 >= b.min_x && p.x / 32 <= b.max_x + 1 && p.z / 32 >= b.min_z && p.z / 32 <= b.max_z + 1)
        << "the bounds frame the maze";
  }
  for (int cz = 0; cz < 256; ++cz) {
    for (int cx = 0; cx < 256; ++cx) {
      const bool inside = cx >= b.min_x && cx <= b.max_x && cz >= b.min_z && cz <= b.max_z;
      // An assertion, so that a misplaced block stops the test at its first map cell instead of
      // reporting thousands.
      ASSERT_TRUE(inside || !map.Blocked(cx, cz)) << "map cell " << cx << ", " << cz << " blocked outside the bounds";
    }
  }
}

TEST(VaultrunMap, ObjectsAndOccludersAreWhatTheRendererCanDraw) {
  const MapFile map = BuiltMaze();
  std::set<int> textures, kinds;
  for (const auto& o : map.objects) {
    kinds.insert(int(o.kind));
    if (o.kind == Kind::kWallSegment) {
      EXPECT_LE(o.texture, 11);
      textures.insert(o.texture);
      // The segment's index is found from its address, which works only while the loop takes o by
      // reference.
      ExpectOpenInFrontBlockedBehind(map, o.a, o.b, "segment " + std::to_string(&o - map.objects.data()));
    } else {
      EXPECT_EQ(o.a, o.b);
      EXPECT_FALSE(map.Blocked(map.points[o.a].x / 32, map.points[o.a].z / 32)) << "a decoration in a wall";
      // Both this line and the next read as "if it is of this kind, then": the first half is true
      // for the other kind and lets it pass.
      EXPECT_TRUE(o.kind != Kind::kSprite || o.texture == 12);
      EXPECT_TRUE(o.kind != Kind::kBall || (o.phase >= 0 && o.phase < 360));
    }
  }
  // Segments were held to numbers up to 11 above, so twelve different ones can only be 0 to 11
  // without a gap.
  EXPECT_EQ(textures.size(), 12u) << "every wall texture is used somewhere";
  EXPECT_EQ(kinds.size(), 3u) << "walls, ghosts and balls";
  for (const auto& w : map.walls) ExpectOpenInFrontBlockedBehind(map, w.a, w.b, "an occluder");
}

TEST(VaultrunMap, EverythingThePlacesCanMoveFromItsStart) {
  const MapFile map = BuiltMaze();
  for (const mazemap::Placement& p : mazemap::kPlacements) {
    const int x = (64 + p.x) * 64, z = (64 + p.z) * 64;
    SCOPED_TRACE(std::string(mazemap::PlacedName(p.what)) + " at " + std::to_string(p.x) + ", " + std::to_string(p.z));
    // The point is the south-west corner of its placement cell, so these four map cells are that
    // whole cell: for x = 5504, columns 172 and 173.
    for (int cx = x / 32; cx <= x / 32 + 1; ++cx) {
      for (int cz = z / 32; cz <= z / 32 + 1; ++cz) EXPECT_FALSE(map.Blocked(cx, cz));
    }
    // From such a corner the test looks just past the cell on each side, at map cells 174 and 170
    // for x = 5504. All four moves are free only if the neighbouring placement cells in x and z
    // are open too.
    EXPECT_FALSE(MoveBlocked(map, x, z, 1, 0));
    EXPECT_FALSE(MoveBlocked(map, x, z, -1, 0));
    EXPECT_FALSE(MoveBlocked(map, x, z, 0, 1));
    EXPECT_FALSE(MoveBlocked(map, x, z, 0, -1));
  }
}

TEST(VaultrunMap, EveryOpenCellCanBeWalkedToFromTheEyesStart) {
  const MapFile map = BuiltMaze();
  // One fill from the eye's start, placement cell (22, 28), answers every question below, so the
  // costly search over all unit positions runs once.
  const Reach reach(map, (64 + 22) * 64, (64 + 28) * 64);
  for (const mazemap::Placement& p : mazemap::kPlacements) {
    EXPECT_TRUE(reach.Reached((64 + p.x) * 64, (64 + p.z) * 64)) << mazemap::PlacedName(p.what) << " " << p.x << ", " << p.z;
  }
  // A placement cell is walked to when the eye stands on it: its point's
  // map cell, or the one before it in x or z, lies in the cell (the wall
  // test keeps the point 74.5 units short of a wall ahead).
  const mazemap::Bounds& b = map.bounds;
  // Steps of two visit the south-west map cell of each placement cell. This relies on the bounds
  // starting at an even map cell, as they do when a drawing starts on a placement cell.
  for (int cz = b.min_z; cz <= b.max_z; cz += 2) {
    for (int cx = b.min_x; cx <= b.max_x; cx += 2) {
      if (map.Blocked(cx, cz)) continue;
      bool walked = false;
      // The window spans three map cells, cz - 1 to cz + 1. It ends at the first reached position,
      // since both loops test walked.
      for (int z = cz * 32 - 32; z < cz * 32 + 64 && !walked; ++z) {
        for (int x = cx * 32 - 32; x < cx * 32 + 64 && !walked; ++x) walked = reach.Reached(x, z);
      }
      EXPECT_TRUE(walked) << "placement cell " << cx / 2 - 64 << ", " << cz / 2 - 64 << " cannot be walked to";
    }
  }
}

TEST(VaultrunMap, TheFirstViewLooksDownAHallAtAClock) {
  const MapFile map = BuiltMaze();
  const double ex = (64 + 22) * 64, ez = (64 + 28) * 64;
  std::set<int> textures;
  double farthest = 0;
  for (const auto& o : map.objects) {
    if (o.kind != Kind::kWallSegment) continue;
    const Point& a = map.points[o.a];
    const Point& b = map.points[o.b];
    const double xa = ScreenX(a, ex, ez, 0), xb = ScreenX(b, ex, ez, 0);
    const double mx = (a.x + b.x) / 2.0 - ex, mz = (a.z + b.z) / 2.0 - ez;
    // Keeps faces that overlap columns 0 to 255 and have their middle within 25 placement cells. A
    // face seen from its back has its ends in the opposite order, so xb <= xa drops it; one wholly
    // behind the eye has xa infinite.
    if (xb < 0 || xa >= 256 || xb <= xa || std::hypot(mx, mz) > 1600) continue;
    // In sight: no wall block on the straight line to the face's middle.
    bool clear = true;
    // Stops short of the face, because the wall block that carries it begins at t = 1. At the
    // largest distance, 1600, a step is 16 units, half a map cell, so a wall block straight across
    // the line cannot be stepped over.
    for (double t = 0.02; t < 0.97 && clear; t += 0.01) {
      clear = !map.Blocked(int(std::floor((ex + mx * t) / 32)), int(std::floor((ez + mz * t) / 32)));
    }
    if (!clear) continue;
    textures.insert(o.texture);
    // Only the distance ahead counts, not the straight-line one, so a face far off to the side
    // does not pass for a long hall. The limit of 512 below is eight placement cells.
    farthest = std::max(farthest, mz);
  }
  EXPECT_TRUE(textures.count(8)) << "a clock in the first view";
  EXPECT_GE(textures.size(), 3u);
  EXPECT_GE(farthest, 512) << "a hall or a long corridor ahead";
}

}  // namespace
