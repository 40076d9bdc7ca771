// LoadPcx16 onto page 0 or 1, compared with a second decoding of the same file. The
// loader reads through one buffer as large as the heap's largest block, so the heap is
// shaped first: its largest free block is a hole between guards of a size that the
// second and third bytes choose (every multiple of 8 from 8 to 65528 bytes), and no
// other byte of the heap is free. The first byte chooses the page.
//
// After the load all of video memory (both pages, the rows past the visible ones), the
// whole DAC and the attribute palette must be what the reference decoding makes of
// the picture, and the registers at rest with the map mask at exactly 0Fh.
#include "ega/pcx16.h"

#include <algorithm>
#include <vector>

#include "bgi/driver_file.h"
#include "bgi/graphics.h"
#include "fuzz/reference/reference.h"
#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t page = in.take() & 1;
  const uint16_t choice = in.take_word();
  const uint32_t hole = 8 * (1 + choice % (pc::kMaxBlockBytes / 8));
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

  // The hole is taken between guards while the rest of the heap is taken too, then
  // given back: the only free block left.
  guarded::Guards g;
  g.add();
  const pc::FarPtr in_hole = pc::getmem(hole);
  g.add();
  while (pc::maxavail() > 0) pc::getmem(std::min(pc::maxavail(), pc::kMaxBlockBytes));
  pc::freemem(in_hole, hole);

  pc::Adapter& a = pc::machine().adapter;
  std::copy(fuzz::planes_pattern().begin(), fuzz::planes_pattern().end(), a.planes.begin());
  const auto attr_before = a.attr;
  static reference::Planes planes;
  planes = fuzz::planes_pattern();
  reference::Dac dac = a.dac;
  reference::load_pcx16(in.rest(), page, planes, dac);

  fuzz::judge(guarded::read(
      g, [&] { ega::LoadPcx16(path, page); },
      [&](guarded::Outcome& o) {
        if (const std::string off = guarded::registers_not_at_rest(0x0F); !off.empty())
          o.fault = "registers not at rest: " + off;
        else if (a.gc.reg[pc::gc::kReadMapSelect] != 0)
          o.fault = "read map " + std::to_string(a.gc.reg[pc::gc::kReadMapSelect]);
        else if (const std::string d =
                     reference::picture_differs(planes, dac, a.planes.data(), a.dac);
                 !d.empty())
          o.fault = d;
        else if (a.attr != attr_before)
          o.fault = "the attribute palette changed";
      }));
  return 0;
}
