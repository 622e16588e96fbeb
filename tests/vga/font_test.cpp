#include "platform/vga/fonts.h"

#include <gtest/gtest.h>

namespace pc::fonts {
namespace {

TEST(FontTest, BothFontsBuildFromTheirArt) {
  EXPECT_NO_THROW(Font8x8());
  EXPECT_NO_THROW(Font8x16());
}

}  // namespace
}  // namespace pc::fonts
