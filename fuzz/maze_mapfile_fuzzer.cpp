// The maze map tool's reader on arbitrary files: it either refuses a file
// with a MapFileError or gives tables that every later step can use without
// reading outside them: writing the file back gives the same bytes (the
// ignored depth keys aside), and the inspector's report and the plan picture
// are made from it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/mazemap/map_file.h"
#include "tools/mazemap/plan.h"
#include "tools/mazemap/report.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The file with the depth keys, which the reader skips, set to 0.
std::vector<uint8_t> WithoutDepthKeys(const uint8_t* data, size_t size, const mazemap::MapFile& map) {
  std::vector<uint8_t> bytes(data, data + size);
  size_t at = 2 + 4 * map.points.size() + 2;
  for (size_t i = 0; i < map.objects.size(); ++i, at += 12) std::fill_n(bytes.begin() + long(at), 4, 0);
  at += 2;
  for (size_t i = 0; i < map.walls.size(); ++i, at += 8) std::fill_n(bytes.begin() + long(at), 4, 0);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mazemap::MapFile map;
  try {
    map = mazemap::DecodeMap(std::span<const uint8_t>(data, size));
  } catch (const mazemap::MapFileError&) {
    return 0;
  }
  const std::vector<uint8_t> again = mazemap::EncodeMap(map);
  Check(again == WithoutDepthKeys(data, size, map));
  Check(mazemap::EncodeMap(mazemap::DecodeMap(again)) == again);
  mazemap::DescribeMap(map);
  const formats::RgbCanvas plan = mazemap::RenderPlan(map, mazemap::kMinPlanScale);
  Check(plan.rgb.size() == size_t{plan.width} * plan.height * 3);
  return 0;
}
