// The PCX kit in a machine of the test's own, on the EGA screen that initgraph set.
#include "cutters/framecut16/pcxkit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "bgi/graphics.h"
#include "sheet.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"

namespace framecut16::test {
namespace {

namespace fs = std::filesystem;
using namespace pcxkit;

// The x / 9 term keeps a row from repeating every 16 pixels: x = 0 gives colour 0, while x = 16
// gives 112 + 1 = 113, which is colour 1. A picture shifted by whole bytes therefore fails the
// comparison too.
Picture test_card(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.at(x, y) = uint8_t((x * 7 + y * 3 + x / 9) % 16);
  return p;
}

class Kit : public ::testing::Test {
 protected:
  // The driver file has to be in the new working directory before initgraph runs, since no path is
  // passed to it. The machine already exists by then, as members are built ahead of this body.
  explicit Kit(pc::Settings s = {}) : t_(s) {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.file(""));
    fs::copy_file(fs::path(A000_RUN_DIR) / "EGAVGA.BGI", "EGAVGA.BGI");
    int driver = bgi::EGA, mode = bgi::EGAHI;
    bgi::initgraph(&driver, &mode, nullptr);
  }
  // This body runs before the members are destroyed, so the process has left the temporary
  // directory by the time dir_ goes.
  ~Kit() override { fs::current_path(old_cwd_); }

  // Page 1 starts at plane offset 8000h. Only pages 0 and 1 make sense here, because the 16-bit
  // cast would wrap page 2 back to 0.
  uint8_t pixel(int page, int x, int y) {
    return t_.m.adapter.planar_pixel(uint16_t(page * 0x8000), x, y);
  }
  // Every screen pixel of the page against the picture placed at (x, y); the
  // background colour elsewhere.
  void expect_page(int page, const Picture& pic, int x0, int y0, uint8_t background = 0) {
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        // Negative origins work as well: with x0 = -5, screen column 0 is compared with picture
        // column 5. An empty picture makes every pixel background.
        const int sx = x - x0, sy = y - y0;
        const bool on = sx >= 0 && sy >= 0 && sx < pic.width && sy < pic.height;
        ASSERT_EQ(pixel(page, x, y), on ? pic.at(sx, sy) : background) << x << "," << y;
      }
  }

  pc::test::TempDir dir_;
  fs::path old_cwd_;
  TestMachine t_;
};

TEST_F(Kit, OffersOnlyTheEgaDisplay) {
  EXPECT_EQ(PCXDISPLAYNAME(5), "EGA 640x350x16");
  EXPECT_EQ(PCXDISPLAYNAME(4), "");
  write_file("p.pcx", encode_pcx16(test_card(8, 8)));
  // The file is valid, so the display not yet chosen is the sole reason for this refusal; the same
  // call succeeds at the end.
  EXPECT_EQ(PCXFILEDISPLAY("p.pcx", 0, 0, 0), pcxErrNoDisplay);
  for (int16_t type : {0, 1, 4, 6, 13, -1}) EXPECT_EQ(PCXSETDISPLAY(type), pcxErrDisplay) << type;
  EXPECT_EQ(PCXSETDISPLAY(5), pcxSuccess);
  EXPECT_EQ(PCXFILEDISPLAY("p.pcx", 0, 0, 0), pcxSuccess);
}

TEST_F(Kit, DecodesBothLayoutsOntoEitherPage) {
  const Picture pic = test_card(101, 43);
  ASSERT_EQ(PCXSETDISPLAY(5), pcxSuccess);
  for (bool packed : {false, true}) {
    write_file("p.pcx", encode_pcx16(pic, packed, 17, 9));  // the window's origin plays no part
    // The origins cover byte-aligned and unaligned edges: 205 starts 5 bits into a byte, and 205 +
    // 101 = 306 ends 2 bits into another.
    for (auto [x, y, page] : {std::tuple{0, 0, 0}, {3, 5, 1}, {205, 300, 0}}) {
      // Both pages colour 6 first: what lies beside the picture must stay.
      t_.m.adapter.planes.fill(pc::plane_mask32(6));
      ASSERT_EQ(PCXFILEDISPLAY("p.pcx", int16_t(x), int16_t(y), int16_t(page)), pcxSuccess);
      SCOPED_TRACE(testing::Message() << "packed " << packed << " at " << x << "," << y);
      expect_page(page, pic, x, y, 6);
      expect_page(1 - page, Picture(0, 0), 0, 0, 6);
      // The sequencer's map mask and the controller's bit mask must be fully open again, or later
      // drawing would miss planes or pixels.
      EXPECT_EQ(t_.m.adapter.seq[2], 0xFF);
      EXPECT_EQ(t_.m.adapter.gc.reg[8], 0xFF);
    }
  }
}

TEST_F(Kit, ClipsToTheScreen) {
  const Picture pic = test_card(700, 400);
  write_file("big.pcx", encode_pcx16(pic));
  ASSERT_EQ(PCXSETDISPLAY(5), pcxSuccess);
  // In turn: cut at right and bottom, only a 40 x 20 corner left, cut at left and top, a single
  // pixel, and wholly off the screen, which still counts as success. At 80 bytes a row, the
  // visible page ends at 350 x 80 = 28000.
  for (auto [x, y] : {std::pair{0, 0}, {600, 330}, {-5, -7}, {639, 349}, {640, 0}}) {
    t_.m.adapter.planes.fill(0);
    ASSERT_EQ(PCXFILEDISPLAY("big.pcx", int16_t(x), int16_t(y), 0), pcxSuccess);
    SCOPED_TRACE(testing::Message() << x << "," << y);
    expect_page(0, pic, x, y);
    // Nothing below the screen in the page's spare rows.
    for (uint32_t off = 28000; off < 0x8000; ++off) ASSERT_EQ(t_.m.adapter.planes[off], 0u) << off;
  }
}

TEST_F(Kit, LoadsTheHeaderPaletteIntoTheEntriesTheColoursShow) {
  Picture pic = test_card(16, 1);
  // Steps of 5 stay distinct after the shift to 6 bits, so a swapped entry or primary shows up.
  for (size_t i = 0; i < 48; ++i) pic.palette[i] = uint8_t(255 - i * 5);
  std::vector<uint8_t> file = encode_pcx16(pic);
  write_file("p.pcx", file);
  ASSERT_EQ(PCXSETDISPLAY(5), pcxSuccess);
  ASSERT_EQ(PCXFILEDISPLAY("p.pcx", 0, 0, 0), pcxSuccess);
  // DAC entry behind each colour: colour 8 shows entry 56, so its red, 255 - 24 * 5 = 135, must
  // arrive as 33 in dac[168].
  const std::array<uint8_t, 16> dac{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (size_t i = 0; i < 16; ++i)
    for (size_t c = 0; c < 3; ++c)
      EXPECT_EQ(t_.m.adapter.dac[dac[i] * 3 + c], pic.palette[i * 3 + c] >> 2) << i << " " << c;
  // Version 3 pictures carry no palette: the colours stay.
  const auto before = t_.m.adapter.dac;
  file[1] = 3;
  // With the palette bytes zeroed, loading them by mistake would turn the colours black and break
  // the comparison.
  for (size_t i = 16; i < 64; ++i) file[i] = 0;
  write_file("v3.pcx", file);
  ASSERT_EQ(PCXFILEDISPLAY("v3.pcx", 0, 0, 0), pcxSuccess);
  EXPECT_EQ(t_.m.adapter.dac, before);
}

TEST_F(Kit, WorksThroughAnyBufferItIsLent) {
  const Picture pic = test_card(333, 77);
  write_file("p.pcx", encode_pcx16(pic));
  ASSERT_EQ(PCXSETDISPLAY(5), pcxSuccess);
  // Its own buffer, then the smallest one it takes, which needs many refills.
  ASSERT_EQ(PCXFILEDISPLAY("p.pcx", 0, 0, 0), pcxSuccess);
  expect_page(0, pic, 0, 0);
  const pc::FarPtr small = pc::getmem(128);
  EXPECT_EQ(PCXSETBUFFER(small, 127), pcxErrBuffer);
  EXPECT_EQ(PCXSETBUFFER({}, 20000), pcxErrBuffer);
  ASSERT_EQ(PCXSETBUFFER(small, 128), pcxSuccess);
  // Wiped so that the picture from the first pass can't satisfy the second check.
  t_.m.adapter.planes.fill(0);
  ASSERT_EQ(PCXFILEDISPLAY("p.pcx", 0, 0, 0), pcxSuccess);
  expect_page(0, pic, 0, 0);
}

TEST_F(Kit, EveryBadFileFailsCleanly) {
  const Picture pic = test_card(40, 20);
  const std::vector<uint8_t> good = encode_pcx16(pic);
  auto with = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> f = good;
    f[at] = v;
    return f;
  };
  std::vector<uint8_t> no_width = good;
  no_width[8] = 0;  // xmax below xmin...
  no_width[9] = 0;
  // The window now runs from 5 to 0, a width of -4.
  no_width[4] = 5;
  std::vector<uint8_t> short_lines = good;
  short_lines[66] = 4;  // 4 bytes per plane line hold only 32 of the 40 pixels
  std::vector<uint8_t> eight_bit = good;
  eight_bit[3] = 8;
  eight_bit[65] = 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int16_t code;
  };
  const std::vector<Case> cases{
      {"empty", {}, pcxErrNotPcx},
      {"header cut short", {good.begin(), good.begin() + 100}, pcxErrNotPcx},
      {"manufacturer", with(0, 0x0B), pcxErrNotPcx},
      {"encoding", with(2, 0), pcxErrNotPcx},
      {"version", with(1, 9), pcxErrNotPcx},
      {"window", no_width, pcxErrNotPcx},
      {"line length", short_lines, pcxErrNotPcx},
      {"256 colours", eight_bit, pcxErrColours},
      {"5 planes", with(65, 5), pcxErrColours},
      {"no planes", with(65, 0), pcxErrColours},
      {"2 bits", with(3, 2), pcxErrColours},
      {"data cut short", {good.begin(), good.end() - 30}, pcxErrRead},
      {"header only", {good.begin(), good.begin() + 128}, pcxErrRead},
  };
  ASSERT_EQ(PCXSETDISPLAY(5), pcxSuccess);
  for (const Case& c : cases) {
    // Writing truncates the file, so no bytes of a longer earlier case remain behind a shorter
    // one.
    write_file("bad.pcx", c.bytes);
    EXPECT_EQ(PCXFILEDISPLAY("bad.pcx", 0, 0, 0), c.code) << c.what;
    // The masks must be restored on failure too, including when the data runs out after drawing
    // has begun.
    EXPECT_EQ(t_.m.adapter.seq[2], 0xFF) << c.what;
    EXPECT_EQ(t_.m.adapter.gc.reg[8], 0xFF) << c.what;
  }
  EXPECT_EQ(PCXFILEDISPLAY("missing.pcx", 0, 0, 0), pcxErrOpen);
  EXPECT_EQ(PCXFILEDISPLAY(nullptr, 0, 0, 0), pcxErrOpen);
  write_file("p.pcx", good);
  EXPECT_EQ(PCXFILEDISPLAY("p.pcx", 0, 0, 2), pcxErrPage);
  EXPECT_EQ(PCXFILEDISPLAY("p.pcx", 0, 0, -1), pcxErrPage);
  // Every handle was given back and the heap is whole again.
  for (size_t h = 5; h < t_.m.dos.files.size(); ++h) EXPECT_FALSE(t_.m.dos.files[h]) << h;
  // Total free memory equals the largest free block only while the free space is in one piece.
  EXPECT_EQ(pc::memavail(), pc::maxavail());
}

// Fewer planes than four: the colour bits of the planes the file lacks are 0.
TEST_F(Kit, PicturesOfOneToThreePlanesAreShown) {
  ASSERT_EQ(PCXSETDISPLAY(5), pcxSuccess);
  for (int planes : {1, 2, 3}) {
    const Picture pic = test_card(75, 30);
    Picture shown = pic;
    // With two planes the mask is 3, so colour 13 is shown as 1.
    for (uint8_t& c : shown.pixels) c &= uint8_t((1 << planes) - 1);
    write_file("p.pcx", encode_pcx16(pic, false, 0, 0, planes));
    // Colour 6 has bits in planes 1 and 2, so a plane the file lacks must be cleared under the
    // picture, not just skipped.
    t_.m.adapter.planes.fill(pc::plane_mask32(6));
    ASSERT_EQ(PCXFILEDISPLAY("p.pcx", 9, 4, 1), pcxSuccess) << planes;
    SCOPED_TRACE(testing::Message() << planes << " planes");
    expect_page(1, shown, 9, 4, 6);
  }
}

TEST_F(Kit, AShortPictureKeepsTheRowsThatCame) {
  const Picture pic = test_card(64, 100);
  std::vector<uint8_t> file = encode_pcx16(pic);
  // The cut falls within the pixel data, well past the 128-byte header, so decoding starts
  // normally and fails midway.
  file.resize(file.size() / 2);
  write_file("half.pcx", file);
  ASSERT_EQ(PCXSETDISPLAY(5), pcxSuccess);
  EXPECT_EQ(PCXFILEDISPLAY("half.pcx", 0, 0, 0), pcxErrRead);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(pixel(0, x, y), pic.at(x, y)) << x << "," << y;
}

// A run of a zero count, and runs that go on into the next line.
TEST_F(Kit, RunLengthEdgeCases) {
  std::vector<uint8_t> file = encode_pcx16(Picture(16, 2));
  // Only the header is kept. C0h has count 0, so its value 55h must be consumed without output;
  // D0h has count 16, which fills all four planes of both rows and makes every pixel 15.
  file.resize(128);
  // 2 rows x 4 planes x 2 bytes: an empty run, then one run of 16 bytes of FFh.
  for (uint8_t b : {0xC0, 0x55, 0xD0, 0xFF}) file.push_back(b);
  write_file("runs.pcx", file);
  ASSERT_EQ(PCXSETDISPLAY(5), pcxSuccess);
  ASSERT_EQ(PCXFILEDISPLAY("runs.pcx", 0, 0, 0), pcxSuccess);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(pixel(0, x, y), 15) << x << "," << y;
}

class KitWithoutHeap : public Kit {
 protected:
  // The heap size must reach the base constructor, because the machine is built there.
  KitWithoutHeap()
      : Kit([] {
          pc::Settings s;
          s.heap_bytes = 2048;
          return s;
        }()) {}
};

TEST_F(KitWithoutHeap, NoRoomForItsOwnBuffer) {
  write_file("p.pcx", encode_pcx16(test_card(8, 8)));
  ASSERT_EQ(PCXSETDISPLAY(5), pcxSuccess);
  EXPECT_EQ(PCXFILEDISPLAY("p.pcx", 0, 0, 0), pcxErrMemory);
  // Handle 5 is the first after the five standard DOS ones; it must not stay open when the buffer
  // can't be had.
  EXPECT_FALSE(t_.m.dos.files[5]);
}

}  // namespace
}  // namespace framecut16::test
