// vgademo's PCX decoder and palette reader, into the screen or into a VBlock of an
// odd size between guard blocks; the first byte chooses the target.
#include <array>
#include <utility>

#include "fuzz/target.h"
#include "fuzz/vga_target.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  // 0 x 0 is the screen itself.
  constexpr std::array<std::pair<uint16_t, uint16_t>, 8> kTargets{
      {{0, 0}, {1, 1}, {3, 5}, {17, 9}, {121, 7}, {319, 3}, {33, 201}, {320, 199}}};
  const uint16_t t = in.take() % kTargets.size();
  const uint16_t w = kTargets[t].first, h = kTargets[t].second;
  fuzz::fresh_machine();
  const std::string path = fuzz::input_file(in.rest(), "PICTURE.PCX");
  guarded::Guards g;
  const uint8_t b = fuzz::vga_target(g, w, h);
  g.hole(10000);
  vga::SetTarget(b);
  guarded::fill_window();
  fuzz::judge(guarded::read(
      g,
      [&] {
        vga::LoadPcx256(path);
        vga::LoadPalette256(path);
      },
      [&](guarded::Outcome& o) {
        if (!guarded::window_untouched(w ? 0 : 64000, 65536))
          o.fault = w ? "wrote to the screen" : "wrote past the screen";
      }));
  return 0;
}
