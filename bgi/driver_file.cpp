/*
 * Turns a DriverFile into its byte image and back, so that the driver's modes and palette can
 * travel as a small checksummed file. encode_driver_file appends the fields in file order and
 * seals them with the sum of the bytes so far. decode_driver_file reads fixed offsets, and copies
 * nothing out until length, signature, version, mode count and checksum have passed.
 * ega_vga_driver supplies the record that describes the two-page EGA mode.
 */
#include "bgi/driver_file.h"

#include <algorithm>
#include <numeric>

#include "machine/services.h"

namespace bgi {
namespace {

constexpr std::array<uint8_t, 8> kSignature{'a', '0', '0', '0', 'B', 'G', 'I', 0x1A};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeadBytes = 30;
constexpr size_t kModeBytes = 12;
constexpr size_t kMaxModes = 8;

// Does no bounds check of its own: b must hold at + 2 bytes, which the decoder's size tests
// ensure.
uint16_t word_at(std::span<const uint8_t> b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}

void put_word(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

uint16_t checksum(std::span<const uint8_t> b) {
  return uint16_t(std::accumulate(b.begin(), b.end(), 0u));
}

}  // namespace

DriverFile ega_vga_driver() {
  DriverFile f;
  f.driver = 3;
  // Colours 0 to 5 and 7 show the DAC entry of their own number, 6 shows entry 20, and 8 to 15
  // show 56 to 63.
  f.palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  // The step is in 16-byte paragraphs: 0x800 of them are 32768 bytes, room for a page of 80 * 350
  // = 28000.
  f.modes.push_back({.number = 1,
                     .bios_mode = pc::int10::kModeEga,
                     .width = 640,
                     .height = 350,
                     .colours = 16,
                     .pages = 2,
                     .page_segment_step = 0x800,
                     .bytes_per_row = 80});
  return f;
}

std::vector<uint8_t> encode_driver_file(const DriverFile& file) {
  std::vector<uint8_t> out(kSignature.begin(), kSignature.end());
  put_word(out, kVersion);
  put_word(out, uint16_t(kHeadBytes + kModeBytes * file.modes.size() + 2));
  out.push_back(file.driver);
  out.push_back(uint8_t(file.modes.size()));
  out.insert(out.end(), file.palette.begin(), file.palette.end());
  for (const DriverMode& m : file.modes) {
    out.push_back(m.number);
    out.push_back(m.bios_mode);
    put_word(out, m.width);
    put_word(out, m.height);
    out.push_back(m.colours);
    out.push_back(m.pages);
    put_word(out, m.page_segment_step);
    put_word(out, m.bytes_per_row);
  }
  // The sum is taken before put_word appends to out, so it never covers itself.
  put_word(out, checksum(out));
  return out;
}

std::optional<DriverFile> decode_driver_file(std::span<const uint8_t> b) {
  // This must come first: the smallest file, 30 + 12 + 2 = 44 bytes, makes the fixed offsets read
  // below valid.
  if (b.size() < kHeadBytes + kModeBytes + 2 || b.size() > kDriverFileMaxBytes) return std::nullopt;
  if (!std::equal(kSignature.begin(), kSignature.end(), b.begin())) return std::nullopt;
  // The count must agree with the real length as well as the range, which keeps the mode loop
  // inside b: two modes need exactly 56 bytes.
  const size_t count = b[13];
  if (word_at(b, 8) != kVersion || word_at(b, 10) != b.size() || count < 1 || count > kMaxModes ||
      b.size() != kHeadBytes + kModeBytes * count + 2)
    return std::nullopt;
  if (word_at(b, b.size() - 2) != checksum(b.first(b.size() - 2))) return std::nullopt;
  DriverFile f;
  f.driver = b[12];
  std::copy_n(b.begin() + 14, 16, f.palette.begin());
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kHeadBytes + kModeBytes * i;
    f.modes.push_back({.number = b[at],
                       .bios_mode = b[at + 1],
                       .width = word_at(b, at + 2),
                       .height = word_at(b, at + 4),
                       .colours = b[at + 6],
                       .pages = b[at + 7],
                       .page_segment_step = word_at(b, at + 8),
                       .bytes_per_row = word_at(b, at + 10)});
  }
  return f;
}

}  // namespace bgi
