#include <gtest/gtest.h>

#include <string>

#include "tools/pcxfile/pcx.h"
#include "tools/pcxfile/sprite_file.h"

namespace {

std::string run_file(const char* name) {
  return std::string(A000_RUN_DIR) + "/" + name;
}

TEST(SpriteSets, PrilipHoldsSixteenPlanarSpritesAndASmallEnoughPointer) {
  const auto sprites = pcxfile::parse_planar_sprites(pcxfile::read_file(run_file("PRILIP.SPR")));
  ASSERT_EQ(sprites.size(), 16u);
  // The pointer's two save buffers hold 2048 bytes: 4 + 4 * (N + 1) * (M + 2) of them.
  const int n = sprites[0].width / 8, m = sprites[0].height;
  EXPECT_LE((n + 1) * (m + 2), 511);
  for (const auto& s : sprites) EXPECT_GT(s.width * s.height, 0);
}

TEST(SpriteSets, Mouse256PointerIsTheSheetsFirstFrameWithTransparentPixels) {
  const auto sprites = pcxfile::parse_bpp_sprites(pcxfile::read_file(run_file("MOUSE256.SPR")));
  ASSERT_GE(sprites.size(), 1u);
  const pcxfile::Sprite& arrow = sprites[0];
  const pcxfile::IndexedImage sheet = pcxfile::read_pcx(run_file("SHEET256.PCX"));
  int transparent = 0, drawn = 0;
  for (int y = 0; y < arrow.height; ++y)
    for (int x = 0; x < arrow.width; ++x) {
      // The first frame's inside starts one pixel in from the sheet's corner.
      ASSERT_EQ(arrow.colour(x, y), sheet.at(x + 1, y + 1)) << x << "," << y;
      (arrow.colour(x, y) == 0 ? transparent : drawn)++;
    }
  EXPECT_GT(transparent, 0);
  EXPECT_GT(drawn, 0);
  EXPECT_NE(arrow.colour(0, 0), 0) << "the arrow's tip is its hot spot at (0, 0)";
}

}  // namespace
