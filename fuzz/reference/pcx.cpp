// The three PCX readers, and the video memory and DAC they fill.
#include <algorithm>

#include "fuzz/reference/reference.h"

namespace reference {
namespace {

constexpr size_t kHeaderBytes = 128;

// The header as far as the file holds it, the rest zero.
std::array<uint8_t, kHeaderBytes> header_of(Bytes file) {
  std::array<uint8_t, kHeaderBytes> h{};
  std::copy_n(file.begin(), std::min(file.size(), kHeaderBytes), h.begin());
  return h;
}

Bytes data_of(Bytes file) {
  return file.size() > kHeaderBytes ? file.subspan(kHeaderBytes) : Bytes{};
}

// The DAC entry each colour number shows: the attribute palette of the 16-colour mode
// set is 0, 1, 2, 3, 4, 5, 20, 7 and then 56 to 63.
constexpr std::array<uint8_t, 16> kDacOfColour{0,  1,  2,  3,  4,  5,  20, 7,
                                               56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace

void set_plane_byte(Planes& planes, size_t address, int plane, uint8_t v) {
  const int shift = 8 * plane;
  planes[address] = (planes[address] & ~(0xFFu << shift)) | uint32_t(v) << shift;
}

void set_ega_pixel(Planes& planes, int page, int x, int y, uint8_t colour) {
  const size_t address = size_t(page) * kPageAddresses + size_t(y * kEgaRowBytes + x / 8);
  const uint32_t bit = 0x80u >> (x % 8);
  uint32_t w = planes[address];
  for (int p = 0; p < 4; ++p) {
    const uint32_t plane_bit = bit << (8 * p);
    w = colour >> p & 1 ? w | plane_bit : w & ~plane_bit;
  }
  planes[address] = w;
}

std::string planes_differ(const Planes& want, const uint32_t* got, size_t from, size_t to) {
  for (size_t a = from; a < to; ++a) {
    if (want[a] == got[a]) continue;
    for (int p = 0; p < 4; ++p) {
      const unsigned w = want[a] >> (8 * p) & 0xFF, g = got[a] >> (8 * p) & 0xFF;
      if (w != g)
        return "plane " + std::to_string(p) + " of page " + std::to_string(a / kPageAddresses) +
               " at offset " + std::to_string(a % kPageAddresses) + " (row " +
               std::to_string(a % kPageAddresses / kEgaRowBytes) + ") holds " + std::to_string(g) +
               ", not " + std::to_string(w);
    }
  }
  return "";
}

void set_ega_colours(Dac& dac, Bytes header_palette) {
  for (size_t i = 0; i < 16; ++i)
    for (size_t c = 0; c < 3; ++c)
      dac[kDacOfColour[i] * 3 + c] = uint8_t(header_palette[i * 3 + c] >> 2);
}

std::string dac_differs(const Dac& want, const Dac& got) {
  for (size_t i = 0; i < want.size(); ++i)
    if (want[i] != got[i])
      return "DAC entry " + std::to_string(i / 3) + " component " + std::to_string(i % 3) + " is " +
             std::to_string(got[i]) + ", not " + std::to_string(want[i]);
  return "";
}

std::string picture_differs(const Planes& want, const Dac& want_dac, const uint32_t* got,
                            const Dac& got_dac) {
  if (const std::string d = planes_differ(want, got, 0, kAddresses); !d.empty())
    return "the picture differs: " + d;
  if (const std::string c = dac_differs(want_dac, got_dac); !c.empty())
    return "the colours differ: " + c;
  return "";
}

void load_pcx16(Bytes file, int page, Planes& planes, Dac& dac) {
  const auto h = header_of(file);
  set_ega_colours(dac, Bytes(h).subspan(16, 48));
  const int lines = std::min<int>(word(h, 14), kEgaHeight), nplanes = h[65];
  const int per_line = word(h, 66);
  if (lines == 0 || nplanes == 0 || per_line == 0) return;
  int line = 0, plane = 0, column = 0;
  pcx_runs(data_of(file), [&](uint8_t v) {
    if (plane < 4 && column < kEgaRowBytes)
      set_plane_byte(planes, size_t(page) * kPageAddresses + size_t(line * kEgaRowBytes + column),
                     plane, v);
    if (++column < per_line) return true;
    column = 0;
    if (++plane < nplanes) return true;
    plane = 0;
    return ++line < lines;
  });
}

void decode_pcx256(Bytes file, std::span<uint8_t> target, uint16_t width, uint16_t height,
                   bool skip_zero) {
  const auto h = header_of(file);
  const uint64_t row_distance = word(h, 12);
  const unsigned rows = word(h, 14), nplanes = h[65], per_line = word(h, 66);
  if (rows == 0 || nplanes == 0 || per_line == 0) return;
  const uint64_t size = uint64_t(width) * height;
  unsigned row = 0, plane = 0, column = 0;
  pcx_runs(data_of(file), [&](uint8_t v) {
    const uint64_t at = row * row_distance + column;
    if (!(skip_zero && v == 0) && row < height && column < width && at < size) target[at] = v;
    if (++column < per_line) return true;
    column = 0;
    if (++plane < nplanes) return true;
    plane = 0;
    return ++row < rows;
  });
}

std::optional<Dac> pcx256_palette(Bytes file) {
  if (file.size() < 769) return std::nullopt;
  Dac d;
  for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(file[file.size() - 768 + i] >> 2);
  return d;
}

KitResult kit_display(Bytes file, int x, int y, int page, Planes& planes, Dac& dac) {
  if (file.size() < kHeaderBytes) return KitResult::NotPcx;
  const auto h = header_of(file);
  const int version = h[1], bits = h[3], nplanes = h[65], per_line = word(h, 66);
  const int xmin = word(h, 4), ymin = word(h, 6), xmax = word(h, 8), ymax = word(h, 10);
  if (h[0] != 0x0A || version > 5 || version == 1 || h[2] != 1 || xmax < xmin || ymax < ymin)
    return KitResult::NotPcx;
  const bool planar = bits == 1 && nplanes >= 1 && nplanes <= 4;
  if (!planar && !(bits == 4 && nplanes == 1)) return KitResult::NotSixteenColours;
  const int per_byte = planar ? 8 : 2;
  const int width = xmax - xmin + 1, height = ymax - ymin + 1;
  if (per_line * per_byte < width) return KitResult::NotPcx;
  if (version != 3) set_ega_colours(dac, Bytes(h).subspan(16, 48));

  // The picture's lines, each as the colours of its pixels, written once it is whole.
  std::vector<uint8_t> line(size_t(per_line) * size_t(per_byte));
  const int rows = std::min(height, kEgaHeight - y);
  int row = 0, plane = 0, at = 0;
  const auto put_line = [&] {
    for (int sx = 0; sx < width; ++sx) {
      const int px = x + sx, py = y + row;
      if (px >= 0 && px < kEgaWidth && py >= 0 && py < kEgaHeight)
        set_ega_pixel(planes, page, px, py, line[size_t(sx)]);
    }
  };
  if (rows <= 0) return KitResult::Shown;
  pcx_runs(data_of(file), [&](uint8_t b) {
    for (int k = 0; k < per_byte; ++k) {
      uint8_t& c = line[size_t(at * per_byte + k)];
      if (planar)
        c = uint8_t(c | (b >> (7 - k) & 1) << plane);
      else
        c = uint8_t(k == 0 ? b >> 4 : b & 0x0F);
    }
    if (++at < per_line) return true;
    at = 0;
    if (++plane < nplanes) return true;
    plane = 0;
    put_line();
    std::fill(line.begin(), line.end(), 0);
    return ++row < rows;
  });
  return row == rows ? KitResult::Shown : KitResult::EndedEarly;
}

std::optional<Picture> standard_pcx(Bytes file) {
  if (file.size() < kHeaderBytes) return std::nullopt;
  const auto h = header_of(file);
  const int bits = h[3], nplanes = h[65];
  const size_t per_line = word(h, 66);
  const int xmin = word(h, 4), ymin = word(h, 6), xmax = word(h, 8), ymax = word(h, 10);
  if (h[0] != 0x0A || h[1] > 5 || h[2] != 1 || xmax < xmin || ymax < ymin) return std::nullopt;
  Picture p{xmax - xmin + 1, ymax - ymin + 1, {}, {}};
  constexpr int kLongestSide = 16384;
  if (p.width > kLongestSide || p.height > kLongestSide) return std::nullopt;
  const bool planar = bits == 1 && nplanes >= 1 && nplanes <= 4;
  if (!planar && !(nplanes == 1 && (bits == 4 || bits == 8))) return std::nullopt;
  if (per_line * 8 < size_t(p.width) * size_t(bits)) return std::nullopt;
  Bytes data = data_of(file);
  if (bits == 8) {
    constexpr size_t kPaletteBlock = 769;
    if (data.size() < kPaletteBlock || file[file.size() - kPaletteBlock] != 12) return std::nullopt;
    p.palette.assign(file.end() - 768, file.end());
    data = data.first(data.size() - kPaletteBlock);
  } else {
    p.palette.assign(h.begin() + 16, h.begin() + 16 + 3 * (bits == 4 ? 16 : 1 << nplanes));
  }
  // One scan line at a time, its plane lines one after the other.
  const size_t line_bytes = size_t(nplanes) * per_line;
  std::vector<uint8_t> line(line_bytes);
  size_t at = 0;
  int y = 0;
  pcx_runs(data, [&](uint8_t v) {
    line[at] = v;
    if (++at < line_bytes) return true;
    at = 0;
    for (int x = 0; x < p.width; ++x) {
      uint8_t c = 0;
      if (bits == 8)
        c = line[size_t(x)];
      else if (bits == 4)
        c = uint8_t(x % 2 ? line[size_t(x) / 2] & 0x0F : line[size_t(x) / 2] >> 4);
      else
        for (int pl = 0; pl < nplanes; ++pl)
          c = uint8_t(c | (line[size_t(pl) * per_line + size_t(x) / 8] >> (7 - x % 8) & 1) << pl);
      p.pixels.push_back(c);
    }
    return ++y < p.height;
  });
  if (y < p.height) return std::nullopt;
  return p;
}

}  // namespace reference
