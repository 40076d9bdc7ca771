#include <gtest/gtest.h>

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
