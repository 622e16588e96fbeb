// Whatever map the loader accepts and wherever the eye stands (far outside
// the maze, right on a point, any heading), a frame stays inside its view
// buffer, its textures and its tables. The view buffer and the textures
// sit in heap blocks between guard bytes that are checked after every
// frame; the sanitizer build checks the host-side tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "maze/program_state.h"
#include "tests/maze/render_test_support.h"
#include "tests/support/test_pc.h"

namespace {

using namespace maze;

constexpr uint32_t kGuardBytes = 256;
constexpr uint8_t kGuard = 0xA5;
constexpr int kWallTextures = 3;
constexpr int kSpriteTextures = 2;
constexpr int kFramesPerMap = 400;

// A heap block with guard bytes before and after its `size` usable bytes.
class GuardedBlock {
 public:
  explicit GuardedBlock(uint32_t size) : size_(size) {
    base_ = rt::HostPtr(rt::GetMem(size + 2 * kGuardBytes));
    std::memset(base_, kGuard, size + 2 * kGuardBytes);
  }
  uint8_t* data() const { return base_ + kGuardBytes; }
  bool GuardsIntact() const {
    const auto intact = [](const uint8_t* p) {
      return std::all_of(p, p + kGuardBytes, [](uint8_t b) { return b == kGuard; });
    };
    return intact(base_) && intact(base_ + kGuardBytes + size_);
  }

 private:
  uint32_t size_;
  uint8_t* base_;
};

template <typename T>
void Put(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A map the loader accepts: points anywhere in the world (most of them in
// a corner the eye visits), objects of every kind with textures of their
// size, phases of any value, occluders (some past the table's end).
std::string RandomMap(std::mt19937& random) {
  std::uniform_int_distribution<int> count(0, 1);
  const int16_t points = int16_t(std::uniform_int_distribution<int>(1, kMaxPoints)(random));
  std::uniform_int_distribution<int> anywhere(0, 8191), corner(0, 1500);
  std::string bytes;
  Put(bytes, points);
  for (int i = 0; i < points; ++i) {
    const bool near = count(random) == 0;
    Put(bytes, int16_t(near ? corner(random) : anywhere(random)));
    Put(bytes, int16_t(near ? corner(random) : anywhere(random)));
  }
  std::uniform_int_distribution<int> point(0, points - 1), kind(0, 2), byte(0, 255),
      wall_texture(0, kWallTextures - 1), sprite_texture(kWallTextures, kWallTextures + kSpriteTextures - 1),
      phase(-32768, 32767);
  const int16_t objects = int16_t(std::uniform_int_distribution<int>(0, kMaxTxtObjs)(random));
  Put(bytes, objects);
  for (int i = 0; i < objects; ++i) {
    const uint8_t k = uint8_t(kind(random));
    const uint16_t a = uint16_t(point(random));
    const uint16_t b = k == kWallSegment ? uint16_t(point(random)) : a;
    const uint8_t texture = uint8_t(k == kWallSegment ? wall_texture(random)
                                    : k == kSprite     ? sprite_texture(random)
                                                       : byte(random));
    Put(bytes, int32_t{0});
    Put(bytes, a);
    Put(bytes, b);
    Put(bytes, texture);
    Put(bytes, k);
    Put(bytes, int16_t(phase(random)));
  }
  const int16_t walls = int16_t(std::uniform_int_distribution<int>(0, kMaxWalls + 12)(random));
  Put(bytes, walls);
  for (int i = 0; i < walls; ++i) {
    Put(bytes, int32_t{0});
    Put(bytes, uint16_t(point(random)));
    Put(bytes, uint16_t(point(random)));
  }
  for (int16_t bound : {0, 0, 255, 255}) Put(bytes, bound);
  bytes.append(kWallBitsSize, '\0');
  return bytes;
}

struct Eye {
  int16_t x, z, heading;
};

// Eyes far outside the world, in the corner most points are in, exactly on
// a point or a unit beside it, with headings of any value.
Eye RandomEye(std::mt19937& random) {
  std::uniform_int_distribution<int> choice(0, 3), any(-32768, 32767), corner(-200, 1700),
      point(0, NumOfPoints - 1), step(-1, 1);
  const int16_t heading = int16_t(any(random));
  switch (choice(random)) {
    case 0: return {int16_t(any(random)), int16_t(any(random)), heading};
    case 1: return {int16_t(corner(random)), int16_t(corner(random)), heading};
    default: {
      const WorldPoint& p = Points[point(random)];
      return {int16_t(p.x + step(random)), int16_t(p.z + step(random)), heading};
    }
  }
}

struct Variant {
  const char* name;
  ProjectRoutine project;
  WallRoutine wall;
};
const Variant kVariants[] = {{"32-bit", ProjectPoints32, DrawWallColumns32},
                             {"16-bit", ProjectPoints16, DrawWallColumns16}};

void ExpectRecordsInRange() {
  ASSERT_LE(*std::max_element(ColumnHeights, ColumnHeights + 258), 64);
  ASSERT_GE(ClearFrom, 0);
  ASSERT_LE(ClearFrom, 64);
  for (int16_t top : GroupTop) {
    ASSERT_GE(top, 0);
    ASSERT_LE(top, 63);
  }
  ASSERT_GE(NumOfVisTxtObjs, 0);
  ASSERT_LE(NumOfVisTxtObjs, NumOfTxtObjs);
}

TEST(RenderPropertyTest, FramesStayInsideTheirBuffersFromAnyEye) {
  pctest::TestPc pc;
  const int code = pc.RunAsProgram([&] {
    ProcessorClass = 2;
    RendererSetUp();
    MapGridSetUp();
    GuardedBlock view(kViewWidth * kViewHeight);
    ViewBuffer = view.data();
    std::vector<GuardedBlock> textures;
    std::mt19937 random(2024);
    NumOfTxts = 0;
    for (int i = 0; i < kWallTextures + kSpriteTextures; ++i) {
      const bool wall = i < kWallTextures;
      textures.emplace_back(wall ? 128 * 128 : 48 * 64);
      for (uint32_t b = 0; b < (wall ? 128u * 128u : 48u * 64u); ++b) {
        textures.back().data()[b] = uint8_t(random() % 4 == 0 ? 0 : 1 + random() % 254);
      }
      Skins[i] = textures.back().data();
      SkinKinds[i] = wall ? kWallTexture : kSpriteTexture;
      ++NumOfTxts;
    }
    for (int map = 0; map < 6; ++map) {
      SCOPED_TRACE(::testing::Message() << "map " << map);
      const pc::FarPtr mark = rt::HeapMark();
      NumOfPoints = NumOfTxtObjs = NumOfWalls = 0;
      pc.WriteFile("RANDOM.MAP", RandomMap(random));
      LoadMap("RANDOM.MAP");
      std::set<TxtObj*> loaded(Obj, Obj + NumOfTxtObjs);
      int frames_with_objects = 0;
      for (int frame = 0; frame < kFramesPerMap; ++frame) {
        const Variant& variant = kVariants[frame % 2];
        ProjectSlot = variant.project;
        WallSlot = variant.wall;
        HiddenFaceRemoval = frame % 3 != 0;
        const Eye eye = RandomEye(random);
        EyeX = eye.x;
        EyeZ = eye.z;
        EyeAngle = eye.heading;
        RenderView();
        SCOPED_TRACE(::testing::Message() << variant.name << " eye " << eye.x << ", " << eye.z
                                          << " heading " << eye.heading);
        ASSERT_TRUE(view.GuardsIntact());
        for (const GuardedBlock& texture : textures) ASSERT_TRUE(texture.GuardsIntact());
        ExpectRecordsInRange();
        frames_with_objects += NumOfVisTxtObjs > 0;
      }
      // Most eyes must see something, or the frames test little.
      if (NumOfTxtObjs > 50) {
        EXPECT_GT(frames_with_objects, kFramesPerMap / 3);
      }
      EXPECT_EQ(std::set<TxtObj*>(Obj, Obj + NumOfTxtObjs), loaded);
      rt::HeapRelease(mark);
    }
  });
  EXPECT_EQ(code, 0) << pc.output();
}

}  // namespace
