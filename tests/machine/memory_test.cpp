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

// A block fill of planar memory and a move into it from conventional memory store
// what byte-by-byte writes would, in every register state, and take the same time.
TEST(Memory, PlanarFillAndMoveAreByteWritesInEveryRegisterState) {
  struct State {
    uint8_t map_mask, set_reset, enable, rotate, bit_mask, mode;
  };
  const State states[] = {{0x0F, 0, 0, 0, 0xFF, 0},          {0x04, 0, 0, 0, 0xFF, 0},
                          {0x0F, 0x05, 0x0C, 0x13, 0x3C, 0}, {0x0B, 0x0A, 0, 0x0A, 0xF0, 0},
                          {0x0F, 0, 0, 0, 0xFF, 1},          {0x0F, 0x06, 0, 0x19, 0x81, 2},
                          {0x0E, 0x09, 0, 0x03, 0xFF, 3}};
  for (const State& st : states) {
    TestMachine t;
    set_video_mode(0x10);
    // The same old contents under the fill (which wraps inside the segment) and under
    // the byte writes.
    for (uint16_t i = 0; i < 300; ++i)
      t.m.adapter.planes[uint16_t(0xFFF0 + i)] = t.m.adapter.planes[0x4000 + i] = i * 2654435761u;
    pc::peekb(FarPtr{0xA000, 77});  // latches from somewhere else
    pc::write_seq(pc::seq::kMapMask, st.map_mask);
    pc::write_gc(pc::gc::kSetReset, st.set_reset);
    pc::write_gc(pc::gc::kEnableSetReset, st.enable);
    pc::write_gc(pc::gc::kDataRotate, st.rotate);
    pc::write_gc(pc::gc::kBitMask, st.bit_mask);
    pc::write_gc(pc::gc::kMode, st.mode);
    const uint64_t t0 = t.m.clock.now_ns;
    pc::fill_far(FarPtr{0xA000, 0xFFF0}, 300, 0xA5);
    const uint64_t filled = t.m.clock.now_ns - t0;
    for (uint16_t i = 0; i < 300; ++i) pc::pokeb(FarPtr{0xA000, uint16_t(0x4000 + i)}, 0xA5);
    EXPECT_EQ(t.m.clock.now_ns - t0 - filled, filled);
    for (uint16_t i = 0; i < 300; ++i) {
      const uint16_t a = uint16_t(0xFFF0 + i), b = uint16_t(0x4000 + i);
      ASSERT_EQ(t.m.adapter.planes[a], t.m.adapter.planes[b]) << int(st.mode) << " byte " << i;
    }
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
    t.m.write_block(FarPtr{0x3000, 0}, bytes.data(), 300);
    const uint64_t t1 = t.m.clock.now_ns;
    pc::move_far(FarPtr{0x3000, 0}, FarPtr{0xA000, 0x5000}, 300);
    const uint64_t moved = t.m.clock.now_ns - t1;
    for (uint16_t i = 0; i < 300; ++i)
      pc::pokeb(FarPtr{0xA000, uint16_t(0x6000 + i)}, pc::peekb(FarPtr{0x3000, i}));
    EXPECT_EQ(t.m.clock.now_ns - t1 - moved, moved);
    for (uint16_t i = 0; i < 300; ++i)
      ASSERT_EQ(t.m.adapter.planes[0x5000 + i], t.m.adapter.planes[0x6000 + i])
          << int(st.mode) << " moved byte " << i;
  }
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

// Ticks and their times in 64 bits while the products fit, in 128 bits after: the
// same values on both sides of the bound, and the ticks the time of a tick gives back.
TEST(TickCount, TicksAndTheirTimesAgreeOnBothSidesOfThe64BitBound) {
  using u128 = pc::uint128_t;
  const auto ticks_at = [](uint64_t t) {
    return uint64_t(u128(t) * 1193182u / (65536ull * 1'000'000'000ull));
  };
  const auto time_of_tick = [](uint64_t k) {
    return uint64_t((u128(k) * 65536ull * 1'000'000'000ull + 1193181u) / 1193182u);
  };
  const uint64_t t_bound = UINT64_MAX / 596591u;
  const uint64_t k_bound = (UINT64_MAX - 1193181u) / (65536ull * 1'000'000'000ull);
  for (const uint64_t t :
       {uint64_t(0), uint64_t(54'925'000), t_bound - 1, t_bound, t_bound + 1, UINT64_MAX})
    EXPECT_EQ(pc::Clock::ticks_at(t), ticks_at(t)) << t;
  for (const uint64_t k : {uint64_t(0), uint64_t(1), k_bound - 1, k_bound, k_bound + 1,
                           uint64_t(pc::kTicksPerDay) * 3}) {
    EXPECT_EQ(pc::Clock::time_of_tick(k), time_of_tick(k)) << k;
    if (k > k_bound) continue;
    EXPECT_EQ(pc::Clock::ticks_at(pc::Clock::time_of_tick(k)), k) << k;
    if (k > 0) {
      EXPECT_EQ(pc::Clock::ticks_at(pc::Clock::time_of_tick(k) - 1), k - 1) << k;
    }
  }
}

TEST(TickCount, ReadsAsTheCurrentTickAndReturnsToZeroAtMidnight) {
  pc::MachineConfig s;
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
