/*
 * Checks a parsed drawing, then builds the map's tables from it in a Compiler used for a single
 * run. The geometry hangs on one question, Face: does this open cell touch a wall block on that
 * side? AddCell asks it cell by cell to emit wall segments, and FaceRuns asks it line by line to
 * find the straight stretches that become occluders. Both reach their end points through Corner
 * and PointAt, which share point_numbers_ so that a grid corner keeps one number however many
 * faces meet there. Checks that later steps lean on run first; table sizes are checked last, once
 * they are known.
 */
#include "tools/mazemap/compiler.h"

#include <algorithm>
#include <map>
#include <utility>

namespace mazemap {

namespace {

std::string CellName(int x, int z) { return "(" + std::to_string(x) + ", " + std::to_string(z) + ")"; }

// The four sides of an open cell. A face is listed with the point that a
// viewer in the open cell, looking at it, sees on the left: going round the
// cell clockwise seen from above (north up).
struct Side {
  int dcol, drow;      // toward the wall block
  int a_dx, a_dz;      // corner of A, 0 or 1 in cell widths
  int b_dx, b_dz;      // corner of B
  bool along_columns;  // the wall line runs west-east
  bool a_leads;        // A is the end with the smaller x or z
};
// Corners are offsets from the cell's south-west corner, and z grows to the north. For the north
// face of cell (3, 2), A is grid corner (3, 3) and B is (4, 3). Swapping A and B would turn an
// occluder round, since it works only from the side on which A is on the left.
constexpr std::array<Side, 4> kSides = {{
    {0, 1, 0, 1, 1, 1, true, true},     // north face: west end, then east end
    {1, 0, 1, 1, 1, 0, false, false},   // east face: north end, then south end
    {0, -1, 1, 0, 0, 0, true, false},   // south face: east end, then west end
    {-1, 0, 0, 0, 0, 1, false, true},   // west face: south end, then north end
}};

class Compiler {
 public:
  Compiler(const MazeSource& src, const CompileOptions& options) : src_(src), options_(options) {}

  // CheckGrid comes first because it keeps world coordinates within 0..8192, which the int16_t
  // casts further on need. CheckClosed must precede CheckPlacements, which names the neighbours of
  // open cells and so needs them inside the drawing. The result is moved out of a member, so a
  // Compiler can run only once.
  CompiledMaze Run() {
    CheckGrid();
    CheckClosed();
    if (options_.check_placements) CheckPlacements();
    for (int row = 0; row < src_.Height(); ++row) {
      for (int col = 0; col < src_.Width(); ++col) AddCell(col, row);
    }
    AddOccluders();
    SetBoundsAndBits();
    CheckRoom();
    return std::move(out_);
  }

 private:
  bool InDrawing(int col, int row) const {
    return col >= 0 && row >= 0 && col < src_.Width() && row < src_.Height();
  }
  bool Open(int col, int row) const { return InDrawing(col, row) && src_.At(col, row).Open(); }
  // Open is false outside the drawing as well, so the InDrawing test on the neighbour is what
  // tells a wall block from no cell at all. AddCell reads the texture from that neighbour and
  // needs it to exist.
  bool Face(int col, int row, const Side& s) const {
    return Open(col, row) && InDrawing(col + s.dcol, row + s.drow) && !Open(col + s.dcol, row + s.drow);
  }
  int WorldX(int col) const { return PlacementToWorld(src_.origin_x + col); }
  int WorldZ(int row) const { return PlacementToWorld(src_.origin_z + row); }

  void CheckGrid() const {
    const int first_x = src_.origin_x, last_x = src_.origin_x + src_.Width() - 1;
    const int first_z = src_.origin_z, last_z = src_.origin_z + src_.Height() - 1;
    // The limits come to -64..63. A drawing with origin 60 and width 5 ends at cell 64 and is
    // refused.
    const int low = -kPlacementOffset, high = kMapCells / 2 - kPlacementOffset - 1;
    if (first_x < low || first_z < low || last_x > high || last_z > high) {
      throw SourceError("the drawing covers placement cells " + CellName(first_x, first_z) + " to " +
                        CellName(last_x, last_z) + ", outside the grid's " + CellName(low, low) + " to " +
                        CellName(high, high));
    }
    // Each placement cell is two map cells wide, and 2 * width - 1 is the difference between the
    // inclusive bounds that SetBoundsAndBits writes. The message solves this for the width: a
    // limit of 99 would allow (99 + 1) / 2 = 50 cells.
    if (2 * src_.Width() - 1 > kMapScreenMaxWidth || 2 * src_.Height() - 1 > kMapScreenMaxDepth) {
      throw SourceError("the drawing is " + std::to_string(src_.Width()) + " x " + std::to_string(src_.Height()) +
                        " cells; the map screen shows at most " + std::to_string((kMapScreenMaxWidth + 1) / 2) +
                        " x " + std::to_string((kMapScreenMaxDepth + 1) / 2));
    }
  }

  // Nothing may walk or look out of the drawing.
  void CheckClosed() const {
    for (int row = 0; row < src_.Height(); ++row) {
      for (int col = 0; col < src_.Width(); ++col) {
        const bool edge = row == 0 || col == 0 || row == src_.Height() - 1 || col == src_.Width() - 1;
        if (edge && Open(col, row)) {
          throw SourceError(src_.Where(col, row) + ": open floor on the edge of the drawing; the maze must be closed");
        }
      }
    }
  }

  // Compares the program's placements with the drawing in both directions. A placement outside the
  // drawing or in a wall stops the build, while one beside a wall or without its mark only leaves
  // a note. A mark with no matching placement is an error, raised by CheckMark.
  void CheckPlacements() {
    for (const Placement& p : kPlacements) {
      const int col = p.x - src_.origin_x, row = p.z - src_.origin_z;
      const std::string what = "the program puts the " + std::string(PlacedName(p.what)) + " in placement cell " +
                               CellName(p.x, p.z);
      if (!InDrawing(col, row)) throw SourceError(what + ", outside the drawing");
      if (!Open(col, row)) throw SourceError(what + ", which is a wall block (" + src_.Where(col, row) + ")");
      for (const Side& s : kSides) {
        if (!Open(col + s.dcol, row + s.drow)) {
          out_.notes.push_back(what + ", next to the wall block at " + src_.Where(col + s.dcol, row + s.drow) +
                               ": it cannot move that way from its start");
        }
      }
      const CellKey& key = src_.At(col, row);
      if (key.kind != CellKind::kMark || key.mark != p.what) out_.notes.push_back(what + ", not marked there");
    }
    for (int row = 0; row < src_.Height(); ++row) {
      for (int col = 0; col < src_.Width(); ++col) CheckMark(col, row);
    }
  }

  void CheckMark(int col, int row) const {
    const CellKey& key = src_.At(col, row);
    if (key.kind != CellKind::kMark) return;
    const int x = src_.origin_x + col, z = src_.origin_z + row;
    for (const Placement& p : kPlacements) {
      if (p.what == key.mark && p.x == x && p.z == z) return;
    }
    // No placement of this kind matched, so gather the cells where the mark would have been
    // accepted for the message.
    std::string cells;
    for (const Placement& p : kPlacements) {
      if (p.what == key.mark) cells += (cells.empty() ? "" : ", ") + CellName(p.x, p.z);
    }
    const std::string_view name = PlacedName(key.mark);
    throw SourceError(src_.Where(col, row) + (name == "eye" ? ": an " : ": a ") + std::string(name) + " mark at placement cell " +
                      CellName(x, z) + ", but the program puts them at " + cells);
  }

  // The number offered to try_emplace is the index the new point will get, so the push_back must
  // follow at once whenever the key was added. Even a full 128 x 128 grid has 129 x 129 corners
  // and 128 x 128 cell centres, 33025 points, so numbers fit in 16 bits.
  uint16_t PointAt(int x, int z) {
    auto [it, added] = point_numbers_.try_emplace({x, z}, uint16_t(out_.map.points.size()));
    if (added) out_.map.points.push_back({int16_t(x), int16_t(z)});
    return it->second;
  }

  uint16_t Corner(int col, int row, int dx, int dz) { return PointAt(WorldX(col + dx), WorldZ(row + dz)); }

  void AddCell(int col, int row) {
    const CellKey& key = src_.At(col, row);
    if (!key.Open()) return;
    for (const Side& s : kSides) {
      if (!Face(col, row, s)) continue;
      // The texture belongs to the wall block behind the face, not to the open cell, so one block
      // shows the same texture on all its open sides.
      const uint8_t texture = src_.At(col + s.dcol, row + s.drow).value;
      out_.map.objects.push_back({Corner(col, row, s.a_dx, s.a_dz), Corner(col, row, s.b_dx, s.b_dz), texture,
                                  Kind::kWallSegment, 0});
      ++out_.wall_segments;
    }
    if (key.kind == CellKind::kSprite || key.kind == CellKind::kBall) {
      // A point of its own in the middle of the cell.
      const uint16_t p = uint16_t(out_.map.points.size());
      // Centres lie 32 units off the 64-unit corner grid, so they can never coincide with a corner
      // and need no entry in point_numbers_. Placement cell 0 starts at 4096 and has its centre at
      // 4128.
      out_.map.points.push_back({int16_t(WorldX(col) + kPlacementCell / 2), int16_t(WorldZ(row) + kPlacementCell / 2)});
      const bool ball = key.kind == CellKind::kBall;
      out_.map.objects.push_back({p, p, key.value, ball ? Kind::kBall : Kind::kSprite, ball ? key.phase : int16_t(0)});
      ++(ball ? out_.balls : out_.sprites);
    }
  }

  struct FaceRun {
    int col, row;  // first cell along the line
    int length;
    const Side* side;
  };

  // Every maximal run of faces on one side of one wall line, cut into
  // pieces of at most kMaxOccluderFaces faces of nearly equal length.
  std::vector<FaceRun> FaceRuns() const {
    std::vector<FaceRun> runs;
    for (const Side& s : kSides) {
      const int lines = s.along_columns ? src_.Height() : src_.Width();
      const int cells = s.along_columns ? src_.Width() : src_.Height();
      for (int line = 0; line < lines; ++line) {
        auto face_at = [&](int i) { return s.along_columns ? Face(i, line, s) : Face(line, i, s); };
        for (int i = 0; i < cells;) {
          if (!face_at(i)) {
            ++i;
            continue;
          }
          int end = i;
          while (end < cells && face_at(end)) ++end;
          // Rounds up, so 17 faces make 3 pieces. The cuts below then fall at 0, 5, 11 and 17,
          // giving lengths 5, 6 and 6: multiplying before dividing spreads the remainder and
          // leaves no gap or overlap.
          const int pieces = (end - i + kMaxOccluderFaces - 1) / kMaxOccluderFaces;
          for (int k = 0; k < pieces; ++k) {
            const int from = i + (end - i) * k / pieces, to = i + (end - i) * (k + 1) / pieces;
            runs.push_back({s.along_columns ? from : line, s.along_columns ? line : from, to - from, &s});
          }
          i = end;
        }
      }
    }
    return runs;
  }

  void AddOccluders() {
    std::vector<FaceRun> runs = FaceRuns();
    out_.occluder_candidates = int(runs.size());
    // Longest first, so that the cut to kWallCapacity drops the shortest pieces. The stable sort
    // keeps equal lengths in the order FaceRuns found them, which makes the output repeatable.
    std::stable_sort(runs.begin(), runs.end(), [](const FaceRun& a, const FaceRun& b) { return a.length > b.length; });
    if (runs.size() > size_t(kWallCapacity)) runs.resize(kWallCapacity);
    for (const FaceRun& r : runs) {
      // Each end used here is a corner of a face that AddCell has already emitted, so occluders
      // add no points. For a south-face run over columns 3..6, A is the east end, taken from
      // column 6, and B is the west corner of column 3.
      const Side& s = *r.side;
      const int last_col = s.along_columns ? r.col + r.length - 1 : r.col;
      const int last_row = s.along_columns ? r.row : r.row + r.length - 1;
      // A of the face at the run's leading end, B of the face at the other.
      out_.map.walls.push_back(s.a_leads ? Occluder{Corner(r.col, r.row, s.a_dx, s.a_dz),
                                                    Corner(last_col, last_row, s.b_dx, s.b_dz)}
                                         : Occluder{Corner(last_col, last_row, s.a_dx, s.a_dz),
                                                    Corner(r.col, r.row, s.b_dx, s.b_dz)});
    }
  }

  void SetBoundsAndBits() {
    const int min_x = PlacementToMapCell(src_.origin_x), min_z = PlacementToMapCell(src_.origin_z);
    // The maximum is inclusive: a drawing 10 cells wide whose first map cell is 100 ends at 119.
    out_.map.bounds = {int16_t(min_x), int16_t(min_z), int16_t(min_x + 2 * src_.Width() - 1),
                       int16_t(min_z + 2 * src_.Height() - 1)};
    for (int row = 0; row < src_.Height(); ++row) {
      for (int col = 0; col < src_.Width(); ++col) {
        if (Open(col, row)) continue;
        // A wall block covers 2 x 2 map cells; k % 2 steps in x and k / 2 in z. Bits outside the
        // drawing stay clear, which is one reason its edge has to be closed.
        for (int k = 0; k < 4; ++k) out_.map.Block(min_x + 2 * col + k % 2, min_z + 2 * row + k / 2);
      }
    }
  }

  // Occluders need no check here because AddOccluders has already cut them to capacity.
  void CheckRoom() const {
    const auto check = [](size_t used, int room, const std::string& what) {
      if (used > size_t(room)) {
        throw SourceError("the maze needs " + std::to_string(used) + " " + what + "; the program has room for " +
                          std::to_string(room) + " from the map file");
      }
    };
    check(out_.map.points.size(), kMapPointRoom, "points");
    check(out_.map.objects.size(), kMapObjectRoom, "objects (wall faces and decorations)");
  }

  // Held by reference, so the source must outlive the Compiler.
  const MazeSource& src_;
  const CompileOptions options_;
  CompiledMaze out_;
  // World coordinates of a grid corner to its index in out_.map.points.
  std::map<std::pair<int, int>, uint16_t> point_numbers_;
};

}  // namespace

CompiledMaze CompileMaze(const MazeSource& src, const CompileOptions& options) {
  return Compiler(src, options).Run();
}

}  // namespace mazemap
