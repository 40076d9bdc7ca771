#include <gtest/gtest.h>

#include <cstdio>

#include "tools/pcxfile/png_io.h"

namespace pcxfile {
namespace {

std::string temp(const char* name) {
  return testing::TempDir() + name;
}

IndexedImage pattern(int w, int h, int colours) {
  std::vector<Rgb> palette;
  for (int i = 0; i < colours; ++i) palette.push_back({uint8_t(i * 3), uint8_t(i), uint8_t(~i)});
  IndexedImage image(w, h, palette);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = uint8_t((x * 5 + y * 11) % colours);
  return image;
}

TEST(Png, IndexedRoundTripKeepsIndicesAndPalette) {
  for (const IndexedImage& image : {pattern(7, 3, 2), pattern(33, 9, 16), pattern(320, 200, 256)}) {
    const std::string path = temp("png_round_trip.png");
    write_png(path, image);
    const IndexedImage back = read_png(path);
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.pixels, image.pixels);
    EXPECT_EQ(back.palette, image.palette);
    std::remove(path.c_str());
  }
}

TEST(Png, TruecolourIsMappedExactlyInOrderOfFirstUse) {
  // Three colours; the second colour appears first in row 0 column 0.
  const std::vector<uint8_t> rgb = {9, 9, 9, 200, 0, 0, 9, 9, 9, 0, 0, 255};
  const std::string path = temp("png_truecolour.png");
  write_rgb_png(path, 2, 2, rgb);
  const IndexedImage image = read_png(path, 16);
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0, 1, 0, 2}));
  EXPECT_EQ(image.palette, (std::vector<Rgb>{{9, 9, 9}, {200, 0, 0}, {0, 0, 255}}));
  EXPECT_THROW(read_png(path, 2), FormatError);
  std::remove(path.c_str());
}

TEST(Png, DamagedFilesFailWithAMessage) {
  const std::string path = temp("png_damaged.png");
  write_png(path, pattern(40, 40, 256));
  std::vector<uint8_t> bytes = read_file(path);
  const std::vector<std::vector<uint8_t>> damaged = {
      {},
      {'n', 'o', 't', ' ', 'p', 'n', 'g', '!', 0, 0},
      std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40),
      std::vector<uint8_t>(bytes.begin(), bytes.end() - 100),
  };
  for (const std::vector<uint8_t>& file : damaged) {
    write_file(path, file);
    EXPECT_THROW(read_png(path), FormatError) << file.size();
  }
  std::remove(path.c_str());
  EXPECT_THROW(read_png(path), FormatError);
}

}  // namespace
}  // namespace pcxfile
