// vgademo's sequences run inside the test on a headless machine, so that their frame
// counts, the virtual time they take and the state they leave can be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "host/script.h"
#include "tests/support/test_machine.h"
#include "tests/vga/vgademo/demo_files.h"
#include "vga/mouse256.h"
#include "vga/screen256.h"
#include "vga/vgademo/vgademo.h"

namespace {

constexpr double kTickSeconds = 65536.0 / 1193182.0;

// The demonstration's folder as the current directory, and a machine with a script.
struct Demo {
  explicit Demo(std::string_view script = "", pc::MachineConfig settings = {})
      : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(folder.path());
    t = std::make_unique<TestMachine>(settings);
    t->set_script(pc::parse_script(script, "script"));
  }
  ~Demo() { std::filesystem::current_path(previous); }
  pc::Machine& m() { return t->m; }
  double seconds() const { return double(t->m.clock.now_ns) / 1e9; }
  template <class F>
  int exit_code(F&& f) {
    try {
      return f();
    } catch (const pc::ProgramExit& e) {
      return e.code;
    }
  }
  int run() {
    return exit_code([] { return vgademo::Main(); });
  }

  demo_test::DemoFolder folder;
  std::filesystem::path previous;
  std::unique_ptr<TestMachine> t;
};

// Where the end points stand after `frames` frames, moved the way the program moves them.
std::array<vgademo::EndPoint, 40> end_points_after(int frames) {
  std::array<vgademo::EndPoint, 40> p;
  for (int16_t i = 1; i <= 20; ++i) {
    p[size_t(i - 1)] = {int16_t(5 * i), int16_t(190 - 5 * i), 5, -5};
    p[size_t(i + 19)] = {int16_t(5 * i + 150), int16_t(5 * i), 5, 5};
  }
  for (int f = 0; f < frames; ++f)
    for (vgademo::EndPoint& e : p) {
      e.X = int16_t(e.X + e.VX);
      if (e.X <= 0 || e.X >= 319) e.VX = int16_t(-e.VX);
      e.Y = int16_t(e.Y + e.VY);
      if (e.Y <= 0 || e.Y >= 199) e.VY = int16_t(-e.VY);
    }
  return p;
}

bool same(const std::array<vgademo::EndPoint, 40>& a, const std::array<vgademo::EndPoint, 40>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y || a[i].VX != b[i].VX || a[i].VY != b[i].VY)
      return false;
  return true;
}

TEST(Vgademo, WithoutAKeyShows301And501FramesAndGivesEveryByteBack) {
  Demo d;
  EXPECT_EQ(d.run(), 0);
  EXPECT_EQ(d.m().output(), "0\r\n");
  EXPECT_EQ(vgademo::vgademo().LineFrames, 301);
  EXPECT_EQ(vgademo::vgademo().PointerFrames, 501);
  EXPECT_TRUE(same(vgademo::vgademo().EndPoints, end_points_after(301)));
  EXPECT_EQ(d.m().adapter.mode, pc::VideoMode::Text);
  EXPECT_EQ(d.m().mouse.event_mask, 0) << "the program dropped its event routine";
  RecordProperty("virtual_seconds", std::to_string(d.seconds()));
}

TEST(Vgademo, TheSequencesTakeTheirTicks) {
  Demo d;
  ASSERT_TRUE(vga::InitScreen256());
  vga::InitVBlocks();
  const uint32_t start = d.m().tick_count();
  vgademo::LinesDemo();
  const uint32_t lines = d.m().tick_count() - start;
  vgademo::PointerDemo();
  const uint32_t pointer = d.m().tick_count() - start - lines;
  // The fades take one tick a step, 64 steps each (the very first step comes at
  // once); the pointer's 501 frames take one tick each.
  EXPECT_GE(lines, 2u * 64 - 1);
  EXPECT_GE(pointer, 501u + 64);
  EXPECT_LE(pointer, 501u + 64 + 1);
  RecordProperty("lines_ticks", std::to_string(lines));
  RecordProperty("pointer_ticks", std::to_string(pointer));
  std::printf(
      "lines sequence %u ticks (%.2f s), pointer sequence %u ticks (%.2f s), in all %.2f s\n",
      lines, lines * kTickSeconds, pointer, pointer * kTickSeconds, d.seconds());
}

TEST(Vgademo, AKeyInTheFadeInEndsTheLinesAfterOneFrame) {
  Demo d("1s key a");
  EXPECT_EQ(d.run(), 0);
  EXPECT_EQ(d.m().output(), "0\r\n");
  EXPECT_EQ(vgademo::vgademo().LineFrames, 1);
  EXPECT_TRUE(same(vgademo::vgademo().EndPoints, end_points_after(1)));
  EXPECT_EQ(vgademo::vgademo().PointerFrames, 501) << "the key was used up by the first sequence";
}

TEST(Vgademo, AnExtendedKeyEndsBothLoops) {
  Demo d("1s key F1");
  EXPECT_EQ(d.run(), 0);
  EXPECT_EQ(d.m().output(), "0\r\n");
  EXPECT_EQ(vgademo::vgademo().LineFrames, 1);
  EXPECT_EQ(vgademo::vgademo().PointerFrames, 1);
}

TEST(Vgademo, EscapeInTheLinesEndsTheProgram) {
  Demo d("1s key Escape");
  EXPECT_EQ(d.run(), 1);
  EXPECT_EQ(d.m().output(), "By!\r\n");
  EXPECT_EQ(vgademo::vgademo().LineFrames, 1);
  EXPECT_EQ(d.m().adapter.mode, pc::VideoMode::Text);
}

TEST(Vgademo, EscapeInThePointerSequenceEndsItWithoutAFade) {
  // The first key ends the lines after one frame; the second sequence starts some
  // 7 s in and has shown about 90 frames at 12 s.
  Demo d("1s key a\n12s mouse 30 30\n12s key Escape\n");
  EXPECT_EQ(d.run(), 1);
  EXPECT_EQ(d.m().output(), "By!\r\n");
  const uint16_t frames = vgademo::vgademo().PointerFrames;
  EXPECT_GT(frames, 50);
  EXPECT_LT(frames, 501);
  EXPECT_LT(d.seconds(), 12.2) << "a fade-out would take 3.5 s";
  EXPECT_EQ(d.m().mouse.event_mask, 0);
  EXPECT_FALSE(vga::mouse256().PointerInstalled);
}

TEST(Vgademo, WithoutAVgaEndsAtOnceAndSaysNothing) {
  pc::MachineConfig ega;
  ega.adapter = pc::AdapterKind::Ega;
  Demo d("", ega);
  EXPECT_EQ(d.run(), 0);
  EXPECT_EQ(d.m().output(), "");
  EXPECT_EQ(d.m().adapter.mode, pc::VideoMode::Text);
}

}  // namespace
