/*
 * Runs sprview on sprite files made here and checks its exit code, its messages and the sheet it
 * writes, then calls its palette and sheet code directly for single colours. write_set builds the
 * input through the pcxfile encoders, and read_png reads the sheet back. Exit code 1 stands for a
 * file whose contents cannot be used, 2 for a command line that cannot. The scratch names last for
 * a whole test, so an old sheet is removed where it could pass for a new one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/run.h"
#include "tools/pcxfile/pcx.h"
#include "tools/pcxfile/png_io.h"
#include "tools/pcxfile/sprite_file.h"
#include "tools/sprview/contact_sheet.h"

namespace artist_tools {
namespace {

using pcxfile::Sprite;
using pcxfile::SpriteFormat;

// Opaque on the diagonal and to its right, transparent below it: row 0 of an 8x8 sprite is solid,
// and row 7 has one opaque pixel, at x = 7.
Sprite diagonal(int w, int h, uint8_t colour) {
  Sprite s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.set(x, y, x >= y ? colour : 0, x >= y);
  return s;
}

// The records go end to end with no count or separator, so their own bytes are all there is to
// tell where the next one starts.
void write_set(const std::string& path, SpriteFormat format, const std::vector<Sprite>& sprites) {
  std::vector<uint8_t> file;
  for (const Sprite& s : sprites) {
    const std::vector<uint8_t> r = format == SpriteFormat::Planar ? pcxfile::encode_planar_sprite(s)
                                                                  : pcxfile::encode_bpp_sprite(s);
    file.insert(file.end(), r.begin(), r.end());
  }
  pcxfile::write_file(path, file);
}

TEST(Sprview, ReadsBothFormatsAndSaysHowManyRecords) {
  write_set(scratch("set.spr"), SpriteFormat::Planar,
            {diagonal(8, 8, 12), diagonal(16, 5, 9), diagonal(3, 3, 1)});
  write_set(scratch("set256.spr"), SpriteFormat::BytePerPixel,
            {diagonal(10, 7, 200), diagonal(2, 2, 5)});
  struct Case {
    std::string args, says;
  };
  // The first two cases leave out --format, so the layout has to be told from the bytes of the
  // file.
  const Case cases[] = {
      {scratch("set.spr") + " " + scratch("sheet.png"), "3 planar sprite records"},
      {scratch("set256.spr") + " " + scratch("sheet.png"), "2 byte-per-pixel sprite records"},
      {scratch("set256.spr") + " " + scratch("sheet.png") + " --format bpp -s 2",
       "2 byte-per-pixel"},
  };
  for (const Case& c : cases) {
    // Without this, the sheet of the case before would satisfy read_png even if this run wrote
    // none.
    std::remove(scratch("sheet.png").c_str());
    const Outcome r = run("sprview", c.args);
    EXPECT_EQ(r.code, 0) << c.args << ": " << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_GT(pcxfile::read_png(scratch("sheet.png")).width, 0);
  }
}

TEST(Sprview, RefusesDamagedFilesAndWrongFormats) {
  write_set(scratch("set.spr"), SpriteFormat::Planar, {diagonal(8, 8, 12)});
  std::vector<uint8_t> cut = pcxfile::read_file(scratch("set.spr"));
  cut.pop_back();
  pcxfile::write_file(scratch("cut.spr"), cut);
  pcxfile::write_file(scratch("empty.spr"), {});
  // These command lines are well formed and fail on the contents, hence code 1. The last is a
  // whole planar file read under the other layout.
  for (const std::string& args :
       {scratch("cut.spr") + " " + scratch("x.png"), scratch("empty.spr") + " " + scratch("x.png"),
        scratch("set.spr") + " " + scratch("x.png") + " --format bpp"}) {
    const Outcome r = run("sprview", args);
    EXPECT_EQ(r.code, 1) << args;
    EXPECT_TRUE(one_line(r.err)) << r.err;
  }
  EXPECT_EQ(run("sprview", scratch("set.spr")).code, 2);
  EXPECT_EQ(run("sprview", "--help").code, 0);
  // A picture given as the sprites is named; the sheet must be a PNG that is not an input.
  pcxfile::write_rgb_png(scratch("pic.png"), 1, 1, std::vector<uint8_t>{1, 2, 3});
  const std::vector<uint8_t> set = pcxfile::read_file(scratch("set.spr"));
  struct Case {
    std::string args, says;
    int code;
  };
  // The third case gives a PNG both as the sprites and as the sheet and expects 2 where the first
  // expects 1: the clash of names is reported ahead of the wrong contents. The fourth shows that
  // the palette picture counts as a file read too.
  const Case cases[] = {
      {scratch("pic.png") + " " + scratch("x.png"), "a PNG picture, not a sprite file", 1},
      {scratch("set.spr") + " " + scratch("x.pcx"), "its name must end in .png", 2},
      {scratch("pic.png") + " " + scratch("pic.png"), "is one of the files read", 2},
      {scratch("set.spr") + " " + scratch("pic.png") + " --palette " + scratch("pic.png"),
       "is one of the files read", 2},
  };
  for (const Case& c : cases) {
    const Outcome r = run("sprview", c.args);
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // A refusal comes before any writing: the sprite file keeps its bytes, and no sheet appears
  // under the refused name.
  EXPECT_EQ(pcxfile::read_file(scratch("set.spr")), set);
  EXPECT_FALSE(std::filesystem::exists(scratch("x.pcx")));
}

// The sheet's palette comes from the picture the sprites were cut from, PCX or PNG,
// an RGB PNG numbered as pcxconv numbers it.
TEST(ContactSheet, TakesThePaletteOfAPcxOrAPng) {
  pcxfile::IndexedImage indexed(2, 1, std::vector<pcxfile::Rgb>(16));
  indexed.palette[12] = {1, 2, 3};
  indexed.pixels = {12, 0};
  pcxfile::write_png(scratch("pal.png"), indexed);
  pcxfile::write_pcx(scratch("pal.pcx"), indexed, pcxfile::PcxKind::Planes16);
  pcxfile::write_rgb_png(scratch("rgb.png"), 2, 1, std::vector<uint8_t>{255, 255, 255, 9, 9, 9});
  for (const char* name : {"pal.png", "pal.pcx"})
    EXPECT_EQ(sprview::sheet_palette(SpriteFormat::Planar, scratch(name))[12],
              (pcxfile::Rgb{1, 2, 3}))
        << name;
  const std::vector<pcxfile::Rgb> rgb =
      sprview::sheet_palette(SpriteFormat::Planar, scratch("rgb.png"));
  // White comes first in the picture yet is found at 15, and the grey after it at 1, so the
  // numbers do not follow the order of the pixels.
  EXPECT_EQ(rgb[15], (pcxfile::Rgb{255, 255, 255}));
  EXPECT_EQ(rgb[1], (pcxfile::Rgb{9, 9, 9}));
}

// Records whose sides would make a huge sheet: sprites without pixels have no cell,
// and a sheet past the side limit or the pixel budget is refused before it is
// allocated.
TEST(Sprview, SizesTheSheetFromSpritesThatHavePixels) {
  using Bytes = std::vector<uint8_t>;
  auto record = [](int w, int h) {  // a byte-per-pixel record of w x h pixels of colour 7
    // The length word counts the two sides and the pixels but not itself: 510x1 gives 514, stored
    // low byte first as 02h 02h, in a record of 516 bytes. It has 16 bits, so w * h may not pass
    // 65531.
    const int length = 4 + w * h;
    Bytes r{uint8_t(length), uint8_t(length >> 8), uint8_t(w),
            uint8_t(w >> 8), uint8_t(h),           uint8_t(h >> 8)};
    r.resize(r.size() + size_t(w) * size_t(h), 7);
    return r;
  };
  auto set = [&record](std::initializer_list<std::pair<int, int>> sides, int empty) {
    Bytes file;
    for (const auto& [w, h] : sides) {
      const Bytes r = record(w, h);
      file.insert(file.end(), r.begin(), r.end());
    }
    for (int i = 0; i < empty; ++i) file.insert(file.end(), {4, 0, 0, 0, 0, 0});
    return file;
  };
  // Two long thin sprites and 70 empty records: 1395 bytes that asked for a sheet of
  // 16374x16368 when every record had a cell of the largest size.
  const Bytes thin = set({{510, 1}, {1, 453}}, 70);
  ASSERT_EQ(thin.size(), 1395u);
  struct Case {
    const char* name;
    Bytes file;
    int code;
    int width, height;  // of the sheet written
    const char* says;   // on standard error
  };
  // The largest width and height among sprites with pixels make the cell, at scale 4 and with 6
  // pixels added; the sheet adds 6 once more. Sprites of 2x1 and 1x3 give two columns, 2 * (2 * 4
  // + 6) + 6 = 34 wide, and one row, 3 * 4 + 6 + 6 = 24 high. The 16378x16384 sheet keeps within
  // 16384 a side but has 268 million pixels, over the total. With no pixels at all, a 13x13 sheet
  // is still written.
  const Case cases[] = {
      {"0x16388 and 1028x0", {4, 0, 0, 0, 4, 0x40, 4, 0, 4, 4, 0, 0}, 0, 13, 13, ""},
      {"65535x0 and 0x65535", {4, 0, 0xFF, 0xFF, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF}, 0, 13, 13, ""},
      {"2049 empty records", set({}, 2049), 0, 13, 13, ""},
      {"empty records between sprites", set({{2, 1}, {0, 0}, {1, 3}}, 0), 0, 2 * 14 + 6, 24, ""},
      {"510x1, 1x453 and 70 empty", thin, 0, 2 * (510 * 4 + 6) + 6, 453 * 4 + 6 + 6, ""},
      {"2045x1, 1x4093 and 70 empty", set({{2045, 1}, {1, 4093}}, 70), 1, 0, 0,
       "sprview: a contact sheet of 16378x16384 pixels is over the limits of 16384 a side and "
       "67108864 pixels in all\n"},
      {"1x32761 and 32761x1", set({{1, 32761}, {32761, 1}}, 0), 1, 0, 0,
       "sprview: a contact sheet of 262106x131056 pixels is over the limits of 16384 a side and "
       "67108864 pixels in all\n"},
  };
  for (const Case& c : cases) {
    pcxfile::write_file(scratch("big.spr"), c.file);
    // The refused cases follow ones that write a sheet, and a leftover would look like their
    // output.
    std::remove(scratch("sheet.png").c_str());
    const Outcome r = run("sprview", scratch("big.spr") + " " + scratch("sheet.png"));
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
    if (c.code == 0) {
      const pcxfile::IndexedImage sheet = pcxfile::read_png(scratch("sheet.png"));
      EXPECT_EQ(sheet.width, c.width) << c.name;
      EXPECT_EQ(sheet.height, c.height) << c.name;
    } else {
      EXPECT_EQ(r.err, c.says) << c.name;
      EXPECT_FALSE(std::ifstream(scratch("sheet.png"))) << c.name;
    }
  }
}

TEST(ContactSheet, ShowsColoursThroughThePaletteAndTransparencyAsACheckerboard) {
  const std::vector<pcxfile::Rgb> palette = sprview::sheet_palette(SpriteFormat::Planar, "");
  // At scale 2, sprite pixel (7, 0) starts 14 sheet pixels past the margin, and sprite row 7
  // covers sheet rows 14 and 15.
  const sprview::RgbPicture sheet = sprview::contact_sheet({diagonal(8, 8, 12)}, palette, 2, 8);
  auto at = [&sheet](int x, int y) {
    const uint8_t* p = &sheet.rgb[(size_t(y) * size_t(sheet.width) + size_t(x)) * 3];
    return pcxfile::Rgb{p[0], p[1], p[2]};
  };
  // The sprite starts after the margin; pixel (7, 0) is colour 12, pixel (0, 7)
  // transparent, and a transparent area alternates between two greys.
  constexpr int kMargin = 6;
  EXPECT_EQ(at(kMargin + 14, kMargin), palette[12]);
  // Offsets 0, 4 and 8 on this row are sprite pixels (0, 7), (2, 7) and (4, 7), transparent
  // because x < y. The greys differ 4 sheet pixels apart and match again at 8.
  const pcxfile::Rgb a = at(kMargin, kMargin + 15), b = at(kMargin + 4, kMargin + 15);
  EXPECT_NE(a, b);
  EXPECT_NE(a, palette[12]);
  EXPECT_EQ(at(kMargin + 8, kMargin + 15), a);
}

}  // namespace
}  // namespace artist_tools
