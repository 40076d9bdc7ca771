// Cost of PutSprite16 on the model, per sprite: byte-aligned, at an odd pixel (two
// screen bytes per sprite byte), and clipped at the screen's bottom-left corner. The
// counter model_us is the time the modelled machine charges for one sprite.
#include <benchmark/benchmark.h>

#include "ega/egapages.h"
#include "ega/sprites16.h"

namespace {

struct Ega {
  Ega() : scope(m) {
    pc::Regs r;
    r.ax = 0x10;
    pc::intr(0x10, r);
    pc::write_seq(pc::seq::kMapMask, 0xFF);
  }
  pc::Machine m;
  pc::MachineScope scope;
};

// A record of n bytes per row and m rows in a heap block, every other pixel opaque.
pc::FarPtr make_sprite(uint8_t n, uint8_t m) {
  const uint16_t size = uint16_t(2 + 5 * n * m);
  const pc::FarPtr p = pc::getmem(size);
  pc::pokeb(p, n);
  pc::pokeb(p + 1, m);
  for (uint16_t i = 2; i < size; ++i) pc::pokeb(p + i, (i - 2) % 5 == 0 ? 0xAA : uint8_t(i * 13));
  return p;
}

void put_sprite(benchmark::State& state, int16_t x, int16_t y) {
  Ega e;
  const uint8_t n = uint8_t(state.range(0) / 8), m = uint8_t(state.range(0));
  const pc::FarPtr sprite = make_sprite(n, m);
  const uint64_t start_ns = e.m.clock.now_ns;
  for (auto _ : state) ega::PutSprite16(x, y, sprite);
  state.counters["model_us"] =
      double(e.m.clock.now_ns - start_ns) / 1000.0 / double(state.iterations());
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_PutSprite16Aligned(benchmark::State& state) {
  put_sprite(state, 64, 100);
}
void BM_PutSprite16Unaligned(benchmark::State& state) {
  put_sprite(state, 67, 100);
}
// Half the sprite lies left of the screen and half below it.
void BM_PutSprite16Clipped(benchmark::State& state) {
  put_sprite(state, int16_t(-state.range(0) / 2), int16_t(350 - state.range(0) / 2));
}
BENCHMARK(BM_PutSprite16Aligned)->Arg(16)->Arg(32);
BENCHMARK(BM_PutSprite16Unaligned)->Arg(16)->Arg(32);
BENCHMARK(BM_PutSprite16Clipped)->Arg(16)->Arg(32);

}  // namespace
