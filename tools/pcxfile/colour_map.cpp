/*
 * Turns a picture of arbitrary colours into palette numbers, and makes a palette for a picture
 * that has too many colours. The mapping looks each colour up exactly first and measures distances
 * only for colours the palette lacks, so dithering changes those alone. Both lookups share one
 * list of usable entries, which is fixed before the first pixel is mapped. Palette making counts
 * the pixels of each colour, splits the colours into boxes and averages each box.
 */
#include "tools/pcxfile/colour_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

namespace pcxfile {

namespace {

// Packs a colour as 0xRRGGBB, so (1, 2, 3) becomes 0x010203; median_cut takes the channels back
// out by the same shifts.
uint32_t key_of(Rgb c) {
  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

int squared(int r, int g, int b, Rgb e) {
  const int dr = r - e.r, dg = g - e.g, db = b - e.b;
  return dr * dr + dg * dg + db * db;
}

// The entries a pixel may take, and the searches over them.
class Entries {
 public:
  // The palette is held by reference and must outlive this object. Skipping zero leaves entry 0
  // out of both exact and nearest.
  Entries(const std::vector<Rgb>& palette, size_t entries, bool skip_zero) : palette_(palette) {
    for (size_t i = skip_zero ? 1 : 0; i < std::min(entries, palette.size()); ++i)
      usable_.push_back(int(i));
    for (int i : usable_) {
      // emplace keeps the entry that came first, so the lowest number wins, except that 15
      // replaces it. With one colour in 3, 15 and 20, entry 3 goes in, 15 takes over and 20
      // changes nothing.
      auto [at, fresh] = exact_.emplace(key_of(palette[size_t(i)]), i);
      if (!fresh && i == kFrameColour) at->second = i;
    }
  }
  bool empty() const { return usable_.empty(); }

  std::optional<int> exact(Rgb c) const {
    const auto at = exact_.find(key_of(c));
    if (at == exact_.end()) return std::nullopt;
    return at->second;
  }

  int nearest(int r, int g, int b) const {
    int best = -1, best_distance = 0;
    for (int i : usable_) {
      const int d = squared(r, g, b, palette_[size_t(i)]);
      // The strict comparison keeps the lower number on a tie, and the last clause lets 15 take a
      // tie from it. The result is -1 only with no usable entry, which map_to_palette rules out
      // beforehand.
      if (best < 0 || d < best_distance || (d == best_distance && i == kFrameColour)) {
        best = i;
        best_distance = d;
      }
    }
    return best;
  }

 private:
  const std::vector<Rgb>& palette_;
  std::vector<int> usable_;
  std::unordered_map<uint32_t, int> exact_;
};

constexpr std::array<std::array<uint8_t, 8>, 8> kBayer = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};
// The ordered pattern moves a colour by up to half of this either way.
constexpr int kOrderedSpread = 32;

int clamp_channel(int v) {
  return std::clamp(v, 0, 255);
}

}  // namespace

double colour_distance(Rgb a, Rgb b) {
  return std::sqrt(double(squared(a.r, a.g, a.b, b)));
}

IndexedImage map_to_palette(const ColourPicture& picture, const std::vector<Rgb>& palette,
                            const MapOptions& options, MapNotes& notes) {
  notes = {};
  const size_t count = picture.pixels.size();
  auto transparent = [&](size_t i) {
    return options.transparent_to_zero && picture.opacity(i) == 0;
  };
  // The whole picture is scanned first, because one transparent pixel near the end must already
  // keep entry 0 from the opaque pixels before it.
  bool any_transparent = false;
  for (size_t i = 0; i < count && !any_transparent; ++i) any_transparent = transparent(i);
  const Entries entries(palette, options.entries, any_transparent && options.reserve_zero);
  if (entries.empty()) throw FormatError("a palette with no entry to map the colours to");

  IndexedImage image(picture.width, picture.height, palette);
  std::unordered_map<uint32_t, int> seen;  // colour -> entry, for undithered pixels
  const size_t w = size_t(std::max(picture.width, 0));
  // Floyd-Steinberg: the errors carried to this row and the next, per channel.
  std::vector<int> here((w + 2) * 3, 0), below((w + 2) * 3, 0);
  for (size_t i = 0; i < count; ++i) {
    const size_t x = i % w, y = i / w;
    // A new row begins: the errors gathered for it become current, and the other buffer is cleared
    // to gather for the row after.
    if (x == 0 && i > 0) {
      std::swap(here, below);
      std::fill(below.begin(), below.end(), 0);
    }
    if (transparent(i)) {
      ++notes.transparent;
      // The pixel keeps the 0 that the image was created with, and it neither takes nor passes on
      // any error.
      continue;  // colour 0
    }
    if (picture.opacity(i) != 255 && options.transparent_to_zero) ++notes.half_transparent;
    const Rgb c = picture.pixels[i];
    // The -1 marks a colour whose nearest entry has not been searched yet. The table is filled in
    // the dithered modes too, since it also counts the distinct colours.
    const auto [known, fresh] = seen.emplace(key_of(c), -1);
    const std::optional<int> exact = entries.exact(c);
    if (fresh) {
      ++notes.colours;
      if (exact) ++notes.exact;
    }
    int entry = 0;
    if (exact) {
      entry = *exact;
    } else if (options.dither == Dither::None) {
      if (known->second < 0) known->second = entries.nearest(c.r, c.g, c.b);
      entry = known->second;
    } else if (options.dither == Dither::Ordered) {
      // Thresholds 0 to 63 give shifts from -15 to 15: 0 gives -63 * 32 / 128, cut to -15, and 63
      // gives 15. All three channels move by the same amount.
      const int shift = (2 * kBayer[y % 8][x % 8] - 63) * kOrderedSpread / 128;
      entry = entries.nearest(clamp_channel(c.r + shift), clamp_channel(c.g + shift),
                              clamp_channel(c.b + shift));
    } else {
      // Errors are stored in sixteenths and divided only when read. An error of 10 adds 70 to the
      // right-hand neighbour, which then moves by 70 / 16 = 4. Cells are offset by one, with a
      // spare at each end, so the first and last columns need no test.
      int* carried = &here[(x + 1) * 3];
      const int r = clamp_channel(c.r + carried[0] / 16), g = clamp_channel(c.g + carried[1] / 16),
                b = clamp_channel(c.b + carried[2] / 16);
      entry = entries.nearest(r, g, b);
      const Rgb e = palette[size_t(entry)];
      // The error is taken from the clamped colour, so what went beyond 0 to 255 is dropped and
      // not carried further.
      const int error[3] = {r - e.r, g - e.g, b - e.b};
      for (size_t k = 0; k < 3; ++k) {
        here[(x + 2) * 3 + k] += error[k] * 7;
        below[x * 3 + k] += error[k] * 3;
        below[(x + 1) * 3 + k] += error[k] * 5;
        below[(x + 2) * 3 + k] += error[k];
      }
    }
    image.pixels[i] = uint8_t(entry);
    // Measured from the pixel's own colour and not the dithered one. The first pixel with the
    // largest error is kept, and worst_entry stays -1 when every mapped colour was exact.
    const double error = colour_distance(c, palette[size_t(entry)]);
    if (error > notes.largest_error) {
      notes.largest_error = error;
      notes.worst = c;
      notes.worst_entry = entry;
    }
  }
  return image;
}

std::vector<Rgb> median_cut(const ColourPicture& picture, size_t colours, bool transparent_to_zero,
                            std::optional<Rgb> keep) {
  struct Colour {
    Rgb rgb;
    size_t pixels;
  };
  std::map<uint32_t, size_t> histogram;  // ordered: the same boxes every run
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    if (transparent_to_zero && picture.opacity(i) == 0) continue;
    // The kept colour has its own place in the palette, so it must not pull on the mean of a box;
    // one box fewer is made for it below.
    if (keep && picture.pixels[i] == *keep) continue;
    ++histogram[key_of(picture.pixels[i])];
  }
  const size_t boxes_wanted = colours - (keep ? 1 : 0);
  std::vector<Rgb> palette;
  if (keep) palette.push_back(*keep);
  std::vector<std::vector<Colour>> boxes(1);
  for (const auto& [key, n] : histogram)
    boxes[0].push_back({{uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)}, n});
  if (boxes[0].empty() || boxes_wanted == 0) return palette;

  auto channel = [](const Rgb& c, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; };
  // The longest side of a box and its length.
  auto longest = [&](const std::vector<Colour>& box) {
    // Starting at -1 means a side is chosen even for a box of one colour. On equal lengths red
    // goes before green, and green before blue.
    int best = 0, length = -1;
    for (int k = 0; k < 3; ++k) {
      int lo = 255, hi = 0;
      for (const Colour& c : box) {
        lo = std::min<int>(lo, channel(c.rgb, k));
        hi = std::max<int>(hi, channel(c.rgb, k));
      }
      if (hi - lo > length) {
        length = hi - lo;
        best = k;
      }
    }
    return std::pair{best, length};
  };
  while (boxes.size() < boxes_wanted) {
    // An index one past the last box stands for none found; it stays so when no box has two
    // colours left to part.
    size_t pick = boxes.size();
    int pick_length = 0, side = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].size() < 2) continue;
      const auto [k, length] = longest(boxes[b]);
      if (pick == boxes.size() || length > pick_length) {
        pick = b;
        pick_length = length;
        side = k;
      }
    }
    if (pick == boxes.size()) break;  // every box is one colour
    std::vector<Colour>& box = boxes[pick];
    // A stable sort leaves colours equal on this side in their earlier order, so the cut does not
    // depend on the library's sort.
    std::stable_sort(box.begin(), box.end(), [&](const Colour& a, const Colour& b) {
      return channel(a.rgb, side) < channel(b.rgb, side);
    });
    size_t total = 0, half = 0, cut = 1;
    for (const Colour& c : box) total += c.pixels;
    // The loop stops before the last colour, so both parts get at least one. Pixel counts 1, 1, 8
    // never reach half of 10 in time, and the cut falls after the second colour.
    for (size_t i = 0; i + 1 < box.size(); ++i) {
      half += box[i].pixels;
      cut = i + 1;
      if (2 * half >= total) break;
    }
    std::vector<Colour> upper(box.begin() + ptrdiff_t(cut), box.end());
    box.resize(cut);
    // The push may move the boxes in memory and leave `box` dangling, so the box is shortened
    // before it and not touched after.
    boxes.push_back(std::move(upper));
  }
  for (const std::vector<Colour>& box : boxes) {
    uint64_t sum[3] = {0, 0, 0}, n = 0;
    for (const Colour& c : box) {
      for (int k = 0; k < 3; ++k) sum[k] += uint64_t(channel(c.rgb, k)) * c.pixels;
      n += c.pixels;
    }
    // Adding n / 2 rounds to the nearest: a sum of 5 over 2 pixels gives 3. n is not zero, as no
    // box here is empty.
    palette.push_back({uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n),
                       uint8_t((sum[2] + n / 2) / n)});
  }
  return palette;
}

}  // namespace pcxfile
