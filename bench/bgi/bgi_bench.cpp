// The BGI's drawing operations: host time per call, and as a counter the virtual
// time the modelled 386 spends on them (virtual_us).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>

#include "bgi/graphics.h"
#include "machine/api.h"

namespace {

// Repeats op on one machine set up in EGA graphics, so settings and pixels left by one iteration
// are there for the next.
void run(benchmark::State& state, const std::function<void()>& op) {
  // initgraph gets no driver path below, so the current directory has to be right first.
  if (chdir(A000_RUN_DIR) != 0) {
    state.SkipWithError("no run directory");
    return;
  }
  pc::Machine m;
  pc::MachineScope scope(m);
  m.capture_output();
  int driver = bgi::EGA, mode = bgi::EGAHI;
  bgi::initgraph(&driver, &mode, nullptr);
  // Returning before the timing loop keeps a failed setup from being measured.
  if (bgi::graphresult() != bgi::grOk) {
    state.SkipWithError("EGAVGA.BGI not loaded");
    return;
  }
  // Read after initgraph, so the virtual time of the setup is left out.
  const uint64_t start = m.clock.now_ns;
  for (auto _ : state) op();
  // Nanoseconds become microseconds, averaged per iteration: 5,000,000 ns over 100 iterations
  // reports 50.
  state.counters["virtual_us"] =
      benchmark::Counter(double(m.clock.now_ns - start) / 1000, benchmark::Counter::kAvgIterations);
}

void BM_BarWholeScreen(benchmark::State& state) {
  run(state, [] { bgi::bar(0, 0, 639, 349); });
}
BENCHMARK(BM_BarWholeScreen);

void BM_PatternBar(benchmark::State& state) {
  run(state, [] {
    // Set inside op, so the cost of changing the pattern is part of each measurement.
    bgi::setfillpattern({0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, 15);
    bgi::bar(3, 3, 300, 200);
  });
}
BENCHMARK(BM_PatternBar);

void BM_ThickHeart(benchmark::State& state) {
  const int shape[18][2]{{0, 8},    {5, 15},   {14, 17}, {23, 15},  {29, 9},   {30, 0},
                         {24, -8},  {13, -15}, {6, -20}, {0, -26},  {-6, -20}, {-13, -15},
                         {-24, -8}, {-30, 0},  {-29, 9}, {-23, 15}, {-14, 17}, {-5, 15}};
  std::array<bgi::pointtype, 18> pts{};
  // The shape has y upwards, hence the subtraction: the tip (0, -26) lands at (320, 333).
  // Converting the points here keeps that work out of the timing.
  for (size_t i = 0; i < 18; ++i)
    pts[i] = {int16_t(std::lround(320 - shape[i][0] * 2.8)),
              int16_t(std::lround(260 - shape[i][1] * 2.8))};
  run(state, [&] {
    bgi::setlinestyle(bgi::SOLID_LINE, 0, bgi::THICK_WIDTH);
    bgi::setfillstyle(bgi::SOLID_FILL, 4);
    bgi::fillpoly(18, pts.data());
  });
}
BENCHMARK(BM_ThickHeart);

void BM_Ellipse(benchmark::State& state) {
  run(state, [] { bgi::ellipse(320, 175, 0, 360, 10, 20); });
}
BENCHMARK(BM_Ellipse);

void BM_FillEllipse(benchmark::State& state) {
  run(state, [] { bgi::fillellipse(320, 175, 20, 10); });
}
BENCHMARK(BM_FillEllipse);

void BM_TextHorizontal(benchmark::State& state) {
  // In the 8-pixel default font this is 400 pixels wide, so from x = 130 it stays on the screen.
  const std::string text(50, 'W');
  run(state, [&] { bgi::outtextxy(130, 310, text); });
}
BENCHMARK(BM_TextHorizontal);

void BM_TextVertical(benchmark::State& state) {
  // Turned upright, 33 characters take 264 of the 350 rows.
  const std::string text(33, 'W');
  run(state, [&] {
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::VERT_DIR, 1);
    bgi::outtextxy(130, 12, text);
  });
}
BENCHMARK(BM_TextVertical);

void BM_GetPutPixel(benchmark::State& state) {
  // The XOR changes the colour on every call and restores it on the next, so each write differs
  // from what is there.
  run(state, [] { bgi::putpixel(100, 100, int(bgi::getpixel(100, 100) ^ 14)); });
}
BENCHMARK(BM_GetPutPixel);

}  // namespace
