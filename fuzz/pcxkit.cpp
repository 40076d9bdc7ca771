// framecut16's PCX kit onto a page of the EGA screen. The first byte chooses the
// buffer (lent between guards, of one of a few sizes, or the kit's own in a hole),
// where the picture goes (on the screen, at its far corner, or off its top left)
// and the page.
#include "cutters/framecut16/pcxkit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pcxkit;
  fuzz::Input in(data, size);
  const uint8_t choice = in.take();
  fuzz::fresh_machine();
  const std::string path = fuzz::input_file(in.rest(), "PICTURE.PCX");
  fuzz::set_video_mode(pc::int10::kModeEga);
  // The map mask as the program's initgraph left it.
  pc::write_seq(2, 0xFF);
  guarded::Guards g;
  g.add();
  constexpr std::array<uint16_t, 4> kLent{0, 128, 333, 4096};  // 0: the kit's own
  if (const uint16_t lent = kLent[choice % 4]) {
    PCXSETBUFFER(pc::getmem(lent), lent);
    g.add();
  } else {
    g.hole(4096);
  }
  constexpr std::array<std::array<int16_t, 2>, 4> kPlaces{
      {{0, 0}, {610, 335}, {-30, -12}, {639, 349}}};
  const auto place = kPlaces[choice / 4 % 4];
  const int16_t page = int16_t(choice / 16 % 2);
  PCXSETDISPLAY(pcxEga640x350x16);
  // Every plane byte different from its neighbours, so that a stray write shows.
  static const std::vector<uint32_t> before = [] {
    std::vector<uint32_t> v(65536);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint32_t(i * 0x9E3779B9u);
    return v;
  }();
  pc::Adapter& a = pc::machine().adapter;
  std::copy(before.begin(), before.end(), a.planes.begin());
  int16_t result = 0;
  fuzz::judge(guarded::read(
      g, [&] { result = PCXFILEDISPLAY(path.c_str(), place[0], place[1], page); },
      [&](guarded::Outcome& o) {
        if (result != pcxSuccess && result != pcxErrRead && result != pcxErrNotPcx &&
            result != pcxErrColours)
          o.fault = "returned " + std::to_string(result);
        if (const std::string off = guarded::registers_not_at_rest(); !off.empty())
          o.fault = "registers not at rest: " + off;
        // Only the page's 350 rows of 80 bytes may change.
        const size_t from = size_t(page) * 0x8000, to = from + 350 * 80;
        if (std::memcmp(before.data(), a.planes.data(), from * 4) != 0 ||
            std::memcmp(before.data() + to, a.planes.data() + to, (before.size() - to) * 4) != 0)
          o.fault = "wrote off the page";
      }));
  return 0;
}
