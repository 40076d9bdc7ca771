// LoadSprites256, then every sprite of the set drawn at places on and off the target:
// each edge of the target, and one pixel inside and outside it, in both directions.
// Compared with the reference reading of the file: the program ends with the line the
// reference expects, or the set holds the file's records, and after the drawing the
// target and the rest of the screen's memory are what the reference drawing makes of
// them, byte for byte.
//
// Choices: bytes 0-3 the target (the screen, or a block of any size between guards),
// byte 4 how the places across and down are paired.
#include "vga/sprites256.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fuzz/reference/reference.h"
#include "fuzz/target.h"
#include "fuzz/vga_target.h"
#include "vga/screen256.h"

namespace {

constexpr uint32_t kLargestBlock = pc::kMaxBlockBytes;

// Places of a sprite `s` long on a target `t` long: wholly out, one pixel in, flush,
// one pixel out, and the extremes of the coordinate.
std::array<int16_t, 11> places(int32_t s, int32_t t) {
  const auto c = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
  return {c(-s),    c(-s + 1),    c(-1),    0,    1,       c(t - s - 1),
          c(t - s), c(t - s + 1), c(t - 1), c(t), c(32767)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const fuzz::TargetSize t = fuzz::take_target_size(in, kLargestBlock);
  const uint8_t pairing = in.take();
  fuzz::fresh_machine();
  const std::string path = fuzz::input_file(in.rest(), "SPRITES.SPR");
  guarded::Guards g;
  const uint8_t b = fuzz::vga_target(g, t.w, t.h);
  g.hole(kLargestBlock);
  vga::SetTarget(b);
  guarded::fill_window();
  const uint8_t* window = pc::machine().adapter.bytes();
  std::vector<uint8_t> want_window(window, window + 65536);
  std::vector<uint8_t> want_block = t.w ? fuzz::block_bytes(b) : std::vector<uint8_t>{};
  const uint16_t width = vga::screen256().TargetWidth, height = vga::screen256().TargetHeight;
  const std::span<uint8_t> want_target =
      t.w ? std::span<uint8_t>(want_block) : std::span<uint8_t>(want_window).first(64000);
  if (std::min(pc::maxavail(), pc::kMaxBlockBytes) != kLargestBlock)
    fuzz::finding("the heap has no block of the largest size");
  const reference::BppSet ref = reference::bpp_set(in.rest(), path.substr(0, 79), kLargestBlock);

  vga::SpriteSet256 set;
  fuzz::judge(guarded::read(
                  g, [&] { vga::LoadSprites256(set, path); },
                  [&](guarded::Outcome& o) {
                    const std::string& said = pc::machine().output();
                    if (o.ended || !ref.fatal.empty()) {
                      if (said != ref.fatal + "\r\n")
                        o.fault = "the loader said \"" + said + "\", not \"" + ref.fatal + "\"";
                      return;
                    }
                    if (set.Count != ref.records.size()) {
                      o.fault = "a set of " + std::to_string(set.Count) + " sprites, not " +
                                std::to_string(ref.records.size());
                      return;
                    }
                    std::vector<uint8_t> block;
                    for (uint8_t i = 0; i < set.Count; ++i) {
                      const pc::FarPtr s = set.Sprites[i];
                      block.resize(set.Sizes[i]);
                      pc::machine().read_block(s, block.data(), block.size());
                      if (block != ref.records[i]) {
                        o.fault = "sprite " + std::to_string(i + 1) + " is not its record";
                        return;
                      }
                      const uint16_t sw = reference::word(block, 0), sh = reference::word(block, 2);
                      const auto xs = places(sw, width);
                      const auto ys = places(sh, height);
                      for (size_t k = 0; k < xs.size(); ++k) {
                        const int16_t x = xs[k], y = ys[(k + pairing) % ys.size()];
                        vga::PutSprite256(s, x, y);
                        reference::draw_bpp(want_target, width, height, x, y, block);
                      }
                      pc::freemem(s, set.Sizes[i]);
                    }
                    if (t.w) {
                      const std::vector<uint8_t> now = fuzz::block_bytes(b);
                      if (const std::string d =
                              fuzz::bytes_differ(want_block.data(), now.data(), now.size(), width);
                          !d.empty())
                        o.fault = "the block drawn differs: " + d;
                    }
                    if (const std::string d =
                            fuzz::bytes_differ(want_window.data(), window, want_window.size(), 320);
                        !d.empty())
                      o.fault =
                          std::string(t.w ? "the screen changed: " : "the screen drawn differs: ") +
                          d;
                  }),
              {"Reading error in ", "Too many sprites in ", "Not enough memory :"});
  return 0;
}
