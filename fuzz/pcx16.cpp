// LoadPcx16 onto page 0 or 1. The loader reads through one buffer as large as the
// heap's largest block, so the heap is shaped first: its largest free block is a hole
// between guards, of a size the first byte chooses (down to the heap's 8 bytes), and
// every other free byte is taken. The first byte also chooses the page.
#include "ega/pcx16.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "bgi/driver_file.h"
#include "bgi/graphics.h"
#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t choice = in.take();
  const uint8_t page = choice & 1;
  constexpr std::array<uint16_t, 8> kHoles{8, 40, 136, 1000, 2500, 4000, 30000, pc::kMaxBlockBytes};
  const uint16_t hole = kHoles[choice / 2 % kHoles.size()];
  fuzz::fresh_machine();
  const std::string path = fuzz::input_file(in.rest(), "PICTURE.PCX");
  // The palette goes through the BGI, which the program starts with its driver file.
  static const bool driver_written = [] {
    fuzz::input_file(bgi::encode_driver_file(bgi::ega_vga_driver()), "EGAVGA.BGI");
    return true;
  }();
  (void)driver_written;
  int driver = bgi::EGA, mode = bgi::EGAHI;
  bgi::initgraph(&driver, &mode, fuzz::scratch_dir().c_str());
  if (driver != bgi::EGA) fuzz::finding("initgraph failed with " + std::to_string(driver));

  guarded::Guards g;
  g.add();
  g.hole(hole);
  // The rest of the heap in blocks, until the hole is its largest free block.
  while (pc::maxavail() > hole) pc::getmem(std::min(pc::maxavail(), pc::kMaxBlockBytes));

  // Every plane byte of both pages different from its neighbours, so that a stray
  // write shows, the rows past 349 and the other page included.
  static const std::vector<uint32_t> before = [] {
    std::vector<uint32_t> v(65536);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint32_t(i * 0x9E3779B9u);
    return v;
  }();
  pc::Adapter& a = pc::machine().adapter;
  std::copy(before.begin(), before.end(), a.planes.begin());
  fuzz::judge(guarded::read(
      g, [&] { ega::LoadPcx16(path, page); },
      [&](guarded::Outcome& o) {
        if (const std::string off = guarded::registers_not_at_rest(0x0F); !off.empty())
          o.fault = "registers not at rest: " + off;
        else if (a.gc.reg[pc::gc::kReadMapSelect] != 0)
          o.fault = "read map " + std::to_string(a.gc.reg[pc::gc::kReadMapSelect]);
        // Only the page's 350 rows of 80 bytes may change.
        const size_t from = size_t(page) * 0x8000, to = from + 350 * 80;
        if (std::memcmp(before.data(), a.planes.data(), from * 4) != 0 ||
            std::memcmp(before.data() + to, a.planes.data() + to, (before.size() - to) * 4) != 0)
          o.fault = "wrote off the page";
      }));
  return 0;
}
