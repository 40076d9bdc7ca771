// LoadSprites256, then every sprite of the set drawn at places on and off the target:
// each edge of the target, and one pixel inside and outside it, in both directions.
// The first byte chooses the target (the screen, or a VBlock of an odd size between
// guards), the second how the places across and down are paired.
#include "vga/sprites256.h"

#include <algorithm>
#include <array>
#include <utility>

#include "fuzz/target.h"
#include "fuzz/vga_target.h"
#include "vga/screen256.h"

namespace {

// Places of a sprite `s` long on a target `t` long: wholly out, one pixel in, flush,
// one pixel out, and the extremes of the coordinate.
std::array<int16_t, 11> places(int32_t s, int32_t t) {
  const auto c = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
  return {c(-s),    c(-s + 1),    c(-1),    0,    1,       c(t - s - 1),
          c(t - s), c(t - s + 1), c(t - 1), c(t), c(32767)};
}

// A sprite drawn as the package draws it; in the fuzz build's own check that its
// guards see a stray pixel, on a target one row taller than it is, as a clip that
// lets the row below the target's bottom edge through would draw it.
void put(pc::FarPtr s, int16_t x, int16_t y) {
#ifdef A000_FUZZ_BROKEN_CLIP
  uint16_t& height = vga::screen256().TargetHeight;
  ++height;
  vga::PutSprite256(s, x, y);
  --height;
#else
  vga::PutSprite256(s, x, y);
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  constexpr std::array<std::pair<uint16_t, uint16_t>, 6> kTargets{
      {{0, 0}, {1, 1}, {16, 12}, {7, 33}, {320, 3}, {255, 255}}};  // 0 x 0: the screen
  const uint16_t t = in.take() % kTargets.size();
  const uint16_t w = kTargets[t].first, h = kTargets[t].second;
  const uint8_t pairing = in.take();
  fuzz::fresh_machine();
  const std::string path = fuzz::input_file(in.rest(), "SPRITES.SPR");
  guarded::Guards g;
  const uint8_t b = fuzz::vga_target(g, w, h);
  g.hole(65528);
  vga::SetTarget(b);
  guarded::fill_window();
  vga::SpriteSet256 set;
  fuzz::judge(
      guarded::read(
          g, [&] { vga::LoadSprites256(set, path); },
          [&](guarded::Outcome& o) {
            const auto& screen = vga::screen256();
            for (uint8_t i = 0; i < set.Count; ++i) {
              const pc::FarPtr s = set.Sprites[i];
              const uint16_t sw = vga::SpriteWidth256(s), sh = vga::SpriteHeight256(s);
              if (4 + uint32_t(sw) * sh > set.Sizes[i])
                o.fault = "sprite " + std::to_string(i + 1) + " is shorter than its pixels";
              const auto xs = places(sw, screen.TargetWidth);
              const auto ys = places(sh, screen.TargetHeight);
              for (size_t k = 0; k < xs.size(); ++k) put(s, xs[k], ys[(k + pairing) % ys.size()]);
              pc::freemem(s, set.Sizes[i]);
            }
            // A fatal end leaves mode 13h, which clears the screen.
            if (!o.ended && !guarded::window_untouched(w ? 0 : 64000, 65536))
              o.fault = w ? "drew on the screen" : "drew past the screen";
          }),
      {"File not found ", "Reading error in ", "Too many sprites in ", "Not enough memory :"});
  return 0;
}
