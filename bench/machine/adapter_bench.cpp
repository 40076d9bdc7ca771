// Cost of modelled video memory: per byte written through the planar write path,
// per latch load plus write-mode-1 store, and a whole-page latch copy against a
// plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "machine/api.h"

namespace {

struct Ega {
  Ega() : scope(m) {
    pc::Regs r;
    r.ax = 0x0010;
    pc::intr(0x10, r);
  }
  pc::Machine m;
  pc::MachineScope scope;
};

void BM_WriteMode0RotateBitMask(benchmark::State& state) {
  Ega ega;
  pc::write_gc(pc::gc::kDataRotate, 3);
  pc::write_gc(pc::gc::kBitMask, 0x3C);
  uint16_t off = 0;
  for (auto _ : state) {
    pc::pokeb(pc::FarPtr{0xA000, off}, uint8_t(off));
    off = uint16_t((off + 1) % 28000);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteMode0RotateBitMask);

void BM_LatchLoadAndStore(benchmark::State& state) {
  Ega ega;
  pc::write_gc(pc::gc::kMode, 1);
  uint16_t off = 0;
  for (auto _ : state) {
    pc::peekb(pc::FarPtr{0xA000, off});
    pc::pokeb(pc::FarPtr{0xA800, off}, 0);
    off = uint16_t((off + 1) % 28000);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LatchLoadAndStore);

// A page copy in write mode 1: 28000 addresses, four planes each.
void BM_LatchPageCopy(benchmark::State& state) {
  Ega ega;
  pc::write_gc(pc::gc::kMode, 1);
  for (auto _ : state) {
    pc::move_far(pc::FarPtr{0xA000, 0}, pc::FarPtr{0xA800, 0}, 28000);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 112000);
}
BENCHMARK(BM_LatchPageCopy);

void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<uint8_t> a(112000, 1), b(112000);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 112000);
}
BENCHMARK(BM_MemcpySameBytes);

// A retrace-paced loop in the model: how many host nanoseconds one virtual frame costs.
void BM_RetraceWaitFrame(benchmark::State& state) {
  pc::Machine m;
  pc::MachineScope scope(m);
  for (auto _ : state) {
    while (pc::inp(pc::port::kInputStatus1) & pc::kStatusVerticalRetrace) {
    }
    while (!(pc::inp(pc::port::kInputStatus1) & pc::kStatusVerticalRetrace)) {
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RetraceWaitFrame);

}  // namespace
