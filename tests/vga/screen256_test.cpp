#include "vga/screen256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "tests/support/bus_trace.h"
#include "tests/vga/screen_fixture.h"

namespace {

using vga::Palette256;
using Pixels = std::set<std::pair<int, int>>;

using vga_test::Screen;

// The pixels of colour c on the 320x200 screen.
Pixels pixels_of(Screen& s, uint8_t c) {
  Pixels out;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (s.video()[y * 320 + x] == c) out.insert({x, y});
  return out;
}

Palette256 ramp_palette() {
  Palette256 p;
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i * 7 + i / 3) % 64);
  return p;
}

TEST(InitScreen256, SetsMode13hWithEveryColourBlack) {
  TestMachine t;
  t.m.adapter.dac.fill(33);
  ASSERT_TRUE(vga::InitScreen256());
  EXPECT_EQ(t.m.adapter.mode, pc::VideoMode::Vga);
  EXPECT_TRUE(std::all_of(t.m.adapter.dac.begin(), t.m.adapter.dac.end(),
                          [](uint8_t v) { return v == 0; }));
}

TEST(InitScreen256, WithoutAVgaChangesNothing) {
  pc::MachineConfig s;
  s.adapter = pc::AdapterKind::Ega;
  TestMachine t(s);
  t.m.adapter.dac.fill(33);
  EXPECT_FALSE(vga::InitScreen256());
  EXPECT_EQ(t.m.adapter.mode, pc::VideoMode::Text);
  EXPECT_EQ(t.m.adapter.dac[100], 33);
}

TEST(CloseScreen256, ReturnsToTextMode) {
  Screen s;
  vga::CloseScreen256();
  EXPECT_EQ(s.m().adapter.mode, pc::VideoMode::Text);
  EXPECT_EQ(s.m().ram()[0x449], 0x03);
}

TEST(InitVBlocks, ScreenBlockIsTheScreenAndTheTarget) {
  Screen s;
  const vga::VBlock& b = vga::vblock(vga::ScreenBlock);
  EXPECT_EQ(b.Free, 0);
  EXPECT_EQ(b.Width, 320);
  EXPECT_EQ(b.Height, 200);
  EXPECT_EQ(b.Data, (pc::FarPtr{0xA000, 0}));
  for (uint8_t i = 2; i <= vga::MaxVBlocks; ++i) EXPECT_EQ(vga::vblock(i).Free, 1) << int(i);
  EXPECT_EQ(vga::screen256().TargetBlock, vga::ScreenBlock);
  EXPECT_EQ(vga::screen256().TargetBase, (pc::FarPtr{0xA000, 0}));
}

TEST(NewVBlock, NumbersFromTwoAndTheTwentiethCallEndsTheProgram) {
  Screen s;
  for (int i = 0; i < 19; ++i) {
    uint8_t b = 0;
    vga::NewVBlock(b, 8, 4);
    EXPECT_EQ(b, i + 2);
  }
  uint8_t b = 77;
  EXPECT_EQ(exit_code_of([&] { vga::NewVBlock(b, 8, 4); }), 1);
  EXPECT_EQ(s.m().output(), "Not enough VBlocks\r\n");
  EXPECT_EQ(s.m().adapter.mode, pc::VideoMode::Text);
  EXPECT_EQ(b, 77);
}

TEST(NewVBlock, AFreedLowestBlockIsTakenAgain) {
  Screen s;
  uint8_t a, b, c;
  vga::NewVBlock(a, 10, 10);
  vga::NewVBlock(b, 10, 10);
  const uint32_t before = pc::memavail();
  vga::FreeVBlock(a);
  EXPECT_EQ(a, 2);                          // the caller's variable stays as it was
  EXPECT_EQ(pc::memavail(), before + 104);  // 100 bytes in 8-byte units
  vga::NewVBlock(c, 20, 5);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(vga::vblock(c).Width, 20);
  EXPECT_EQ(vga::vblock(c).Height, 5);
  EXPECT_EQ(pc::memavail(), before);
}

TEST(NewVBlock, LeavesTheSaveUnderPositionAsItWas) {
  Screen s;
  vga::vblock(2).X = -1;
  vga::vblock(2).Y = 17;
  uint8_t b;
  vga::NewVBlock(b, 4, 4);
  EXPECT_EQ(vga::vblock(b).X, -1);
  EXPECT_EQ(vga::vblock(b).Y, 17);
}

TEST(NewVBlock, ABlockLargerThanASegmentIsShortOfMemory) {
  Screen s;
  uint8_t b;
  EXPECT_EQ(exit_code_of([&] { vga::NewVBlock(b, 320, 205); }), 1);  // 65600 bytes
  EXPECT_EQ(s.m().output(), "Not enough memory :72 Byte\r\n");       // past the 65528 of a block
}

TEST(GetMemChecked256, TheLargestFreeBlockFitsAndOneByteMoreIsShort) {
  pc::MachineConfig settings;
  settings.heap_bytes = 4096;
  Screen s(settings);
  const uint16_t largest = uint16_t(pc::maxavail());
  pc::FarPtr p;
  vga::GetMemChecked256(p, largest);
  EXPECT_FALSE(p.is_nil());
  EXPECT_EQ(pc::maxavail(), 0u);
  pc::freemem(p, largest);
  EXPECT_EQ(exit_code_of([&] { vga::GetMemChecked256(p, uint16_t(largest + 1)); }), 1);
  EXPECT_EQ(s.m().output(), "Not enough memory :1 Byte\r\n");
  EXPECT_EQ(s.m().adapter.mode, pc::VideoMode::Text);
}

TEST(GetMemChecked256, ShowsTheShortfallInBytes) {
  pc::MachineConfig settings;
  settings.heap_bytes = 1024;
  Screen s(settings);
  pc::FarPtr p;
  EXPECT_EQ(exit_code_of([&] { vga::GetMemChecked256(p, 2560); }), 1);
  EXPECT_EQ(s.m().output(), "Not enough memory :1536 Byte\r\n");
}

TEST(Fatal256, LeavesGraphicsAndPrintsOneLine) {
  Screen s;
  EXPECT_EQ(exit_code_of([] { vga::Fatal256("By!"); }), 1);
  EXPECT_EQ(s.m().output(), "By!\r\n");
  EXPECT_EQ(s.m().adapter.mode, pc::VideoMode::Text);
}

TEST(SetTarget, CopiesTheBlocksDataAndSize) {
  Screen s;
  uint8_t b;
  vga::NewVBlock(b, 30, 12);
  vga::SetTarget(b);
  const auto& st = vga::screen256();
  EXPECT_EQ(st.TargetBlock, b);
  EXPECT_EQ(st.TargetBase, vga::vblock(b).Data);
  EXPECT_EQ(st.TargetWidth, 30);
  EXPECT_EQ(st.TargetHeight, 12);
  vga::SetTarget(vga::ScreenBlock);
  EXPECT_EQ(st.TargetBase, (pc::FarPtr{0xA000, 0}));
  EXPECT_EQ(st.TargetWidth, 320);
}

TEST(SetTarget, ABlockNotInUseIsAProgrammingError) {
  Screen s;
  EXPECT_DEATH(vga::SetTarget(5), "not a block in use");
  EXPECT_DEATH(vga::SetTarget(0), "not a block in use");
  EXPECT_DEATH(vga::SetTarget(21), "not a block in use");
  uint8_t screen = vga::ScreenBlock;
  EXPECT_DEATH(vga::FreeVBlock(screen), "not a block in use");
}

TEST(PutVBlock, CopiesEveryRowToItsPlaceAndNothingElse) {
  Screen s;
  uint8_t b;
  vga::NewVBlock(b, 3, 2);
  for (uint16_t i = 0; i < 6; ++i) pc::pokeb(vga::vblock(b).Data + i, uint8_t(10 + i));
  vga::PutVBlock(b, 5, 7);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 5 && x < 8 && y >= 7 && y < 9;
      const int want = inside ? 10 + (y - 7) * 3 + (x - 5) : 0;
      ASSERT_EQ(s.video()[y * 320 + x], want) << x << "," << y;
    }
}

TEST(PutVBlock, AFullScreenBlockCoversTheScreen) {
  Screen s;
  uint8_t b;
  vga::NewVBlock(b, 320, 200);
  for (uint16_t i = 0; i < 64000; ++i) pc::pokeb(vga::vblock(b).Data + i, uint8_t(i * 7 / 320));
  vga::PutVBlock(b, 0, 0);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(s.video()[i], uint8_t(i * 7 / 320)) << i;
}

TEST(GetVBlock, ReadsTheTargetsRectangleIntoTheBlock) {
  Screen s;
  for (int i = 0; i < 64000; ++i) s.video()[i] = uint8_t(i % 251);
  uint8_t b;
  vga::NewVBlock(b, 4, 3);
  vga::GetVBlock(b, 100, 50);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(pc::peekb(vga::vblock(b).Data + uint16_t(r * 4 + c)),
                ((50 + r) * 320 + 100 + c) % 251);
}

TEST(PutVBlock, IntoABlockTargetUsesTheTargetsWidth) {
  Screen s;
  uint8_t canvas, sprite;
  vga::NewVBlock(canvas, 10, 6);
  vga::NewVBlock(sprite, 2, 2);
  pc::fill_far(vga::vblock(canvas).Data, 60, 1);
  pc::fill_far(vga::vblock(sprite).Data, 4, 9);
  vga::SetTarget(canvas);
  vga::PutVBlock(sprite, 7, 3);
  for (uint16_t i = 0; i < 60; ++i) {
    const int x = i % 10, y = i / 10;
    EXPECT_EQ(pc::peekb(vga::vblock(canvas).Data + i), (x >= 7 && x < 9 && y >= 3 && y < 5) ? 9 : 1)
        << i;
  }
}

TEST(PutVBlock, AndGetVBlockWithAnEmptyBlockDoNothing) {
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{320, 0}, std::pair{0, 0}}) {
    Screen s;
    for (int i = 0; i < 64000; ++i) s.video()[i] = uint8_t(i);
    std::vector<uint8_t> low(s.m().ram(), s.m().ram() + 0x10000);
    uint8_t b;
    vga::NewVBlock(b, uint16_t(w), uint16_t(h));
    const uint32_t heap_free = pc::memavail();
    vga::PutVBlock(b, 10, 10);
    vga::GetVBlock(b, 10, 10);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(s.video()[i], uint8_t(i)) << w << "x" << h;
    EXPECT_TRUE(std::equal(low.begin(), low.end(), s.m().ram())) << w << "x" << h;
    EXPECT_EQ(pc::memavail(), heap_free);
    vga::FreeVBlock(b);
  }
}

struct LineCase {
  int x1, y1, x2, y2;
  Pixels want;
};

TEST(Line256, DrawsTheBresenhamPixels) {
  const LineCase cases[] = {
      {7, 9, 7, 9, {{7, 9}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},  // d = 0 steps diagonally
      {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {10, 10, 6, 14, {{10, 10}, {9, 11}, {8, 12}, {7, 13}, {6, 14}}},
      {3, 3, 3, 0, {{3, 3}, {3, 2}, {3, 1}, {3, 0}}},
  };
  for (const LineCase& c : cases) {
    Screen s;
    vga::Line256(int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2), 5);
    EXPECT_EQ(pixels_of(s, 5), c.want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

// A line with both ends inside the target is stored through a pointer that steps
// with it: the same pixels and virtual time as on a watched bus, byte by byte.
TEST(Line256, InsideTheTargetAgreesWithTheBytePath) {
  struct Ends {
    int16_t x1, y1, x2, y2;
  };
  for (const Ends e : {Ends{0, 0, 319, 199}, Ends{319, 0, 0, 199}, Ends{5, 190, 17, 3},
                       Ends{300, 100, 12, 99}, Ends{9, 9, 9, 9}, Ends{0, 199, 319, 199}}) {
    std::vector<uint8_t> screens[2];
    uint64_t took[2];
    for (const bool watched : {false, true}) {
      Screen s;
      std::optional<pc::test::BusTrace> trace;
      if (watched) trace.emplace();
      const uint64_t start = s.m().clock.now_ns;
      vga::Line256(e.x1, e.y1, e.x2, e.y2, 9);
      took[watched] = s.m().clock.now_ns - start;
      screens[watched] = s.screen_bytes();
    }
    EXPECT_EQ(screens[0], screens[1]) << e.x1 << "," << e.y1 << " - " << e.x2 << "," << e.y2;
    EXPECT_EQ(took[0], took[1]) << e.x1 << "," << e.y1 << " - " << e.x2 << "," << e.y2;
  }
}

// Long lines are walked from several places at once: every length around where that
// starts and around each split, in every direction and slope, each in a colour of its
// own, draws what the byte path draws.
TEST(Line256, LongLinesInEveryDirectionAgreeWithTheBytePath) {
  for (const int16_t r : {30, 31, 32, 33, 34, 35, 36, 37, 90, 99}) {
    std::vector<uint8_t> screens[2];
    for (const bool watched : {false, true}) {
      Screen s;
      std::optional<pc::test::BusTrace> trace;
      if (watched) trace.emplace();
      uint8_t colour = 1;
      for (int16_t t = -r; t < r; t = int16_t(t + 7)) {
        for (const auto& [dx, dy] :
             {std::pair{r, t}, std::pair{int16_t(-t), r}, std::pair{int16_t(-r), int16_t(-t)},
              std::pair{t, int16_t(-r)}})
          vga::Line256(160, 100, int16_t(160 + dx), int16_t(100 + dy), colour++);
      }
      screens[watched] = s.screen_bytes();
    }
    EXPECT_EQ(screens[0], screens[1]) << "r = " << r;
  }
}

TEST(Line256, ClipsEachPixelToTheScreen) {
  Screen s;
  vga::Line256(-10, 5, 10, 5, 3);
  Pixels want;
  for (int x = 0; x <= 10; ++x) want.insert({x, 5});
  EXPECT_EQ(pixels_of(s, 3), want);

  vga::Line256(318, 0, 321, 0, 4);  // x = 320 is past the edge, and would wrap onto row 1
  vga::Line256(0, 198, 0, 201, 6);
  EXPECT_EQ(pixels_of(s, 4), (Pixels{{318, 0}, {319, 0}}));
  EXPECT_EQ(pixels_of(s, 6), (Pixels{{0, 198}, {0, 199}}));
}

TEST(Line256, ClipsToABlockTargetAndWritesNothingOutsideItsMemory) {
  Screen s;
  uint8_t before, canvas, after;
  vga::NewVBlock(before, 8, 1);
  vga::NewVBlock(canvas, 10, 10);
  vga::NewVBlock(after, 8, 1);
  pc::fill_far(vga::vblock(before).Data, 8, 0);
  pc::fill_far(vga::vblock(canvas).Data, 100, 0);
  pc::fill_far(vga::vblock(after).Data, 8, 0);
  vga::SetTarget(canvas);
  vga::Line256(-5, -5, 15, 15, 2);
  vga::Line256(12, -3, -3, 12, 7);
  for (uint16_t i = 0; i < 100; ++i) {
    const int x = i % 10, y = i / 10;
    const int want = x + y == 9 ? 7 : x == y ? 2 : 0;
    EXPECT_EQ(pc::peekb(vga::vblock(canvas).Data + i), want) << x << "," << y;
  }
  for (uint16_t i = 0; i < 8; ++i) {
    EXPECT_EQ(pc::peekb(vga::vblock(before).Data + i), 0);
    EXPECT_EQ(pc::peekb(vga::vblock(after).Data + i), 0);
  }
  EXPECT_EQ(pixels_of(s, 0).size(), 64000u);
}

TEST(SetDac256, LoadsAllColoursFromIndexZero) {
  Screen s;
  pc::outp(pc::port::kDacWriteIndex, 77);
  pc::outp(pc::port::kDacData, 1);
  Palette256 p = ramp_palette();
  vga::SetDac256(p);
  EXPECT_EQ(s.m().adapter.dac, p);
}

TEST(SetDac256, SendsEachHalfInAVerticalRetrace) {
  Screen s;
  // Start just after a retrace: the first half waits for the next one, and 384
  // writes outlast a retrace pulse, so the second half waits for the one after.
  const uint64_t frame = pc::kFramePeriodNs;
  s.m().clock.now_ns = 10 * frame + pc::kRetracePulseNs + 1000;
  vga::SetDac256(ramp_palette());
  const uint64_t writes = 384ull * s.m().profile().io_ns;
  EXPECT_GE(s.m().clock.now_ns, 12 * frame + writes);
  EXPECT_LT(s.m().clock.now_ns, 12 * frame + 2 * writes);
}

// What the DAC held when the mouse driver last called the event routine.
Palette256 g_dac_seen_by_routine;

void record_dac(pc::Regs&) {
  g_dac_seen_by_routine = pc::machine().adapter.dac;
}

TEST(SetDac256, HoldsInterruptsOffUntilTheLastColour) {
  Screen s;
  pc::Regs r;
  r.ax = 0;
  pc::intr(0x33, r);
  const pc::FarPtr routine = pc::far_routine(record_dac);
  r.ax = 0x0C;
  r.cx = 1;
  r.es = routine.seg;
  r.dx = routine.off;
  pc::intr(0x33, r);
  // A mouse move between the two halves reaches the routine only once all are loaded.
  const uint64_t frame = pc::kFramePeriodNs;
  s.m().clock.now_ns = 10 * frame + pc::kRetracePulseNs + 1000;
  pc::ScriptEvent move;
  move.time_ns = 11 * frame + 2'000'000;
  move.event.kind = pc::InputEvent::Kind::MouseMove;
  move.event.x = 100;
  move.event.y = 50;
  s.t->set_script({move});
  g_dac_seen_by_routine.fill(0xFF);
  vga::SetDac256(ramp_palette());
  EXPECT_EQ(g_dac_seen_by_routine, ramp_palette());
}

TEST(SetBlackPalette256, AndShowPalette256) {
  Screen s;
  vga::screen256().ScreenPalette = ramp_palette();
  vga::ShowPalette256();
  EXPECT_EQ(s.m().adapter.dac, ramp_palette());
  vga::SetBlackPalette256();
  EXPECT_EQ(s.m().adapter.dac, Palette256{});
}

// The DAC as a snapshot saw it, narrowed back to 6 bits.
Palette256 dac_in_snapshot(const pc::ShownScreen& shot) {
  Palette256 p;
  for (size_t i = 0; i < 256; ++i) {
    p[i * 3] = shot.palette[i].r >> 2;
    p[i * 3 + 1] = shot.palette[i].g >> 2;
    p[i * 3 + 2] = shot.palette[i].b >> 2;
  }
  return p;
}

Palette256 scaled(const Palette256& p, int k) {
  Palette256 out;
  for (size_t i = 0; i < p.size(); ++i) out[i] = uint8_t(p[i] * k >> 6);
  return out;
}

// Snapshots taken while a fade runs: after its first step, after its second, and
// after it ended. The fade starts just after a frame wait, so each step waits for a
// tick (about 54.9 ms) and its DAC load takes at most two frames (under 30 ms).
struct FadeRun {
  Palette256 first, second, last;
  uint64_t ticks;
};

FadeRun run_fade(void (*fade)(), uint8_t dac_before) {
  Screen s;
  vga::screen256().ScreenPalette = ramp_palette();
  s.m().adapter.dac.fill(dac_before);
  vga::screen256().LastTick = int32_t(s.m().tick_count());
  const uint64_t next_tick = pc::Clock::time_of_tick(s.m().clock.ticks_elapsed() + 1);
  auto snap = [&](uint64_t at_ns, const char* name) {
    pc::ScriptEvent e;
    e.time_ns = at_ns;
    e.event.kind = pc::InputEvent::Kind::Snapshot;
    e.event.path = name;
    return e;
  };
  const uint64_t tick = pc::Clock::time_of_tick(1);
  s.t->set_script(
      {snap(next_tick + 40'000'000, "1.png"), snap(next_tick + tick + 40'000'000, "2.png")});
  const uint32_t start = s.m().tick_count();
  fade();
  FadeRun r{dac_in_snapshot(s.t->host.snapshots.at("1.png")),
            dac_in_snapshot(s.t->host.snapshots.at("2.png")), s.m().adapter.dac,
            s.m().tick_count() - start};
  return r;
}

TEST(FadeIn256, GoesFromBlackToTheScreenPaletteInSixtyFourTicks) {
  const FadeRun r = run_fade(vga::FadeIn256, 40);
  EXPECT_EQ(r.first, Palette256{});
  EXPECT_EQ(r.second, scaled(ramp_palette(), 2));
  EXPECT_EQ(r.last, ramp_palette());
  EXPECT_EQ(r.ticks, 64u);
}

TEST(FadeOut256, GoesFromTheScreenPaletteToBlack) {
  const FadeRun r = run_fade(vga::FadeOut256, 0);
  EXPECT_EQ(r.first, ramp_palette());
  EXPECT_EQ(r.second, scaled(ramp_palette(), 63));
  EXPECT_EQ(r.last, Palette256{});
  EXPECT_EQ(r.ticks, 64u);
}

TEST(Fades, EndAcrossMidnight) {
  pc::MachineConfig settings;
  settings.ticks = pc::kTicksPerDay - 10;
  Screen s(settings);
  vga::screen256().ScreenPalette = ramp_palette();
  vga::FadeIn256();
  vga::FadeOut256();
  EXPECT_EQ(s.m().adapter.dac, Palette256{});
  // 127 steps after the first, one tick apart, midnight among them.
  EXPECT_LT(s.m().clock.now_ns, pc::Clock::time_of_tick(129));
  EXPECT_LT(vga::screen256().LastTick, 200);
}

TEST(FrameWait256, ReturnsOncePerTick) {
  Screen s;
  vga::FrameWait256();
  const int32_t first = vga::screen256().LastTick;
  EXPECT_EQ(first, int32_t(s.m().tick_count()));
  for (int i = 1; i <= 3; ++i) {
    vga::FrameWait256();
    EXPECT_EQ(vga::screen256().LastTick, first + i);
  }
}

TEST(FrameWait256, DoesNotWaitWhileTheCountIsAtMostFive) {
  for (uint32_t ticks = 0; ticks <= 6; ++ticks) {
    pc::MachineConfig settings;
    settings.ticks = ticks;
    Screen s(settings);
    ASSERT_EQ(s.m().tick_count(), ticks);
    vga::screen256().LastTick = int32_t(ticks);  // no tick has passed since
    vga::FrameWait256();
    const bool waited = s.m().clock.now_ns >= pc::Clock::time_of_tick(1);
    EXPECT_EQ(waited, ticks > 5) << ticks;
    EXPECT_EQ(vga::screen256().LastTick, int32_t(ticks + (ticks > 5))) << ticks;
  }
}

TEST(FrameWait256, EndsAcrossMidnight) {
  pc::MachineConfig settings;
  settings.ticks = pc::kTicksPerDay - 2;
  Screen s(settings);
  for (int i = 0; i < 6; ++i) vga::FrameWait256();
  EXPECT_LT(s.m().clock.now_ns, pc::Clock::time_of_tick(8));
  EXPECT_LE(vga::screen256().LastTick, 5);
}

}  // namespace
