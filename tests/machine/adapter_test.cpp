#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bus_trace.h"
#include "tests/support/test_machine.h"

namespace {

using pc::FarPtr;
namespace gc = pc::gc;
namespace port = pc::port;

void set_map_mask(uint8_t m) {
  pc::write_seq(pc::seq::kMapMask, m);
}

// The planar write, plane by plane and bit by bit, as the adapter's manual states it.
uint32_t reference_write(pc::GraphicsController gc, uint32_t latches, uint8_t cpu) {
  const int mode = gc.reg[gc::kMode] & 3;
  if (mode == 1) return latches;
  const int rot = gc.reg[gc::kDataRotate] & 7, fn = gc.reg[gc::kDataRotate] >> 3 & 3;
  const uint8_t rotated = uint8_t((cpu >> rot) | (cpu << ((8 - rot) & 7)));
  uint32_t out = 0;
  for (int p = 0; p < 4; ++p) {
    const uint8_t latch = uint8_t(latches >> (8 * p));
    uint8_t mask = gc.reg[gc::kBitMask];
    uint8_t src;
    if (mode == 0)
      src = (gc.reg[gc::kEnableSetReset] >> p & 1) ? ((gc.reg[gc::kSetReset] >> p & 1) ? 0xFF : 0)
                                                   : rotated;
    else if (mode == 2)
      src = (cpu >> p & 1) ? 0xFF : 0;
    else {
      mask &= rotated;
      src = (gc.reg[gc::kSetReset] >> p & 1) ? 0xFF : 0;
    }
    uint8_t v = fn == 0   ? src
                : fn == 1 ? uint8_t(src & latch)
                : fn == 2 ? uint8_t(src | latch)
                          : uint8_t(src ^ latch);
    v = uint8_t((v & mask) | (latch & ~mask));
    out |= uint32_t(v) << (8 * p);
  }
  return out;
}

TEST(PlanarWrite, MatchesTheReferenceForEveryModeRotateAndFunction) {
  pc::GraphicsController gc;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245 + 12345; };
  for (int mode = 0; mode < 4; ++mode)
    for (int rot_fn = 0; rot_fn < 32; ++rot_fn)
      for (int trial = 0; trial < 64; ++trial) {
        gc.reg = {uint8_t(next() >> 8 & 15),
                  uint8_t(next() >> 8 & 15),
                  0,
                  uint8_t(rot_fn),
                  0,
                  uint8_t(mode),
                  0,
                  0x0F,
                  uint8_t(next() >> 16)};
        const uint32_t latches = next();
        const uint8_t cpu = uint8_t(next() >> 12);
        ASSERT_EQ(pc::planar_write_value(gc, latches, cpu), reference_write(gc, latches, cpu))
            << "mode " << mode << " rotate/function " << rot_fn;
      }
}

// What a CPU read returns, plane by plane: the read map's plane, or in read mode 1 a
// bit set where every cared-for plane matches the compare colour.
uint8_t reference_read(const pc::GraphicsController& gc, uint32_t latches) {
  if (!(gc.reg[gc::kMode] & gc::kReadMode1))
    return uint8_t(latches >> 8 * (gc.reg[gc::kReadMapSelect] & 3));
  uint8_t match = 0xFF;
  for (int p = 0; p < 4; ++p) {
    if (!(gc.reg[gc::kColorDontCare] >> p & 1)) continue;
    const uint8_t want = (gc.reg[gc::kColorCompare] >> p & 1) ? 0xFF : 0x00;
    match &= uint8_t(~(uint8_t(latches >> 8 * p) ^ want));
  }
  return match;
}

// The adapter keeps what its reads and stores need from the registers as they are
// written; in every state, reached in any order of register writes, a read and a
// store through the A000h window give what the rules above give.
TEST(PlanarAccess, ReadsAndStoresFollowTheRegistersInEveryState) {
  TestMachine t;
  set_video_mode(0x10);
  auto& a = t.m.adapter;
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1103515245 + 12345; };
  for (uint16_t i = 0; i < 64; ++i) a.planes[i] = next();
  struct Write {
    bool seq;
    uint8_t index;
  };
  const Write registers[] = {
      {true, pc::seq::kMapMask},  {false, gc::kSetReset},      {false, gc::kEnableSetReset},
      {false, gc::kColorCompare}, {false, gc::kDataRotate},    {false, gc::kReadMapSelect},
      {false, gc::kMode},         {false, gc::kColorDontCare}, {false, gc::kBitMask}};
  // Fixed states (at rest, the sprite routine's, the painter's, a latch copy, write
  // modes 2 and 3, read mode 1), then random ones written in a random order.
  struct State {
    uint8_t map_mask, set_reset, enable, compare, rotate, read_map, mode, care, bit_mask;
  };
  std::vector<State> states = {{0x0F, 0, 0, 0, 0x00, 0, 0x00, 0x0F, 0xFF},
                               {0x04, 0, 0, 0, 0x05, 0, 0x00, 0x0F, 0x3C},
                               {0xFF, 0, 0x0A, 0, 0x00, 2, 0x00, 0x0F, 0x10},
                               {0x0F, 0, 0, 0, 0x00, 0, 0x01, 0x0F, 0xFF},
                               {0x0B, 0x06, 0x05, 0, 0x1B, 1, 0x02, 0x0F, 0x99},
                               {0x0E, 0x09, 0, 0, 0x0A, 3, 0x03, 0, 0xF0},
                               {0x0F, 0, 0, 0x05, 0x00, 0, 0x08, 0x0B, 0xFF},
                               {0x0F, 0, 0, 0x0C, 0x10, 0, 0x0A, 0x00, 0x81}};
  for (int k = 0; k < 400; ++k)
    states.push_back({uint8_t(next() >> 8), uint8_t(next() >> 8), uint8_t(next() >> 8),
                      uint8_t(next() >> 8), uint8_t(next() >> 8), uint8_t(next() >> 8),
                      uint8_t(next() >> 8 & 0x0B), uint8_t(next() >> 8), uint8_t(next() >> 8)});
  for (size_t k = 0; k < states.size(); ++k) {
    const State& st = states[k];
    const uint8_t values[] = {st.map_mask, st.set_reset, st.enable, st.compare, st.rotate,
                              st.read_map, st.mode,      st.care,   st.bit_mask};
    size_t order[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    if (k >= 8)
      for (size_t i = 8; i > 0; --i) std::swap(order[i], order[next() % (i + 1)]);
    for (size_t i : order) {
      if (registers[i].seq)
        pc::write_seq(registers[i].index, values[i]);
      else
        pc::write_gc(registers[i].index, values[i]);
    }
    const std::string what = "state " + std::to_string(k);
    for (int access = 0; access < 8; ++access) {
      const uint16_t from = uint16_t(next() % 64), to = uint16_t(next() % 64);
      const uint8_t cpu = uint8_t(next() >> 16);
      const uint8_t read = pc::peekb(FarPtr{0xA000, from});
      ASSERT_EQ(a.latches, a.planes[from]) << what;
      ASSERT_EQ(read, reference_read(a.gc, a.latches)) << what;
      const uint32_t old = a.planes[to], mask = pc::plane_mask32(st.map_mask);
      pc::pokeb(FarPtr{0xA000, to}, cpu);
      ASSERT_EQ(a.planes[to], (old & ~mask) | (pc::planar_write_value(a.gc, a.latches, cpu) & mask))
          << what;
    }
  }
}

// A run of stores into the window (Bus::store_planar_run) leaves the planes and the
// clock as the stores one at a time do: into one plane at rest, whatever its length
// (the host may take the bytes several at a time), and in a state of the whole rule.
TEST(PlanarAccess, ARunOfStoresIsTheStoresOneByOne) {
  TestMachine t;
  set_video_mode(0x10);
  auto& a = t.m.adapter;
  for (uint32_t i = 0; i < 65536; ++i) a.planes[i] = i * 2654435761u;
  a.latches = 0x12345678;
  uint8_t in[100];
  for (uint32_t i = 0; i < 100; ++i) in[i] = uint8_t(i * 37 + 11);
  for (const uint8_t enable : {0x00, 0x05}) {
    pc::write_gc(gc::kEnableSetReset, enable);
    pc::write_gc(gc::kSetReset, 0x0C);
    for (const uint8_t map_mask : {0x01, 0x02, 0x04, 0x08, 0x0F})
      for (const uint32_t n : {0u, 1u, 7u, 8u, 9u, 37u, 80u, 100u}) {
        set_map_mask(map_mask);
        const auto before = a.planes;
        const uint16_t off = uint16_t(0x8000 + 3 * n);
        ASSERT_TRUE(t.m.bus.planar_stores_in_bulk());
        const uint64_t t0 = t.m.clock.now_ns;
        t.m.bus.store_planar_run(off, in, n);
        const uint64_t run_ns = t.m.clock.now_ns - t0;
        const auto bulk = a.planes;
        a.planes = before;
        for (uint32_t i = 0; i < n; ++i) pc::pokeb(FarPtr{0xA000, uint16_t(off + i)}, in[i]);
        EXPECT_EQ(run_ns, t.m.clock.now_ns - t0 - run_ns);
        EXPECT_TRUE(bulk == a.planes)
            << "map mask " << int(map_mask) << ", set/reset " << int(enable) << ", " << n;
      }
  }
  set_map_mask(0x0F);
  pc::write_gc(gc::kEnableSetReset, 0);
}

// A run of fills or loads (Adapter::fill_planar_run, load_planar_run) leaves the
// planes, the bytes read and the latches as the accesses one at a time, whatever its
// length (the host takes several addresses at a time), map mask and read map.
TEST(PlanarAccess, ARunOfFillsOrLoadsIsTheAccessesOneByOne) {
  TestMachine t;
  set_video_mode(0x10);
  auto& a = t.m.adapter;
  for (uint32_t i = 0; i < 65536; ++i) a.planes[i] = i * 2654435761u;
  pc::write_gc(gc::kBitMask, 0x3C);
  for (const uint8_t map_mask : {0x01, 0x06, 0x0F})
    for (const uint32_t n : {1u, 3u, 7u, 8u, 9u, 15u, 16u, 37u, 100u}) {
      const uint16_t off = uint16_t(0x4000 + 5 * n);
      const std::string what = "map mask " + std::to_string(map_mask) + ", " + std::to_string(n);
      set_map_mask(map_mask);
      pc::write_gc(gc::kReadMapSelect, uint8_t(n % 4));
      a.latches = 0x0F1E2D3C;
      const auto before = a.planes;
      a.fill_planar_run(off, 0xA5, n);
      const auto filled = a.planes;
      a.planes = before;
      a.latches = 0x0F1E2D3C;
      for (uint32_t i = 0; i < n; ++i) a.write_planar(uint16_t(off + i), 0xA5);
      EXPECT_TRUE(filled == a.planes) << what;
      uint8_t run[100], one[100];
      a.load_planar_run(off, run, n);
      const uint32_t latched = a.latches;
      for (uint32_t i = 0; i < n; ++i) one[i] = a.read_planar(uint16_t(off + i));
      EXPECT_EQ(std::vector<uint8_t>(run, run + n), std::vector<uint8_t>(one, one + n)) << what;
      EXPECT_EQ(latched, a.latches) << what;
    }
  set_map_mask(0x0F);
  pc::write_gc(gc::kBitMask, 0xFF);
  pc::write_gc(gc::kReadMapSelect, 0);
}

// A move out of planar memory reads each byte as a read of the window would, and
// leaves the latches as the last read does.
TEST(PlanarAccess, MoveOutOfPlanarMemoryIsByteReads) {
  for (uint8_t mode : {0x00, 0x08}) {
    for (uint8_t read_map = 0; read_map < 4; ++read_map) {
      TestMachine t;
      set_video_mode(0x10);
      auto& a = t.m.adapter;
      for (uint16_t i = 0; i < 300; ++i) a.planes[uint16_t(0xFF00 + i)] = i * 2654435761u;
      pc::write_gc(gc::kReadMapSelect, read_map);
      pc::write_gc(gc::kMode, mode);
      pc::write_gc(gc::kColorCompare, 0x05);
      pc::write_gc(gc::kColorDontCare, 0x07);
      const uint64_t t0 = t.m.clock.now_ns;
      // From the top of the window on: the offset wraps inside the segment.
      pc::move_far(FarPtr{0xA000, 0xFF00}, FarPtr{0x3000, 0}, 300);
      const uint64_t moved = t.m.clock.now_ns - t0;
      const uint32_t latches = a.latches;
      for (uint16_t i = 0; i < 300; ++i) {
        const uint8_t byte = pc::peekb(FarPtr{0xA000, uint16_t(0xFF00 + i)});
        pc::pokeb(FarPtr{0x4000, i}, byte);
        ASSERT_EQ(pc::peekb(FarPtr{0x3000, i}), byte) << int(mode) << " map " << int(read_map);
      }
      EXPECT_EQ(latches, a.planes[uint16_t(0xFF00 + 299)]);
      EXPECT_EQ(t.m.clock.now_ns - t0 - moved, moved + 300 * t.m.profile().ram_ns);
    }
  }
}

// Draws one 8-pixel sprite byte at pixel x of row 0 the way a planar sprite routine does:
// rotate right by x mod 8, bit mask for each of the two bytes it touches, latches loaded
// by a read first so the masked-out pixels keep their colour.
void draw_group(int x, uint8_t bits, uint8_t colour) {
  const uint8_t shift = uint8_t(x % 8);
  pc::write_gc(gc::kDataRotate, shift);
  const uint8_t masks[2] = {uint8_t(bits >> shift), uint8_t(bits << (8 - shift))};
  for (int half = 0; half < 2; ++half) {
    if (!masks[half]) continue;
    const FarPtr at{0xA000, uint16_t(x / 8 + half)};
    pc::write_gc(gc::kBitMask, masks[half]);
    for (int plane = 0; plane < 4; ++plane) {
      set_map_mask(uint8_t(1 << plane));
      pc::peekb(at);
      pc::pokeb(at, (colour >> plane & 1) ? bits : 0);
    }
  }
  pc::write_gc(gc::kDataRotate, 0);
  pc::write_gc(gc::kBitMask, 0xFF);
  set_map_mask(0x0F);
}

TEST(PlanarWrite, SpriteLikeWriteSetsExactlyTheMaskedPixels) {
  TestMachine t;
  set_video_mode(0x10);
  auto& a = t.m.adapter;
  for (int x0 : {0, 3, 7, 13}) {
    // A background of colour 6 (planes 1 and 2) on row 0.
    for (int b = 0; b < 4; ++b) a.planes[size_t(b)] = 0x00FFFF00;
    draw_group(x0, 0b10110001, 9);
    for (int x = 0; x < 32; ++x) {
      const int k = x - x0;
      const bool drawn = k >= 0 && k < 8 && (0b10110001 >> (7 - k) & 1);
      EXPECT_EQ(a.planar_pixel(0, x, 0), drawn ? 9 : 6) << "x0 " << x0 << " x " << x;
    }
  }
}

TEST(PlanarWrite, LatchCopyInWriteModeOneMovesAllFourPlanes) {
  TestMachine t;
  set_video_mode(0x10);
  auto& a = t.m.adapter;
  for (uint16_t i = 0; i < 28000; ++i) a.planes[i] = i * 2654435761u;
  pc::write_gc(gc::kMode, 1);
  pc::move_far(FarPtr{0xA000, 0}, FarPtr{0xA800, 0}, 28000);
  pc::write_gc(gc::kMode, 0);
  for (uint16_t i = 0; i < 28000; ++i) ASSERT_EQ(a.planes[0x8000u + i], i * 2654435761u);
  // Write mode 1 with only plane 2 enabled keeps the other planes.
  a.planes[0x8000] = 0;
  pc::write_gc(gc::kMode, 1);
  set_map_mask(4);
  pc::peekb(FarPtr{0xA000, 1});
  pc::pokeb(FarPtr{0xA800, 0}, 0x00);
  EXPECT_EQ(a.planes[0x8000], a.planes[1] & 0x00FF0000u);
}

TEST(PlanarRead, ReturnsThePlaneOfTheReadMapAndLoadsLatches) {
  TestMachine t;
  set_video_mode(0x10);
  t.m.adapter.planes[100] = 0x44332211;
  for (uint8_t p = 0; p < 4; ++p) {
    pc::write_gc(gc::kReadMapSelect, p);
    EXPECT_EQ(pc::peekb(FarPtr{0xA000, 100}), 0x11 * (p + 1));
  }
  EXPECT_EQ(t.m.adapter.latches, 0x44332211u);
}

TEST(Dac, PortSequenceAutoAdvancesThroughAllEntries) {
  TestMachine t;
  pc::outp(port::kDacWriteIndex, 0);
  for (int i = 0; i < 768; ++i) pc::outp(port::kDacData, uint8_t(i * 7));
  for (int i = 0; i < 768; ++i) ASSERT_EQ(t.m.adapter.dac[size_t(i)], (i * 7) & 0x3F);
  pc::outp(port::kDacWriteIndex, 255);
  pc::outp(port::kDacData, 1);
  pc::outp(port::kDacData, 2);
  pc::outp(port::kDacData, 3);
  pc::outp(port::kDacData, 4);  // the index wrapped to 0
  EXPECT_EQ(t.m.adapter.dac[765], 1);
  EXPECT_EQ(t.m.adapter.dac[767], 3);
  EXPECT_EQ(t.m.adapter.dac[0], 4);
  pc::outp(port::kDacReadIndex, 255);
  EXPECT_EQ(pc::inp(port::kDacData), 1);
  EXPECT_EQ(pc::inp(port::kDacData), 2);
}

// A run of writes to the data port (outp_run) is the writes one by one: the same
// registers, virtual time and presentations on the way (a retrace falling inside the
// run shows the table half written) and, on a watched bus, the same writes seen.
TEST(Dac, ARunOfDataWritesIsTheWritesOneByOne) {
  std::vector<uint8_t> values(768);
  for (size_t i = 0; i < values.size(); ++i) values[i] = uint8_t(i * 7 + 3);
  struct Outcome {
    std::array<uint8_t, 768> dac;
    uint64_t end_ns;
    std::vector<uint64_t> presented_ns;
    std::array<pc::Rgb8, 256> shown;
    std::vector<std::string> seen;
  };
  const auto write = [&](bool run, uint64_t start_ns, bool watched) {
    TestMachine t;
    t.m.clock.now_ns = start_ns;
    t.host.frames = true;
    t.m.attach_host(t.host);
    std::optional<pc::test::BusTrace> trace;
    if (watched) trace.emplace();
    pc::outp(port::kDacWriteIndex, 5);
    if (run)
      pc::outp_run(port::kDacData, values.data(), uint32_t(values.size()));
    else
      for (uint8_t v : values) pc::outp(port::kDacData, v);
    pc::outp(port::kDacData, 0x2A);  // where the write index was left
    return Outcome{t.m.adapter.dac, t.m.clock.now_ns, t.host.presented_ns,
                   t.host.last_presented.palette,
                   trace ? trace->ports() : std::vector<std::string>{}};
  };
  const uint64_t io = TestMachine().m.profile().io_ns;
  for (const uint64_t start : {uint64_t(1000), 3 * pc::kFramePeriodNs - 100 * io})
    for (const bool watched : {false, true}) {
      const Outcome one = write(false, start, watched), all = write(true, start, watched);
      EXPECT_EQ(all.dac, one.dac) << start;
      EXPECT_EQ(all.end_ns, one.end_ns) << start;
      EXPECT_EQ(all.presented_ns, one.presented_ns) << start;
      EXPECT_EQ(all.shown, one.shown) << start;
      EXPECT_EQ(all.seen, one.seen) << start;
      EXPECT_EQ(one.seen.size(), watched ? 770u : 0u);
    }
}

TEST(Retrace, StatusBitFollowsVirtualTime) {
  TestMachine t;
  // Wait for the end of a retrace, then for the start of the next one, as pacing code does.
  while (pc::inp(port::kInputStatus1) & pc::kStatusVerticalRetrace) {
  }
  while (!(pc::inp(port::kInputStatus1) & pc::kStatusVerticalRetrace)) {
  }
  const uint64_t start = t.m.clock.now_ns;
  EXPECT_LT(start % pc::kFramePeriodNs, pc::kRetracePulseNs);
  while (pc::inp(port::kInputStatus1) & pc::kStatusVerticalRetrace) {
  }
  while (!(pc::inp(port::kInputStatus1) & pc::kStatusVerticalRetrace)) {
  }
  const uint64_t period = t.m.clock.now_ns - start;
  EXPECT_NEAR(double(period), double(pc::kFramePeriodNs), 2.0 * t.m.profile().io_ns);
  // A read during the pulse sees the bit at once.
  t.m.clock.now_ns = 5 * pc::kFramePeriodNs + 10;
  EXPECT_TRUE(pc::inp(port::kInputStatus1) & pc::kStatusVerticalRetrace);
  t.m.clock.now_ns = 5 * pc::kFramePeriodNs + pc::kRetracePulseNs + 10;
  EXPECT_FALSE(pc::inp(port::kInputStatus1) & pc::kStatusVerticalRetrace);
}

TEST(Attribute, FlipFlopResetByStatusReadAndModeSetValues) {
  TestMachine t;
  set_video_mode(0x10);
  const uint8_t expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t.m.adapter.attr[size_t(i)], expected[i]);
  pc::outp(port::kAttrAddressData, 3);  // index
  pc::inp(port::kInputStatus1);         // back to index state
  pc::outp(port::kAttrAddressData, 5);
  pc::outp(port::kAttrAddressData, 42);
  EXPECT_EQ(t.m.adapter.attr[5], 42);
  EXPECT_EQ(t.m.adapter.attr[3], 3);
}

TEST(ShownScreen, EgaShowsTheVisualPageThroughAttributeAndDac) {
  TestMachine t;
  set_video_mode(0x10);
  auto& a = t.m.adapter;
  a.planes[0x8000] = 0x80000080;  // pixel (0,0) of page 1: planes 0 and 3 -> colour 9
  pc::write_crtc(pc::crtc::kStartAddressHigh, 0x80);
  pc::write_crtc(pc::crtc::kStartAddressLow, 0x00);
  const pc::ShownScreen s = t.m.shown_screen();
  ASSERT_EQ(s.width, 640);
  ASSERT_EQ(s.height, 350);
  EXPECT_EQ(s.pixels[0], 9);
  EXPECT_EQ(s.pixels[1], 0);
  // Colour 9 shows DAC entry 57: bright blue.
  EXPECT_EQ(s.palette[9], (pc::Rgb8{85, 85, 255}));
  EXPECT_EQ(s.palette[6], (pc::Rgb8{170, 85, 0}));
}

}  // namespace

namespace {

// A clear hands whole pages back and fills what is left: every element reads zero
// after it, and the array takes writes again, whether or not its size is whole pages.
template <size_t N>
void expect_clears() {
  pc::ZeroedArray<uint32_t, N> a;
  for (size_t i : {size_t(0), N / 2, N - 1}) a[i] = 0xA5A5A5A5u;
  a.clear();
  EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](uint32_t v) { return v == 0; })) << N;
  a[N - 1] = 7;
  EXPECT_EQ(a[N - 1], 7u) << N;
}

TEST(ZeroedArray, AClearLeavesEveryElementZero) {
  expect_clears<65536>();
  expect_clears<65536 + 3>();
  expect_clears<5>();
}

// A mode set clears video memory unless bit 7 of its number asks to keep it.
TEST(ModeSet, ClearsThePlanesUnlessAskedToKeepThem) {
  TestMachine t;
  set_video_mode(0x13);
  pc::pokeb(FarPtr{0xA000, 63999}, 0x2A);
  set_video_mode(0x93);
  EXPECT_EQ(pc::peekb(FarPtr{0xA000, 63999}), 0x2A);
  set_video_mode(0x13);
  EXPECT_EQ(pc::peekb(FarPtr{0xA000, 63999}), 0);
  EXPECT_TRUE(std::all_of(t.m.adapter.planes.begin(), t.m.adapter.planes.end(),
                          [](uint32_t v) { return v == 0; }));
}

}  // namespace
