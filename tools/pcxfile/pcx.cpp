#include "tools/pcxfile/pcx.h"

#include <algorithm>
#include <cstring>

#include "tools/pcxfile/bytes.h"
#include "tools/pcxfile/picture.h"

namespace pcxfile {

namespace {

constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kVersion = 5;
constexpr uint8_t kRunLength = 1;
constexpr uint8_t kRunFlag = 0xC0;
constexpr int kMaxRun = 63;
constexpr size_t kMaxDecodedBytes = size_t(1) << 28;

// ---- writing ----

// One plane line: runs of up to 63 equal bytes; a single byte below C0h stands for
// itself, anything else goes as a count byte and the value.
void encode_line(std::span<const uint8_t> line, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < line.size();) {
    const uint8_t v = line[i];
    size_t run = 1;
    while (i + run < line.size() && line[i + run] == v && run < size_t(kMaxRun)) ++run;
    if (run > 1 || v >= kRunFlag) out.push_back(uint8_t(kRunFlag | run));
    out.push_back(v);
    i += run;
  }
}

PcxHeader make_header(const IndexedImage& image, uint8_t bits, uint8_t planes, uint16_t bpl) {
  PcxHeader h;
  std::memset(&h, 0, sizeof h);
  h.manufacturer = kManufacturer;
  h.version = kVersion;
  h.encoding = kRunLength;
  h.bits_per_pixel = bits;
  put_le16(h.window[2], uint16_t(image.width - 1));
  put_le16(h.window[3], uint16_t(image.height - 1));
  put_le16(h.hres, uint16_t(image.width));
  put_le16(h.vres, uint16_t(image.height));
  for (size_t i = 0; i < 16 && i < image.palette.size(); ++i) {
    h.palette16[i * 3] = image.palette[i].r;
    h.palette16[i * 3 + 1] = image.palette[i].g;
    h.palette16[i * 3 + 2] = image.palette[i].b;
  }
  h.planes = planes;
  put_le16(h.bytes_per_line, bpl);
  put_le16(h.palette_type, 1);
  return h;
}

void append_header(const PcxHeader& h, std::vector<uint8_t>& out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
  out.insert(out.end(), bytes, bytes + sizeof h);
}

// Plane p of a row: bit p of each pixel's index, leftmost pixel in bit 7.
void plane_line(const IndexedImage& image, int y, int plane, std::span<uint8_t> line) {
  std::fill(line.begin(), line.end(), uint8_t(0));
  for (int x = 0; x < image.width; ++x)
    if (image.at(x, y) >> plane & 1) line[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
}

// ---- reading ----

struct Layout {
  int width = 0, height = 0;
  int bits = 0, planes = 0;
  size_t bytes_per_line = 0;
  size_t scan_line_bytes() const { return size_t(planes) * bytes_per_line; }
};

bool is_planar(const Layout& l) {
  return l.bits == 1 && l.planes >= 1 && l.planes <= 4;
}
bool is_packed16(const Layout& l) {
  return l.bits == 4 && l.planes == 1;
}
bool is_bytes256(const Layout& l) {
  return l.bits == 8 && l.planes == 1;
}

Layout read_layout(std::span<const uint8_t> file) {
  if (file.size() < kPcxHeaderSize)
    throw FormatError("not a PCX picture: " + std::to_string(file.size()) +
                      " bytes, shorter than a header");
  PcxHeader h;
  std::memcpy(&h, file.data(), sizeof h);
  if (h.manufacturer != kManufacturer)
    throw FormatError("not a PCX picture (first byte is not 10)");
  if (h.encoding != kRunLength)
    throw FormatError("PCX encoding " + std::to_string(h.encoding) + " is not run-length");
  const int xmin = le16(h.window[0]), ymin = le16(h.window[1]);
  const int xmax = le16(h.window[2]), ymax = le16(h.window[3]);
  if (xmax < xmin || ymax < ymin) throw FormatError("PCX picture window is empty");
  Layout l;
  l.width = xmax - xmin + 1;
  l.height = ymax - ymin + 1;
  l.bits = h.bits_per_pixel;
  l.planes = h.planes;
  l.bytes_per_line = le16(h.bytes_per_line);
  if (l.width > kMaxPcxSide || l.height > kMaxPcxSide)
    throw FormatError("PCX picture of " + std::to_string(l.width) + "x" + std::to_string(l.height) +
                      " pixels is larger than " + std::to_string(kMaxPcxSide) + " on a side");
  if (!is_planar(l) && !is_packed16(l) && !is_bytes256(l))
    throw FormatError("PCX with " + std::to_string(l.planes) + " planes of " +
                      std::to_string(l.bits) + " bits is not a 16- or 256-colour picture");
  const size_t needed = (size_t(l.width) * size_t(l.bits) + 7) / 8;
  if (l.bytes_per_line < needed)
    throw FormatError("PCX bytes per line " + std::to_string(l.bytes_per_line) +
                      " is less than the " + std::to_string(needed) + " a row needs");
  return l;
}

// Run-length data into exactly `total` bytes. Runs may cross plane and scan lines,
// as some writers let them. Each pair of input bytes yields at most 63 bytes, so a
// size beyond that bound is refused before anything is allocated.
std::vector<uint8_t> decode_runs(std::span<const uint8_t> data, size_t total) {
  if (total > kMaxDecodedBytes)
    throw FormatError("PCX header announces " + std::to_string(total) +
                      " bytes of picture data, more than this reader takes");
  if (total > data.size() * size_t(kMaxRun))
    throw FormatError("PCX data is cut short: " + std::to_string(data.size()) +
                      " bytes cannot hold the " + std::to_string(total) + " the header announces");
  std::vector<uint8_t> out(total);
  size_t k = 0, at = 0;
  while (at < total) {
    if (k >= data.size())
      throw FormatError("PCX data is cut short after " + std::to_string(at) + " of " +
                        std::to_string(total) + " bytes");
    const uint8_t b = data[k++];
    size_t count = 1;
    uint8_t value = b;
    if (b >= kRunFlag) {
      if (k >= data.size()) throw FormatError("PCX data ends inside a run");
      count = b & 0x3F;
      value = data[k++];
    }
    count = std::min(count, total - at);
    std::fill_n(out.begin() + ptrdiff_t(at), count, value);
    at += count;
  }
  return out;
}

IndexedImage planes_to_pixels(const Layout& l, std::span<const uint8_t> raw) {
  IndexedImage image(l.width, l.height, {});
  for (int y = 0; y < l.height; ++y) {
    const uint8_t* row = raw.data() + size_t(y) * l.scan_line_bytes();
    for (int x = 0; x < l.width; ++x) {
      uint8_t v = 0;
      if (is_bytes256(l)) {
        v = row[x];
      } else if (is_packed16(l)) {
        v = uint8_t(row[x / 2] >> (x % 2 ? 0 : 4) & 0x0F);
      } else {
        for (int p = 0; p < l.planes; ++p)
          v |= uint8_t((row[size_t(p) * l.bytes_per_line + size_t(x) / 8] >> (7 - x % 8) & 1) << p);
      }
      image.at(x, y) = v;
    }
  }
  return image;
}

std::vector<Rgb> header_palette(std::span<const uint8_t> file, int colours) {
  std::vector<Rgb> palette;
  for (int i = 0; i < colours; ++i) {
    const size_t at = offsetof(PcxHeader, palette16) + size_t(i) * 3;
    palette.push_back({file[at], file[at + 1], file[at + 2]});
  }
  return palette;
}

std::vector<Rgb> trailing_palette(std::span<const uint8_t> file) {
  if (file.size() < kPcxHeaderSize + kPaletteBlockSize)
    throw FormatError("256-colour PCX is too short to hold its palette");
  const size_t marker = file.size() - kPaletteBlockSize;
  if (file[marker] != kPaletteMarker)
    throw FormatError("256-colour PCX has no palette (no marker 12 769 bytes before the end)");
  std::vector<Rgb> palette;
  for (size_t i = 0; i < 256; ++i) {
    const size_t at = marker + 1 + i * 3;
    palette.push_back({file[at], file[at + 1], file[at + 2]});
  }
  return palette;
}

}  // namespace

PcxKind pcx_kind_for(const IndexedImage& image) {
  return image.palette.size() <= 16 ? PcxKind::Planes16 : PcxKind::Bytes256;
}

std::vector<uint8_t> encode_pcx(const IndexedImage& image, PcxKind kind) {
  if (image.width < 1 || image.height < 1 || image.width > 0xFFFF || image.height > 0xFFFF)
    throw FormatError("a PCX picture is 1 to 65535 pixels on a side, not " +
                      std::to_string(image.width) + "x" + std::to_string(image.height));
  const int colours = kind == PcxKind::Planes16 ? 16 : 256;
  if (image.highest_index() >= colours)
    throw FormatError("colour index " + std::to_string(image.highest_index()) + " does not fit a " +
                      std::to_string(colours) + "-colour PCX");
  if (image.palette.size() > size_t(colours))
    throw FormatError("a palette of " + std::to_string(image.palette.size()) +
                      " colours does not fit a " + std::to_string(colours) + "-colour PCX");
  std::vector<uint8_t> out;
  if (kind == PcxKind::Planes16) {
    // Plane lines of 1-bit pixels, padded to an even byte count as the format asks.
    const size_t bpl = (size_t(image.width) + 15) / 16 * 2;
    if (bpl > 0xFFFF) throw FormatError("picture too wide for a 16-colour PCX");
    append_header(make_header(image, 1, 4, uint16_t(bpl)), out);
    std::vector<uint8_t> line(bpl);
    for (int y = 0; y < image.height; ++y)
      for (int p = 0; p < 4; ++p) {
        plane_line(image, y, p, line);
        encode_line(line, out);
      }
    return out;
  }
  const size_t bpl = (size_t(image.width) + 1) / 2 * 2;
  append_header(make_header(image, 8, 1, uint16_t(bpl)), out);
  std::vector<uint8_t> line(bpl, 0);
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + ptrdiff_t(y) * image.width, image.width, line.begin());
    encode_line(line, out);
  }
  out.push_back(kPaletteMarker);
  for (size_t i = 0; i < 256; ++i) {
    const Rgb c = i < image.palette.size() ? image.palette[i] : Rgb{};
    out.insert(out.end(), {c.r, c.g, c.b});
  }
  return out;
}

void write_pcx(const std::string& path, const IndexedImage& image, PcxKind kind) {
  std::vector<uint8_t> bytes;
  try {
    bytes = encode_pcx(image, kind);
  } catch (const FormatError& e) {
    throw FormatError(path + ": " + e.what());
  }
  write_file(path, bytes);
}

IndexedImage decode_pcx(std::span<const uint8_t> file) {
  const Layout l = read_layout(file);
  // The palette block of a 256-colour picture is not picture data.
  std::span<const uint8_t> data = file.subspan(kPcxHeaderSize);
  std::vector<Rgb> palette;
  if (is_bytes256(l)) {
    palette = trailing_palette(file);
    data = data.first(data.size() - kPaletteBlockSize);
  } else {
    palette = header_palette(file, is_packed16(l) ? 16 : 1 << l.planes);
  }
  const std::vector<uint8_t> raw = decode_runs(data, l.scan_line_bytes() * size_t(l.height));
  IndexedImage image = planes_to_pixels(l, raw);
  image.palette = std::move(palette);
  return image;
}

IndexedImage read_pcx(const std::string& path) {
  const std::vector<uint8_t> file = read_file(path);
  // Another kind of file is named for what it is.
  if (const std::string kind = content_kind(file); !kind.empty() && kind != "a PCX picture")
    throw FormatError(path + ": " + kind + ", not a PCX picture");
  try {
    return decode_pcx(file);
  } catch (const FormatError& e) {
    throw FormatError(path + ": " + e.what());
  }
}

}  // namespace pcxfile
