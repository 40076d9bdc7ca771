// LoadSprites16, then every sprite of the set drawn with PutSprite16 at places on and
// off the screen (each edge, one pixel inside and outside it, and the extremes of the
// coordinates) through a sprite window; then the same file as the mouse pointer's
// set, with the mouse moved to the corners and past them, hidden, shown again and
// taken away. The first byte chooses the window and the page drawn on, the second
// how the places across and down are paired, the third the pointer's sprite, its
// hot spot and the driver's range.
#include "ega/sprites16.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "ega/egapages.h"
#include "ega/mouse16.h"
#include "fuzz/target.h"

namespace {

constexpr int kWidth = 640, kHeight = 350;
constexpr size_t kPageWords = 0x8000;  // one page's addresses, four planes each

struct Window {
  int16_t x1, y1, x2, y2;
};
// The whole screen, odd edges, single pixels at the corners, corners off the screen
// (taken to its edges), one byte column, two pixels across a column boundary, and
// corners the wrong way round (an empty window).
constexpr std::array<Window, 8> kWindows{{{0, 0, 639, 349},
                                          {13, 20, 602, 200},
                                          {0, 0, 0, 0},
                                          {639, 349, 639, 349},
                                          {-100, -300, 700, 400},
                                          {96, 50, 103, 57},
                                          {7, 0, 8, 349},
                                          {300, 100, 290, 90}}};

struct Hot {
  int16_t x, y;
};
constexpr std::array<Hot, 4> kHotSpots{{{0, 0}, {5, 3}, {-20, -9}, {300, 200}}};

// Places of a sprite `s` long on a screen `t` long: wholly out, one pixel in, flush,
// one pixel out, and the extremes of the coordinate.
std::array<int16_t, 12> places(int32_t s, int32_t t) {
  const auto c = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
  return {-32768,       c(-s),    c(-s + 1),    c(-1),    0,    1,
          c(t - s - 1), c(t - s), c(t - s + 1), c(t - 1), c(t), 32767};
}

// Whether `n` words at a and b are the same.
bool same(const uint32_t* a, const uint32_t* b, size_t n) {
  return std::memcmp(a, b, n * sizeof(uint32_t)) == 0;
}

// "" when the page drawn on changed only at pixels inside the window (its corners
// taken to the screen's edges, as the window takes them), and the other page and the
// rows past the visible ones did not change at all. Compared a run of bytes at a
// time, with a pixel mask only for the window's edge columns.
std::string outside_window(const uint32_t* before, const uint32_t* now, const Window& w,
                           int16_t page) {
  constexpr size_t kRow = kWidth / 8, kVisible = kRow * kHeight;
  const size_t other = size_t(1 - page) * kPageWords;
  if (!same(before + other, now + other, kPageWords)) return "drew on the other page";
  before += size_t(page) * kPageWords;
  now += size_t(page) * kPageWords;
  if (!same(before + kVisible, now + kVisible, kPageWords - kVisible)) return "drew past row 349";
  const int x1 = std::clamp<int>(w.x1, 0, kWidth - 1), x2 = std::clamp<int>(w.x2, 0, kWidth - 1);
  const int y1 = std::clamp<int>(w.y1, 0, kHeight - 1), y2 = std::clamp<int>(w.y2, 0, kHeight - 1);
  if (x1 > x2 || y1 > y2) return same(before, now, kVisible) ? "" : "drew through an empty window";
  const std::string outside = "drew outside the window";
  if (!same(before, now, size_t(y1) * kRow) ||
      !same(before + (y2 + 1) * kRow, now + (y2 + 1) * kRow, size_t(kHeight - 1 - y2) * kRow))
    return outside + " (above or below it)";
  const size_t c1 = size_t(x1 / 8), c2 = size_t(x2 / 8);
  // The pixels of the edge columns inside the window, in all four planes.
  const uint32_t in1 =
      uint8_t((0xFF >> (x1 % 8)) & (c1 == c2 ? 0xFF << (7 - x2 % 8) : 0xFF)) * 0x01010101u;
  const uint32_t in2 = uint8_t(0xFF << (7 - x2 % 8)) * 0x01010101u;
  for (size_t r = size_t(y1) * kRow; r <= size_t(y2) * kRow; r += kRow) {
    if (!same(before + r, now + r, c1) ||
        !same(before + r + c2 + 1, now + r + c2 + 1, kRow - 1 - c2) ||
        ((before[r + c1] ^ now[r + c1]) & ~in1) != 0 ||
        ((before[r + c2] ^ now[r + c2]) & ~in2) != 0)
      return outside + " in row " + std::to_string(r / kRow);
  }
  return "";
}

std::string set_not_whole(const ega::SpriteSet16& set) {
  for (int16_t i = 0; i < set.Count; ++i) {
    const pc::FarPtr s = set.Sprites[size_t(i)];
    if (2 + 5 * uint32_t(ega::SpriteBytesPerRow16(s)) * ega::SpriteRows16(s) > set.Sizes[size_t(i)])
      return "sprite " + std::to_string(i + 1) + " is shorter than its items";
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
  const uint8_t first = in.take();
  const Window& w = kWindows[first % kWindows.size()];
  const int16_t page = int16_t(first / kWindows.size() % 2);
  const uint8_t pairing = in.take();
  const uint8_t pointer = in.take();
  const uint16_t pointer_sprite = pointer % 4;  // 0: none, the pointer has no pixels
  const Hot hot = kHotSpots[pointer / 4 % kHotSpots.size()];
  const bool wide_range = pointer / 16 % 2;

  fuzz::fresh_machine();
  const std::string path = fuzz::input_file(in.rest(), "SPRITES.SPR");
  fuzz::set_video_mode(pc::int10::kModeEga);
  pc::write_seq(pc::seq::kMapMask, 0xFF);  // as the BGI leaves it
  ega::egapages().ActivePage = page;
  ega::egapages().VisualPage = int16_t(1 - page);
  ega::SetSpriteWindow16(w.x1, w.y1, w.x2, w.y2);

  guarded::Guards g;
  g.add();
  g.hole(pc::kMaxBlockBytes);
  static const std::vector<uint32_t> before = [] {
    std::vector<uint32_t> v(2 * kPageWords);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint32_t(i * 0x9E3779B9u);
    return v;
  }();
  pc::Adapter& a = pc::machine().adapter;
  std::copy(before.begin(), before.end(), a.planes.begin());
  ega::SpriteSet16 set;
  fuzz::judge(guarded::read(
      g, [&] { ega::LoadSprites16(set, path); },
      [&](guarded::Outcome& o) {
        if (o.ended) return;
        if (o.fault = set_not_whole(set); !o.fault.empty()) return;
        // Each sprite at every third place across, the next sprite at the next third,
        // so that a set of three or more takes every place and a sprite costs four
        // draws.
        for (int16_t i = 0; i < set.Count; ++i) {
          const pc::FarPtr s = set.Sprites[size_t(i)];
          const auto xs = places(8 * ega::SpriteBytesPerRow16(s), kWidth);
          const auto ys = places(ega::SpriteRows16(s), kHeight);
          for (size_t k = (pairing + size_t(i)) % 3; k < xs.size(); k += 3)
            ega::PutSprite16(xs[k], ys[(k + pairing / 3) % ys.size()], s);
        }
        if (o.fault = not_at_rest(false); !o.fault.empty()) return;
        if (o.fault = outside_window(before.data(), a.planes.data(), w, page); !o.fault.empty())
          return;

        // The pointer draws on the visual page only, and taking it away puts back
        // every byte it covered.
        static std::vector<uint32_t> drawn;
        drawn.assign(a.planes.begin(), a.planes.end());
        ega::Mouse16State& m = ega::mouse16();
        ega::LoadSprites16(m.PointerSprites, path);
        if (o.fault = set_not_whole(m.PointerSprites); !o.fault.empty()) return;
        m.PointerSprite = pointer_sprite;
        m.HotX = hot.x;
        m.HotY = hot.y;
        ega::InitPointer16();
        if (wide_range) {
          mouse_range(pc::int33::kSetColumnRange, -700, 1400);
          mouse_range(pc::int33::kSetRowRange, -400, 800);
        }
        constexpr std::array<std::array<int, 2>, 6> kCorners{
            {{0, 0}, {639, 0}, {639, 349}, {0, 349}, {-700, -400}, {1400, 800}}};
        for (const auto& [x, y] : kCorners) move_mouse(x, y);
        ega::HidePointer16();
        const size_t shown = size_t(1 - page) * kPageWords;
        const bool hidden_whole = same(drawn.data() + shown, a.planes.data() + shown, kPageWords);
        ega::ShowPointer16();
        move_mouse(320, 175);
        ega::DonePointer16();
        ega::FreeSprites16(set);
        if (ega::egapages().ActivePage != page) o.fault = "the page drawn on changed";
        if (!hidden_whole) o.fault = "hiding the pointer left the screen changed";
        if (!same(drawn.data(), a.planes.data(), drawn.size()))
          o.fault = "the pointer left the screen changed";
        if (const std::string off = not_at_rest(true); !off.empty())
          o.fault = "registers not at rest after the pointer: " + off;
        if (m.PointerInstalled || pc::machine().mouse.event_mask != 0 ||
            !pc::machine().mouse.event_routine.is_nil())
          o.fault = "the pointer's event routine is still installed";
      }));
  return 0;
}
