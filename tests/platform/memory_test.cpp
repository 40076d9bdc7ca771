#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_machine.h"

namespace {

using pc::FarPtr;

TEST(FarPointer, OffsetArithmeticWrapsInsideTheSegment) {
  constexpr FarPtr p{0x1234, 0xFFFF};
  static_assert((p + 1).seg == 0x1234 && (p + 1).off == 0);
  static_assert(FarPtr(0xFFFF, 0x0010).linear() == 0x00000);  // A20 off
  static_assert(FarPtr(0xA800, 0).linear() == 0xA8000);
  TestMachine t;
  pc::pokew(FarPtr{0x2000, 0xFFFF}, 0xBEEF);
  EXPECT_EQ(pc::peekb(FarPtr{0x2000, 0xFFFF}), 0xEF);
  EXPECT_EQ(pc::peekb(FarPtr{0x2000, 0x0000}), 0xBE);  // not 0x30000
  EXPECT_EQ(t.m.ram()[0x30000], 0);
}

TEST(Memory, EveryAddressStaysInsideTheModel) {
  TestMachine t;
  // The ROM ignores writes; far pointers past 1 MB wrap to the bottom.
  pc::pokeb(FarPtr{0xF000, 0xFF53}, 0x90);
  EXPECT_EQ(pc::peekb(FarPtr{0xF000, 0xFF53}), 0xCF);
  // FFFF:FFF0 is linear 0FFE0h; the offset then wraps to FFFF:0000, the top of the ROM.
  std::vector<uint8_t> big(70000, 0x5A);
  t.m.write_block(FarPtr{0xFFFF, 0xFFF0}, big.data(), 70000);
  EXPECT_EQ(t.m.ram()[0x0FFE0], 0x5A);
  EXPECT_EQ(t.m.ram()[0x0FFEF], 0x5A);
  EXPECT_EQ(t.m.ram()[0x0FFF0], 0x00);
  EXPECT_EQ(t.m.ram()[0xFFFF5], 0x00);
  // A move that runs from conventional memory across the video window, in text mode.
  pc::move_far(FarPtr{0x0FFE, 0}, FarPtr{0x9000, 0xF000}, 0xFFFF);
  EXPECT_EQ(t.m.ram()[0x9F005], 0x5A);
  EXPECT_EQ(t.m.ram()[0xA0005], 0x00);
}

TEST(Memory, VgaWindowIsLinearAndCopiesRouteThroughIt) {
  TestMachine t;
  set_video_mode(0x13);
  std::vector<uint8_t> row(320);
  for (int i = 0; i < 320; ++i) row[size_t(i)] = uint8_t(i);
  t.m.write_block(FarPtr{0x3000, 0}, row.data(), 320);
  pc::move_far(FarPtr{0x3000, 0}, FarPtr{0xA000, 320 * 10}, 320);
  EXPECT_EQ(t.m.adapter.bytes()[320 * 10 + 200], 200);
  pc::move_far(FarPtr{0xA000, 320 * 10}, FarPtr{0x4000, 0}, 320);
  EXPECT_EQ(pc::peekb(FarPtr{0x4000, 255}), 255);
  // An overlapping move within RAM keeps the data (a block move, not a byte smear).
  pc::move_far(FarPtr{0x3000, 0}, FarPtr{0x3000, 1}, 10);
  EXPECT_EQ(pc::peekb(FarPtr{0x3000, 1}), 0);
  EXPECT_EQ(pc::peekb(FarPtr{0x3000, 10}), 9);
}

TEST(Memory, AccessesChargeVirtualTime) {
  TestMachine t;
  const uint64_t t0 = t.m.clock.now_ns;
  pc::pokeb(FarPtr{0xA000, 0}, 1);  // text mode: the write goes nowhere but takes its time
  EXPECT_EQ(t.m.clock.now_ns - t0, t.m.profile().video_write_ns);
  const uint64_t t1 = t.m.clock.now_ns;
  pc::move_far(FarPtr{0x3000, 0}, FarPtr{0x4000, 0}, 1000);
  EXPECT_EQ(t.m.clock.now_ns - t1, 1000u * t.m.profile().ram_ns);
}

uint32_t read_ticks() {
  const uint16_t lo = pc::peekw(FarPtr{0x0040, 0x006C});
  const uint16_t hi = pc::peekw(FarPtr{0x0040, 0x006E});
  return uint32_t(hi) << 16 | lo;
}

TEST(TickCount, ReadsAsTheCurrentTickAndReturnsToZeroAtMidnight) {
  pc::Settings s;
  s.ticks = pc::kTicksPerDay - 2;
  TestMachine t(s);
  EXPECT_EQ(read_ticks(), pc::kTicksPerDay - 2);
  t.m.clock.now_ns = pc::Clock::time_of_tick(1);
  EXPECT_EQ(read_ticks(), pc::kTicksPerDay - 1);
  // A read takes time itself: start it well before the next tick.
  t.m.clock.now_ns = pc::Clock::time_of_tick(1) - 10'000;
  EXPECT_EQ(read_ticks(), pc::kTicksPerDay - 2);
  t.m.clock.now_ns = pc::Clock::time_of_tick(3);
  EXPECT_EQ(read_ticks(), 1u);
  pc::Regs r;  // int 1Ah reports the midnight once
  pc::intr(0x1A, r);
  EXPECT_EQ(r.al(), 1);
  EXPECT_EQ(r.dx, 1);
  pc::intr(0x1A, r);
  EXPECT_EQ(r.al(), 0);
  // 18.2 ticks a second.
  t.m.clock.now_ns += 10'000'000'000ull;
  EXPECT_EQ(read_ticks(), 1u + 182u);
}

TEST(TickCount, HeadlessStartIsFixed) {
  TestMachine t;
  EXPECT_EQ(read_ticks(), 0x80000u);
}

}  // namespace
