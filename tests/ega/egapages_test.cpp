#include "ega/egapages.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/bgi/bgi_fixture.h"

namespace {

using bgi::test::Bgi;
using ega::egapages;

constexpr uint32_t kPlaneWords = 0x8000;  // addresses of one page

// A different byte in every plane of every address, so that a byte in the wrong
// plane, row or column shows.
uint32_t pattern(uint32_t address, uint32_t seed) {
  uint32_t v = (address + seed) * 2654435761u;
  return v ^ (v >> 15);
}

uint8_t plane_byte(uint32_t word, int plane) {
  return uint8_t(word >> (8 * plane));
}

class Pages : public Bgi {
 protected:
  void SetUp() override {
    Bgi::SetUp();
    start();
  }
  uint32_t& word(int page, uint32_t off) { return adapter().planes[page * kPlaneWords + off]; }
  void fill_pattern(int page, uint32_t seed) {
    for (uint32_t off = 0; off < kPlaneWords; ++off) word(page, off) = pattern(off, seed);
  }
  std::vector<uint32_t> words(int page) {
    const uint32_t* p = &adapter().planes[page * kPlaneWords];
    return {p, p + kPlaneWords};
  }
  // A heap buffer of n bytes, every byte 0xEE, and a guard byte after it.
  pc::FarPtr buffer(uint32_t n) {
    const pc::FarPtr b = pc::getmem(n + 1);
    for (uint32_t i = 0; i <= n; ++i) pc::pokeb(b + uint16_t(i), 0xEE);
    return b;
  }
  uint8_t at(pc::FarPtr b, uint32_t i) { return pc::peekb(b + uint16_t(i)); }
};

// ---- pages ----

struct FlipCase {
  int16_t active_before;
  int16_t active_after, visual_after;
};

TEST_F(Pages, FlipPagesFollowsTheActivePageAlone) {
  const FlipCase cases[] = {{1, 0, 1}, {0, 1, 0}, {7, 1, 0}, {-1, 1, 0}};
  for (const FlipCase& c : cases) {
    egapages().ActivePage = c.active_before;
    egapages().VisualPage = c.active_before == 1 ? 0 : 1;
    paint_page(0, 0);
    paint_page(1, 0);
    ega::FlipPages();
    EXPECT_EQ(egapages().ActivePage, c.active_after) << c.active_before;
    EXPECT_EQ(egapages().VisualPage, c.visual_after) << c.active_before;
    EXPECT_EQ(adapter().display_start(), c.visual_after * 0x8000) << c.active_before;
    bgi::putpixel(3, 2, 9);  // the BGI draws on the new active page
    EXPECT_EQ(pixel(c.active_after, 3, 2), 9) << c.active_before;
    EXPECT_EQ(pixel(c.visual_after, 3, 2), 0) << c.active_before;
  }
}

TEST_F(Pages, TheProgramStartsDrawingOnTheHiddenPage) {
  EXPECT_EQ(egapages().ActivePage, 1);
  EXPECT_EQ(egapages().VisualPage, 0);
  ega::FlipPages();
  ega::FlipPages();
  EXPECT_EQ(egapages().ActivePage, 1);
  EXPECT_EQ(egapages().VisualPage, 0);
}

TEST_F(Pages, WaitRetraceDuringARetraceReturnsAtOnce) {
  pc::Clock& clock = t_.m.clock;
  clock.now_ns = 40 * pc::kFramePeriodNs + 1000;
  const uint64_t before = clock.now_ns;
  ega::WaitRetrace();
  EXPECT_LE(clock.now_ns - before, 2u * t_.m.profile().io_ns + 1000);
  EXPECT_TRUE(clock.in_retrace());
}

TEST_F(Pages, WaitRetraceOutsideARetraceWaitsForTheNextOne) {
  pc::Clock& clock = t_.m.clock;
  clock.now_ns = 40 * pc::kFramePeriodNs + pc::kRetracePulseNs + 5;
  const uint64_t next = clock.next_retrace_ns();
  ega::WaitRetrace();
  EXPECT_GE(clock.now_ns, next);
  EXPECT_LT(clock.now_ns, next + pc::kRetracePulseNs);
}

TEST_F(Pages, SyncPagesCopiesTheActivePageOntoTheShownOnePlaneByPlane) {
  fill_pattern(0, 1);
  fill_pattern(1, 2);
  const std::vector<uint32_t> page1 = words(1), page0 = words(0);
  ega::SyncPages();  // ActivePage 1, VisualPage 0
  EXPECT_EQ(words(1), page1);
  for (uint32_t off = 0; off < kPlaneWords; ++off) {
    const uint32_t expected = off < ega::PageBytes ? page1[off] : page0[off];
    for (int p = 0; p < 4; ++p)
      ASSERT_EQ(plane_byte(word(0, off), p), plane_byte(expected, p))
          << "plane " << p << " offset " << off;
  }
  expect_rest_state("SyncPages");
}

TEST_F(Pages, CopyPageGoesFromTheFirstPageToTheSecond) {
  fill_pattern(0, 3);
  fill_pattern(1, 4);
  const std::vector<uint32_t> page0 = words(0);
  ega::CopyPage(0, 1);
  EXPECT_EQ(words(0), page0);
  for (uint32_t off = 0; off < ega::PageBytes; ++off) ASSERT_EQ(word(1, off), page0[off]) << off;
  EXPECT_EQ(word(1, ega::PageBytes), pattern(ega::PageBytes, 4));
  expect_rest_state("CopyPage");
}

// ---- saved rectangles ----

struct RectCase {
  int16_t x1, y1, x2, y2;
  uint16_t columns;
};

// W byte columns and H + 1 rows of each plane, in plane order, from the active page;
// the read map select is left at 3.
TEST_F(Pages, SaveRect16TakesTheByteColumnsAndOneRowMore) {
  const RectCase cases[] = {
      {7, 10, 8, 12, 2}, {8, 0, 15, 0, 1}, {0, 340, 639, 349, 80}, {633, 5, 639, 5, 1}};
  fill_pattern(0, 5);
  fill_pattern(1, 6);
  for (const RectCase& c : cases) {
    const uint16_t h = uint16_t(c.y2 - c.y1 + 1);
    const uint32_t size = ega::RectSize16(c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(size, 4u + 4u * c.columns * (h + 1u));
    const pc::FarPtr b = buffer(size);
    ega::SaveRect16(c.x1, c.y1, c.x2, c.y2, b);
    const ega::SavedRect16 r = ega::ReadSavedRect16(b);
    EXPECT_EQ(r.BytesPerRow, c.columns);
    EXPECT_EQ(r.RowCount, int16_t(h));
    uint32_t i = ega::SavedRect16Header;
    for (int p = 0; p < 4; ++p)
      for (uint32_t row = 0; row <= h; ++row)
        for (uint32_t col = 0; col < c.columns; ++col, ++i) {
          const uint32_t off = (c.y1 + row) * 80 + c.x1 / 8 + col;
          ASSERT_EQ(at(b, i), plane_byte(pattern(off, 6), p))
              << c.x1 << "," << c.y1 << " plane " << p << " row " << row << " col " << col;
        }
    EXPECT_EQ(at(b, size), 0xEE) << "past the buffer";
    EXPECT_EQ(adapter().gc.reg[4], 3);
    EXPECT_EQ(adapter().gc.reg[8], 0xFF);
    EXPECT_EQ(adapter().seq[2], 0xFF);
  }
}

TEST_F(Pages, RestoreRect16PutsTheRectangleAtTheByteColumnGiven) {
  const RectCase cases[] = {{7, 10, 8, 12, 2}, {0, 340, 639, 349, 80}};
  for (const RectCase& c : cases) {
    fill_pattern(1, 7);
    const pc::FarPtr b = buffer(ega::RectSize16(c.x1, c.y1, c.x2, c.y2));
    ega::SaveRect16(c.x1, c.y1, c.x2, c.y2, b);
    // Put back onto a blank page, at another place in the same byte columns' rows.
    paint_page(1, 0);
    const int16_t x = int16_t(c.x1 + 3), y = int16_t(c.y1 - 4);  // byte column of x: 0 or 1
    ega::RestoreRect16(x, y, b);
    const uint32_t rows = uint32_t(c.y2 - c.y1 + 2);
    for (uint32_t off = 0; off < kPlaneWords; ++off) {
      const uint32_t row = off / 80, col = off % 80;
      const uint32_t left = uint32_t(x) / 8;
      const bool inside =
          row >= uint32_t(y) && row < y + rows && col >= left && col < left + c.columns;
      const uint32_t from = (row - y + c.y1) * 80 + (col - left) + c.x1 / 8;
      ASSERT_EQ(word(1, off), inside ? pattern(from, 7) : 0u) << c.x1 << " offset " << off;
    }
    EXPECT_EQ(adapter().seq[2], 0xFF);
    EXPECT_EQ(adapter().gc.reg[8], 0xFF);
  }
}

TEST_F(Pages, RowBelowTheLastVisibleRowIsSavedAndRestored) {
  fill_pattern(1, 8);
  const pc::FarPtr b = buffer(ega::RectSize16(0, 349, 7, 349));
  ega::SaveRect16(0, 349, 7, 349, b);
  EXPECT_EQ(at(b, 5), plane_byte(pattern(28000, 8), 0));
  paint_page(1, 0);
  ega::RestoreRect16(0, 349, b);
  EXPECT_EQ(word(1, 27920), pattern(27920, 8));
  EXPECT_EQ(word(1, 28000), pattern(28000, 8));
  EXPECT_EQ(word(1, 28001), 0u);
}

TEST_F(Pages, EmptyRectangleHoldsOnlyItsHeader) {
  fill_pattern(1, 9);
  const pc::FarPtr b = buffer(16);
  ega::SaveRect16(16, 20, 40, 19, b);
  EXPECT_EQ(ega::RectSize16(16, 20, 40, 19), 4u + 4u * 4u * 1u);
  EXPECT_EQ(pc::peekw(b), 4);
  EXPECT_EQ(pc::peekw(b + 2), 0);
  for (uint16_t i = 4; i <= 16; ++i) EXPECT_EQ(at(b, i), 0xEE) << i;
  const std::vector<uint32_t> before = words(1);
  ega::RestoreRect16(0, 0, b);
  EXPECT_EQ(words(1), before);
}

TEST_F(Pages, RestoreAfterAFlipWritesTheNewActivePage) {
  egapages().ActivePage = 0;
  egapages().VisualPage = 1;
  fill_pattern(0, 10);
  paint_page(1, 0);
  const pc::FarPtr b = buffer(ega::RectSize16(0, 0, 15, 3));
  ega::SaveRect16(0, 0, 15, 3, b);
  ega::FlipPages();
  ASSERT_EQ(egapages().ActivePage, 1);
  paint_page(0, 0);
  ega::RestoreRect16(0, 0, b);
  EXPECT_EQ(word(1, 0), pattern(0, 10));
  EXPECT_EQ(word(1, 4 * 80 + 1), pattern(4 * 80 + 1, 10));
  EXPECT_EQ(word(0, 0), 0u);
}

TEST(RectSize16, FormedInSixteenBits) {
  EXPECT_EQ(ega::RectSize16(0, 0, 15, 15), 140u);
  EXPECT_EQ(ega::RectSize16(0, 0, 7, 0), 12u);
  // 4 + 4 * 80 * 411 = 131524, which wraps to 452.
  EXPECT_EQ(ega::RectSize16(0, 0, 639, 409), 452u);
}

// Corners at the 16-bit limits, as a program of its own may pass them: the size wraps
// in 16 bits whatever the product (the first three overflow an int), the header words
// are formed in 16 bits, and saving and restoring at the same corner, on the page at
// A800h whose offsets wrap past the video window, leaves every page word as it was.
// (A rectangle of more than 64 KB wraps inside its buffer's segment and overwrites
// its own header, as on the system: none of these is that large.)
TEST_F(Pages, RectanglesAtTheSixteenBitLimits) {
  struct Case {
    int16_t x1, y1, x2, y2;
    uint32_t size;
    uint16_t columns;
    int16_t rows;
  };
  const Case cases[] = {
      {16, 0, 0, 32767, 0, 65535, -32768},
      {32767, 32767, 32751, 0, 65528, 65535, -32766},
      {-32768, 32767, 32752, 0, 65528, 65535, -32766},
      {-32768, -32768, 32767, 32767, 4, 0, 0},
      {32767, 32767, -32768, -32768, 28, 2, 2},
      {-8, -1, -1, -1, 12, 1, 1},
      {-32768, -32768, -32768, -32767, 16, 1, 2},
      {0, 32767, -17, 32767, 65524, 8190, 1},
  };
  egapages().ActivePage = 1;
  const pc::FarPtr b{0x8000, 0};  // room for any header and rows: offsets wrap in 64 KB
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2);
    EXPECT_EQ(ega::RectSize16(c.x1, c.y1, c.x2, c.y2), c.size);
    fill_pattern(0, 11);
    fill_pattern(1, 12);
    const std::vector<uint32_t> page0 = words(0), page1 = words(1);
    ega::SaveRect16(c.x1, c.y1, c.x2, c.y2, b);
    const ega::SavedRect16 r = ega::ReadSavedRect16(b);
    EXPECT_EQ(r.BytesPerRow, c.columns);
    EXPECT_EQ(r.RowCount, c.rows);
    ega::RestoreRect16(c.x1, c.y1, b);
    EXPECT_EQ(words(0), page0);
    EXPECT_EQ(words(1), page1);
  }
}

// ---- allocation and the fatal exit ----

struct AllocCase {
  uint32_t heap_bytes;
  int extra;  // bytes asked beyond the largest block one request can get
};

TEST(GetMemChecked, TheLargestBlockFitsAndOneByteMoreEndsTheProgram) {
  const AllocCase cases[] = {{30000, 0}, {30000, 1}, {200000, 0}, {200000, 1}};
  for (const AllocCase& c : cases) {
    pc::MachineConfig s;
    s.heap_bytes = c.heap_bytes;
    TestMachine t(s);
    set_video_mode(0x10);
    const uint32_t largest = std::min(pc::maxavail(), pc::kMaxBlockBytes);
    const uint16_t size = uint16_t(largest + c.extra);
    pc::FarPtr p;
    const int code = exit_code_of([&] { ega::GetMemChecked(p, size); });
    if (c.extra == 0) {
      EXPECT_EQ(code, -1) << c.heap_bytes;
      EXPECT_FALSE(p.is_nil());
      if (c.heap_bytes < pc::kMaxBlockBytes) {
        EXPECT_EQ(pc::maxavail(), 0u);
      }
      EXPECT_EQ(t.m.output(), "");
    } else {
      EXPECT_EQ(code, 1) << c.heap_bytes;
      EXPECT_TRUE(p.is_nil());
      EXPECT_EQ(t.m.output(), "Not enough memory.\r\n");
      EXPECT_EQ(std::min(pc::maxavail(), pc::kMaxBlockBytes), largest) << "nothing taken";
    }
  }
}

TEST_F(Pages, FatalLeavesGraphicsWritesOneLineAndEndsWithCodeOne) {
  EXPECT_EQ(exit_code_of([] { ega::Fatal("By!"); }), 1);
  EXPECT_EQ(adapter().mode, pc::VideoMode::Text);
  EXPECT_EQ(t_.m.output(), "By!\r\n");
}

}  // namespace
