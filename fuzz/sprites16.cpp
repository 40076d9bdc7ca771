// LoadSprites16, then every sprite of the set drawn with PutSprite16 through a sprite
// window at places on and off the screen and about the window's edges; then the same
// file as the mouse pointer's set, with the mouse moved to the corners and past them,
// hidden, shown again and taken away. Each step is compared with the reference
// reading of the file: the set holds the file's records, all of video memory (both
// pages, the rows past the visible ones) is what the reference drawing makes of it,
// and while the pointer is shown the visual page holds the pointer sprite drawn at the
// mouse position less the hot spot.
//
// Choices: byte 0 the page drawn on (bit 0), the pointer's sprite (bits 1-2, 0: none)
// and the driver's range (bit 3: far past the screen); byte 1 how the places across
// and down are paired; bytes 2-9 the window's corners and 10-13 the hot spot, as
// signed words.
#include "ega/sprites16.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "ega/egapages.h"
#include "ega/mouse16.h"
#include "fuzz/reference/reference.h"
#include "fuzz/target.h"

namespace {

using reference::kEgaHeight;
using reference::kEgaWidth;

// Places of a sprite `s` long on a screen `t` long with a window from lo to hi: wholly
// out, one pixel in, flush and one pixel out at each edge of the screen and of the
// window, and the extremes of the coordinate.
std::array<int16_t, 20> places(int32_t s, int32_t t, int32_t lo, int32_t hi) {
  const auto c = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
  return {-32768,    c(-s),         c(-s + 1),     c(-1),     0,
          1,         c(lo - s),     c(lo - s + 1), c(lo - 1), c(lo),
          c(hi - s), c(hi - s + 1), c(hi),         c(hi + 1), c(t - s - 1),
          c(t - s),  c(t - s + 1),  c(t - 1),      c(t),      32767};
}

// "" when the set holds the reference's records, each in a block of its size.
std::string set_differs(const ega::SpriteSet16& set,
                        const std::vector<std::vector<uint8_t>>& records) {
  if (set.Count != int16_t(records.size()))
    return "a set of " + std::to_string(set.Count) + " sprites, not " +
           std::to_string(records.size());
  std::vector<uint8_t> block;
  for (size_t i = 0; i < records.size(); ++i) {
    block.resize(set.Sizes[i]);
    pc::machine().read_block(set.Sprites[i], block.data(), block.size());
    if (block != records[i]) return "sprite " + std::to_string(i + 1) + " is not its record";
  }
  return "";
}

void move_mouse(int x, int y) {
  pc::InputEvent e;
  e.kind = pc::InputEvent::Kind::MouseMove;
  e.x = x;
  e.y = y;
  pc::machine().deliver(e);
}

void mouse_range(uint16_t function, int16_t lo, int16_t hi) {
  pc::Regs r;
  r.ax = function;
  r.cx = uint16_t(lo);
  r.dx = uint16_t(hi);
  pc::intr(pc::vec::kMouse, r);
}

// The registers at rest; the pointer's routines may leave the read map select at 3.
std::string not_at_rest(bool after_pointer) {
  if (std::string off = guarded::registers_not_at_rest(); !off.empty()) return off;
  const uint8_t map = pc::machine().adapter.gc.reg[pc::gc::kReadMapSelect];
  if (map != 0 && !(after_pointer && map == 3)) return "read map " + std::to_string(map);
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t flags = in.take();
  const int16_t page = flags & 1;
  const size_t pointer_sprite = flags >> 1 & 3;
  const bool wide_range = flags >> 3 & 1;
  const uint8_t pairing = in.take();
  const int16_t x1 = int16_t(in.take_word()), y1 = int16_t(in.take_word());
  const int16_t x2 = int16_t(in.take_word()), y2 = int16_t(in.take_word());
  const int16_t hot_x = int16_t(in.take_word()), hot_y = int16_t(in.take_word());
  const reference::Window window = reference::screen_window(x1, y1, x2, y2);
  const auto records = reference::planar_set(in.rest());

  fuzz::fresh_machine();
  const std::string path = fuzz::input_file(in.rest(), "SPRITES.SPR");
  fuzz::set_video_mode(pc::int10::kModeEga);
  pc::write_seq(pc::seq::kMapMask, 0xFF);  // as the BGI leaves it
  ega::egapages().ActivePage = page;
  ega::egapages().VisualPage = int16_t(1 - page);
  ega::SetSpriteWindow16(x1, y1, x2, y2);

  guarded::Guards g;
  g.add();
  g.hole(pc::kMaxBlockBytes);
  pc::Adapter& a = pc::machine().adapter;
  std::copy(fuzz::planes_pattern().begin(), fuzz::planes_pattern().end(), a.planes.begin());
  static reference::Planes want;
  want = fuzz::planes_pattern();
  const auto differs = [&](const reference::Planes& w) {
    return reference::planes_differ(w, a.planes.data(), 0, reference::kAddresses);
  };
  ega::SpriteSet16 set;
  fuzz::judge(guarded::read(
      g, [&] { ega::LoadSprites16(set, path); },
      [&](guarded::Outcome& o) {
        if (o.ended) return;
        if (o.fault = set_differs(set, records); !o.fault.empty()) return;
        // Each sprite at every third place across, the next sprite at the next third,
        // so that a set of three or more takes every place.
        for (size_t i = 0; i < records.size(); ++i) {
          const reference::Bytes s = records[i];
          const auto xs = places(8 * s[0], kEgaWidth, window.x1, window.x2);
          const auto ys = places(s[1], kEgaHeight, window.y1, window.y2);
          for (size_t k = (pairing + i) % 3; k < xs.size(); k += 3) {
            const int16_t x = xs[k], y = ys[(k + pairing / 3) % ys.size()];
            ega::PutSprite16(x, y, set.Sprites[i]);
            reference::draw_planar(want, page, x, y, s, window);
          }
        }
        if (o.fault = not_at_rest(false); !o.fault.empty()) return;
        if (const std::string d = differs(want); !d.empty()) {
          o.fault = "the sprites drawn differ: " + d;
          return;
        }

        // The pointer draws on the visual page only, and taking it away puts back
        // every byte it covered.
        static reference::Planes shown;
        const std::vector<uint8_t>* pointer =
            pointer_sprite >= 1 && pointer_sprite <= records.size() &&
                    reference::pointer_fits(records[pointer_sprite - 1])
                ? &records[pointer_sprite - 1]
                : nullptr;
        const auto pointer_differs = [&](const char* when) -> std::string {
          shown = want;
          if (pointer) {
            const pc::Machine& mm = pc::machine();
            // The driver's coordinates less the hot spot, in 16 bits as they are kept.
            const int16_t px = int16_t(mm.mouse.x - hot_x), py = int16_t(mm.mouse.y - hot_y);
            reference::draw_planar(shown, 1 - page, px, py, *pointer, window);
          }
          const std::string d = differs(shown);
          return d.empty() ? "" : std::string("the pointer ") + when + " differs: " + d;
        };
        ega::Mouse16State& m = ega::mouse16();
        ega::LoadSprites16(m.PointerSprites, path);
        if (o.fault = set_differs(m.PointerSprites, records); !o.fault.empty()) return;
        m.PointerSprite = uint16_t(pointer_sprite);
        m.HotX = hot_x;
        m.HotY = hot_y;
        ega::InitPointer16();
        if (o.fault = pointer_differs("as installed"); !o.fault.empty()) return;
        if (wide_range) {
          mouse_range(pc::int33::kSetColumnRange, -700, 1400);
          mouse_range(pc::int33::kSetRowRange, -400, 800);
        }
        constexpr std::array<std::array<int, 2>, 6> kCorners{
            {{0, 0}, {639, 0}, {639, 349}, {0, 349}, {-700, -400}, {1400, 800}}};
        for (const auto& [x, y] : kCorners) {
          move_mouse(x, y);
          if (o.fault = pointer_differs("moved"); !o.fault.empty()) return;
        }
        ega::HidePointer16();
        if (const std::string d = differs(want); !d.empty()) {
          o.fault = "hiding the pointer left the screen changed: " + d;
          return;
        }
        ega::ShowPointer16();
        if (o.fault = pointer_differs("shown again"); !o.fault.empty()) return;
        move_mouse(320, 175);
        if (o.fault = pointer_differs("moved to the middle"); !o.fault.empty()) return;
        ega::DonePointer16();
        ega::FreeSprites16(set);
        if (ega::egapages().ActivePage != page) o.fault = "the page drawn on changed";
        if (const std::string d = differs(want); !d.empty())
          o.fault = "the pointer left the screen changed: " + d;
        if (const std::string off = not_at_rest(true); !off.empty())
          o.fault = "registers not at rest after the pointer: " + off;
        if (m.PointerInstalled || pc::machine().mouse.event_mask != 0 ||
            !pc::machine().mouse.event_routine.is_nil())
          o.fault = "the pointer's event routine is still installed";
      }));
  return 0;
}
