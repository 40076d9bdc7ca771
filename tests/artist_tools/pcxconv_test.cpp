#include <gtest/gtest.h>

#include <cstdio>

#include "tests/artist_tools/run.h"
#include "tools/pcxconv/convert.h"
#include "tools/pcxfile/bytes.h"
#include "tools/pcxfile/png_io.h"

namespace artist_tools {
namespace {

using pcxfile::IndexedImage;
using pcxfile::Rgb;

IndexedImage picture(int w, int h, int colours) {
  std::vector<Rgb> palette;
  for (int i = 0; i < colours; ++i)
    palette.push_back({uint8_t(i), uint8_t(i * 3), uint8_t(200 - i / 2)});
  IndexedImage image(w, h, palette);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = uint8_t((x * 3 + y * 7 + x * y) % colours);
  return image;
}

struct Case {
  int width, height, colours;
  int planes, bits;  // of the PCX written
};

class PcxconvRoundTrip : public testing::TestWithParam<Case> {};

TEST_P(PcxconvRoundTrip, PngToPcxToPngKeepsIndicesAndPalette) {
  const Case c = GetParam();
  const IndexedImage image = picture(c.width, c.height, c.colours);
  pcxfile::write_png(scratch("conv_in.png"), image);
  ASSERT_EQ(run("pcxconv", scratch("conv_in.png") + " " + scratch("conv.pcx")).code, 0);
  const std::vector<uint8_t> pcx = pcxfile::read_file(scratch("conv.pcx"));
  ASSERT_GE(pcx.size(), 128u);
  EXPECT_EQ(pcx[65], c.planes);
  EXPECT_EQ(pcx[3], c.bits);
  EXPECT_EQ(pcxfile::le16(pcx, 12), c.width);
  EXPECT_EQ(pcxfile::le16(pcx, 14), c.height);

  ASSERT_EQ(run("pcxconv", scratch("conv.pcx") + " " + scratch("conv_out.PNG")).code, 0);
  const IndexedImage back = pcxfile::read_png(scratch("conv_out.PNG"));
  EXPECT_EQ(back.width, c.width);
  EXPECT_EQ(back.pixels, image.pixels);
  // The palette comes back whole, padded with black to the PCX's 16 or 256 entries.
  ASSERT_EQ(back.palette.size(), c.planes == 4 ? 16u : 256u);
  for (size_t i = 0; i < back.palette.size(); ++i)
    EXPECT_EQ(back.palette[i], i < image.palette.size() ? image.palette[i] : Rgb{}) << i;
}

INSTANTIATE_TEST_SUITE_P(Colours, PcxconvRoundTrip,
                         testing::Values(Case{13, 5, 2, 4, 1}, Case{641, 3, 16, 4, 1},
                                         Case{320, 200, 256, 1, 8}, Case{7, 9, 200, 1, 8}));

TEST(Pcxconv, TruecolourPngWithFewColoursIsMappedExactly) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 30; ++i) rgb.insert(rgb.end(), {uint8_t(i % 5 * 50), 7, uint8_t(i % 3)});
  pcxfile::write_rgb_png(scratch("rgb15.png"), 5, 6, rgb);  // 15 distinct colours
  ASSERT_EQ(run("pcxconv", scratch("rgb15.png") + " " + scratch("rgb15.pcx")).code, 0);
  const IndexedImage pcx = pcxfile::read_pcx(scratch("rgb15.pcx"));
  ASSERT_EQ(pcx.palette.size(), 16u);
  for (int i = 0; i < 30; ++i) {
    const Rgb c = pcx.palette[pcx.pixels[size_t(i)]];
    EXPECT_EQ(c, (Rgb{rgb[size_t(i) * 3], rgb[size_t(i) * 3 + 1], rgb[size_t(i) * 3 + 2]})) << i;
  }
}

TEST(Pcxconv, RefusesWhatItCannotConvert) {
  std::vector<uint8_t> many;
  for (int i = 0; i < 300; ++i) many.insert(many.end(), {uint8_t(i), uint8_t(i >> 8), 0});
  pcxfile::write_rgb_png(scratch("rgb300.png"), 300, 1, many);
  pcxfile::write_png(scratch("idx200.png"), picture(4, 4, 200));
  // A refusal leaves a file of the output's name as it was.
  const std::vector<uint8_t> kept = {'k', 'e', 'e', 'p'};
  pcxfile::write_file(scratch("out.pcx"), kept);
  std::FILE* f = std::fopen(scratch("cut.pcx").c_str(), "wb");
  std::fwrite("\x0A\x05\x01\x08", 1, 4, f);
  std::fclose(f);
  struct Refusal {
    std::string args, says;
  };
  const std::vector<Refusal> refusals = {
      {scratch("rgb300.png") + " " + scratch("out.pcx"), "more than 256 colours"},
      {scratch("rgb300.png") + " " + scratch("out.pcx") + " --colours 16", "more than 16 colours"},
      {scratch("idx200.png") + " " + scratch("out.pcx") + " -c 16", "does not fit 16 colours"},
      {scratch("cut.pcx") + " " + scratch("out.png"), "shorter than a header"},
      {scratch("missing.png") + " " + scratch("out.pcx"), "cannot open"},
  };
  for (const Refusal& r : refusals) {
    const Outcome result = run("pcxconv", r.args);
    EXPECT_EQ(result.code, 1) << r.args;
    EXPECT_TRUE(one_line(result.err)) << result.err;
    EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
  }
  EXPECT_EQ(pcxfile::read_file(scratch("out.pcx")), kept);
}

TEST(Pcxconv, CommandLine) {
  const Outcome help = run("pcxconv", "--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Usage"), std::string::npos);
  for (const char* args :
       {"", "one.png", "a.png b.pcx c", "a.png b.bmp", "a.png b.pcx --colours 8"}) {
    const Outcome r = run("pcxconv", args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_TRUE(one_line(r.err)) << args << ": " << r.err;
  }
}

}  // namespace
}  // namespace artist_tools
