#include <gtest/gtest.h>

#include <cstdio>

#include "tests/tools/run.h"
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
                                         Case{320, 200, 256, 1, 8}, Case{7, 9, 200, 1, 8}),
                         [](const testing::TestParamInfo<Case>& param) {
                           const Case& c = param.param;
                           return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
                                  std::to_string(c.colours) + "colours";
                         });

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

// A sheet as an editor exports it: a white frame at (0, 0) around a red square on
// black, in `extra` more colours along the bottom row.
std::vector<uint8_t> sheet_rgb(int w, int h, int extra) {
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3, 0);
  auto put = [&](int x, int y, Rgb c) {
    uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  };
  for (int i = 0; i <= 20; ++i) {
    put(i, 0, {255, 255, 255}), put(i, 20, {255, 255, 255});
    put(0, i, {255, 255, 255}), put(20, i, {255, 255, 255});
  }
  for (int y = 5; y < 9; ++y)
    for (int x = 5; x < 9; ++x) put(x, y, {250, 10, 10});
  for (int i = 0; i < extra; ++i) put(i, h - 1, {uint8_t(i), 77, 99});
  return rgb;
}

struct Export {
  const char* what;
  int width, height, extra;
  bool indexed256;  // an indexed PNG whose palette has 256 entries, 16 of them in use
  const char* says;
};

class PcxconvExport : public testing::TestWithParam<Export> {};

// Whatever the export, the frame is colour 15 in the PCX and the kind fits the colours.
TEST_P(PcxconvExport, TheFrameStaysColour15) {
  const Export e = GetParam();
  const std::string png = scratch("sheet.png"), pcx = scratch("SHEET.PCX");
  if (e.indexed256) {
    IndexedImage image = picture(e.width, e.height, 16);
    image.palette.resize(256, Rgb{1, 2, 3});
    image.at(0, 0) = 15;
    pcxfile::write_png(png, image);
  } else {
    pcxfile::write_rgb_png(png, e.width, e.height, sheet_rgb(e.width, e.height, e.extra));
  }
  const Outcome r = run("pcxconv", png + " " + pcx);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");  // a sheet of the right size and frame: no warning
  EXPECT_NE(r.out.find(pcx + ": " + e.says + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("no palette of its own") != std::string::npos, !e.indexed256) << r.out;
  const IndexedImage back = pcxfile::read_pcx(pcx);
  EXPECT_EQ(back.at(0, 0), 15);
  if (!e.indexed256) {
    EXPECT_EQ(back.at(1, 1), 0);  // black
    EXPECT_EQ(back.palette[15], (Rgb{255, 255, 255}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, PcxconvExport,
    testing::Values(Export{"rgb16", 640, 350, 0, false, "640×350, 16 colours, 4 planes"},
                    Export{"indexed256of16", 640, 350, 0, true, "640×350, 16 colours, 4 planes"},
                    Export{"rgb40", 320, 200, 37, false,
                           "320×200, 256 colours, 1 plane of 8 bits"}),
    [](const testing::TestParamInfo<Export>& p) { return std::string(p.param.what); });

TEST(Pcxconv, WarnsOfASheetTheCuttersWouldNotCut) {
  struct Odd {
    int width, height, extra_colours;
    bool frame_at_corner;
    std::string options, warns;
  };
  const Odd cases[] = {
      {641, 350, 0, true, "",
       " is 641×350; framecut16 shows a picture from its top-left corner on its 640×350 screen, "
       "cut off at the screen's edges, and cuts the frames it finds there; the EGA package takes "
       "640×350 pictures"},
      {320, 201, 30, true, "",
       " is 320×201; framecut256 shows its first 200 rows and cuts the frames in them"},
      {320, 200, 0, true, "--colours 16 ",
       " is 320×200; framecut16 shows a picture from its top-left corner on its 640×350 screen and "
       "cuts the frames it finds there; the EGA package takes 640×350 pictures (for framecut256 "
       "and the VGA package: --for framecut256)"},
      {640, 350, 0, false, "", ": pixel (0, 0) is colour 0, not 15"},
  };
  for (const Odd& c : cases) {
    std::vector<uint8_t> rgb = sheet_rgb(c.width, c.height, c.extra_colours);
    if (!c.frame_at_corner) rgb[0] = rgb[1] = rgb[2] = 0;
    pcxfile::write_rgb_png(scratch("odd.png"), c.width, c.height, rgb);
    const Outcome r = run("pcxconv", c.options + scratch("odd.png") + " " + scratch("ODD.PCX"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find("pcxconv: warning: " + scratch("ODD.PCX") + c.warns), std::string::npos)
        << r.err;
  }
}

TEST(Pcxconv, TransparentPixelsBecomeColourZeroUnlessAskedOtherwise) {
  std::vector<uint8_t> rgb = sheet_rgb(640, 350, 0);
  std::vector<uint8_t> alpha(640 * 350, 255);
  for (size_t x = 100; x < 110; ++x) {
    alpha[x] = 0;  // ten clear pixels on row 0, carrying red
    rgb[x * 3] = 250, rgb[x * 3 + 1] = 10, rgb[x * 3 + 2] = 10;
  }
  pcxfile::write_rgb_png(scratch("clear.png"), 640, 350, rgb, alpha);
  const Outcome r = run("pcxconv", scratch("clear.png") + " " + scratch("CLEAR.PCX"));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("10 fully transparent pixels became colour 0"), std::string::npos) << r.out;
  const IndexedImage clear = pcxfile::read_pcx(scratch("CLEAR.PCX"));
  EXPECT_EQ(clear.at(100, 0), 0);
  EXPECT_NE(clear.at(1, 1), 0);  // opaque black moved off 0

  ASSERT_EQ(run("pcxconv", scratch("clear.png") + " " + scratch("KEPT.PCX") + " --opaque").code, 0);
  const IndexedImage kept = pcxfile::read_pcx(scratch("KEPT.PCX"));
  EXPECT_EQ(kept.at(100, 0), kept.at(6, 6));  // the red they carried
  EXPECT_EQ(kept.at(1, 1), 0);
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
  pcxfile::write_file(scratch("photo.png"), std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 16});
  pcxfile::write_file(scratch("anim.pcx"), std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 1});
  pcxfile::write_file(scratch("empty.png"), {});
  struct Refusal {
    std::string args, says;
  };
  const std::vector<Refusal> refusals = {
      {scratch("rgb300.png") + " " + scratch("out.pcx"), "more than 256 colours"},
      {scratch("rgb300.png") + " " + scratch("out.pcx") + " --colours 16", "more than 16 colours"},
      {scratch("idx200.png") + " " + scratch("out.pcx") + " -c 16", "does not fit 16 colours"},
      {scratch("cut.pcx") + " " + scratch("out.png"), "shorter than a header"},
      {scratch("missing.png") + " " + scratch("out.pcx"), "cannot open"},
      {scratch("photo.png") + " " + scratch("out.pcx"), "a JPEG picture, not a PNG or PCX picture"},
      {scratch("anim.pcx") + " " + scratch("out.png"), "a GIF picture, not a PNG or PCX picture"},
      {scratch("empty.png") + " " + scratch("out.pcx"), "an empty file, not a PNG or PCX picture"},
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
  // The output may not be the input, under any of its names.
  pcxfile::write_png(scratch("self.png"), picture(4, 4, 3));
  const std::vector<uint8_t> self = pcxfile::read_file(scratch("self.png"));
  const std::string own_name = scratch("self.png").substr(testing::TempDir().size());
  for (const std::string& out : {scratch("self.png"), testing::TempDir() + "./" + own_name}) {
    const Outcome r = run("pcxconv", scratch("self.png") + " " + out);
    EXPECT_EQ(r.code, 2) << out;
    EXPECT_NE(r.err.find("is the input picture"), std::string::npos) << r.err;
  }
  EXPECT_EQ(pcxfile::read_file(scratch("self.png")), self);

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
