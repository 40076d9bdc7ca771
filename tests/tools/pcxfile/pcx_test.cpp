/*
 * Checks the PCX encoder and decoder against each other and against bytes worked out by hand.
 * Round trips take a generated picture through encode_pcx(), look at header words at fixed
 * offsets, and bring it back through decode_pcx(). The write and read tests compare exact bytes
 * and pixels, so a mistake that both directions share would still show. Damaged input has to end
 * in a FormatError or a consistent picture, and the file tests at the end also check that messages
 * name the path.
 */
#include "tools/pcxfile/pcx.h"

#include <gtest/gtest.h>

#include <random>

#include "tools/pcxfile/bytes.h"
#include "tools/pcxfile/palettes.h"

namespace pcxfile {
namespace {

// Red equals the index, so up to 256 entries are all different and a shifted or swapped palette
// shows up. Blue wraps past 255: entry 40 gets 280 - 256 = 24.
std::vector<Rgb> ramp(int colours) {
  std::vector<Rgb> p;
  for (int i = 0; i < colours; ++i) p.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
  return p;
}

// A picture that uses every colour of its palette in an irregular pattern.
IndexedImage pattern(int w, int h, int colours) {
  // The remainder keeps each index below the palette size, which the encoder requires; (1, 1) with
  // 16 colours gives 21 % 16 = 5. The cast loses nothing up to 256 colours.
  IndexedImage image(w, h, ramp(colours));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = uint8_t((x * 7 + y * 13 + x * y) % colours);
  return image;
}

// One case of the round trip. The sizes are chosen around the padding rules: widths of 1, 17 and
// 33 leave a 16-pixel group partly filled, and 5 and 31 are odd.
struct RoundTrip {
  int width, height, colours;
  PcxKind kind;
};

class PcxRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(PcxRoundTrip, KeepsPixelsPaletteAndHeaderWords) {
  const RoundTrip c = GetParam();
  const IndexedImage image = pattern(c.width, c.height, c.colours);
  const std::vector<uint8_t> file = encode_pcx(image, c.kind);
  ASSERT_GE(file.size(), kPcxHeaderSize);
  EXPECT_EQ(file[0], 10);
  EXPECT_EQ(file[2], 1);
  // The window's right and bottom edges are inclusive and its origin is 0, hence one less than the
  // size; the words at 12 and 14 hold the full size.
  EXPECT_EQ(le16(file, 8), c.width - 1);
  EXPECT_EQ(le16(file, 10), c.height - 1);
  EXPECT_EQ(le16(file, 12), c.width);
  EXPECT_EQ(le16(file, 14), c.height);
  const int bpl = le16(file, 66);
  EXPECT_EQ(bpl % 2, 0);
  if (c.kind == PcxKind::Planes16) {
    EXPECT_EQ(file[3], 1);
    EXPECT_EQ(file[65], 4);
    // One bit per pixel, rounded up to whole 16-bit words: a width of 33 takes 48 / 16 = 3 words,
    // 6 bytes, in each plane.
    EXPECT_EQ(bpl, (c.width + 15) / 16 * 2);
  } else {
    EXPECT_EQ(file[3], 8);
    EXPECT_EQ(file[65], 1);
    // One byte per pixel, rounded up to an even count: a width of 31 takes 32 bytes.
    EXPECT_EQ(bpl, (c.width + 1) / 2 * 2);
    // The palette is the last 768 bytes of the file, and the marker byte 12 stands right before
    // it.
    EXPECT_EQ(file[file.size() - 769], 12);
  }
  const IndexedImage back = decode_pcx(file);
  EXPECT_EQ(back.width, c.width);
  EXPECT_EQ(back.height, c.height);
  EXPECT_EQ(back.pixels, image.pixels);
  // The file always stores a full table, so a picture with 2 colours comes back with 16 or 256
  // entries, those past its own being Rgb{}.
  const size_t entries = c.kind == PcxKind::Planes16 ? 16 : 256;
  ASSERT_EQ(back.palette.size(), entries);
  for (size_t i = 0; i < entries; ++i)
    EXPECT_EQ(back.palette[i], i < image.palette.size() ? image.palette[i] : Rgb{}) << i;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PcxRoundTrip,
                         testing::Values(RoundTrip{640, 350, 16, PcxKind::Planes16},
                                         RoundTrip{33, 7, 16, PcxKind::Planes16},
                                         RoundTrip{1, 1, 16, PcxKind::Planes16},
                                         RoundTrip{17, 5, 2, PcxKind::Planes16},
                                         RoundTrip{320, 200, 256, PcxKind::Bytes256},
                                         RoundTrip{31, 3, 256, PcxKind::Bytes256},
                                         RoundTrip{5, 4, 2, PcxKind::Bytes256}),
                         [](const testing::TestParamInfo<RoundTrip>& p) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ, so size, colours and kind are all spelled out, as in
                           // 33x7_16colours_planes16.
                           const RoundTrip& c = p.param;
                           return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
                                  std::to_string(c.colours) + "colours_" +
                                  (c.kind == PcxKind::Planes16 ? "planes16" : "bytes256");
                         });

TEST(PcxWrite, EncodesRunsWithinPlaneLinesAndEscapesHighBytes) {
  // One row of 16 pixels of colour 13 (planes 0, 2, 3 set): each plane line is two
  // bytes, FF FF or 00 00, and a run never reaches into the next plane line.
  IndexedImage image(16, 1, ega_palette());
  std::fill(image.pixels.begin(), image.pixels.end(), uint8_t(13));
  std::vector<uint8_t> file = encode_pcx(image, PcxKind::Planes16);
  // 13 is 1101b, so plane 1 alone is zero. A run byte is C0h | count: C2h repeats the next byte
  // twice. The last two FF FF lines could join into a run of four, but must not.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end()),
            (std::vector<uint8_t>{0xC2, 0xFF, 0xC2, 0x00, 0xC2, 0xFF, 0xC2, 0xFF}));
  // 256 colours: a single byte of C0h or above is stored as a run of one; 70 equal
  // bytes take two runs (63 + 7); the padding byte of an odd row is 0.
  IndexedImage wide(71, 1, ramp(256));
  wide.at(0, 0) = 0xC5;
  for (int x = 1; x < 71; ++x) wide.at(x, 0) = 3;
  file = encode_pcx(wide, PcxKind::Bytes256);
  // The range leaves out the 128-byte header and the 769 bytes of marker and palette. FFh is C0h |
  // 63 and C7h is C0h | 7; the final 0 pads 71 bytes to 72 and, being below C0h, needs no run
  // byte.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end() - 769),
            (std::vector<uint8_t>{0xC1, 0xC5, 0xFF, 3, 0xC7, 3, 0}));
}

TEST(PcxWrite, RefusesPixelsThatDoNotFit) {
  IndexedImage image = pattern(4, 4, 16);
  // Four planes carry four bits, 0 to 15. Writing 16 would lose its only set bit and turn the
  // pixel into colour 0.
  image.at(2, 2) = 16;
  EXPECT_THROW(encode_pcx(image, PcxKind::Planes16), FormatError);
  EXPECT_THROW(encode_pcx(IndexedImage(0, 3, ramp(2)), PcxKind::Bytes256), FormatError);
}

// Makes a 128-byte header with no data after it; each test appends its own encoded bytes. The
// window starts at (0, 0), and the fields not set here stay 0.
std::vector<uint8_t> header(int w, int h, int bits, int planes, int bpl) {
  std::vector<uint8_t> f(128, 0);
  f[0] = 10;
  f[1] = 5;
  f[2] = 1;
  f[3] = uint8_t(bits);
  put_le16(&f[8], uint16_t(w - 1));
  put_le16(&f[10], uint16_t(h - 1));
  f[65] = uint8_t(planes);
  put_le16(&f[66], uint16_t(bpl));
  // Palette entry k becomes (15k, 15k + 5, 15k + 10), so entry 15 is (225, 230, 235). The largest
  // value, 47 * 5 = 235, still fits a byte.
  for (int i = 0; i < 48; ++i) f[16 + size_t(i)] = uint8_t(i * 5);
  return f;
}

TEST(PcxRead, PackedFourBitPixelsAndRunsAcrossLines) {
  // 3x2, 1 plane of 4-bit pixels, 2 bytes per line: high nibble first. The first run
  // covers the whole first line and the first byte of the second.
  std::vector<uint8_t> f = header(3, 2, 4, 1, 2);
  f.insert(f.end(), {0xC3, 0x9A, 0x5F});
  const IndexedImage image = decode_pcx(f);
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{9, 10, 9, 9, 10, 5}));
  ASSERT_EQ(image.palette.size(), 16u);
  EXPECT_EQ(image.palette[15], (Rgb{225, 230, 235}));
}

TEST(PcxRead, FewerPlanesGiveSmallerPalettes) {
  // 2 planes of 1 bit, 8 pixels: plane 0 = 0F, plane 1 = 33 -> 0 0 2 2 1 1 3 3.
  std::vector<uint8_t> f = header(8, 1, 1, 2, 2);
  // Each plane line is two bytes for eight pixels, so the 00 after each pattern byte is padding.
  // Plane 1 weighs 2: the third pixel has only its bit set and reads as 2.
  f.insert(f.end(), {0x0F, 0x00, 0x33, 0x00});
  const IndexedImage image = decode_pcx(f);
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0, 0, 2, 2, 1, 1, 3, 3}));
  EXPECT_EQ(image.palette.size(), 4u);
}

TEST(PcxRead, BrokenFilesFailWithAMessage) {
  const std::vector<uint8_t> good = encode_pcx(pattern(20, 6, 256), PcxKind::Bytes256);
  const std::vector<uint8_t> good16 = encode_pcx(pattern(20, 6, 16), PcxKind::Planes16);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  // Works on a copy, so the good files stay whole for the next case. It overwrites without
  // growing, so the bytes must lie within the file.
  auto with = [](std::vector<uint8_t> f, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) f[at++] = b;
    return f;
  };
  // A header followed by a run byte that promises five copies, with the value to repeat missing.
  std::vector<uint8_t> runs_off(good16.begin(), good16.begin() + 128);
  runs_off.push_back(0xC5);
  // Most cases break one field and keep the rest plausible. The large picture has sides of 3FFFh +
  // 1 = 16384 and a matching 2048 bytes per line, so its header adds up and only the data is
  // missing. One byte per line covers 8 of the 20 pixels.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 127)},
      {"manufacturer", with(good, 0, {0})},
      {"encoding", with(good, 2, {0})},
      {"window upside down", with(good, 4, {50, 0, 0, 0, 3, 0})},
      {"huge window", with(good16, 8, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"large sides, no data", with(with(good16, 8, {0xFF, 0x3F, 0xFF, 0x3F}), 66, {0, 8})},
      {"zero bytes per line", with(good16, 66, {0, 0})},
      {"too few bytes per line", with(good16, 66, {1, 0})},
      {"zero planes", with(good16, 65, {0})},
      {"two-bit pixels", with(good16, 3, {2})},
      {"three planes of 8 bits", with(good, 65, {3})},
      {"data cut short", std::vector<uint8_t>(good16.begin(), good16.begin() + 140)},
      {"ends inside a run", runs_off},
      {"no palette marker", with(good, good.size() - 769, {0})},
      {"too short for a palette", std::vector<uint8_t>(good.begin(), good.begin() + 500)},
  };
  for (const Case& c : cases) {
    try {
      decode_pcx(c.file);
      ADD_FAILURE() << c.what << ": decoded";
    } catch (const FormatError& e) {
      EXPECT_STRNE(e.what(), "") << c.what;
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << c.what;
    }
  }
}

TEST(PcxRead, AnyDamageEitherDecodesOrThrows) {
  // Every cut of a small file and random byte changes: the reader must end cleanly
  // (the sanitizer build checks that it never reads outside the input).
  const std::vector<uint8_t> files[] = {encode_pcx(pattern(13, 5, 16), PcxKind::Planes16),
                                        encode_pcx(pattern(13, 5, 256), PcxKind::Bytes256)};
  // The fixed seed gives the same damage on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const std::vector<uint8_t>& file : files) {
    for (size_t cut = 0; cut < file.size(); ++cut) {
      try {
        decode_pcx(std::span(file).first(cut));
      } catch (const FormatError&) {
      }
    }
    for (int round = 0; round < 2000; ++round) {
      std::vector<uint8_t> damaged = file;
      // The three positions may coincide and a new byte may equal the old one, so some rounds
      // change less than three bytes.
      for (int k = 0; k < 3; ++k) damaged[random() % damaged.size()] = uint8_t(random());
      try {
        const IndexedImage image = decode_pcx(damaged);
        // Damage may alter the size in the header; whatever is decoded must still have as many
        // pixels as its own width and height say.
        EXPECT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
      } catch (const FormatError&) {
      }
    }
  }
}

TEST(PcxFiles, WriteAndReadThroughTheFileSystem) {
  const std::string path = testing::TempDir() + "pcx_files_test.pcx";
  const IndexedImage image = pattern(9, 9, 16);
  write_pcx(path, image, PcxKind::Planes16);
  EXPECT_EQ(read_pcx(path).pixels, image.pixels);
  std::remove(path.c_str());
  try {
    read_pcx(path);
    ADD_FAILURE() << "read a missing file";
  } catch (const FormatError& e) {
    // The decoder alone knows nothing of files, so here the message must also say which one
    // failed.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
}

// A file of another kind is named for what it is.
TEST(PcxFiles, AnotherKindOfFileIsNamed) {
  const std::string path = testing::TempDir() + "pcx_files_kind.pcx";
  const std::pair<std::vector<uint8_t>, std::string> files[] = {
      {{}, "an empty file"},
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0}, "a PNG picture"},
      {{0xFF, 0xD8, 0xFF, 0xDB}, "a JPEG picture"},
      {{'G', 'I', 'F', '8', '7', 'a'}, "a GIF picture"},
  };
  for (const auto& [bytes, kind] : files) {
    write_file(path, bytes);
    try {
      read_pcx(path);
      ADD_FAILURE() << kind;
    } catch (const FormatError& e) {
      // The whole text is compared, so the path, the kind and the ending are all fixed by this
      // test.
      EXPECT_EQ(std::string(e.what()), path + ": " + kind + ", not a PCX picture");
    }
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace pcxfile
