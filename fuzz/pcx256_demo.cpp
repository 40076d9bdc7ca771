// vgademo's PCX decoder and palette reader, into the screen or into a block of any
// size between guard blocks (the first four bytes choose), compared with the reference
// decoding of the same file: the target and the rest of the screen's memory byte for
// byte, ScreenPalette (the file's last 768 bytes scaled, or as it was for a file too
// short to hold them) and the DAC, which this variant leaves alone.
#include "fuzz/reference/reference.h"
#include "fuzz/target.h"
#include "fuzz/vga_target.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const fuzz::TargetSize t = fuzz::take_target_size(in, pc::kMaxBlockBytes);
  fuzz::fresh_machine();
  const std::string path = fuzz::input_file(in.rest(), "PICTURE.PCX");
  guarded::Guards g;
  const uint8_t b = fuzz::vga_target(g, t.w, t.h);
  g.hole(10000);
  vga::SetTarget(b);
  guarded::fill_window();

  pc::Adapter& a = pc::machine().adapter;
  const uint8_t* window = a.bytes();
  std::vector<uint8_t> want_window(window, window + 65536);
  std::vector<uint8_t> want_block = t.w ? fuzz::block_bytes(b) : std::vector<uint8_t>{};
  const uint16_t width = vga::screen256().TargetWidth, height = vga::screen256().TargetHeight;
  reference::decode_pcx256(in.rest(),
                           t.w ? std::span<uint8_t>(want_block) : std::span<uint8_t>(want_window),
                           width, height, false);
  const reference::Dac dac = a.dac;
  const reference::Dac palette =
      reference::pcx256_palette(in.rest()).value_or(vga::screen256().ScreenPalette);

  fuzz::judge(guarded::read(
      g,
      [&] {
        vga::LoadPcx256(path);
        vga::LoadPalette256(path);
      },
      [&](guarded::Outcome& o) {
        if (t.w) {
          const std::vector<uint8_t> now = fuzz::block_bytes(b);
          if (const std::string d =
                  fuzz::bytes_differ(want_block.data(), now.data(), now.size(), width);
              !d.empty())
            o.fault = "the block differs: " + d;
        }
        if (const std::string d =
                fuzz::bytes_differ(want_window.data(), window, want_window.size(), 320);
            !d.empty())
          o.fault = std::string(t.w ? "the screen changed: " : "the picture differs: ") + d;
        else if (const std::string p =
                     reference::dac_differs(palette, vga::screen256().ScreenPalette);
                 !p.empty())
          o.fault = "ScreenPalette differs: " + p;
        else if (a.dac != dac)
          o.fault = "the DAC changed";
      }));
  return 0;
}
