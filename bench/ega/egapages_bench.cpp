// Cost of the EGA package's base module and picture loader on the model: a whole-page
// copy through the latches (CopyPage, SyncPages) against a plain memcpy of the four
// planes' 112000 bytes, and LoadPcx16 of a 640x350 picture (bench/ega/pcx16_vs_pillow.py
// runs it beside Pillow decoding the same file).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bgi/graphics.h"
#include "ega/egapages.h"
#include "ega/pcx16.h"
#include "tests/ega/pcx16_files.h"

namespace {

namespace fs = std::filesystem;

// A machine in the two-page mode, started in a directory of its own that holds the
// driver file and the picture.
struct Ega {
  Ega() : scope(m) {
    std::string pattern = (fs::temp_directory_path() / "a000-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    old_cwd = fs::current_path();
    fs::current_path(dir);
    fs::copy_file(fs::path(A000_RUN_DIR) / "EGAVGA.BGI", "EGAVGA.BGI");
    int driver = bgi::EGA, mode = bgi::EGAHI;
    bgi::initgraph(&driver, &mode, nullptr);
  }
  ~Ega() {
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
  pc::Machine m;
  pc::MachineScope scope;
  std::string dir;
  fs::path old_cwd;
};

void BM_CopyPage(benchmark::State& state) {
  Ega e;
  for (auto _ : state) ega::CopyPage(0, 1);
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 * ega::PageBytes);
}
BENCHMARK(BM_CopyPage);

void BM_SyncPages(benchmark::State& state) {
  Ega e;
  for (auto _ : state) ega::SyncPages();
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 * ega::PageBytes);
}
BENCHMARK(BM_SyncPages);

void BM_Memcpy112000(benchmark::State& state) {
  std::vector<uint8_t> from(4 * ega::PageBytes, 7), to(4 * ega::PageBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_Memcpy112000);

// The picture named by A000_BENCH_PCX (copied in), or one of runs and single bytes.
void BM_LoadPcx16(benchmark::State& state) {
  Ega e;
  if (const char* given = std::getenv("A000_BENCH_PCX")) {
    fs::copy_file(fs::absolute(e.old_cwd / given), "PIC.PCX");
  } else {
    const pcx16_test::Planes planes = pcx16_test::sample_planes(350);
    pcx16_test::write_file("PIC.PCX", pcx16_test::file_bytes({}, pcx16_test::encode(planes, 350)));
  }
  for (auto _ : state) ega::LoadPcx16("PIC.PCX", 1);
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 * ega::PageBytes);
}
BENCHMARK(BM_LoadPcx16);

}  // namespace
