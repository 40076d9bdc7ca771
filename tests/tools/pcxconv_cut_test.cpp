// pcxconv for the program a sheet is meant for: the kind of PCX, the palette the
// sprites will meet, and its forecast of the cut held to what the cutters cut.
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/pictures.h"
#include "tests/tools/run.h"
#include "tools/pcxconv/demo_palettes.h"
#include "tools/pcxfile/bytes.h"
#include "tools/pcxfile/colour_map.h"
#include "tools/pcxfile/palette_file.h"
#include "tools/pcxfile/pcx.h"
#include "tools/pcxfile/png_io.h"

namespace artist_tools {
namespace {

using pcxfile::IndexedImage;
using pcxfile::Rgb;

constexpr Rgb kWhite{255, 255, 255}, kRed{250, 10, 10};

struct Frame {
  int x1, x2, y2;  // left and right edge columns, bottom edge row; the top is row 0
};

// An RGB sheet as an editor exports it: white frames on black, red inside each.
std::vector<uint8_t> framed_rgb(int w, int h, const std::vector<Frame>& frames,
                                std::vector<Rgb> more = {}) {
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3, 0);
  auto put = [&](int x, int y, Rgb c) {
    if (x >= w || y >= h) return;
    uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  };
  for (const Frame& f : frames) {
    for (int x = f.x1; x <= f.x2; ++x) put(x, 0, kWhite), put(x, f.y2, kWhite);
    for (int y = 0; y <= f.y2; ++y) put(f.x1, y, kWhite), put(f.x2, y, kWhite);
    for (int y = 2; y < f.y2 - 1; ++y)
      for (int x = f.x1 + 2; x < f.x2 - 1; ++x) put(x, y, kRed);
  }
  for (size_t i = 0; i < more.size(); ++i) put(int(i), h - 1, more[i]);
  return rgb;
}

// Frames of the same width side by side, one column apart.
std::vector<Frame> row_of(int count, int width, int bottom) {
  std::vector<Frame> frames;
  for (int i = 0; i < count; ++i)
    frames.push_back({i * (width + 1), i * (width + 1) + width - 1, bottom});
  return frames;
}

// The sprite files a cutter wrote in `dir`, in order, as "A W×H" (framecut16: the
// groups of 8 pixels times 8, and the rows).
std::vector<std::string> cut_files(const std::string& dir, bool planar) {
  std::vector<std::string> found;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string path = dir + "/" + letter + "_s";
    if (!std::filesystem::exists(path)) break;
    const std::vector<uint8_t> f = pcxfile::read_file(path);
    const int w = planar ? f[2] * 8 : pcxfile::le16(f, 2), h = planar ? f[3] : pcxfile::le16(f, 4);
    found.push_back(std::string(1, letter) + " " + std::to_string(w) + "\u00D7" +
                    std::to_string(h));
  }
  return found;
}

// The forecast's sprites the same way ("A 16×9, B 8×4"): framecut16's widths rounded up to
// whole groups.
std::vector<std::string> forecast_sprites(const std::string& line, bool planar) {
  std::vector<std::string> sprites;
  const std::string times = "\u00D7";
  const size_t colon = line.find(": ");
  if (colon == std::string::npos || line.find("will cut no sprite") != std::string::npos)
    return sprites;
  const std::string list = line.substr(colon + 2, line.find(';') - colon - 2);
  for (size_t at = 0; at < list.size();) {
    const size_t end = std::min(list.find(", ", at), list.size());
    const std::string item = list.substr(at, end - at);  // "A 16×9"
    const size_t x = item.find(times);
    const int w = std::stoi(item.substr(2, x - 2));
    sprites.push_back(item.substr(0, 2) + std::to_string(planar ? (w + 7) / 8 * 8 : w) + times +
                      item.substr(x + times.size()));
    at = end + 2;
  }
  return sprites;
}

std::string last_line(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  return text.substr(text.rfind('\n', end) + 1, end - text.rfind('\n', end));
}

// The forecast is the cutters' own search: for each sheet, what pcxconv says the
// cutter will cut is what the cutter cuts.
TEST(PcxconvForecast, SaysWhatTheCutterCuts) {
  struct Sheet {
    const char* what;
    int width, height;
    std::vector<Frame> frames;
    std::string options;
    const char* cutter;
    std::string says;  // in the forecast
    int cutter_exit = 0;
  };
  const Sheet sheets[] = {
      {"320x200 RGB: framecut256 by the size",
       320,
       200,
       {{0, 17, 17}, {19, 40, 13}, {42, 55, 21}},
       "",
       "framecut256",
       "framecut256 will cut 3 sprites: A 16\u00D716, B 20\u00D712, C 12\u00D720"},
      {"640x350 RGB: framecut16", 640, 350, row_of(3, 18, 20), "", "framecut16",
       "framecut16 will cut 3 sprites: A 16\u00D79, B 16\u00D79, C 16\u00D79"},
      {"320x200 for framecut16: it cuts the corner", 320, 200, row_of(2, 12, 30),
       "--for framecut16", "framecut16", "framecut16 will cut 2 sprites: A 10\u00D714"},
      {"640x480 for framecut16: the frames in the top 350 rows",
       640,
       480,
       {{0, 20, 400}, {22, 30, 40}},
       "--for framecut16",
       "framecut16",
       "A 19\u00D7173, B 7\u00D719"},
      {"640x200 for framecut256: rows 640 apart", 640, 200, row_of(3, 18, 20), "--for framecut256",
       "framecut256",
       "framecut256 will cut no sprite: the frame at column 0 has a left edge of one pixel"},
      {"160x200 for framecut256: rows 160 apart", 160, 200, row_of(2, 18, 40), "--for framecut256",
       "framecut256", "framecut256 will cut"},
      {"320x260 for framecut256: the top 200 rows",
       320,
       260,
       {{0, 10, 250}},
       "--for framecut256",
       "framecut256",
       "framecut256 will cut 1 sprite: A 9\u00D7198"},
      {"27 frames: A to Z", 320, 200, row_of(27, 10, 12), "", "framecut256",
       "then it stops: the frame at column 286 would be a 27th: only A to Z are cut", 1},
      {"a frame too large for a record",
       320,
       200,
       {{0, 201, 171}},
       "",
       "framecut256",
       "framecut256 will cut no sprite"
       "",
       201},
      {"no frame at the corner",
       320,
       200,
       {{1, 17, 17}},
       "",
       "framecut256",
       "framecut256 will cut no sprite: pixel (0, 0) is colour 0, not 15"},
      {"a frame too low for framecut16",
       640,
       350,
       {{0, 20, 1}, {22, 40, 20}},
       "",
       "framecut16",
       "framecut16 will cut no sprite",
       5},
  };
  for (size_t n = 0; n < std::size(sheets); ++n) {
    const Sheet& s = sheets[n];
    SCOPED_TRACE(s.what);
    const std::string dir = scratch("cut_" + std::to_string(n));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(A000_RUN_DIR) + "/EGAVGA.BGI", dir + "/EGAVGA.BGI");
    pcxfile::write_rgb_png(dir + "/sheet.png", s.width, s.height,
                           framed_rgb(s.width, s.height, s.frames));
    const Outcome conv = run("pcxconv", s.options + " " + dir + "/sheet.png " + dir + "/SHEET.PCX");
    ASSERT_EQ(conv.code, 0) << conv.err;
    const std::string forecast = last_line(conv.out);
    EXPECT_NE(forecast.find(s.says), std::string::npos) << forecast;
    const Outcome cut = pc::test::run(pc::test::built_program(s.cutter), {"SHEET.PCX", "s"},
                                      {.dir = dir, .env = {}, .merge_err = false});
    EXPECT_EQ(cut.code, s.cutter_exit) << cut.out << cut.err;
    const bool planar = std::string(s.cutter) == "framecut16";
    EXPECT_EQ(forecast_sprites(forecast, planar), cut_files(dir, planar)) << forecast;
  }
}

// Row by row: the size decides the kind first, --for says it outright.
TEST(PcxconvFor, TheKindIsTheProgramsAndAnUnknownOneIsRefused) {
  const std::string png = scratch("kind.png"), pcx = scratch("KIND.PCX");
  pcxfile::write_rgb_png(png, 320, 200, framed_rgb(320, 200, row_of(2, 10, 10)));  // 3 colours
  struct Kind {
    std::string options;
    int planes;
  };
  for (const Kind& k :
       {Kind{"", 1}, Kind{"--for vgademo", 1}, Kind{"--for framecut256", 1},
        Kind{"--for framecut16", 4}, Kind{"--for egademo", 4}, Kind{"--colours 16", 4}}) {
    const Outcome r = run("pcxconv", k.options + " " + png + " " + pcx);
    ASSERT_EQ(r.code, 0) << k.options << r.err;
    EXPECT_EQ(pcxfile::read_file(pcx)[65], k.planes) << k.options;
  }
  // A 640x350 picture of 16 colours or fewer is the EGA package's.
  pcxfile::write_rgb_png(png, 640, 350, framed_rgb(640, 350, row_of(2, 10, 10)));
  ASSERT_EQ(run("pcxconv", png + " " + pcx).code, 0);
  EXPECT_EQ(pcxfile::read_file(pcx)[65], 4);

  const std::vector<uint8_t> before = pcxfile::read_file(pcx);
  for (const char* args :
       {"--for framecut32", "--for egademo --colours 256", "--for vgademo --palette x.gpl",
        "--quantize --for vgademo", "--dither fs", "--dither spiral"}) {
    const Outcome r = run("pcxconv", std::string(args) + " " + png + " " + pcx);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_TRUE(one_line(r.err)) << args << ": " << r.err;
  }
  EXPECT_NE(run("pcxconv", "--for framecut32 " + png + " " + pcx)
                .err.find("one of framecut16, framecut256, egademo, vgademo"),
            std::string::npos);
  EXPECT_EQ(pcxfile::read_file(pcx), before);
}

// The demos' palettes are the pictures' their sprites appear over.
TEST(PcxconvFor, TheDemosPalettesAreThePicturesOfTheirSprites) {
  EXPECT_EQ(pcxconv::vgademo_palette(), pictures::iloveu_picture().palette);
  EXPECT_EQ(pcxconv::egademo_palette(), pictures::timber_palette());
}

// A red pointer for vgademo becomes the nearest of the colours vgademo shows, not a
// free number that shows teal there.
TEST(PcxconvPalette, ColoursGoToTheNearestEntryOfTheTargetInItsOrder) {
  const std::string png = scratch("red.png"), pcx = scratch("RED.PCX");
  pcxfile::write_rgb_png(png, 320, 200, framed_rgb(320, 200, {{0, 17, 17}}));
  const Outcome r = run("pcxconv", "--for vgademo " + png + " " + pcx);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(
      r.out.find("mapped on vgademo's (ILOVEU.PCX) palette: 2 exactly, 1 to the nearest entry"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("largest colour error"), std::string::npos);
  const IndexedImage out = pcxfile::read_pcx(pcx);
  EXPECT_EQ(out.palette, pcxconv::vgademo_palette());
  EXPECT_EQ(out.at(0, 0), 15);
  const Rgb red = out.palette[out.at(5, 5)];
  EXPECT_GE(red.r, 200);
  EXPECT_LE(red.g + red.b, 60);
  for (size_t i = 0; i < out.palette.size(); ++i)
    EXPECT_LE(pcxfile::colour_distance(kRed, red), pcxfile::colour_distance(kRed, out.palette[i]))
        << i;

  // Every format of egademo's palette maps as --for egademo does.
  ASSERT_EQ(run("pcxconv", "--for egademo " + png + " " + scratch("EGA.PCX")).code, 0);
  const std::vector<uint8_t> for_egademo = pcxfile::read_file(scratch("EGA.PCX"));
  for (const char* file : {"palette.gpl", "palette-jasc.pal", "palette-riff.pal", "palette.hex",
                           "palette.act", "palette.png", "palette256.pcx", "palette-raw.pal"}) {
    const std::string palette = std::string(A000_SOURCE_DIR) + "/tests/fixtures/" + file;
    const Outcome p = run("pcxconv", "--colours 16 --palette " + palette + " " + png + " " + pcx);
    ASSERT_EQ(p.code, 0) << file << p.err;
    EXPECT_EQ(pcxfile::read_file(pcx), for_egademo) << file;
  }
}

TEST(PcxconvPalette, DitheringIsTheSameEveryRunAndSparesExactColours) {
  const std::string png = scratch("ramp.png");
  std::vector<uint8_t> rgb = framed_rgb(320, 200, {{0, 30, 30}});
  for (int y = 40; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t* p = &rgb[(size_t(y) * 320 + size_t(x)) * 3];
      p[0] = uint8_t(x * 255 / 319), p[1] = uint8_t(y), p[2] = 60;
    }
  pcxfile::write_rgb_png(png, 320, 200, rgb);
  std::vector<std::vector<uint8_t>> outputs;
  for (const char* dither : {"none", "ordered", "fs", "fs"}) {
    const std::string pcx = scratch(std::string("ramp_") + dither + ".pcx");
    const Outcome r =
        run("pcxconv", "--for egademo --dither " + std::string(dither) + " " + png + " " + pcx);
    ASSERT_EQ(r.code, 0) << r.err;
    const IndexedImage out = pcxfile::read_pcx(pcx);
    for (int x = 0; x <= 30; ++x) EXPECT_EQ(out.at(x, 0), 15) << dither << " " << x;  // the frame
    for (int y = 0; y <= 30; ++y) EXPECT_EQ(out.at(0, y), 15) << dither << " " << y;
    EXPECT_NE(r.out.find("framecut16 will cut 1 sprite"), std::string::npos) << r.out;
    outputs.push_back(pcxfile::read_file(pcx));
  }
  EXPECT_NE(outputs[0], outputs[1]);
  EXPECT_NE(outputs[0], outputs[2]);
  EXPECT_EQ(outputs[2], outputs[3]);
}

// A palette file that is none of the formats, of too few or too many colours, or cut
// short: one line naming it, exit 1, no output written.
TEST(PcxconvPalette, ABadPaletteFileIsRefused) {
  const std::string png = scratch("any.png"), pcx = scratch("ANY.PCX"), bad = scratch("bad.pal");
  pcxfile::write_rgb_png(png, 320, 200, framed_rgb(320, 200, {{0, 17, 17}}));
  for (const std::string& content :
       {std::string("colours: red, green\n"), std::string("GIMP Palette\n1 2 3\n"),
        std::string("JASC-PAL\n0100\n4\n1 2 3\n"), std::string(300 * 7, '\n')}) {
    pcxfile::write_file(bad, std::vector<uint8_t>(content.begin(), content.end()));
    std::filesystem::remove(pcx);
    const Outcome r = run("pcxconv", "--palette " + bad + " " + png + " " + pcx);
    EXPECT_EQ(r.code, 1) << content;
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_EQ(r.err.rfind("pcxconv: " + bad + ": ", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(pcx));
  }
}

TEST(PcxconvNumbering, SixBitExportsFindTheDefaultEntries) {
  const std::string png = scratch("dac.png"), pcx = scratch("DAC.PCX");
  std::vector<uint8_t> rgb = framed_rgb(640, 350, {{0, 17, 17}}, {{168, 0, 0}, {84, 252, 84}});
  for (size_t i = 0; i < rgb.size(); ++i)
    if (rgb[i] == 255) rgb[i] = 252;
  pcxfile::write_rgb_png(png, 640, 350, rgb);
  const Outcome r = run("pcxconv", png + " " + pcx);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("3 colours within 4 of an entry took its number"), std::string::npos)
      << r.out;
  const IndexedImage out = pcxfile::read_pcx(pcx);
  EXPECT_EQ(out.at(0, 0), 15);
  EXPECT_EQ(out.at(0, 349), 4);   // EGA red
  EXPECT_EQ(out.at(1, 349), 10);  // light green
  EXPECT_NE(r.out.find("framecut16 will cut 1 sprite"), std::string::npos);
}

// ImageMagick's PNG8: numbers white 0. pcxconv says what renumbers it, and it does.
TEST(PcxconvNumbering, AnIndexedPictureIsRenumberedByItsColoursWhenAsked) {
  const std::string png = std::string(A000_SOURCE_DIR) + "/tests/fixtures/png8-sheet.png";
  const Outcome kept = run("pcxconv", png + " " + scratch("PNG8.PCX"));
  ASSERT_EQ(kept.code, 0);
  EXPECT_NE(kept.err.find("pixel (0, 0) is colour 0, not 15"), std::string::npos) << kept.err;
  EXPECT_NE(kept.err.find("--for framecut256 or --palette FILE renumbers it by its colours"),
            std::string::npos)
      << kept.err;
  for (const char* options : {"--for framecut256", "--for vgademo",
                              "--palette " A000_SOURCE_DIR "/tests/fixtures/palette.gpl"}) {
    const Outcome r = run("pcxconv", std::string(options) + " " + png + " " + scratch("PNG8.PCX"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(pcxfile::read_pcx(scratch("PNG8.PCX")).at(0, 0), 15) << options;
    EXPECT_NE(r.out.find("will cut 1 sprite: A 16\u00D716"), std::string::npos) << options << r.out;
  }
}

TEST(PcxconvNumbering, SixteenBitSamplesAreCountedAsEightBits) {
  const Outcome r = run("pcxconv", std::string(A000_SOURCE_DIR) +
                                       "/tests/fixtures/sixteen-bit.png " + scratch("WIDE.PCX"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_LE(pcxfile::read_pcx(scratch("WIDE.PCX")).highest_index(), 15);
}

TEST(PcxconvQuantize, ManyColoursAreReducedToThePCXsKeepingTheFrame) {
  const std::string png = scratch("photo.png");
  std::vector<uint8_t> rgb = framed_rgb(320, 200, {{0, 17, 17}});
  for (int y = 30; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t* p = &rgb[(size_t(y) * 320 + size_t(x)) * 3];
      p[0] = uint8_t(x * 255 / 319), p[1] = uint8_t(y * 255 / 199), p[2] = uint8_t((x ^ y) & 0xFF);
    }
  pcxfile::write_rgb_png(png, 320, 200, rgb);
  const Outcome refused = run("pcxconv", png + " " + scratch("Q.PCX"));
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("has more than 256 colours"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--quantize"), std::string::npos) << refused.err;
  struct Case {
    std::string options;
    int colours;
  };
  for (const Case& c : {Case{"--quantize", 256}, Case{"--quantize --colours 16", 16},
                        Case{"--quantize --dither fs", 256}}) {
    const Outcome r = run("pcxconv", c.options + " " + png + " " + scratch("Q.PCX"));
    ASSERT_EQ(r.code, 0) << c.options << r.err;
    EXPECT_NE(r.out.find("colours reduced to " + std::to_string(c.colours) + " by median cut"),
              std::string::npos)
        << r.out;
    const IndexedImage out = pcxfile::read_pcx(scratch("Q.PCX"));
    EXPECT_LT(out.highest_index(), c.colours);
    EXPECT_EQ(out.at(0, 0), 15);
    EXPECT_EQ(out.palette[15], kWhite);
    EXPECT_NE(r.out.find("will cut 1 sprite: A 16\u00D7"), std::string::npos) << r.out;
    const std::vector<uint8_t> once = pcxfile::read_file(scratch("Q.PCX"));
    ASSERT_EQ(run("pcxconv", c.options + " " + png + " " + scratch("Q.PCX")).code, 0);
    EXPECT_EQ(pcxfile::read_file(scratch("Q.PCX")), once) << c.options;
  }
}

TEST(PcxconvNumbering, ThePaletteIsNamedAndHalfTransparentPixelsAreSaid) {
  const std::string png = scratch("half.png");
  std::vector<uint8_t> alpha(640 * 350, 255);
  for (size_t i = 1000; i < 1012; ++i) alpha[i] = 128;
  for (size_t i = 2000; i < 2003; ++i) alpha[i] = 0;
  pcxfile::write_rgb_png(png, 640, 350, framed_rgb(640, 350, {{0, 17, 17}}), alpha);
  const Outcome r = run("pcxconv", "--colours 256 " + png + " " + scratch("HALF.PCX"));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("numbered on the default 256-colour palette"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 fully transparent pixels became colour 0"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("12 half-transparent pixels are drawn opaque"), std::string::npos) << r.err;
  const Outcome mapped = run("pcxconv", "--for egademo " + png + " " + scratch("HALF.PCX"));
  EXPECT_NE(mapped.err.find("12 half-transparent pixels are drawn opaque"), std::string::npos)
      << mapped.err;
  EXPECT_EQ(run("pcxconv", "--opaque " + png + " " + scratch("HALF.PCX")).err.find("half"),
            std::string::npos);
}

}  // namespace
}  // namespace artist_tools
