// The order in which the package programs the adapter, seen on the bus: which
// registers each routine writes, in which order, and where its video reads and
// writes fall between them.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ega/egapages.h"
#include "ega/mouse16.h"
#include "ega/pcx16.h"
#include "ega/sprites16.h"
#include "tests/ega/pcx16_files.h"
#include "tests/ega/planar_sprites.h"
#include "tests/support/bus_trace.h"

namespace {

using ega::egapages;
using pc::test::BusTrace;
using Lines = std::vector<std::string>;

std::string hex(const char* format, unsigned v) {
  char line[40];
  std::snprintf(line, sizeof line, format, v);
  return line;
}

class RegisterOrder : public sprite16_test::SpriteScreen {};

TEST_F(RegisterOrder, LoadPcx16WritesTheMapMaskOncePerPlaneLineAfterThePalette) {
  pcx16_test::Picture p;
  p.vres = 2;
  p.ymax = 1;
  p.bytes_per_line = 4;
  for (size_t i = 0; i < 48; ++i) p.palette[i] = uint8_t(4 * i + 3);
  // Eight plane lines of 4 bytes: runs across a plane line and across the scan line,
  // single bytes, a run of count 0, and bytes after the last line.
  const pcx16_test::Bytes data = {0xC6, 0x11, 0x22, 0x33, 0xC4, 0xC5, 0x01, 0x02, 0x03, 0xC9, 0x44,
                                  0xC0, 0x55, 0x05, 0x06, 0x07, 0x08, 0xC4, 0x77, 0x99, 0x99};
  const std::string name = file("TINY.PCX", pcx16_test::file_bytes(p, data));

  const BusTrace trace;
  ega::LoadPcx16(name, 1);

  Lines expected;
  for (size_t i = 0; i < 16; ++i) {
    expected.push_back(hex("out 3C8h <- %02Xh", ega::EgaPaletteMap[i]));
    for (size_t c = 0; c < 3; ++c)
      expected.push_back(hex("out 3C9h <- %02Xh", p.palette[3 * i + c] >> 2));
  }
  for (const char* v : {"01", "02", "04", "08", "01", "02", "04", "08", "0F"})
    expected.push_back(std::string("seq 02h <- ") + v + "h");
  EXPECT_EQ(trace.ports(), expected);

  const uint8_t planes[4][8] = {{0x11, 0x11, 0x11, 0x11, 0x44, 0x44, 0x44, 0x44},
                                {0x11, 0x11, 0x22, 0x33, 0x44, 0x44, 0x44, 0x44},
                                {0xC5, 0xC5, 0xC5, 0xC5, 0x05, 0x06, 0x07, 0x08},
                                {0x01, 0x02, 0x03, 0x44, 0x77, 0x77, 0x77, 0x77}};
  for (int plane = 0; plane < 4; ++plane)
    for (uint32_t i = 0; i < 8; ++i) {
      const uint32_t off = sprite16_test::kPageWords + (i / 4) * 80 + i % 4;
      EXPECT_EQ(uint8_t(adapter().planes[off] >> (8 * plane)), planes[plane][i])
          << "plane " << plane << " byte " << i;
    }
}

// Between the mode writes: one latch load and one store per address, ascending, over
// the visible bytes only.
void expect_latch_copy(const Lines& all, uint32_t from, uint32_t to) {
  ASSERT_EQ(all.size(), 3 + 2 * size_t(ega::PageBytes));
  for (uint32_t a = 0; a < ega::PageBytes; ++a) {
    ASSERT_EQ(all[2 + 2 * a], hex("read %05Xh", from + a));
    ASSERT_EQ(all[3 + 2 * a].rfind(hex("write %05Xh <- ", to + a), 0), 0u) << all[3 + 2 * a];
  }
}

TEST_F(RegisterOrder, CopyPageWritesOnlyTheMapMaskAndTheWriteModeAroundTheCopy) {
  const Lines expected = {"seq 02h <- FFh", "gc 05h <- 01h", "gc 05h <- 00h"};
  {
    const BusTrace trace;
    ega::CopyPage(0, 1);
    EXPECT_EQ(trace.ports(), expected);
    expect_latch_copy(trace.all(), 0xA0000, 0xA8000);
  }
  {
    const BusTrace trace;
    ega::SyncPages();  // ActivePage 1 onto VisualPage 0
    EXPECT_EQ(trace.ports(), expected);
    expect_latch_copy(trace.all(), 0xA8000, 0xA0000);
  }
  // The visible rows of page 0 are on page 1 now, the rows past them are not.
  const sprite16_test::Words page1 = words(1);
  for (uint32_t a = 0; a < sprite16_test::kPageWords; ++a)
    ASSERT_EQ(page1[a], a < ega::PageBytes ? background[0][a] : background[1][a]) << a;
}

TEST_F(RegisterOrder, SaveRect16ReadsEachPlaneAfterItsReadMapSelectAndLeavesItAtThree) {
  // Byte columns 1 and 2 of row 10 and the row below it, on page 1.
  const pc::FarPtr buf = pc::getmem(ega::RectSize16(8, 10, 23, 10));
  Lines expected = {"gc 08h <- FFh", "seq 02h <- FFh"};
  for (unsigned plane = 0; plane < 4; ++plane) {
    expected.push_back(hex("gc 04h <- %02Xh", plane));
    for (const char* at : {"A8321", "A8322", "A8371", "A8372"})
      expected.push_back(std::string("read ") + at + "h");
  }
  expected.push_back("seq 02h <- FFh");
  {
    const BusTrace trace;
    ega::SaveRect16(8, 10, 23, 10, buf);
    EXPECT_EQ(trace.all(), expected);
  }
  EXPECT_EQ(adapter().gc.reg[pc::gc::kReadMapSelect], 3);
  EXPECT_EQ(adapter().gc.reg[pc::gc::kBitMask], 0xFF);

  const BusTrace trace;
  ega::RestoreRect16(16, 20, buf);
  EXPECT_EQ(trace.ports(),
            (Lines{"gc 08h <- FFh", "seq 02h <- FFh", "seq 02h <- 01h", "seq 02h <- 02h",
                   "seq 02h <- 04h", "seq 02h <- 08h", "seq 02h <- FFh"}));
  // Each plane's rows are written after its own map mask, and nothing is read.
  const Lines all = trace.all();
  ASSERT_EQ(all.size(), 7u + 4 * 4);
  for (unsigned plane = 0; plane < 4; ++plane) {
    EXPECT_EQ(all[2 + 5 * plane], hex("seq 02h <- %02Xh", 1u << plane));
    unsigned k = 3 + 5 * plane;
    for (const char* at : {"A8642", "A8643", "A8692", "A8693"})
      EXPECT_EQ(all[k++].rfind(std::string("write ") + at + "h <- ", 0), 0u) << all[k - 1];
  }
  // The rows went back one plane at a time, each into its own plane.
  for (uint32_t row = 0; row < 2; ++row)
    for (uint32_t col = 0; col < 2; ++col)
      EXPECT_EQ(adapter().planes[sprite16_test::kPageWords + (20 + row) * 80 + 2 + col],
                background[1][(10 + row) * 80 + 1 + col]);
}

TEST_F(RegisterOrder, AnEmptyRectangleTouchesNoRegister) {
  const pc::FarPtr buf = pc::getmem(ega::RectSize16(0, 10, 15, 9));
  const BusTrace trace;
  ega::SaveRect16(0, 10, 15, 9, buf);
  ega::RestoreRect16(0, 10, buf);
  EXPECT_EQ(trace.all(), Lines{});
}

// One part of a sprite item on the screen byte at `at`: the latch read under map mask
// and bit mask FFh, then, inside the window, the part's bit mask and the four plane
// bytes each into its plane alone. Without a mask the part lies outside the window.
struct Part {
  unsigned at;
  std::optional<uint8_t> bit_mask;
  int item;
};

struct SpriteCase {
  const char* what;
  int16_t x, y;
  int16_t page;
  sprite16_test::Window window;
  uint8_t rotate;
  std::vector<Part> parts;
};

TEST_F(RegisterOrder, PutSprite16ProgramsEveryPartOfEveryItemInTheSameOrder) {
  // Two rows of two items: the mask, then the bytes of planes 0 to 3.
  const uint8_t items[4][5] = {{0xF3, 0x11, 0x22, 0x33, 0x44},
                               {0x5A, 0x55, 0x66, 0x77, 0x88},
                               {0x0F, 0x99, 0xAA, 0xBB, 0xCC},
                               {0x81, 0xDD, 0xEE, 0x01, 0x02}};
  const pc::FarPtr sprite = pc::getmem(2 + sizeof items);
  pc::pokeb(sprite, 2);
  pc::pokeb(sprite + 1, 2);
  pc::machine().write_block(sprite + 2, &items[0][0], sizeof items);

  const SpriteCase cases[] = {
      {"x 21: rotate 5, three byte columns",
       21,
       3,
       1,
       {},
       5,
       {{0xA80F2, 0x07, 0},
        {0xA80F3, 0x98, 0},
        {0xA80F3, 0x02, 1},
        {0xA80F4, 0xD0, 1},
        {0xA8142, 0x00, 2},
        {0xA8143, 0x78, 2},
        {0xA8143, 0x04, 3},
        {0xA8144, 0x08, 3}}},
      {"x -3: the column left of the screen is read, not written",
       -3,
       5,
       0,
       {},
       5,
       {{0xA018F, {}, 0},
        {0xA0190, 0x98, 0},
        {0xA0190, 0x02, 1},
        {0xA0191, 0xD0, 1},
        {0xA01DF, {}, 2},
        {0xA01E0, 0x78, 2},
        {0xA01E0, 0x04, 3},
        {0xA01E1, 0x08, 3}}},
      {"x 0 in the window (5, 0, 639, 298): right parts with bit mask 0, a row below it",
       0,
       298,
       1,
       {5, 0, 639, 298},
       0,
       {{0xADD20, 0x03, 0},
        {0xADD21, 0x00, 0},
        {0xADD21, 0x5A, 1},
        {0xADD22, 0x00, 1},
        {0xADD70, {}, 2},
        {0xADD71, {}, 2},
        {0xADD71, {}, 3},
        {0xADD72, {}, 3}}},
  };
  for (const SpriteCase& c : cases) {
    ega::SetSpriteWindow16(int16_t(c.window.x1), int16_t(c.window.y1), int16_t(c.window.x2),
                           int16_t(c.window.y2));
    egapages().ActivePage = c.page;
    Lines expected = {hex("gc 03h <- %02Xh", c.rotate)};
    for (const Part& part : c.parts) {
      const std::string at = hex("%05Xh", part.at);
      expected.insert(expected.end(), {"seq 02h <- FFh", "gc 08h <- FFh", "read " + at});
      if (!part.bit_mask) continue;
      expected.push_back(hex("gc 08h <- %02Xh", *part.bit_mask));
      for (unsigned plane = 0; plane < 4; ++plane) {
        expected.push_back(hex("seq 02h <- %02Xh", 1u << plane));
        expected.push_back("write " + at + hex(" <- %02Xh", items[part.item][1 + plane]));
      }
    }
    expected.insert(expected.end(), {"gc 03h <- 00h", "seq 02h <- FFh", "gc 08h <- FFh"});

    const BusTrace trace;
    ega::PutSprite16(c.x, c.y, sprite);
    EXPECT_EQ(trace.all(), expected) << c.what;
    expect_at_rest(c.what);
  }
}

TEST_F(RegisterOrder, FlipPagesOnlySetsTheBgiPages) {
  {
    const BusTrace trace;
    ega::FlipPages();
    EXPECT_EQ(trace.all(), (Lines{"crtc 0Ch <- 80h", "crtc 0Dh <- 00h"}));
  }
  const BusTrace trace;
  ega::FlipPages();
  EXPECT_EQ(trace.all(), (Lines{"crtc 0Ch <- 00h", "crtc 0Dh <- 00h"}));
}

TEST_F(RegisterOrder, WaitRetraceOnlyReadsTheStatusPortUntilTheRetraceBit) {
  pc::Clock& clock = t_.m.clock;
  struct Case {
    const char* what;
    uint64_t at_ns;
  };
  const Case cases[] = {{"in a retrace", 40 * pc::kFramePeriodNs + 1000},
                        {"after one", 40 * pc::kFramePeriodNs + pc::kRetracePulseNs + 5}};
  for (const Case& c : cases) {
    clock.now_ns = c.at_ns;
    const BusTrace trace;
    ega::WaitRetrace();
    const Lines seen = trace.all();
    ASSERT_FALSE(seen.empty()) << c.what;
    for (size_t i = 0; i < seen.size(); ++i) {
      ASSERT_EQ(seen[i].substr(0, 11), "in 3DAh -> ") << c.what << ": " << seen[i];
      const bool retrace = (std::stoul(seen[i].substr(11, 2), nullptr, 16) & 0x08) != 0;
      EXPECT_EQ(retrace, i + 1 == seen.size()) << c.what << ": read " << i;
    }
  }
}

TEST_F(RegisterOrder, ThePointerEventPutsBackSavesAndDrawsOnTheVisualPage) {
  const sprite16_test::Sprite arrow =
      sprite16_test::make_sprite(2, 3, [](int x, int y) { return x <= 4 * y ? x % 15 + 1 : -1; });
  ega::LoadSprites16(ega::mouse16().PointerSprites,
                     file("POINTER.SPR", sprite16_test::record(arrow)));
  ega::InitPointer16();
  ASSERT_EQ(egapages().ActivePage, 1);

  pc::InputEvent e;
  e.kind = pc::InputEvent::Kind::MouseMove;
  e.x = 100;
  e.y = 50;
  const BusTrace trace;
  pc::machine().deliver(e);

  const Lines put_back = {"gc 08h <- FFh",  "seq 02h <- FFh", "seq 02h <- 01h", "seq 02h <- 02h",
                          "seq 02h <- 04h", "seq 02h <- 08h", "seq 02h <- FFh"};
  const Lines save = {"gc 08h <- FFh", "seq 02h <- FFh", "gc 04h <- 00h", "gc 04h <- 01h",
                      "gc 04h <- 02h", "gc 04h <- 03h",  "seq 02h <- FFh"};
  const Lines regs = trace.registers();
  ASSERT_GT(regs.size(), put_back.size() + save.size() + 4);
  EXPECT_EQ(Lines(regs.begin(), regs.begin() + 7), put_back);
  EXPECT_EQ(Lines(regs.begin() + 7, regs.begin() + 14), save);
  EXPECT_EQ(regs[14], "gc 03h <- 04h");  // the sprite at x 100, rotated by 4
  EXPECT_EQ(Lines(regs.end() - 3, regs.end()),
            (Lines{"gc 03h <- 00h", "seq 02h <- FFh", "gc 08h <- FFh"}));
  // Every video byte it reached one at a time lies on page 0, the visual one.
  for (const std::string& line : trace.all()) {
    if (line.rfind("read ", 0) == 0 || line.rfind("write ", 0) == 0) {
      EXPECT_LT(std::stoul(line.substr(line.find(' ') + 1, 5), nullptr, 16), 0xA8000u) << line;
    }
  }
  EXPECT_EQ(egapages().ActivePage, 1);
  expect_at_rest("after the event", true);
}

}  // namespace
