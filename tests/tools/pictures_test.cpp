#include "assets/pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/tools/run.h"
#include "tools/pcxfile/bytes.h"
#include "tools/pcxfile/pcx.h"

namespace artist_tools {
namespace {

using pcxfile::IndexedImage;
using pcxfile::Rgb;
using pcxfile::Sprite;

// The generator's output, drawn afresh for each test into a folder of its own.
const std::string& picture_dir() {
  static std::string dir;
  const std::string wanted = scratch("pictures");
  if (dir != wanted) {
    std::system(("mkdir -p " + wanted).c_str());
    const Outcome r = run("mkpictures", wanted);
    EXPECT_EQ(r.code, 0) << r.err;
    dir = wanted;
  }
  return dir;
}

IndexedImage read(const std::string& name) {
  return pcxfile::read_pcx(picture_dir() + "/" + name);
}

struct Format {
  const char* name;
  int width, height, planes, bits, bytes_per_line;
};

TEST(Pictures, FilesHaveTheFormatThePackagesRead) {
  const Format formats[] = {
      {"NEW.PCX", 640, 350, 4, 1, 80},     {"TIMBER1.PCX", 640, 350, 4, 1, 80},
      {"SHEET16.PCX", 640, 350, 4, 1, 80}, {"MADGAM.PCX", 320, 200, 1, 8, 320},
      {"ILOVEU.PCX", 320, 200, 1, 8, 320}, {"SHEET256.PCX", 320, 200, 1, 8, 320}};
  for (const Format& f : formats) {
    const std::vector<uint8_t> file = pcxfile::read_file(picture_dir() + "/" + f.name);
    ASSERT_GE(file.size(), 128u) << f.name;
    EXPECT_EQ(pcxfile::le16(file, 12), f.width) << f.name;
    EXPECT_EQ(pcxfile::le16(file, 14), f.height) << f.name;
    EXPECT_EQ(file[65], f.planes) << f.name;
    EXPECT_EQ(file[3], f.bits) << f.name;
    EXPECT_EQ(pcxfile::le16(file, 66), f.bytes_per_line) << f.name;
    if (f.bits == 8) {
      EXPECT_EQ(file[file.size() - 769], 12) << f.name;
    }
  }
  EXPECT_EQ(pictures::outputs().size(), std::size(formats));
}

// Pillow, a PCX reader written elsewhere, must see the same indices and palette.
TEST(Pictures, AnotherReaderSeesTheSameIndicesAndPalette) {
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3 with PIL is not installed";
  for (const pictures::Output& out : pictures::outputs()) {
    const std::string path = picture_dir() + "/" + out.name, pixels = path + ".pixels",
                      palette = path + ".palette";
    const std::string script =
        "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "open(sys.argv[2], 'wb').write(im.tobytes()); "
        "open(sys.argv[3], 'wb').write(bytes(im.getpalette()) if im.mode == 'P' else b'')";
    ASSERT_EQ(std::system(
                  ("/usr/bin/python3 -c \"" + script + "\" " + path + " " + pixels + " " + palette)
                      .c_str()),
              0)
        << out.name;
    const IndexedImage ours = pcxfile::read_pcx(path);
    EXPECT_EQ(pcxfile::read_file(pixels), ours.pixels) << out.name;
    const std::vector<uint8_t> theirs = pcxfile::read_file(palette);
    ASSERT_GE(theirs.size(), ours.palette.size() * 3) << out.name;
    for (size_t i = 0; i < ours.palette.size(); ++i)
      EXPECT_EQ((Rgb{theirs[i * 3], theirs[i * 3 + 1], theirs[i * 3 + 2]}), ours.palette[i])
          << out.name << " colour " << i;
  }
}

TEST(Pictures, TheGeneratorDrawsTheSameEveryRun) {
  for (const pictures::Output& out : pictures::outputs()) {
    const IndexedImage drawn = out.draw();
    const IndexedImage file = read(out.name);
    EXPECT_EQ(file.pixels, drawn.pixels) << out.name;
  }
}

float luminance(Rgb c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}
float distance(Rgb a, Rgb b) {
  return std::hypot(float(a.r - b.r), float(a.g - b.g), float(a.b - b.b));
}

std::set<uint8_t> colours_in(const IndexedImage& image, int x1, int y1, int x2, int y2) {
  std::set<uint8_t> used;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) used.insert(image.at(x, y));
  return used;
}

TEST(Pictures, WhatTheDemonstrationsDrawStaysReadable) {
  // egademo over NEW.PCX: captions in 15 on a bar of 8; a heart of 4 outlined in 15
  // over the picture around (320, 260).
  const IndexedImage fresh = read("NEW.PCX");
  const std::vector<Rgb>& p = fresh.palette;
  EXPECT_GT(luminance(p[15]) - luminance(p[8]), 120);
  for (uint8_t c : colours_in(fresh, 235, 211, 405, 299))
    EXPECT_GT(distance(p[4], p[c]), 110) << int(c);

  // Over TIMBER1.PCX: vertical captions in 14 from column 130 to 197, rows 12..276;
  // the object captions in 15 and 14 on a bar of 1; ellipses in 9..15 on black.
  const IndexedImage timber = read("TIMBER1.PCX");
  const std::vector<Rgb>& t = timber.palette;
  for (uint8_t c : colours_in(timber, 130, 12, 197, 276))
    EXPECT_GT(luminance(t[14]) - luminance(t[c]), 60);
  EXPECT_GT(luminance(t[14]) - luminance(t[1]), 150);
  for (int c = 9; c <= 15; ++c) {
    EXPECT_GT(luminance(t[size_t(c)]), 100) << c;
    for (int d = 9; d < c; ++d)
      EXPECT_GT(distance(t[size_t(c)], t[size_t(d)]), 90) << c << " " << d;
  }

  // vgademo: the title (8Eh) and captions (88h) are written on cells of colour 0; the
  // lines in 89..108 must outshine every colour MADGAM.PCX itself shows.
  const IndexedImage madgam = read("MADGAM.PCX");
  const IndexedImage iloveu = read("ILOVEU.PCX");
  for (const IndexedImage* image : {&madgam, &iloveu}) {
    EXPECT_GT(luminance(image->palette[0x8E]) - luminance(image->palette[0]), 150);
    EXPECT_GT(luminance(image->palette[0x88]) - luminance(image->palette[0]), 150);
  }
  auto brightest = [](Rgb c) { return std::max({c.r, c.g, c.b}); };
  int picture_max = 0;
  for (uint8_t c : colours_in(madgam, 0, 0, 319, 199)) {
    EXPECT_FALSE(c >= 89 && c <= 108) << int(c);
    picture_max = std::max(picture_max, int(brightest(madgam.palette[c])));
  }
  for (int c = 89; c <= 108; ++c)
    EXPECT_GT(brightest(madgam.palette[size_t(c)]), picture_max + 40) << c;
}

// The frames as the cutters find them: the top edge runs right from (x1, 0) while
// the colour is 15, the left edge down from (x1, 0); the next frame starts two
// columns right of the last edge column.
struct Frame {
  int x1, x2, y2;
};

std::vector<Frame> find_frames(const IndexedImage& sheet) {
  std::vector<Frame> frames;
  for (int x1 = 0; x1 < sheet.width && sheet.at(x1, 0) == 15;) {
    int x2 = x1, y2 = 0;
    while (x2 + 1 < sheet.width && sheet.at(x2 + 1, 0) == 15) ++x2;
    while (y2 + 1 < sheet.height && sheet.at(x1, y2 + 1) == 15) ++y2;
    if (x2 <= x1 || y2 <= 0) break;
    EXPECT_LT(x2 + 1, sheet.width - 1) << "a frame reaches the right border";
    EXPECT_LT(y2 + 1, sheet.height) << "a frame reaches the bottom";
    frames.push_back({x1, x2, y2});
    x1 = x2 + 2;
  }
  return frames;
}

TEST(Sheets, SixteenColourFramesHoldTheSpritesAndTheirMasks) {
  const IndexedImage sheet = read("SHEET16.PCX");
  const std::vector<Frame> frames = find_frames(sheet);
  const std::vector<Sprite> sprites = pictures::sheet16_sprites();
  ASSERT_EQ(int(frames.size()), pictures::kSheet16Frames);
  ASSERT_EQ(int(frames.size()), A000_SHEET16_FRAMES);
  ASSERT_EQ(sprites.size(), frames.size());
  EXPECT_LE(frames.size(), 20u);  // a planar set holds up to 20
  for (size_t k = 0; k < frames.size(); ++k) {
    const Frame f = frames[k];
    const int width = f.x2 - f.x1 - 1, n = (width + 7) / 8, half = f.y2 / 2, m = half - 1;
    EXPECT_LE(5 * n * m + 4, 32767);
    ASSERT_EQ(width, sprites[k].width) << k;
    ASSERT_EQ(m, sprites[k].height) << k;
    // A pixel is transparent where the image is 0 over a mask of 15.
    for (int y = 0; y < m; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t image = sheet.at(f.x1 + 1 + x, 1 + y),
                      mask = sheet.at(f.x1 + 1 + x, half + 1 + y);
        const bool drawn = !(image == 0 && mask == 15);
        ASSERT_EQ(drawn, sprites[k].drawn(x, y)) << k << ": " << x << "," << y;
        if (drawn) {
          ASSERT_EQ(image, sprites[k].colour(x, y)) << k << ": " << x << "," << y;
        }
      }
  }
  // The pointer's record must fit the 2048-byte save buffer: (N + 1) x (M + 2) <= 511.
  const Frame pointer = frames[0];
  const int n = (pointer.x2 - pointer.x1 - 1 + 7) / 8, m = pointer.y2 / 2 - 1;
  EXPECT_LE((n + 1) * (m + 2), 511);
  EXPECT_TRUE(sprites[0].drawn(0, 0));  // the tip, for a hot spot of (0, 0)
}

TEST(Sheets, TwoFiftySixColourFramesHoldTheSprites) {
  const IndexedImage sheet = read("SHEET256.PCX");
  const std::vector<Frame> frames = find_frames(sheet);
  const std::vector<Sprite> sprites = pictures::sheet256_sprites();
  ASSERT_EQ(int(frames.size()), pictures::kSheet256Frames);
  ASSERT_EQ(int(frames.size()), A000_SHEET256_FRAMES);
  ASSERT_EQ(sprites.size(), frames.size());
  EXPECT_LE(frames.size(), 16u);  // a byte-per-pixel set holds up to 16
  for (size_t k = 0; k < frames.size(); ++k) {
    const Frame f = frames[k];
    const int w = f.x2 - f.x1 - 1, h = f.y2 - 1;
    EXPECT_LE(w * h + 6, 32767);
    ASSERT_EQ(w, sprites[k].width);
    ASSERT_EQ(h, sprites[k].height);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(sheet.at(f.x1 + 1 + x, 1 + y), sprites[k].colour(x, y))
            << k << ": " << x << "," << y;
        ASSERT_EQ(sprites[k].colour(x, y) != 0, sprites[k].drawn(x, y));
      }
  }
  // The pointer: its tip drawn, colour 0 around it.
  const Sprite& arrow = sprites[0];
  EXPECT_NE(arrow.colour(0, 0), 0);
  EXPECT_EQ(arrow.colour(arrow.width - 1, 0), 0);
  EXPECT_EQ(arrow.colour(0, arrow.height - 1), 0);
}

}  // namespace
}  // namespace artist_tools
