// The two writers of sprite records, the engine's text sprites and the
// tools' record builder, make the same bytes for the same picture: header,
// work area, bound tables with the padding columns, plane blocks.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/engine_state.h"
#include "engine/fonts.h"
#include "engine/sprite_layout.h"
#include "engine/startup.h"
#include "engine/text.h"
#include "platform/runtime/runtime.h"
#include "tests/engine/engine_pc.h"
#include "tools/common/sprite_record.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TextCase {
  const char* name;
  const char* text;
  uint8_t ink, paper, vertical;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The record under sprite number n, as many bytes as it says it holds.
Bytes HeldRecord(int n) {
  const uint8_t* bytes = rt::HostPtr(pc::FarPtr{0, engine::SpriteSeg[n]});
  return Bytes(bytes, bytes + sprite_layout::RecordView(bytes).RecordSize());
}

// The picture a record shows, `width` pixels wide.
sprite_record::PixelGrid PictureOf(const Bytes& record, uint32_t width) {
  const sprite_layout::RecordView view(record.data());
  sprite_record::PixelGrid grid(width, view.Height());
  for (uint32_t y = 0; y < grid.height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      grid.At(x, y) = record[view.PlaneOffset(x % 4) + y * view.RowBytes() + x / 4];
  return grid;
}

class RecordWriters : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override { engine::OpenGraphics(); }
  void TearDown() override {
    engine::TextInk = engine::TextPaper = 15;
    engine::TextVertical = 0;
  }
  engine_test::EnginePc machine_;
};

TEST_P(RecordWriters, TextSpriteIsTheBuiltRecordOfItsPicture) {
  const TextCase& c = GetParam();
  engine::TextInk = c.ink;
  engine::TextPaper = c.paper;
  engine::TextVertical = c.vertical;
  engine::TextToSprite(c.text, 7);
  ASSERT_EQ(engine::EngineError, 0);
  const Bytes text_sprite = HeldRecord(7);
  const uint32_t width = c.vertical ? engine::FontWidth : engine::TextWidth(c.text);
  EXPECT_EQ(text_sprite, sprite_record::BuildRecord(PictureOf(text_sprite, width)));
}

INSTANTIATE_TEST_SUITE_P(
    , RecordWriters,
    ::testing::Values(
        // 18 pixels: the record's last plane byte holds two padding columns.
        TextCase{"InkOnly", "Ag!", 9, 9, 0},
        TextCase{"InkOnPaper", "Ag!", 9, 4, 0},
        TextCase{"Vertical", "A0i", 12, 12, 1},
        // A blank character: empty rows and columns in every table.
        TextCase{"Blank", " ", 9, 9, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
