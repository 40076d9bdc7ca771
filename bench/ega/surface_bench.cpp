// Cost of one surface frame: rotation, projection, depths, sort, shading and the
// painting of the 2048 triangles through the BGI onto a page, the frames turning by
// 25 degrees as the demonstration's do. The host time is the benchmark's own; the
// counters give the virtual time the modelled machine takes per frame at each
// profile: model_s in all, compute_s of it for the reals (everything before
// DrawSurface, sort_s of that for the sort's comparisons) and draw_s for the painting.
#include <benchmark/benchmark.h>

#include <string>

#include "bgi/graphics.h"
#include "ega/surface3d.h"

namespace {

struct Scene {
  explicit Scene(const pc::MachineConfig& s) : m(s), scope(m) {
    int driver = bgi::EGA, mode = bgi::EGAHI;
    bgi::initgraph(&driver, &mode, A000_RUN_DIR);
    bgi::setcolor(0);
    ega::AllocSurface();
    ega::BuildSurface();
    ega::BuildTriangles();
    ega::InitDepthList();
  }
  ~Scene() { ega::FreeSurface(); }
  pc::Machine m;
  pc::MachineScope scope;
};

void surface_frame(benchmark::State& state, const char* profile) {
  pc::MachineConfig settings;
  settings.profile = *pc::profile_by_name(profile);
  Scene scene(settings);
  int16_t angle = 0;
  uint64_t compute_ns = 0, sort_ns = 0, draw_ns = 0;
  for (auto _ : state) {
    const uint64_t start = scene.m.clock.now_ns;
    ega::RotateSurface(angle, -100, 0, -60);
    ega::ProjectSurface();
    ega::ComputeDepths();
    const uint64_t sorted_from = scene.m.clock.now_ns;
    ega::SortByDepth();
    sort_ns += scene.m.clock.now_ns - sorted_from;
    ega::ShadeSurface();
    const uint64_t drawn_from = scene.m.clock.now_ns;
    ega::DrawSurface();
    compute_ns += drawn_from - start;
    draw_ns += scene.m.clock.now_ns - drawn_from;
    angle = int16_t((angle + 25) % 360);
  }
  const double frames = double(state.iterations());
  state.counters["compute_s"] = double(compute_ns) / 1e9 / frames;
  state.counters["sort_s"] = double(sort_ns) / 1e9 / frames;
  state.counters["draw_s"] = double(draw_ns) / 1e9 / frames;
  state.counters["model_s"] = double(compute_ns + draw_ns) / 1e9 / frames;
}

BENCHMARK_CAPTURE(surface_frame, 286, "286")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(surface_frame, 386, "386")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(surface_frame, 486, "486")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(surface_frame, pentium, "pentium")->Unit(benchmark::kMillisecond);

}  // namespace
