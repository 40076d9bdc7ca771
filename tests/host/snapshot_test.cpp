/*
 * Checks the snapshot writer and reader against each other and against libpng used directly.
 * Screens go out through write_snapshot and back through read_snapshot, while png_facts reads the
 * same file's header on its own, so a format mistake shared by writer and reader still shows.
 * Files made without the writer cover other input, and host_error turns a thrown HostError into
 * text to compare.
 */
#include "host/snapshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/host/screens.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

// The -1 defaults match no value the round trip expects, so a file that cannot be opened fails
// there.
struct PngFacts {
  int colour_type = -1, bit_depth = -1, palette_entries = -1;
  bool has_phys = false;
  png_uint_32 ppu_x = 0, ppu_y = 0;
  int phys_unit = -1;
};

// What libpng itself reads from the file's header chunks.
PngFacts png_facts(const std::string& path) {
  PngFacts facts;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return facts;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error callbacks given above, libpng reports a fatal error by jumping back here with a
  // non-zero value; the reads are skipped and control goes on to the cleanup.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    facts.colour_type = png_get_color_type(png, info);
    facts.bit_depth = png_get_bit_depth(png, info);
    png_colorp entries;
    if (png_get_PLTE(png, info, &entries, &facts.palette_entries) != PNG_INFO_PLTE)
      facts.palette_entries = -1;
    facts.has_phys = png_get_pHYs(png, info, &facts.ppu_x, &facts.ppu_y, &facts.phys_unit) != 0;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return facts;
}

// Only HostError is caught; another exception escapes and fails the test. A normal return gives a
// text that shows up in the failed comparison.
std::string host_error(const std::function<void()>& f) {
  try {
    f();
  } catch (const HostError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Snapshot, RoundTripKeepsIndicesAndPalette) {
  test::TempDir dir;
  struct Case {
    int width, height, colours;
    png_uint_32 ppu_x, ppu_y;  // a 4:3 picture: x : y = 3 * width : 4 * height
    int bit_depth;
  };
  // 640x350 gives 1920:1400, which reduces by 40 to 48:35; 320x200 gives 960:800 and 640x400 gives
  // 1920:1600, both 6:5. Sixteen colours fit in 4 bits a pixel, 256 need 8.
  const Case cases[] = {
      {640, 350, 16, 48, 35, 4}, {320, 200, 256, 6, 5, 8}, {640, 400, 16, 6, 5, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const ShownScreen screen = test::pattern_screen(c.width, c.height, c.colours);
    const std::string path = dir.file("shot.png");
    write_snapshot(path, screen);

    const PngFacts facts = png_facts(path);
    EXPECT_EQ(facts.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(facts.bit_depth, c.bit_depth);
    EXPECT_EQ(facts.palette_entries, c.colours);
    EXPECT_TRUE(facts.has_phys);
    EXPECT_EQ(facts.phys_unit, PNG_RESOLUTION_UNKNOWN);
    EXPECT_EQ(facts.ppu_x, c.ppu_x);
    EXPECT_EQ(facts.ppu_y, c.ppu_y);

    const ShownScreen back = read_snapshot(path);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.colours, c.colours);
    EXPECT_EQ(back.pixels, screen.pixels);
    // Palette entries past the screen's colour count are not compared.
    EXPECT_TRUE(std::equal(screen.palette.begin(), screen.palette.begin() + c.colours,
                           back.palette.begin()));
  }
}

TEST(Snapshot, ReadsLowBitDepthAsOneIndexAPixel) {
  // A 4-bit palette file, as other tools write 16-colour pictures.
  test::TempDir dir;
  const std::string path = dir.file("four.png");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 5;
  image.height = 2;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  const uint8_t pixels[10] = {0, 1, 2, 3, 15, 14, 13, 12, 11, 10};
  uint8_t colormap[16 * 3];
  // The largest value is 47 * 5 = 235, so no byte wraps; entry 15 is bytes 45 to 47, hence 225,
  // 230, 235 below.
  for (int i = 0; i < 48; ++i) colormap[i] = uint8_t(i * 5);
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 5, colormap));
  // Makes sure libpng really packed the pixels. At 4 bits, a row of five takes 20 bits padded to 3
  // bytes, so the reader must unpack it and drop the padding.
  ASSERT_LT(png_facts(path).bit_depth, 8);

  const ShownScreen back = read_snapshot(path);
  ASSERT_EQ(back.pixels.size(), 10u);
  EXPECT_EQ(back.colours, 16);
  EXPECT_TRUE(std::equal(back.pixels.begin(), back.pixels.end(), pixels));
  EXPECT_EQ(back.palette[15], (Rgb8{225, 230, 235}));
}

TEST(Snapshot, RejectsWhatIsNotAnIndexedPng) {
  test::TempDir dir;
  const std::string rgb = dir.file("rgb.png");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_RGB;
  const uint8_t pixels[12] = {};
  ASSERT_TRUE(png_image_write_to_file(&image, rgb.c_str(), 0, pixels, 0, nullptr));
  EXPECT_EQ(host_error([&] { read_snapshot(rgb); }), rgb + ": not an indexed (palette) PNG");

  const std::string text = dir.file("text.png");
  std::ofstream(text) << "not a picture at all";
  EXPECT_EQ(host_error([&] { read_snapshot(text); }), text + ": not a PNG file");

  const std::string missing = dir.file("missing.png");
  EXPECT_EQ(host_error([&] { read_snapshot(missing); }),
            missing + ": cannot open: No such file or directory");

  // A snapshot cut short: the error names the file and libpng's reason.
  const std::string cut = dir.file("cut.png");
  write_snapshot(cut, test::pattern_screen(320, 200, 256));
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
  const std::string error = host_error([&] { read_snapshot(cut); });
  // A backward search from position 0 can match only at the start, so this is a prefix test that
  // leaves libpng's wording open.
  EXPECT_EQ(error.rfind(cut + ": ", 0), 0u) << error;
  EXPECT_NE(error, "(no error)");
}

TEST(Snapshot, WriteFailures) {
  test::TempDir dir;
  const ShownScreen good = test::pattern_screen(320, 200, 256);
  const std::string nowhere = dir.file("no/such/dir/shot.png");
  EXPECT_EQ(host_error([&] { write_snapshot(nowhere, good); }),
            nowhere + ": cannot create: No such file or directory");

  const std::string path = dir.file("bad.png");
  ShownScreen short_screen = good;
  short_screen.pixels.resize(1000);
  EXPECT_EQ(host_error([&] { write_snapshot(path, short_screen); }),
            path + ": cannot write a snapshot of a 320x200 screen with 1000 pixels");
  ShownScreen out_of_range = test::pattern_screen(640, 350, 16);
  out_of_range.pixels[1234] = 16;
  EXPECT_EQ(host_error([&] { write_snapshot(path, out_of_range); }),
            path + ": cannot write a snapshot of colour 16 on a screen of 16 colours");
  // Neither refused screen may leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(path));

  // On Linux this device opens normally and then fails writes for lack of space, which tests an
  // error after a successful open.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(host_error([&] { write_snapshot("/dev/full", good); }),
              "/dev/full: cannot write: No space left on device");
  }
}

}  // namespace
}  // namespace pc
