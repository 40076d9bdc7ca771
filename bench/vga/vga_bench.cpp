// Cost of the VGA package on the model: a 320x200 picture decoded into a VBlock and
// onto the screen, a full-screen PutVBlock against a plain memcpy of its 64000
// bytes, and Line256 per pixel.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/vga/pcx_files.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"

namespace {

struct Vga {
  Vga() : scope(m) {
    vga::InitScreen256();
    vga::InitVBlocks();
  }
  pc::Machine m;
  pc::MachineScope scope;
};

// A picture with runs and single pixels, as drawn pictures have, in a file of its own.
struct PictureFile {
  PictureFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "a000-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    pcx_test::Bytes pixels(64000);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 320 < 200 ? i / 2000 : i * 7);
    pcx_test::Picture p;
    p.data = pcx_test::encode(pixels, 320);
    p.palette = pcx_test::test_palette();
    path = dir + "/pic.pcx";
    pcx_test::write_file(path, pcx_test::file_bytes(p));
  }
  ~PictureFile() { std::filesystem::remove_all(dir); }
  std::string dir, path;
};

void BM_LoadPcx256IntoVBlock(benchmark::State& state) {
  PictureFile file;
  Vga v;
  uint8_t b;
  vga::NewVBlock(b, 320, 200);
  vga::SetTarget(b);
  for (auto _ : state) vga::LoadPcx256(file.path);
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_LoadPcx256IntoVBlock);

void BM_LoadPcx256OntoScreen(benchmark::State& state) {
  PictureFile file;
  Vga v;
  for (auto _ : state) vga::LoadPcx256(file.path);
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_LoadPcx256OntoScreen);

void BM_PutVBlockFullScreen(benchmark::State& state) {
  Vga v;
  uint8_t b;
  vga::NewVBlock(b, 320, 200);
  for (auto _ : state) {
    vga::PutVBlock(b, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_PutVBlockFullScreen);

// A block narrower than the target: one move per row.
void BM_PutVBlockRows(benchmark::State& state) {
  Vga v;
  uint8_t b;
  vga::NewVBlock(b, 319, 200);
  for (auto _ : state) {
    vga::PutVBlock(b, 1, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 63800);
}
BENCHMARK(BM_PutVBlockRows);

void BM_Memcpy64000(benchmark::State& state) {
  std::vector<uint8_t> src(64000, 1), dst(64000);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_Memcpy64000);

void BM_Line256PerPixel(benchmark::State& state) {
  Vga v;
  int16_t y = 0;
  for (auto _ : state) {
    vga::Line256(0, y, 319, int16_t(199 - y), uint8_t(y));
    y = int16_t((y + 1) % 200);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 320);  // x is the major axis: 320 pixels
}
BENCHMARK(BM_Line256PerPixel);

}  // namespace
