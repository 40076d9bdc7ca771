// framecut256's PCX decoder and palette reader onto the screen, whose memory past
// 64000 bytes must stay; its buffer lies in a hole between guard blocks.
#include "cutters/framecut256/pcx256_cutter.h"

#include "cutters/framecut256/mode13h.h"
#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_machine();
  const std::string path = fuzz::input_file({data, size}, "PICTURE.PCX");
  framecut256::InitMode13h();
  guarded::Guards g;
  g.add();
  g.hole(10000);
  guarded::fill_window();
  fuzz::judge(guarded::read(
                  g,
                  [&] {
                    framecut256::LoadPcx256(path);
                    framecut256::LoadPalette256(path);
                  },
                  [&](guarded::Outcome& o) {
                    if (!guarded::window_untouched(64000, 65536)) o.fault = "wrote past the screen";
                  }),
              {"Runtime error "});
  return 0;
}
