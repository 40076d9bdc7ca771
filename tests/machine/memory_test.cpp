#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/bus_trace.h"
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
  // Watched, each of these moves takes the time it takes unwatched.
  const auto ns_of = [&t](FarPtr src, FarPtr dst, uint16_t n, bool watched) {
    std::optional<pc::test::BusTrace> trace;
    if (watched) trace.emplace();
    const uint64_t start = t.m.clock.now_ns;
    pc::move_far(src, dst, n);
    return t.m.clock.now_ns - start;
  };
  const FarPtr moves[][2] = {{{0x3000, 0}, {0xA000, 3200}},
                             {{0xA000, 3200}, {0x4000, 0}},
                             {{0x3000, 0}, {0x3000, 1}},
                             {{0xA000, 0}, {0xA000, 100}}};
  for (const auto& m : moves)
    EXPECT_EQ(ns_of(m[0], m[1], 320, true), ns_of(m[0], m[1], 320, false))
        << m[0].seg << "->" << m[1].seg;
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

// Rows of a rectangle moved in one call: the planes, the memory, the latches and the
// virtual time as the moves of one row at a time leave them, however the rows lie,
// and on a watched bus one byte at a time.
TEST(Memory, RowsOfARectangleMoveAsOneMoveARow) {
  struct Rows {
    const char* name;
    FarPtr src;
    uint16_t src_step;
    FarPtr dst;
    uint16_t dst_step, n;
    uint32_t rows;
    uint8_t map_mask, bit_mask, mode, read_map;
    bool video;  // each byte moved between memory and the window
  };
  // clang-format off
  const Rows cases[] = {
      {"saved from page 0",         {0xA000, 0x1234}, 80, {0x3000, 0x10},  7, 7, 40, 0x0F, 0xFF, 0,    2, true},
      {"saved, rows of 13",         {0xA000, 0x0F00}, 80, {0x3000, 0x10}, 13, 13, 25, 0x0F, 0xFF, 0,    3, true},
      {"put back on page 1",        {0x3000, 0},       9, {0xA800, 0x100}, 80, 9, 30, 0x04, 0xFF, 0,    0, true},
      {"put back, rows of 24",      {0x3000, 0},      24, {0xA000, 0x300}, 80, 24, 6, 0x01, 0xFF, 0,    0, true},
      {"put back under a bit mask", {0x3000, 0},       5, {0xA000, 0x50},  80, 5, 12, 0x0B, 0x3C, 0,    0, true},
      {"saved in read mode 1",      {0xA800, 0x2000}, 80, {0x3000, 0},     3, 3,  9, 0x0F, 0xFF, 0x08, 0, true},
      {"source offsets wrap",       {0xA000, 0xFF00}, 80, {0x3000, 0},     6, 6, 10, 0x0F, 0xFF, 0,    1, true},
      {"past the window's end",     {0x3000, 0},       8, {0xA800, 0x7FB0}, 80, 8, 3, 0x0F, 0xFF, 0,    0, false},
      {"within memory",             {0x3000, 0},      10, {0x4000, 5},    12, 10, 20, 0x0F, 0xFF, 0,    0, false},
      {"no rows",                   {0xA000, 0},      80, {0x3000, 0},     4, 4,  0, 0x0F, 0xFF, 0,    0, false},
      {"empty rows",                {0x3000, 0},       4, {0xA000, 0},    80, 0,  5, 0x0F, 0xFF, 0,    0, false},
  };
  // clang-format on
  struct After {
    std::vector<uint32_t> planes;
    std::vector<uint8_t> memory;
    uint32_t latches;
    uint64_t ns;
    size_t accesses_seen;
  };
  enum class Way { OneCall, OneCallWatched, RowByRow };
  const auto move = [](const Rows& c, Way way) {
    TestMachine t;
    set_video_mode(0x10);
    for (uint32_t i = 0; i < 0x10000; ++i) t.m.adapter.planes[i] = i * 2654435761u;
    for (uint32_t a = 0x30000; a < 0x50000; ++a) t.m.ram()[a] = uint8_t(a * 7 + (a >> 8));
    pc::peekb(FarPtr{0xA000, 77});  // latches from somewhere else
    pc::write_seq(pc::seq::kMapMask, c.map_mask);
    pc::write_gc(pc::gc::kBitMask, c.bit_mask);
    pc::write_gc(pc::gc::kMode, c.mode);
    pc::write_gc(pc::gc::kReadMapSelect, c.read_map);
    pc::write_gc(pc::gc::kColorCompare, 0x05);
    std::optional<pc::test::BusTrace> trace;
    if (way == Way::OneCallWatched) trace.emplace();
    const uint64_t start = t.m.clock.now_ns;
    if (way == Way::RowByRow) {
      for (uint32_t r = 0; r < c.rows; ++r)
        pc::move_far(c.src + uint16_t(r * c.src_step), c.dst + uint16_t(r * c.dst_step), c.n);
    } else {
      pc::move_rows(c.src, c.src_step, c.dst, c.dst_step, c.n, c.rows);
    }
    return After{{t.m.adapter.planes.begin(), t.m.adapter.planes.end()},
                 {t.m.ram() + 0x30000, t.m.ram() + 0x50000},
                 t.m.adapter.latches,
                 t.m.clock.now_ns - start,
                 trace ? trace->all().size() : 0};
  };
  for (const Rows& c : cases) {
    const After one = move(c, Way::OneCall), watched = move(c, Way::OneCallWatched),
                row_by_row = move(c, Way::RowByRow);
    EXPECT_TRUE(one.planes == row_by_row.planes) << c.name;
    EXPECT_TRUE(one.memory == row_by_row.memory) << c.name;
    EXPECT_EQ(one.latches, row_by_row.latches) << c.name;
    EXPECT_EQ(one.ns, row_by_row.ns) << c.name;
    // Watched, the move leaves the same and takes the same virtual time; between
    // memory and the window the bus sees each video byte read or written, one at a
    // time.
    EXPECT_TRUE(one.planes == watched.planes) << c.name;
    EXPECT_TRUE(one.memory == watched.memory) << c.name;
    EXPECT_EQ(one.latches, watched.latches) << c.name;
    EXPECT_EQ(one.ns, watched.ns) << c.name;
    if (c.video) {
      EXPECT_EQ(watched.accesses_seen, size_t(c.n) * c.rows) << c.name;
    }
  }
}

// A planar stretch goes straight to the adapter only when nothing watches, the mode
// is the planar one and the next service falls after the stretch's bound.
TEST(PlanarSection, GoesStraightOnlyWhenNothingWatchesAndNoServiceFallsDue) {
  struct When {
    const char* name;
    uint8_t mode;
    bool watched;
    int64_t service_after_bound_ns;  // when the next service falls, past now + bound
    bool straight;
  };
  const When cases[] = {
      {"nothing due", 0x10, false, 1'000'000, true},
      {"due just after the bound", 0x10, false, 1, true},
      {"due at the bound", 0x10, false, 0, false},
      {"due inside", 0x10, false, -500, false},
      {"watched", 0x10, true, 1'000'000, false},
      {"mode 13h", 0x13, false, 1'000'000, false},
  };
  constexpr uint64_t kBound = 10'000;
  for (const When& w : cases) {
    TestMachine t;
    set_video_mode(w.mode);
    std::optional<pc::test::BusTrace> trace;
    if (w.watched) trace.emplace();
    t.m.scheduler.set_next_ns(
        uint64_t(int64_t(t.m.clock.now_ns + kBound) + w.service_after_bound_ns));
    bool straight = false;
    pc::on_planar(kBound, [&](auto& planar) { straight = planar.kQuiet; });
    EXPECT_EQ(straight, w.straight) << w.name;
  }
}

// Pixel stores through the bit mask, straight, leave what the accesses over the bus
// leave, also for the accesses of other kinds after them: a store and a fill under the
// bit mask, another register, both pages.
TEST(PlanarSection, PixelStoresLeaveWhatTheAccessesLeave) {
  struct Outcome {
    std::vector<uint32_t> planes;
    uint32_t latches;
    std::vector<uint8_t> registers;
    uint64_t ns;
    bool straight;
  };
  auto run = [](bool watched) {
    TestMachine t;
    set_video_mode(0x10);
    auto& a = t.m.adapter;
    for (uint32_t i = 0; i < 65536; ++i) a.planes[i] = i * 2654435761u;
    std::optional<pc::test::BusTrace> trace;
    if (watched) trace.emplace();
    Outcome o{};
    const uint64_t t0 = t.m.clock.now_ns;
    pc::on_planar(100'000, [&](auto& planar) {
      o.straight = planar.kQuiet;
      planar.masked_store(FarPtr{0xA000, 10}, 0x30, 0xFF, true);
      planar.masked_store(FarPtr{0xA000, 11}, 0x30, 0x5A, false);
      planar.write8(FarPtr{0xA000, 12}, 0xC3);
      planar.masked_store(FarPtr{0xA800, 5}, 0x81, 0xFF, true);
      planar.fill(FarPtr{0xA000, 20}, 9, 0x66);
      planar.masked_store(FarPtr{0xA000, 40}, 0x0F, 0xFF, true);
      planar.out_indexed(pc::port::kGcIndex, pc::gc::kDataRotate, 0x02);
      planar.masked_store(FarPtr{0xA000, 41}, 0xF0, 0x3C, true);
    });
    o.ns = t.m.clock.now_ns - t0;
    o.planes.assign(a.planes.begin(), a.planes.end());
    o.latches = a.latches;
    o.registers.assign(a.gc.reg.begin(), a.gc.reg.end());
    o.registers.insert(o.registers.end(), a.seq.begin(), a.seq.end());
    o.registers.push_back(a.gc_index);
    return o;
  };
  const Outcome straight = run(false), watched = run(true);
  ASSERT_TRUE(straight.straight);
  ASSERT_FALSE(watched.straight);
  EXPECT_EQ(straight.ns, watched.ns);
  EXPECT_EQ(straight.latches, watched.latches);
  EXPECT_EQ(straight.registers, watched.registers);
  EXPECT_TRUE(straight.planes == watched.planes);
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
