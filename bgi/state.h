// The library's state in the running program, and the painter through which every
// drawing operation reaches the active page.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

#include "bgi/driver_file.h"
#include "bgi/graphics.h"
#include "machine/api.h"

namespace bgi {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kRowBytes = 80;

struct Viewport {
  int left = 0, top = 0, right = kScreenWidth - 1, bottom = kScreenHeight - 1;
  bool clip = true;
};

struct BgiState {
  bool active = false;              // between a good initgraph and closegraph
  int result = grOk;                // what graphresult reports
  int start_error = grNoInitGraph;  // why drawing is refused while not active
  std::string driver_path;          // the driver file tried last, as a DOS name
  uint8_t text_mode = 0x03;         // the mode current before initgraph
  DriverMode mode;                  // from the driver file
  int active_page = 0;
  int visual_page = 0;
  uint8_t colour = 15;
  int fill_style = SOLID_FILL;
  uint8_t fill_colour = 15;
  FillPattern fill_pattern{};  // the pattern that fills draw with now
  FillPattern user_pattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  int line_style = SOLID_LINE;
  uint16_t line_bits = 0xFFFF;  // bit 15 first, one bit per pixel along a line
  bool thick = false;
  int text_direction = HORIZ_DIR;
  int char_size = 1;
  Viewport viewport;
};

inline BgiState& state() {
  return pc::module<BgiState>();
}

// The state of a started library; anything else ends the program with one line
// that says why graphics did not start.
BgiState& drawing_state();

// Draws on the active page in screen coordinates, clipped to the viewport (or the
// screen). Colours are written through set/reset: planes whose colour bit is 0 take
// the set/reset value 0, the others the CPU byte, which is the pattern (FFh for
// lines and text). finish() puts the registers back to rest.
//
// A pixel is a bit mask written (when it is not the one the register holds), a read
// that loads the latches (when the mask keeps pixels of the byte) and a store. A run
// of them goes through a stretch of pc::on_planar, bounded by pixel_ns() a pixel.
class Painter {
 public:
  explicit Painter(const BgiState& s);
  void finish();

  // The clip rectangle in screen coordinates, and the viewport's origin.
  int clip_left, clip_top, clip_right, clip_bottom;
  int origin_x, origin_y;

  bool visible(int x, int y) const {
    return x >= clip_left && x <= clip_right && y >= clip_top && y <= clip_bottom;
  }
  void use_colour(uint8_t colour);
  // The longest virtual time that one pixel takes.
  uint64_t pixel_ns() const { return pixel_ns_; }
  // One pixel in the colour, if visible, inside a stretch of pc::on_planar.
  template <class Planar>
  [[gnu::always_inline]] void plot(Planar& planar, int x, int y) {
    if (visible(x, y)) write_masked(planar, at(x, y), uint8_t(0x80 >> (x & 7)), 0xFF);
  }
  // Pixels of a quiet stretch stored straight on the page's plane words
  // (pc::QuietPlanar::pixel_words) by a loop that keeps this in its own variables:
  // plot's and span's words, and their stores, latch reads and bit masks counted,
  // handed back at the end (on_words). For span it stands in for the stretch's kind.
  struct WordPixels {
    uint32_t* page;
    uint32_t map_mask, value;  // value: a store of FFh
    pc::Adapter::ReplaceRule rule;
    int clip_left, clip_top, clip_right, clip_bottom;
    int bit_mask;
    uint32_t stores = 0, reads = 0, mask_writes = 0, latched = 0;

    [[gnu::always_inline]] void store(uint32_t at, int mask, uint32_t v, bool write_mask) {
      if (write_mask) {
        ++mask_writes;
        bit_mask = mask;
      }
      uint32_t& word = page[at];
      const uint32_t w = word, planes = uint32_t(mask) * 0x01010101u & map_mask;
      if (mask != 0xFF) {
        latched = w;
        ++reads;
      }
      ++stores;
      word = (w & ~planes) | (v & planes);
    }
    template <bool kInside = false>
    [[gnu::always_inline]] void plot(int x, int y) {
      if (!kInside && (x < clip_left || x > clip_right || y < clip_top || y > clip_bottom)) return;
      const int mask = 0x80 >> (x & 7);
      store(uint32_t(y * kRowBytes + (x >> 3)), mask, value, mask != bit_mask);
    }
    // The accesses of span: the bit mask (the one register it writes), masked stores
    // and fills.
    static constexpr bool kQuiet = false;
    void out_indexed(uint16_t index_port, uint8_t index, uint8_t v) {
      pc::check(index_port == pc::port::kGcIndex && index == pc::gc::kBitMask,
                "a span on the plane words writes the bit mask only");
      ++mask_writes;
      bit_mask = v;
    }
    void masked_store(pc::FarPtr p, uint8_t mask, uint8_t v, bool write_mask) {
      store(p.off, mask, rule.source(v) & map_mask, write_mask);
    }
    void fill(pc::FarPtr p, uint16_t n, uint8_t v) {
      const uint32_t planes = rule.source(v) & map_mask;
      stores += n;
      for (uint32_t* word = page + p.off; n; --n, ++word) *word = (*word & ~map_mask) | planes;
    }
  };
  // A plot on the words whose pixels all lie inside the clip rectangle.
  struct InsideWords {
    WordPixels& words;
    [[gnu::always_inline]] void operator()(int x, int y) const { words.plot<true>(x, y); }
  };
  // Runs loop(target) with target a WordPixels where the stretch lets it, else the
  // stretch's own kind.
  template <class Planar, class Loop>
  [[gnu::always_inline]] void on_words(Planar& planar, Loop&& loop) {
    if constexpr (Planar::kQuiet) {
      const auto words =
          planar.pixel_words(pc::FarPtr{page_segment_, 0}, kScreenHeight * kRowBytes, 0xFF);
      if (words.words) {
        WordPixels px{words.words, words.map_mask, words.value, words.rule, clip_left,
                      clip_top,    clip_right,     clip_bottom, bit_mask_};
        loop(px);
        planar.took_pixels(px.stores, px.reads, px.mask_writes, uint8_t(px.bit_mask), px.latched);
        bit_mask_ = px.bit_mask;
        return;
      }
    }
    loop(planar);
  }
  // Runs plot_at(plot) with plot(x, y) drawing a pixel as plot does, on the words
  // where the stretch lets it. When the loop's pixels all lie within left..right and
  // top..bottom, and those inside the clip rectangle, the words take them untested
  // (plot is an InsideWords).
  template <class Planar, class Loop>
  [[gnu::always_inline]] void plotting(Planar& planar, int left, int top, int right, int bottom,
                                       Loop&& plot_at) {
    on_words(planar, [&](auto& target) {
      if constexpr (std::is_same_v<std::decay_t<decltype(target)>, WordPixels>) {
        if (left >= clip_left && right <= clip_right && top >= clip_top && bottom <= clip_bottom)
          plot_at(InsideWords{target});
        else
          plot_at([&](int x, int y) { target.plot(x, y); });
      } else {
        plot_at([&](int x, int y) { plot(target, x, y); });
      }
    });
  }
  // Pixels x0..x1 of row y (both clipped here) from the pattern in the colour.
  void span(int y, int x0, int x1, const FillPattern& pattern);
  // The same inside a stretch of pc::on_planar, which allows span_ns for it.
  template <class Planar>
  [[gnu::always_inline]] void span(Planar& planar, int y, int x0, int x1,
                                   const FillPattern& pattern) {
    if (y < clip_top || y > clip_bottom) return;
    x0 = std::max(x0, clip_left);
    x1 = std::min(x1, clip_right);
    if (x0 > x1) return;
    const uint8_t value = pattern[size_t(y & 7)];
    const int b0 = x0 >> 3, b1 = x1 >> 3;
    const auto left = uint8_t(0xFF >> (x0 & 7));
    const auto right = uint8_t(0xFF << (7 - (x1 & 7)));
    if (b0 == b1) {
      write_masked(planar, at(x0, y), uint8_t(left & right), value);
      return;
    }
    // A whole edge byte is stored as the bytes between are: it joins their block fill.
    if (left != 0xFF) write_masked(planar, at(x0, y), left, value);
    const int from = left == 0xFF ? b0 : b0 + 1, to = right == 0xFF ? b1 : b1 - 1;
    if (from <= to) {
      set_bit_mask(planar, 0xFF);
      planar.fill(at(from * 8, y), uint16_t(to - from + 1), value);
    }
    if (right != 0xFF) write_masked(planar, at(x1, y), right, value);
  }
  // The longest virtual time of a span from x0 to x1 (clipped or not): at most three
  // bit masks, two reads and a store a byte.
  uint64_t span_ns(int x0, int x1) const {
    x0 = std::clamp(x0, 0, kScreenWidth - 1);
    x1 = std::clamp(x1, 0, kScreenWidth - 1);
    return uint64_t(std::max(x1 - x0, 0) / 8 + 4) * pixel_ns_;
  }
  // Rows y0..y1 of such spans (all clipped here).
  void rows(int y0, int y1, int x0, int x1, const FillPattern& pattern);
  // Up to 8 pixels from x in row y: bit 7 of bits is pixel x (clipped here).
  void row8(int x, int y, uint8_t bits);

 private:
  template <class Planar>
  [[gnu::always_inline]] void set_bit_mask(Planar& planar, uint8_t mask) {
    if (mask == bit_mask_) return;
    planar.out_indexed(pc::port::kGcIndex, pc::gc::kBitMask, mask);
    bit_mask_ = mask;
  }
  pc::FarPtr at(int x, int y) const { return {page_segment_, uint16_t(y * kRowBytes + (x >> 3))}; }
  template <class Planar>
  [[gnu::always_inline]] void write_masked(Planar& planar, pc::FarPtr p, uint8_t mask,
                                           uint8_t value) {
    // The latches keep the pixels outside the mask.
    planar.masked_store(p, mask, value, mask != bit_mask_);
    bit_mask_ = mask;
  }

  uint16_t page_segment_;
  uint64_t pixel_ns_;
  int set_reset_enable_ = -1;  // what the registers hold now, -1 unknown
  int bit_mask_ = -1;
};

}  // namespace bgi
