// PSF1: a 4-byte header (magic 36h 04h, mode, glyph height), 256 or 512 glyphs of one
// byte a row, then, with mode bit 1 or 2, a table of 16-bit little-endian characters per
// glyph, ended by FFFFh, FFFEh opening sequences.
// PSF2: a 32-byte header of little-endian 32-bit words (magic, version, header size,
// flags, glyph count, bytes per glyph, height, width), the glyphs after the header, then,
// with flag bit 0, a table of UTF-8 characters per glyph, ended by FFh, FEh opening
// sequences.
#include "machine/font/psf.h"

#include <algorithm>
#include <string>

#include "machine/cp866.h"

namespace pc {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x06;  // a table of characters, or of sequences too
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSequence = 0xFFFE;

constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HeaderBytes = 32;
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2StartSequence = 0xFE;
// Far beyond any console font; keeps the sizes below from overflowing.
constexpr uint32_t kMaxGlyphs = 0x10000;
constexpr uint32_t kMaxSide = 256;

uint32_t le32(std::span<const uint8_t> p, size_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
         uint32_t(p[at + 3]) << 24;
}

// Copies the bitmaps that start at `at`, checking that the file holds them.
void read_bitmaps(PsfFont& font, std::span<const uint8_t> file, size_t at) {
  const size_t size = size_t(font.glyph_count) * font.height * font.bytes_per_row;
  if (at > file.size() || file.size() - at < size) throw PsfError("glyphs cut short");
  font.bitmaps.assign(file.begin() + long(at), file.begin() + long(at + size));
}

PsfFont parse_psf1(std::span<const uint8_t> file) {
  if (file.size() < 4) throw PsfError("header cut short");
  PsfFont font;
  const uint8_t mode = file[2];
  font.width = 8;
  font.height = file[3];
  font.bytes_per_row = 1;
  font.glyph_count = mode & kPsf1Mode512 ? 512 : 256;
  if (font.height == 0) throw PsfError("glyph height 0");
  read_bitmaps(font, file, 4);
  if (!(mode & kPsf1ModeHasTable)) return font;

  size_t pos = 4 + font.bitmaps.size();
  for (uint32_t glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (file.size() - pos < 2) throw PsfError("Unicode table cut short");
      const uint16_t u = uint16_t(file[pos] | file[pos + 1] << 8);
      pos += 2;
      if (u == kPsf1Separator) break;
      if (u == kPsf1StartSequence) in_sequence = true;
      // The first glyph that shows a character is the one used.
      if (!in_sequence) font.glyphs.emplace(u, glyph);
    }
  }
  return font;
}

PsfFont parse_psf2(std::span<const uint8_t> file) {
  if (file.size() < kPsf2HeaderBytes) throw PsfError("header cut short");
  PsfFont font;
  const uint32_t header_bytes = le32(file, 8);
  const uint32_t flags = le32(file, 12);
  font.glyph_count = le32(file, 16);
  const uint32_t bytes_per_glyph = le32(file, 20);
  font.height = le32(file, 24);
  font.width = le32(file, 28);
  if (header_bytes < kPsf2HeaderBytes) throw PsfError("header size below 32");
  if (font.glyph_count == 0 || font.glyph_count > kMaxGlyphs) throw PsfError("bad glyph count");
  if (font.width == 0 || font.height == 0 || font.width > kMaxSide || font.height > kMaxSide)
    throw PsfError("bad glyph size");
  font.bytes_per_row = (font.width + 7) / 8;
  if (bytes_per_glyph != font.height * font.bytes_per_row)
    throw PsfError("bytes per glyph do not match the glyph size");
  read_bitmaps(font, file, header_bytes);
  if (!(flags & kPsf2HasTable)) return font;

  const std::string_view table(
      reinterpret_cast<const char*>(file.data()) + header_bytes + font.bitmaps.size(),
      file.size() - header_bytes - font.bitmaps.size());
  size_t pos = 0;
  for (uint32_t glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (pos >= table.size()) throw PsfError("Unicode table cut short");
      const auto b = uint8_t(table[pos]);
      if (b == kPsf2Separator) {
        ++pos;
        break;
      }
      if (b == kPsf2StartSequence) {
        ++pos;
        in_sequence = true;
        continue;
      }
      const detail::Utf8Char ch = detail::next_utf8(table, pos);
      if (!ch.valid)
        throw PsfError("bad UTF-8 in the Unicode table of glyph " + std::to_string(glyph));
      pos += ch.length;
      if (!in_sequence) font.glyphs.emplace(ch.code, glyph);
    }
  }
  return font;
}

}  // namespace

std::span<const uint8_t> PsfFont::glyph(uint32_t index) const {
  if (index >= glyph_count) throw std::out_of_range("glyph index beyond the font");
  const size_t size = size_t(height) * bytes_per_row;
  return std::span<const uint8_t>(bitmaps).subspan(size_t(index) * size, size);
}

PsfFont parse_psf(std::span<const uint8_t> file) {
  if (file.size() >= 2 && std::equal(kPsf1Magic, kPsf1Magic + 2, file.begin()))
    return parse_psf1(file);
  if (file.size() >= 4 && std::equal(kPsf2Magic, kPsf2Magic + 4, file.begin()))
    return parse_psf2(file);
  throw PsfError("not a PSF1 or PSF2 font");
}

}  // namespace pc
