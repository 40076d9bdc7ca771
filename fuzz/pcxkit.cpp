// framecut16's PCX kit onto a page of the EGA screen, compared with the reference
// display of the same file: the result code, all of video memory (both pages, the
// rows past the visible ones) and the whole DAC, and the registers at rest.
//
// Choices: byte 0 the page (bit 0); bytes 1-2 the buffer lent with PCXSETBUFFER (any
// size from 128 to 65528 bytes between guards; below 128 the kit's own, in a hole);
// bytes 3-6 the place, as signed words: a word below 8000h stands for a place about
// the screen (0 for 0), from -192 to 831 across and -96 to 415 down, any other for
// itself.
#include "cutters/framecut16/pcxkit.h"

#include <algorithm>

#include "fuzz/reference/reference.h"
#include "fuzz/target.h"

namespace {

int16_t place(uint16_t w, int span, int before) {
  return w & 0x8000 ? int16_t(w) : int16_t((w + before) % span - before);
}

int16_t kit_code(reference::KitResult r) {
  switch (r) {
    case reference::KitResult::Shown:
      return pcxkit::pcxSuccess;
    case reference::KitResult::EndedEarly:
      return pcxkit::pcxErrRead;
    case reference::KitResult::NotPcx:
      return pcxkit::pcxErrNotPcx;
    case reference::KitResult::NotSixteenColours:
      break;
  }
  return pcxkit::pcxErrColours;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pcxkit;
  fuzz::Input in(data, size);
  const int16_t page = in.take() & 1;
  const uint16_t lent = uint16_t(in.take_word() % (pc::kMaxBlockBytes + 1));
  const int16_t x = place(in.take_word(), 1024, 192), y = place(in.take_word(), 512, 96);
  fuzz::fresh_machine();
  const std::string path = fuzz::input_file(in.rest(), "PICTURE.PCX");
  fuzz::set_video_mode(pc::int10::kModeEga);
  // The map mask as the program's initgraph left it.
  pc::write_seq(pc::seq::kMapMask, 0xFF);
  guarded::Guards g;
  g.add();
  if (lent >= 128) {
    if (PCXSETBUFFER(pc::getmem(lent), lent) != pcxSuccess) fuzz::finding("a buffer refused");
    g.add();
  } else {
    g.hole(4096);
  }
  PCXSETDISPLAY(pcxEga640x350x16);
  pc::Adapter& a = pc::machine().adapter;
  std::copy(fuzz::planes_pattern().begin(), fuzz::planes_pattern().end(), a.planes.begin());
  static reference::Planes planes;
  planes = fuzz::planes_pattern();
  reference::Dac dac = a.dac;
  const int16_t want = kit_code(reference::kit_display(in.rest(), x, y, page, planes, dac));
  int16_t result = 0;
  fuzz::judge(guarded::read(
      g, [&] { result = PCXFILEDISPLAY(path.c_str(), x, y, page); },
      [&](guarded::Outcome& o) {
        if (result != want)
          o.fault = "returned " + std::to_string(result) + ", not " + std::to_string(want);
        else if (const std::string off = guarded::registers_not_at_rest(); !off.empty())
          o.fault = "registers not at rest: " + off;
        else if (const std::string d =
                     reference::picture_differs(planes, dac, a.planes.data(), a.dac);
                 !d.empty())
          o.fault = d;
      }));
  return 0;
}
