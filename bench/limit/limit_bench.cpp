// a000 beside the practical limit of each job: the plain-C versions of
// bench/limit/references.c, in the same process on one pinned core. Each reference
// must first give the same pixels (and palette) as a000's version on the same inputs;
// then the two are timed round-robin, a sample of each in turn, in three rounds. For
// each case the table gives both median times of the last round and the ratio a000 ÷
// limit of each round (min–max); the summary gives each goal with the min–max of its
// ratios over all cases and rounds. The headless demonstrations are timed whole, in
// host milliseconds per virtual second.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/limit/references.h"
#include "bench/support/measure.h"
#include "bench/support/pictures.h"
#include "bgi/graphics.h"
#include "cutters/framecut256/mode13h.h"
#include "cutters/framecut256/pcx256_cutter.h"
#include "ega/egademo/egademo.h"
#include "ega/egapages.h"
#include "ega/pcx16.h"
#include "ega/sprites16.h"
#include "machine/api.h"
#include "tests/ega/pcx16_files.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"
#include "vga/sprites256.h"
#include "vga/vgademo/vgademo.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int kSamples = 31;
constexpr int kRounds = 3;

[[noreturn]] void fail(const std::string& message) {
  throw std::runtime_error(message);
}

// The ratios of one goal's cases, and how each case measured.
struct Goal {
  std::string name;
  std::string side;  // how a case's line names it, where a job has two a000 sides
  double limit = 0;  // the goal: a ratio, or host ms per virtual second
  bool ratio = true;
  std::vector<double> values{};  // every case, every round
};

struct Range {
  double lo = 1e300, hi = 0;
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

// s padded with spaces to `width` characters (not bytes: µ, ÷, – and ≤ take two or
// three), on the left when `right` is set.
std::string padded(const std::string& s, size_t width, bool right = false) {
  const size_t chars =
      size_t(std::count_if(s.begin(), s.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
  const std::string fill(chars < width ? width - chars : 0, ' ');
  return right ? fill + s : s + fill;
}

std::string format_time(double ns) {
  char b[32];
  if (ns < 1000)
    std::snprintf(b, sizeof b, "%.2f ns", ns);
  else if (ns < 1e6)
    std::snprintf(b, sizeof b, "%.2f µs", ns / 1e3);
  else
    std::snprintf(b, sizeof b, "%.2f ms", ns / 1e6);
  return b;
}

// Times the a000 sides and the limit round-robin in each round, prints one line per
// a000 side and adds its ratios to its goal. `scale` turns a call into the unit shown
// (1 / pixels for a time a pixel).
void measure(const std::string& name, const std::vector<std::pair<Goal*, bench::Job>>& ours,
             const bench::Job& limit, double scale = 1) {
  std::vector<bench::Job> jobs;
  for (const auto& o : ours) jobs.push_back(o.second);
  jobs.push_back(limit);
  std::vector<Range> ratios(ours.size());
  std::vector<bench::Timing> last;
  for (int round = 0; round < kRounds; ++round) {
    last = bench::timed_round_robin(jobs, kSamples);
    for (size_t i = 0; i < ours.size(); ++i) {
      const double r = last[i].median_ns / last.back().median_ns;
      ratios[i].add(r);
      ours[i].first->values.push_back(r);
    }
  }
  for (size_t i = 0; i < ours.size(); ++i) {
    const std::string label = ours.size() > 1 ? name + ", " + ours[i].first->side : name;
    std::printf("  %s %s ±%4.1f%%  %s ±%4.1f%%  %5.2f–%.2f\n", padded(label, 58).c_str(),
                padded(format_time(last[i].median_ns * scale), 11, true).c_str(),
                100 * last[i].spread,
                padded(format_time(last.back().median_ns * scale), 11, true).c_str(),
                100 * last.back().spread, ratios[i].lo, ratios[i].hi);
  }
  std::fflush(stdout);
}

void print_heading(const char* what) {
  std::printf("%s\n  %-58s %18s  %18s  %s\n", what, "case", "a000", "limit", "a000 ÷ limit");
}

// --- PutSprite16 --------------------------------------------------------------------

// A different byte in every plane of every address, so that a byte in the wrong plane
// or column shows.
uint8_t plane_pattern(uint32_t plane, uint32_t at) {
  const uint32_t v = (at * 4 + plane + 77) * 2654435761u;
  return uint8_t(v ^ (v >> 15));
}

// A record of n bytes a row and m rows: a disc of colours on a transparent square.
Bytes sprite16_record(int n, int m) {
  Bytes r = {uint8_t(n), uint8_t(m)};
  for (int y = 0; y < m; ++y)
    for (int g = 0; g < n; ++g) {
      uint8_t item[5] = {};
      for (int k = 0; k < 8; ++k) {
        const int x = 8 * g + k, dx = 2 * x - (8 * n - 1), dy = 2 * y - (m - 1);
        if (dx * dx + dy * dy >= m * m) continue;
        const int c = (x + y) % 15 + 1;
        const uint8_t bit = uint8_t(0x80 >> k);
        item[0] |= bit;
        for (int p = 0; p < 4; ++p)
          if (c >> p & 1) item[1 + p] |= bit;
      }
      r.insert(r.end(), item, item + 5);
    }
  return r;
}

// Page 1 of a machine in the 640x350 mode (the page PutSprite16 draws on) beside four
// plane arrays, both with the pattern.
struct Planar {
  Planar() : scope(m) {
    pc::Regs r;
    r.ax = 0x10;
    pc::intr(0x10, r);
    pc::write_seq(pc::seq::kMapMask, 0xFF);
    for (uint32_t p = 0; p < 4; ++p) {
      planes[p].resize(LIMIT_PLANE_BYTES);
      for (uint32_t a = 0; a < LIMIT_PLANE_BYTES; ++a) {
        planes[p][a] = plane_pattern(p, a);
        uint32_t& word = m.adapter.planes[kPage1 + a];
        word = (word & ~(0xFFu << (8 * p))) | uint32_t(planes[p][a]) << (8 * p);
      }
      rows[p] = planes[p].data();
    }
  }
  // Whether page 1 holds what the plane arrays hold.
  bool same() const {
    for (uint32_t p = 0; p < 4; ++p)
      for (uint32_t a = 0; a < LIMIT_PLANE_BYTES; ++a)
        if (uint8_t(m.adapter.planes[kPage1 + a] >> (8 * p)) != planes[p][a]) return false;
    return true;
  }
  static constexpr uint32_t kPage1 = 0x8000;
  pc::Machine m;
  pc::MachineScope scope;
  std::array<Bytes, 4> planes;
  std::array<uint8_t*, 4> rows{};
};

void sprites16(Goal& goal) {
  print_heading("PutSprite16");
  for (const int size : {16, 32}) {
    const Bytes record = sprite16_record(size / 8, size);
    struct Place {
      const char* name;
      int x, y;
    };
    const Place places[] = {
        {"byte-aligned", 64, 100},
        {"at an odd pixel", 67, 100},
        {"clipped: half left of the screen, half below it", -size / 2 - 3, 350 - size / 2}};
    for (const Place& at : places) {
      Planar e;
      const pc::FarPtr sprite = pc::getmem(uint32_t(record.size()));
      e.m.write_block(sprite, record.data(), uint32_t(record.size()));
      ega::PutSprite16(int16_t(at.x), int16_t(at.y), sprite);
      limit_put_sprite16(e.rows.data(), record.data(), at.x, at.y);
      const std::string name = std::to_string(size) + "x" + std::to_string(size) + " " + at.name;
      if (!e.same()) fail("PutSprite16 " + name + ": the limit draws other pixels");
      measure(name, {{&goal, [&] { ega::PutSprite16(int16_t(at.x), int16_t(at.y), sprite); }}},
              [&] {
                limit_put_sprite16(e.rows.data(), record.data(), at.x, at.y);
                bench::keep(e.rows[0]);
              });
    }
  }
}

// --- PutSprite256 and Line256 -------------------------------------------------------

// Mode 13h beside a 320x200 buffer, both with the same pattern.
struct Linear {
  Linear() : scope(m), screen(LIMIT_WIDTH * LIMIT_HEIGHT) {
    vga::InitScreen256();
    vga::InitVBlocks();
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i % 320 ^ i / 320);
    std::memcpy(m.adapter.bytes(), screen.data(), screen.size());
  }
  bool same() const { return std::memcmp(m.adapter.bytes(), screen.data(), screen.size()) == 0; }
  pc::Machine m;
  pc::MachineScope scope;
  Bytes screen;
};

// A disc on a square: the corners are colour 0, which neither side draws.
Bytes sprite256_pixels() {
  Bytes p(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int dx = 2 * x - 31, dy = 2 * y - 31;
      p[size_t(y * 32 + x)] = dx * dx + dy * dy < 32 * 32 ? uint8_t(1 + (x + y) % 200) : 0;
    }
  return p;
}

void sprites256(Goal& goal) {
  print_heading("PutSprite256");
  const Bytes pixels = sprite256_pixels();
  struct Place {
    const char* name;
    int x, y;
  };
  for (const Place& at :
       {Place{"32x32", 144, 84}, Place{"32x32, half past the left edge", -16, 84}}) {
    Linear v;
    const pc::FarPtr s = pc::getmem(4 + 32 * 32);
    pc::pokew(s, 32);
    pc::pokew(s + 2, 32);
    v.m.write_block(s + 4, pixels.data(), 32 * 32);
    vga::PutSprite256(s, int16_t(at.x), int16_t(at.y));
    limit_put_sprite256(v.screen.data(), pixels.data(), 32, 32, at.x, at.y);
    if (!v.same()) fail(std::string("PutSprite256 ") + at.name + ": the limit draws other pixels");
    measure(at.name, {{&goal, [&] { vga::PutSprite256(s, int16_t(at.x), int16_t(at.y)); }}}, [&] {
      limit_put_sprite256(v.screen.data(), pixels.data(), 32, 32, at.x, at.y);
      bench::keep(v.screen.data());
    });
  }
}

// 200 lines from the left edge to the right, each 320 pixels, and the same lines with
// y the major axis: the time of a pixel.
void lines(Goal& goal) {
  print_heading("Line256, a pixel");
  Linear v;
  const auto ours = [] {
    for (int16_t y = 0; y < 200; ++y) vga::Line256(0, y, 319, int16_t(199 - y), uint8_t(y));
    for (int16_t x = 0; x < 320; x += 2) vga::Line256(x, 0, int16_t(319 - x), 199, uint8_t(x));
  };
  const auto limit = [&] {
    for (int y = 0; y < 200; ++y) limit_line256(v.screen.data(), 0, y, 319, 199 - y, uint8_t(y));
    for (int x = 0; x < 320; x += 2) limit_line256(v.screen.data(), x, 0, 319 - x, 199, uint8_t(x));
    bench::keep(v.screen.data());
  };
  ours();
  limit();
  if (!v.same()) fail("Line256: the limit draws other pixels");
  measure("edge to edge, 200 lines x-major and 160 y-major", {{&goal, ours}}, limit,
          1.0 / (200 * 320 + 160 * 200));
}

// --- LoadPcx16 ----------------------------------------------------------------------

// A busy 640x350 picture of short runs and single bytes, written by netpbm's ppmtopcx.
void write_busy_pcx16(const std::string& dir) {
  const std::string ppm = dir + "/busy.ppm", pcx = dir + "/busy-netpbm.pcx";
  {
    FILE* f = std::fopen(ppm.c_str(), "wb");
    if (!f) fail("cannot write " + ppm);
    std::fprintf(f, "P6\n640 350\n255\n");
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        const int c = y % 25 < 12 ? (y / 5) % 16 : (x / 7 + y / 5 + (x * y) / 300) % 16;
        for (int k = 0; k < 3; ++k) std::fputc((3 * c + k) * 53 % 256, f);
      }
    std::fclose(f);
  }
  if (std::system(("/usr/bin/ppmtopcx " + ppm + " >" + pcx + " 2>/dev/null").c_str()) != 0)
    fail("ppmtopcx cannot write " + pcx);
}

std::vector<std::string> pcx16_pictures(const std::string& dir) {
  const std::string runs = dir + "/runs-a000.pcx";
  const pcx16_test::Planes planes = pcx16_test::sample_planes(350);
  pcx16_test::write_file(runs, pcx16_test::file_bytes({}, pcx16_test::encode(planes, 350)));
  write_busy_pcx16(dir);
  std::vector<std::string> out = {runs, dir + "/busy-netpbm.pcx"};
  for (const char* name : {"NEW.PCX", "TIMBER1.PCX", "SHEET16.PCX"}) {
    const std::string to = dir + "/" + name;
    fs::copy_file(fs::path(A000_RUN_DIR) / name, to);
    out.push_back(to);
  }
  return out;
}

void loaders16(Goal& goal, const std::string& dir) {
  print_heading("LoadPcx16 onto page 1, with open, read, close and the palette");
  for (const std::string& path : pcx16_pictures(dir)) {
    // By its name in the current directory, as the programs name their pictures.
    const std::string file = fs::path(path).filename().string();
    Planar e;
    int driver = bgi::EGA, mode = bgi::EGAHI;
    bgi::initgraph(&driver, &mode, A000_RUN_DIR);
    ega::LoadPcx16(file, 1);
    uint8_t palette[48];
    uint8_t(*planes)[LIMIT_PLANE_BYTES] =
        reinterpret_cast<uint8_t(*)[LIMIT_PLANE_BYTES]>(new uint8_t[4 * LIMIT_PLANE_BYTES]);
    const std::unique_ptr<uint8_t[]> owner(&planes[0][0]);
    if (limit_load_pcx16(file.c_str(), planes, palette) != 0)
      fail(file + ": the limit cannot read it");
    for (uint32_t p = 0; p < 4; ++p) std::memcpy(e.rows[p], planes[p], LIMIT_PLANE_BYTES);
    if (!e.same()) fail(file + ": LoadPcx16 and the limit read different pixels");
    if (std::memcmp(palette, ega::pcx16().Header.Palette, 48) != 0)
      fail(file + ": LoadPcx16 and the limit read different palettes");
    const std::string name = file + " (" + std::to_string(fs::file_size(file)) + " B)";
    measure(name, {{&goal, [&] { ega::LoadPcx16(file, 1); }}}, [&] {
      limit_load_pcx16(file.c_str(), planes, palette);
      bench::keep(planes);
    });
  }
}

// --- LoadPcx256 ---------------------------------------------------------------------

struct Decoded256 {
  Bytes pixels = Bytes(64000);
  Bytes palette = Bytes(768);
};

void loaders256(Goal& demo, Goal& cutter, const std::string& dir) {
  print_heading("LoadPcx256 and LoadPalette256, with open, read and close");
  const std::unique_ptr<bench::Pictures> pictures = bench::write_pictures(dir);
  std::vector<std::string> files;
  for (const auto& f : pictures->files) files.push_back(f.first);
  for (const char* name : {"ILOVEU.PCX", "MADGAM.PCX", "SHEET256.PCX"}) {
    const std::string to = dir + "/" + name;
    fs::copy_file(fs::path(A000_RUN_DIR) / name, to);
    files.push_back(to);
  }
  for (const std::string& path : files) {
    const std::string file = fs::path(path).filename().string();
    Decoded256 limit;
    if (limit_load_pcx256(file.c_str(), limit.pixels.data(), limit.palette.data()) != 0)
      fail(file + ": the limit cannot read it");
    // The demonstration's variant into a VBlock, the cutter's onto the screen.
    pc::Machine demo_m, cutter_m;
    uint8_t block = 0;
    {
      pc::MachineScope scope(demo_m);
      vga::InitScreen256();
      vga::InitVBlocks();
      vga::NewVBlock(block, 320, 200);
      vga::SetTarget(block);
      vga::LoadPcx256(file);
      vga::LoadPalette256(file);
      Bytes pixels(64000);
      demo_m.read_block(vga::vblock(block).Data, pixels.data(), 64000);
      if (pixels != limit.pixels) fail(file + ": LoadPcx256 and the limit read different pixels");
      const auto& p = vga::screen256().ScreenPalette;
      if (!std::equal(p.begin(), p.end(), limit.palette.begin()))
        fail(file + ": LoadPalette256 and the limit read different palettes");
    }
    {
      pc::MachineScope scope(cutter_m);
      framecut256::InitMode13h();
      framecut256::LoadPcx256(file);
      framecut256::LoadPalette256(file);
      if (!std::equal(limit.pixels.begin(), limit.pixels.end(), cutter_m.adapter.bytes()))
        fail(file + ": the cutter's LoadPcx256 and the limit read different pixels");
      const auto& p = framecut256::mode13h().ScreenPalette;
      if (!std::equal(p.begin(), p.end(), limit.palette.begin()))
        fail(file + ": the cutter's LoadPalette256 and the limit read different palettes");
    }
    const std::string name = file + " (" + std::to_string(fs::file_size(file)) + " B)";
    measure(name,
            {{&demo,
              [&] {
                pc::MachineScope scope(demo_m);
                vga::LoadPcx256(file);
                vga::LoadPalette256(file);
              }},
             {&cutter,
              [&] {
                pc::MachineScope scope(cutter_m);
                framecut256::LoadPcx256(file);
                framecut256::LoadPalette256(file);
              }}},
            [&] {
              limit_load_pcx256(file.c_str(), limit.pixels.data(), limit.palette.data());
              bench::keep(limit.pixels.data());
            });
  }
}

// --- the headless demonstrations ----------------------------------------------------

// Whole runs without a key at the default speed, in the run directory with its
// pictures and sprites: host ms per virtual second, the median of five runs a round.
void headless(Goal& goal, int (*program)()) {
  const fs::path previous = fs::current_path();
  fs::current_path(A000_RUN_DIR);
  uint64_t virtual_ns = 0;
  Range range;
  for (int round = 0; round < kRounds; ++round) {
    const bench::Timing t = bench::timed(
        [&] {
          pc::MachineConfig settings;
          settings.seed = 1234;
          pc::Machine m(settings);
          pc::MachineScope scope(m);
          m.capture_output();
          if (program() != 0) fail(goal.side + " did not end with code 0");
          virtual_ns = m.clock.now_ns;
        },
        5);
    const double per_second = t.median_ns / 1e6 / (double(virtual_ns) / 1e9);
    range.add(per_second);
    goal.values.push_back(per_second);
  }
  fs::current_path(previous);
  std::printf("  %-58s %.2f virtual s, %.3f–%.3f ms host per virtual second\n", goal.side.c_str(),
              double(virtual_ns) / 1e9, range.lo, range.hi);
  std::fflush(stdout);
}

void print_goals(const std::vector<const Goal*>& goals) {
  std::printf("\nGoals: min–max over cases and %d rounds\n  %s %15s %10s\n", kRounds,
              padded("job", 60).c_str(), "measured", "goal");
  for (const Goal* g : goals) {
    Range r;
    for (const double v : g->values) r.add(v);
    const char* unit = g->ratio ? "" : " ms";
    char measured[48], limit[24];
    std::snprintf(measured, sizeof measured, g->ratio ? "%.2f–%.2f%s" : "%.3f–%.3f%s", r.lo, r.hi,
                  unit);
    std::snprintf(limit, sizeof limit, g->ratio ? "≤ %.1f%s" : "≤ %.2f%s", g->limit, unit);
    std::printf("  %s %s %s  %s\n", padded(g->name, 60).c_str(), padded(measured, 15, true).c_str(),
                padded(limit, 10, true).c_str(), r.hi <= g->limit ? "met" : "not met");
  }
}

// The jobs named on the command line, or all of them.
int run(const std::vector<std::string>& only) {
  const auto chosen = [&](const char* job) {
    return only.empty() || std::find(only.begin(), only.end(), job) != only.end();
  };
  for (const std::string& job : only)
    if (job != "PutSprite16" && job != "LoadPcx16" && job != "LoadPcx256" && job != "Line256" &&
        job != "PutSprite256" && job != "headless")
      fail(
          "usage: bench_limit [PutSprite16|LoadPcx16|LoadPcx256|Line256|PutSprite256|headless]...");
  if (!bench::pin_to_one_core()) fail("cannot pin to one core");
  std::string pattern = (fs::temp_directory_path() / "a000-limit-XXXXXX").string();
  if (!mkdtemp(pattern.data())) fail("cannot make a folder in " + pattern);
  const std::string dir = pattern;
  // The pictures are loaded from there, by their names.
  struct Inside {
    std::string dir;
    fs::path previous = fs::current_path();
    ~Inside() {
      fs::current_path(previous);
      fs::remove_all(dir);
    }
  } inside{dir};
  fs::current_path(dir);

  Goal put16{"PutSprite16 (a000 ÷ limit)", "", 2}, pcx16{"LoadPcx16 (a000 ÷ limit)", "", 2},
      pcx256_demo{"LoadPcx256 into a VBlock (a000 ÷ limit)", "into a VBlock", 1.5},
      pcx256_cutter{"LoadPcx256, the cutter's onto the screen (a000 ÷ limit)",
                    "the cutter's onto the screen", 1.5},
      line{"Line256 (a000 ÷ limit)", "", 1.5}, put256{"PutSprite256 (a000 ÷ limit)", "", 1.3},
      egademo{"headless egademo, host ms per virtual second", "egademo", 0.3, false},
      vgademo{"headless vgademo, host ms per virtual second", "vgademo", 0.05, false};
  std::printf(
      "Every limit draws and reads the same pixels as a000 before it is timed; times are the\n"
      "medians of %d round-robin samples in the last of %d rounds, ratios those of each round.\n",
      kSamples, kRounds);
  if (chosen("PutSprite16")) sprites16(put16);
  if (chosen("LoadPcx16")) loaders16(pcx16, dir);
  if (chosen("LoadPcx256")) loaders256(pcx256_demo, pcx256_cutter, dir);
  if (chosen("Line256")) lines(line);
  if (chosen("PutSprite256")) sprites256(put256);
  if (chosen("headless")) {
    std::printf("Headless demonstrations, A000_SPEED=386\n");
    headless(egademo, egademo::Main);
    headless(vgademo, vgademo::Main);
  }
  std::vector<const Goal*> measured;
  for (const Goal* g :
       {&put16, &pcx16, &pcx256_demo, &pcx256_cutter, &line, &put256, &egademo, &vgademo})
    if (!g->values.empty()) measured.push_back(g);
  print_goals(measured);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> only(argv + 1, argv + argc);
  return bench::report_failure("bench_limit", [&] { return run(only); });
}
