// A second reading of every input the fuzz targets give the readers, written from the
// file formats and the adapter's rules alone: it includes nothing of the packages or
// of the machine model, and works on plain copies of video memory, the DAC and the
// target blocks. A target runs the package's reader on the model, runs the reading
// here on copies of what the model held before, and compares the two word for word.
//
// Its rules are the file formats (PCX, the planar and the byte-per-pixel sprite
// file), the adapter's memory layout (four planes sharing an address range, bit 7 the
// leftmost pixel, page 1 at address 8000h), and what each reader
// says in its header it does with damaged input (where it clips, where it stops).
// It is written for clarity, one pixel at a time, and not for speed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace reference {

using Bytes = std::span<const uint8_t>;

// A little-endian word of the file; 0 past its end.
inline uint16_t word(Bytes b, size_t at) {
  const uint16_t lo = at < b.size() ? b[at] : 0, hi = at + 1 < b.size() ? b[at + 1] : 0;
  return uint16_t(lo | hi << 8);
}

// The bytes the PCX run-length codes of `data` stand for, given to put(v) in order
// until it returns false or the data ends. A byte C0h + n repeats the byte after it
// n times (C0h: no times); every other byte stands for itself. A count byte with no
// byte after it ends the data.
template <class Put>
void pcx_runs(Bytes data, Put&& put) {
  for (size_t k = 0; k < data.size();) {
    const uint8_t b = data[k++];
    if (b < 0xC0) {
      if (!put(b)) return;
      continue;
    }
    if (k == data.size()) return;
    const uint8_t v = data[k++];
    for (int n = b - 0xC0; n > 0; --n)
      if (!put(v)) return;
  }
}

// EGA video memory as the adapter keeps it: 65536 addresses, byte p of each word
// the byte of plane p. Page p begins at address p * 8000h; a row is 80 bytes; pixel
// (x, y) is bit 7 - x mod 8 of the byte at y * 80 + x div 8; plane k holds bit k of
// its colour.
inline constexpr size_t kAddresses = 65536;
inline constexpr size_t kPageAddresses = 0x8000;
inline constexpr int kEgaWidth = 640, kEgaHeight = 350, kEgaRowBytes = 80;
using Planes = std::vector<uint32_t>;
void set_plane_byte(Planes& planes, size_t address, int plane, uint8_t v);
void set_ega_pixel(Planes& planes, int page, int x, int y, uint8_t colour);
// The first address and plane where two copies differ, said in words; "" when equal.
std::string planes_differ(const Planes& want, const uint32_t* got, size_t from, size_t to);

// The DAC: 256 entries of red, green, blue, 6 bits each.
using Dac = std::array<uint8_t, 768>;
// Sets the DAC entries that colour numbers 0..15 show in the 16-colour mode (the
// attribute palette as the mode set leaves it) from the 48 bytes of a PCX header's
// palette, each 8-bit value cut to its high six bits.
void set_ega_colours(Dac& dac, Bytes header_palette);
// The first entry where two DACs differ, in words; "" when equal.
std::string dac_differs(const Dac& want, const Dac& got);
// A 16-colour picture against the reference's: all four planes at every address,
// then the DAC; in words ("the picture differs: …", "the colours differ: …"), "" when
// both agree.
std::string picture_differs(const Planes& want, const Dac& want_dac, const uint32_t* got,
                            const Dac& got_dac);

// The EGA loader of 16-colour pictures onto one page (0 or 1): the 128-byte header
// (what the file holds of it, the rest zero), its palette, then plane lines of
// BytesPerLine bytes, NPlanes of them per scan line, scan lines 80 bytes apart, for
// the header's vertical resolution in lines. Only planes 0..3, bytes 0..79 of a plane
// line and lines 0..349 reach the page; a header with no lines, planes or bytes
// decodes nothing.
void load_pcx16(Bytes file, int page, Planes& planes, Dac& dac);

// The 256-colour decoder into a target of width x height bytes, row after row: rows
// HRes bytes apart, VRes of them, each of NPlanes plane lines of BytesPerLine bytes
// that all land on the same bytes. A byte reaches the target only when its column is
// inside the width, its row inside the height and its place inside the block; with
// skip_zero (the cutter's variant) pixels of colour 0 leave the target as it was.
void decode_pcx256(Bytes file, std::span<uint8_t> target, uint16_t width, uint16_t height,
                   bool skip_zero);
// The palette a 256-colour picture ends with, scaled to 6 bits; nothing when the
// file is too short to hold the marker byte and 768 bytes.
std::optional<Dac> pcx256_palette(Bytes file);

// The cutter's PCX kit: a standard 16-colour PCX picture (manufacturer 0Ah, version
// 0, 2, 3, 4 or 5, run-length encoded; one to four planes of one bit, or one plane of
// four bits) with its picture window drawn at (x, y) of a page, clipped to the
// screen, after its header palette (none for version 3). Runs go on across lines; a
// picture that ends early keeps the lines decoded before.
enum class KitResult { Shown, EndedEarly, NotPcx, NotSixteenColours };
KitResult kit_display(Bytes file, int x, int y, int page, Planes& planes, Dac& dac);

// pcxconv's reading of a PCX picture: the picture window's pixels (at most 16384 on a
// side) of one to four planes of one bit, one plane of four bits or one of eight, the
// palette from the header (2 to the planes colours, or 16) or, for eight bits, from
// the 768 bytes after the marker 12 that ends the file. Runs go on across lines;
// nothing when the header is not one of these or the data ends before the last line.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;   // width * height, row after row
  std::vector<uint8_t> palette;  // red, green, blue of each colour
};
std::optional<Picture> standard_pcx(Bytes file);

// Planar sprite records: the length word (the whole record), N, M, then M rows of N
// groups of five bytes (mask, planes 0..3). The EGA loader keeps up to 20 records and
// stops at the first whose length word is below 4, that the file ends inside, or that
// is too short for its N * M groups; each kept record is its bytes after the length
// word.
std::vector<std::vector<uint8_t>> planar_set(Bytes file);
// The sprite window: pixels x1..x2, y1..y2, taken to the screen's edges; empty when
// a corner is past the other.
struct Window {
  int x1, y1, x2, y2;
};
Window screen_window(int x1, int y1, int x2, int y2);
// Draws a kept planar record with its top-left pixel at (x, y) of the page: every
// pixel whose mask bit is set and that lies in the window takes its colour.
void draw_planar(Planes& planes, int page, int x, int y, Bytes sprite, const Window& w);
// Whether the pointer's save buffer of 2048 bytes holds the background of this
// sprite: four planes of N + 1 bytes by M + 2 rows and the 4 bytes of its head.
bool pointer_fits(Bytes sprite);

// Byte-per-pixel sprite records: the length word (the bytes that follow), Width,
// Height, Width * Height colours. What the VGA loader makes of a file.
struct BppSet {
  std::vector<std::vector<uint8_t>> records;  // each the bytes after its length word
  // The line the loader ends the program with ("" when it loads the whole file): more
  // than 16 records, a record too short for its head or its pixels or that the file
  // ends inside, or one larger than the largest block there is.
  std::string fatal;
};
BppSet bpp_set(Bytes file, const std::string& name, uint32_t largest_block);
// Draws a record with its top-left pixel at (x, y) of a width x height target:
// every pixel of a colour other than 0 that lands inside it.
void draw_bpp(std::span<uint8_t> target, int width, int height, int x, int y, Bytes sprite);

// Both sprite formats as sprview reads them: strictly, every record's length word
// equal to its sizes, no record over 32767 bytes, nothing after the last record. A
// planar sprite is 8 * N pixels wide.
struct SheetSprite {
  int width = 0, height = 0;
  std::vector<uint8_t> colours, drawn;  // width * height each, row after row
};
std::optional<std::vector<SheetSprite>> strict_planar(Bytes file);
std::optional<std::vector<SheetSprite>> strict_bpp(Bytes file);

}  // namespace reference
