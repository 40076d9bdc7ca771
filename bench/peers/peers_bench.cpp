// a000 side by side with its peers, in one run on one core: Allegro 4 on memory
// bitmaps, Pillow, and memcpy. The same 320x200 pictures (written here, and by
// Pillow, ImageMagick and netpbm from them) go to every decoder, and every side
// must decode the same pixels before anything is timed. Prints one table: the
// median time of each job, its spread (half the interquartile range), and how a000
// compares with each peer (a000's time divided by the peer's: below 1 is faster).
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/peers/allegro_jobs.h"
#include "bench/support/measure.h"
#include "bench/support/pictures.h"
#include "cutters/framecut256/mode13h.h"
#include "cutters/framecut256/pcx256_cutter.h"
#include "machine/api.h"
#include "tests/vga/pcx_files.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"
#include "vga/sprites256.h"
#include "vga/vgademo/vgademo.h"

namespace {

constexpr int kSamples = 31;

using bench::keep;
using bench::Timing;

Timing timed(const bench::Job& job, int samples = kSamples) {
  return bench::timed(job, samples);
}

// One row of the table: a side of a job, its time per call scaled to `unit`.
struct Row {
  std::string side;
  Timing t;
  bool ours = false;
};

struct Job {
  std::string name;
  double scale = 1;  // calls to time units: 1 for a call, 1/pixels for a pixel
  const char* unit = "µs";
  std::vector<Row> rows;
};

std::string format_time(double ns, const char* unit) {
  char b[32];
  if (std::strcmp(unit, "ns") == 0)
    std::snprintf(b, sizeof b, "%.2f ns", ns);
  else if (std::strcmp(unit, "ms") == 0)
    std::snprintf(b, sizeof b, "%.2f ms", ns / 1e6);
  else
    std::snprintf(b, sizeof b, "%.2f µs", ns / 1000);
  return b;
}

void print_table(const std::vector<Job>& jobs) {
  std::printf("%-44s %12s %8s  %s\n", "job / side", "median", "spread", "a000 / side");
  for (const Job& job : jobs) {
    std::printf("%s\n", job.name.c_str());
    std::vector<const Row*> ours;
    for (const Row& r : job.rows)
      if (r.ours) ours.push_back(&r);
    for (const Row& r : job.rows) {
      std::string ratios;
      if (!r.ours)
        for (const Row* o : ours) {
          char b[16];
          std::snprintf(b, sizeof b, "%s%.2f", ratios.empty() ? "" : " / ",
                        o->t.median_ns / r.t.median_ns);
          ratios += b;
        }
      // The µ sign is two bytes: one more column of padding.
      const int width = std::strcmp(job.unit, "µs") == 0 ? 13 : 12;
      std::printf("  %-42s %*s %7.1f%%  %s\n", r.side.c_str(), width,
                  format_time(r.t.median_ns * job.scale, job.unit).c_str(), 100 * r.t.spread,
                  ratios.c_str());
    }
  }
}

using Bytes = pcx_test::Bytes;
using bench::pillow_side;
using bench::Source;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "bench_peers: %s\n", message.c_str());
  std::exit(1);
}

// A fresh machine in mode 13h with the package's blocks.
struct Vga {
  Vga() : scope(m) {
    vga::InitScreen256();
    vga::InitVBlocks();
  }
  pc::Machine m;
  pc::MachineScope scope;
};

// The picture as both variants of LoadPcx256 decode it: the demonstration's into a
// VBlock, the cutter's onto the screen.
struct A000Decoded {
  peers::Decoded demo;
  Bytes cutter;
};

A000Decoded decode_a000(const std::string& path) {
  A000Decoded d;
  {
    Vga v;
    uint8_t b = 0;
    vga::NewVBlock(b, 320, 200);
    vga::SetTarget(b);
    vga::LoadPcx256(path);
    vga::LoadPalette256(path);
    d.demo.width = 320;
    d.demo.height = 200;
    d.demo.pixels.resize(64000);
    v.m.read_block(vga::vblock(b).Data, d.demo.pixels.data(), 64000);
    std::copy(vga::screen256().ScreenPalette.begin(), vga::screen256().ScreenPalette.end(),
              d.demo.palette6.begin());
  }
  pc::Machine m;
  pc::MachineScope scope(m);
  framecut256::InitMode13h();
  framecut256::LoadPcx256(path);
  d.cutter.assign(m.adapter.bytes(), m.adapter.bytes() + 64000);
  return d;
}

// Every decoder reads the same indices and palette from each file, and the colours
// they stand for are the source picture's.
void check_decoders(const std::vector<std::pair<std::string, const Source*>>& files,
                    peers::Allegro& allegro) {
  std::string paths;
  for (const auto& [path, source] : files) paths += " " + path;
  pillow_side("decode" + paths);
  for (const auto& [path, source] : files) {
    const Bytes idx = pcx_test::read_file(path + ".idx");
    const Bytes pal = pcx_test::read_file(path + ".pal");
    if (idx.size() != 64000 || pal.size() != 768) fail(path + ": Pillow reads no 320x200 picture");
    std::array<uint8_t, 768> pal6;
    for (size_t i = 0; i < 768; ++i) pal6[i] = uint8_t(pal[i] >> 2);
    for (size_t i = 0; i < 64000; ++i)
      for (size_t c = 0; c < 3; ++c)
        if (pal[size_t(idx[i]) * 3 + c] != source->palette[size_t(source->pixels[i]) * 3 + c])
          fail(path + ": Pillow's colours are not the source picture's");
    const A000Decoded ours = decode_a000(path);
    if (ours.demo.pixels != idx) fail(path + ": LoadPcx256 and Pillow read different pixels");
    if (ours.demo.palette6 != pal6)
      fail(path + ": LoadPalette256 and Pillow read different palettes");
    if (ours.cutter != idx)
      fail(path + ": the cutter's LoadPcx256 and Pillow read different pixels");
    const peers::Decoded theirs = allegro.load(path);
    if (theirs.pixels != idx) fail(path + ": load_pcx and Pillow read different pixels");
    if (theirs.palette6 != pal6) fail(path + ": load_pcx and Pillow read different palettes");
  }
}

Job put_vblock(peers::Allegro& allegro) {
  Job job{"PutVBlock 320x200", 1, "µs", {}};
  {
    Vga v;
    uint8_t b = 0;
    vga::NewVBlock(b, 320, 200);
    job.rows.push_back(
        {"a000 PutVBlock onto the screen", timed([&] { vga::PutVBlock(b, 0, 0); }), true});
  }
  std::vector<uint8_t> src(64000, 1), dst(64000);
  job.rows.push_back({"memcpy 64000 B", timed([&] {
                        std::memcpy(dst.data(), src.data(), src.size());
                        keep(dst.data());
                      })});
  job.rows.push_back({"Allegro blit", timed([&] { allegro.blit_screen(); })});
  return job;
}

Job latch_copy() {
  Job job{"latch page copy, 28000 addresses (EGA write mode 1)", 1, "µs", {}};
  {
    pc::Machine m;
    pc::MachineScope scope(m);
    pc::Regs r;
    r.ax = 0x0010;
    pc::intr(0x10, r);
    pc::write_gc(pc::gc::kMode, 1);
    job.rows.push_back({"a000 Move A000h:0 to A800h:0", timed([] {
                          pc::move_far(pc::FarPtr{0xA000, 0}, pc::FarPtr{0xA800, 0}, 28000);
                        }),
                        true});
  }
  std::vector<uint8_t> a(112000, 1), b(112000);
  job.rows.push_back({"memcpy 112000 B", timed([&] {
                        std::memcpy(b.data(), a.data(), a.size());
                        keep(b.data());
                      })});
  return job;
}

// A disc on a square: the corners are colour 0, which neither side draws.
std::vector<uint8_t> sprite_pixels() {
  std::vector<uint8_t> p(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int dx = 2 * x - 31, dy = 2 * y - 31;
      p[size_t(y * 32 + x)] = dx * dx + dy * dy < 32 * 32 ? uint8_t(1 + (x + y) % 200) : 0;
    }
  return p;
}

std::vector<Job> sprites(peers::Allegro& allegro) {
  const std::vector<uint8_t> pixels = sprite_pixels();
  allegro.set_sprite(pixels);
  std::vector<Job> jobs{{"PutSprite256 32x32", 1, "µs", {}},
                        {"PutSprite256 32x32, half past the left edge", 1, "µs", {}}};
  {
    Vga v;
    const pc::FarPtr s = pc::getmem(4 + 32 * 32);
    pc::pokew(s, 32);
    pc::pokew(s + 2, 32);
    v.m.write_block(s + 4, pixels.data(), 32 * 32);
    jobs[0].rows.push_back(
        {"a000 PutSprite256", timed([&] { vga::PutSprite256(s, 144, 84); }), true});
    jobs[1].rows.push_back(
        {"a000 PutSprite256", timed([&] { vga::PutSprite256(s, -16, 84); }), true});
  }
  jobs[0].rows.push_back({"Allegro draw_sprite", timed([&] { allegro.draw_sprite(144, 84); })});
  jobs[1].rows.push_back({"Allegro draw_sprite", timed([&] { allegro.draw_sprite(-16, 84); })});
  return jobs;
}

// 200 lines from the left edge to the right, each 320 pixels: the time of a pixel.
Job lines(peers::Allegro& allegro) {
  Job job{"Line256 edge to edge, a pixel", 1.0 / (200 * 320), "ns", {}};
  {
    Vga v;
    job.rows.push_back({"a000 Line256", timed([] {
                          for (int16_t y = 0; y < 200; ++y)
                            vga::Line256(0, y, 319, int16_t(199 - y), uint8_t(y));
                        }),
                        true});
  }
  job.rows.push_back({"Allegro line", timed([&] {
                        for (int y = 0; y < 200; ++y) allegro.line(0, y, 319, 199 - y, uint8_t(y));
                      })});
  return job;
}

std::vector<Job> decoders(const std::vector<std::pair<std::string, const Source*>>& files,
                          peers::Allegro& allegro) {
  std::string paths;
  for (const auto& [path, source] : files) paths += " " + path;
  std::map<std::string, Timing> pillow;
  std::istringstream lines_of(pillow_side("time " + std::to_string(kSamples) + paths));
  std::string path;
  Timing t;
  while (lines_of >> path >> t.median_ns >> t.spread) pillow[path] = t;

  std::vector<Job> jobs;
  for (const auto& [file, source] : files) {
    const std::string name = std::filesystem::path(file).stem().string();
    Job job{"LoadPcx256 " + name + " (" + std::to_string(std::filesystem::file_size(file)) + " B)",
            1,
            "µs",
            {}};
    {
      Vga v;
      uint8_t b = 0;
      vga::NewVBlock(b, 320, 200);
      vga::SetTarget(b);
      job.rows.push_back(
          {"a000 LoadPcx256 into a VBlock", timed([&] { vga::LoadPcx256(file); }), true});
    }
    {
      pc::Machine m;
      pc::MachineScope scope(m);
      framecut256::InitMode13h();
      job.rows.push_back({"a000 the cutter's LoadPcx256 onto the screen",
                          timed([&] { framecut256::LoadPcx256(file); }), true});
    }
    job.rows.push_back({"Allegro load_pcx", timed([&] { allegro.load_pcx(file); })});
    if (!pillow.count(file)) fail(file + ": Pillow gave no time");
    job.rows.push_back({"Pillow open and load", pillow[file]});
    jobs.push_back(job);
  }
  return jobs;
}

// The whole demonstration without a key, headless at the default speed, in the run
// directory with its pictures: the host time of one virtual second.
Job headless_vgademo() {
  Job job{"headless vgademo, A000_SPEED=386, a virtual second", 0, "ms", {}};
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(A000_RUN_DIR);
  uint64_t virtual_ns = 0;
  const Timing t = timed(
      [&] {
        pc::Machine m;
        pc::MachineScope scope(m);
        m.capture_output();
        if (vgademo::Main() != 0) fail("vgademo did not end with code 0");
        virtual_ns = m.clock.now_ns;
      },
      5);
  std::filesystem::current_path(previous);
  job.scale = 1e9 / double(virtual_ns);
  job.rows.push_back({"a000 vgademo", t, true});
  return job;
}

int run() {
  if (!bench::pin_to_one_core()) fail("cannot pin to one core");
  std::string pattern = (std::filesystem::temp_directory_path() / "a000-peers-XXXXXX").string();
  if (!mkdtemp(pattern.data())) fail("cannot make a folder in " + pattern);
  const std::string dir = pattern;

  const std::unique_ptr<bench::Pictures> pictures = bench::write_pictures(dir);
  const auto& files = pictures->files;

  peers::Allegro allegro;
  check_decoders(files, allegro);
  std::printf("Every decoder reads the same pixels and palette from all %zu pictures.\n",
              files.size());

  std::vector<Job> jobs;
  jobs.push_back(put_vblock(allegro));
  jobs.push_back(latch_copy());
  for (Job& j : sprites(allegro)) jobs.push_back(std::move(j));
  jobs.push_back(lines(allegro));
  for (Job& j : decoders(files, allegro)) jobs.push_back(std::move(j));
  jobs.push_back(headless_vgademo());
  print_table(jobs);
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace

int main() {
  return bench::report_failure("bench_peers", run);
}
