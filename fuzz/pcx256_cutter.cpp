// framecut256's PCX decoder and palette reader onto the screen, compared with the
// reference decoding of the same file in the cutter's variant (colour 0 keeps the
// screen's pixels): the screen's memory byte for byte, ScreenPalette, and the DAC,
// which this variant loads from it. Its buffer lies in a hole between guard blocks.
#include "cutters/framecut256/pcx256_cutter.h"

#include "cutters/framecut256/mode13h.h"
#include "fuzz/reference/reference.h"
#include "fuzz/target.h"
#include "fuzz/vga_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const reference::Bytes file(data, size);
  fuzz::fresh_machine();
  const std::string path = fuzz::input_file(file, "PICTURE.PCX");
  framecut256::InitMode13h();
  guarded::Guards g;
  g.add();
  g.hole(10000);
  guarded::fill_window();

  pc::Adapter& a = pc::machine().adapter;
  const uint8_t* window = a.bytes();
  std::vector<uint8_t> want(window, window + 65536);
  reference::decode_pcx256(file, want, 320, 200, true);
  const std::optional<reference::Dac> palette = reference::pcx256_palette(file);
  const reference::Dac screen_palette = palette.value_or(framecut256::mode13h().ScreenPalette);
  const reference::Dac dac = palette.value_or(a.dac);

  fuzz::judge(
      guarded::read(
          g,
          [&] {
            framecut256::LoadPcx256(path);
            framecut256::LoadPalette256(path);
          },
          [&](guarded::Outcome& o) {
            if (const std::string d = fuzz::bytes_differ(want.data(), window, want.size(), 320);
                !d.empty())
              o.fault = "the picture differs: " + d;
            else if (const std::string p = reference::dac_differs(
                         screen_palette, framecut256::mode13h().ScreenPalette);
                     !p.empty())
              o.fault = "ScreenPalette differs: " + p;
            else if (const std::string c = reference::dac_differs(dac, a.dac); !c.empty())
              o.fault = "the DAC differs: " + c;
          }),
      {"Runtime error "});
  return 0;
}
