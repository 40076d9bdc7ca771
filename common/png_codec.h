// PNG files through libpng, for the snapshots and the picture tools: one reader that
// gives an indexed or truecolour picture as a plain struct, and one writer for indexed
// and RGB pictures. The libraries drive libpng from png_codec.cpp alone.
// Left out: 16-bit samples (narrowed to 8), interlaced writing, and every chunk but
// the palette, transparency (tRNS or an alpha channel) and pHYs.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/rgb8.h"

namespace pc {

// Pixels per unit across and down, as a pHYs chunk gives them. Written with the unit
// unknown, so only the ratio counts: the shape of a pixel. Read whatever the unit.
struct PngPhys {
  uint32_t x = 1, y = 1;
  friend bool operator==(const PngPhys&, const PngPhys&) = default;
};

struct PngPicture {
  int width = 0;
  int height = 0;
  // Indexed: width * height palette indices, one byte each, whatever the file's bit
  // depth. Truecolour: width * height * 3 bytes, red, green, blue, grey widened to
  // three equal bytes. Rows from top to bottom.
  std::vector<uint8_t> pixels;
  std::vector<Rgb8> palette;  // an indexed picture's 1..256 colours; empty for truecolour
  std::optional<PngPhys> phys;
  // Opacity, 0 transparent to 255 opaque; empty when the file has none. Indexed: one
  // per palette entry as read (the tRNS chunk, entries past it opaque; written, it may
  // stop short). Truecolour: one per pixel, kept only when some pixel is not opaque.
  std::vector<uint8_t> alpha{};
  // An indexed picture's bits a pixel in the file, 1, 2, 4 or 8: as read, and as
  // written, so that every pixel value must fit in them.
  int index_bits = 8;

  bool indexed() const { return !palette.empty(); }
  friend bool operator==(const PngPicture&, const PngPicture&) = default;
};

// A file that cannot be opened, read or written, or is not a PNG the reader takes.
// The message is one line that starts with the file's path.
struct PngError : std::runtime_error {
  // Where a caller may want its own words: everything else is `other`.
  enum class Cause { not_png, out_of_memory, other };
  PngError(Cause c, const std::string& message) : std::runtime_error(message), cause(c) {}
  Cause cause;
};

struct PngReadLimits {
  int max_side;       // a wider or taller picture is refused by its header, before allocation
  bool indexed_only;  // refuse a truecolour or grey picture before reading its pixels
};

// Throws PngError; a damaged or truncated file fails with libpng's reason.
PngPicture read_png(const std::string& path, const PngReadLimits& limits);

enum class IfWriteFails { keep_file, remove_file };

// An indexed PNG of index_bits when the picture has a palette, otherwise an 8-bit RGB one,
// with a pHYs chunk when `phys` is set. With remove_file, a file left half-written is
// removed, but only if it is a file of its own: never a device or pipe named as the
// path. Throws PngError, also for a picture whose sizes do not add up.
void write_png(const std::string& path, const PngPicture& picture, IfWriteFails if_fails);

}  // namespace pc
