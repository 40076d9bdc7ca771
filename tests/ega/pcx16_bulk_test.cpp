// A load whose plane lines go onto the page in bulk against the same load byte by
// byte: a watched bus takes every store the way the codes give them. The two must
// leave the same memory, registers, palette and virtual time, and show the same
// screens at every service that falls due during the load.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bgi/graphics.h"
#include "ega/pcx16.h"
#include "tests/bgi/bgi_fixture.h"
#include "tests/ega/pcx16_files.h"
#include "tests/support/bus_trace.h"

namespace {

using pcx16_test::Bytes;
using pcx16_test::Picture;

struct Case {
  Case(const char* w, Picture pic, Bytes codes, uint8_t pg, uint32_t buf = pc::kMaxBlockBytes,
       std::function<void()> before = {})
      : what(w), picture(pic), data(std::move(codes)), page(pg), buffer(buf), state(before) {}
  const char* what;
  Picture picture;
  Bytes data;
  uint8_t page;
  uint32_t buffer;              // the heap's largest block, the loader's buffer
  std::function<void()> state;  // registers or mode before the load
};

// Everything a load can change or show.
struct Outcome {
  std::vector<uint32_t> planes;
  std::vector<uint8_t> ram;
  std::array<uint8_t, 768> dac;
  std::array<uint8_t, pc::attr::kCount> attr;
  std::array<uint8_t, pc::seq::kCount> seq;
  std::array<uint8_t, pc::gc::kCount> gc;
  uint8_t seq_index, gc_index;
  uint32_t latches;
  uint64_t now_ns, services;
  std::vector<uint64_t> presented_ns;
  std::vector<std::vector<uint8_t>> snapshots;  // taken during the load, in turn
  std::vector<std::string> video_writes;        // what a watched bus saw
};

// Plane lines with long and short runs, single bytes and values of C0h and above:
// the tests' own pictures of runs and literals.
Bytes runs_and_literals() {
  return pcx16_test::encode(pcx16_test::sample_planes(350), 350);
}

// Every byte a code of its own: a literal, or a run of one for C0h and above.
Bytes single_bytes(const pcx16_test::Planes& planes, uint32_t rows) {
  Bytes out;
  for (uint32_t row = 0; row < rows; ++row)
    for (const Bytes& plane : planes)
      for (uint32_t col = 0; col < 80; ++col) {
        const uint8_t v = plane[row * 80 + col];
        if (v >= 0xC0) out.push_back(0xC1);
        out.push_back(v);
      }
  return out;
}

// Runs of 63 of the plane number across every plane line of a picture `planes` plane
// lines of `per_line` bytes high `lines` lines.
Bytes runs_across(uint8_t planes, uint16_t per_line, uint32_t lines) {
  Bytes out;
  const uint32_t total = uint32_t(planes) * per_line * lines;
  for (uint32_t i = 0; i < total; i += 63) {
    out.push_back(0xC0 + 63);
    out.push_back(uint8_t(0x10 + i / 63 % 40));
  }
  return out;
}

class Bulk : public bgi::test::Bgi {
 protected:
  Outcome load(const Case& c, bool watched) {
    TestMachine t;
    start();
    for (uint32_t i = 0; i < 65536; ++i) adapter().planes[i] = i * 0x9E3779B1u;
    if (c.buffer < pc::kMaxBlockBytes)
      while (pc::maxavail() > c.buffer)
        pc::getmem(std::min(pc::maxavail() - c.buffer, pc::kMaxBlockBytes));
    if (c.state) c.state();
    pcx16_test::write_file("BULK.PCX", pcx16_test::file_bytes(c.picture, c.data));
    // A snapshot every half millisecond of the load, and the retraces presented.
    std::vector<pc::ScriptEvent> script;
    for (int i = 1; i <= 60; ++i) {
      pc::ScriptEvent e;
      e.time_ns = t.m.clock.now_ns + uint64_t(i) * 500'000;
      e.event.kind = pc::InputEvent::Kind::Snapshot;
      e.event.path = std::to_string(i);
      script.push_back(e);
    }
    t.host.frames = true;
    t.set_script(script);

    Outcome o;
    std::optional<pc::test::BusTrace> trace;
    if (watched) trace.emplace();
    ega::LoadPcx16("BULK.PCX", c.page);
    if (trace) {
      for (const std::string& line : trace->registers_and_video())
        if (line.rfind("write ", 0) == 0) o.video_writes.push_back(line);
      trace.reset();
    }
    const pc::Adapter& a = adapter();
    o.planes.assign(a.planes.begin(), a.planes.end());
    o.ram.assign(t.m.ram(), t.m.ram() + pc::kMemorySize);
    o.dac = a.dac;
    o.attr = a.attr;
    o.seq = a.seq;
    o.gc = a.gc.reg;
    o.seq_index = a.seq_index;
    o.gc_index = a.gc_index;
    o.latches = a.latches;
    o.now_ns = t.m.clock.now_ns;
    o.services = t.m.services();
    o.presented_ns = t.host.presented_ns;
    for (const auto& [path, screen] : t.host.snapshots) o.snapshots.push_back(screen.pixels);
    return o;
  }

  static void expect_same(const Outcome& bulk, const Outcome& bytes) {
    for (uint32_t off = 0; off < 65536; ++off)
      ASSERT_EQ(bulk.planes[off], bytes.planes[off]) << "planes at " << off;
    EXPECT_TRUE(bulk.ram == bytes.ram) << "conventional and text memory";
    EXPECT_EQ(bulk.dac, bytes.dac);
    EXPECT_EQ(bulk.attr, bytes.attr);
    EXPECT_EQ(bulk.seq, bytes.seq);
    EXPECT_EQ(bulk.gc, bytes.gc);
    EXPECT_EQ(bulk.seq_index, bytes.seq_index);
    EXPECT_EQ(bulk.gc_index, bytes.gc_index);
    EXPECT_EQ(bulk.latches, bytes.latches);
    EXPECT_EQ(bulk.now_ns, bytes.now_ns) << "virtual time";
    EXPECT_EQ(bulk.services, bytes.services);
    EXPECT_EQ(bulk.presented_ns, bytes.presented_ns);
    ASSERT_EQ(bulk.snapshots.size(), bytes.snapshots.size());
    for (size_t i = 0; i < bulk.snapshots.size(); ++i)
      EXPECT_TRUE(bulk.snapshots[i] == bytes.snapshots[i]) << "snapshot " << i;
  }
};

TEST_F(Bulk, TheBulkPathAndTheByteByBytePathAgree) {
  Picture tall;
  tall.vres = 480;
  tall.ymax = 479;
  Picture wide;
  wide.nplanes = 5;
  wide.bytes_per_line = 100;
  wide.vres = 200;
  Picture narrow;
  narrow.nplanes = 3;
  narrow.bytes_per_line = 37;
  // Literal bytes up to the last byte of a 20000-byte load, a count byte, then runs
  // that cross plane and scan lines.
  const Bytes literal_then_runs = pcx16_test::encode_literal_then_runs(19999);
  const Bytes whole = runs_and_literals(), cut(whole.begin(), whole.begin() + 30001);
  const std::vector<Case> cases = {
      {"runs and literals, page 0", {}, whole, 0},
      {"runs and literals, page 1", {}, whole, 1},
      {"single bytes", {}, single_bytes(pcx16_test::sample_planes(350), 350), 1},
      {"runs across plane and scan lines", {}, runs_across(4, 80, 350), 0},
      {"a count byte ends a 20000-byte load", {}, literal_then_runs, 1, 20000},
      {"loads of 8 bytes", {}, literal_then_runs, 0, 8},
      {"480 lines", tall, pcx16_test::encode(pcx16_test::sample_planes(480), 480), 1},
      {"5 planes of 100 bytes", wide, runs_across(5, 100, 200), 0},
      {"3 planes of 37 bytes, loads of 1000", narrow, runs_across(3, 37, 350), 1, 1000},
      {"cut off inside a plane line", {}, cut, 0},
      {"set/reset, bit mask and XOR",
       {},
       runs_and_literals(),
       1,
       pc::kMaxBlockBytes,
       [] {
         pc::write_gc(pc::gc::kSetReset, 0x05);
         pc::write_gc(pc::gc::kEnableSetReset, 0x03);
         pc::write_gc(pc::gc::kBitMask, 0x3C);
         pc::write_gc(pc::gc::kDataRotate, 0x1A);
       }},
      {"write mode 2",
       {},
       runs_and_literals(),
       0,
       pc::kMaxBlockBytes,
       [] { pc::write_gc(pc::gc::kMode, 0x02); }},
      // The bulk path refuses these: the page outside the A000h window, another mode.
      {"page 2, in text memory", {}, runs_and_literals(), 2},
      {"mode 13h", {}, runs_and_literals(), 0, pc::kMaxBlockBytes, [] { set_video_mode(0x13); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome bulk = load(c, false), bytes = load(c, true);
    expect_same(bulk, bytes);
    EXPECT_FALSE(bulk.snapshots.empty());
  }
}

// A watched bus sees each byte stored, in the order of the codes, one at a time: a
// picture of single codes only (a block fill is not told to the bus).
TEST_F(Bulk, AWatchedBusSeesEveryByteStored) {
  const pcx16_test::Planes planes = pcx16_test::sample_planes(350);
  const Case c{"single bytes", {}, single_bytes(planes, 350), 1};
  const Outcome watched = load(c, true);
  std::vector<std::string> expected;
  char line[40];
  for (uint32_t row = 0; row < 350; ++row)
    for (uint32_t p = 0; p < 4; ++p)
      for (uint32_t col = 0; col < 80; ++col) {
        const uint32_t off = row * 80 + col;
        std::snprintf(line, sizeof line, "write %05Xh <- %02Xh", 0xA8000 + off, planes[p][off]);
        expected.push_back(line);
      }
  EXPECT_EQ(watched.video_writes, expected);
}

}  // namespace
