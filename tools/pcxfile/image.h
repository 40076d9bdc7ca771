// An indexed picture: one palette index per pixel, rows from top to bottom, and the
// palette the indices refer to. Every reader and writer here works on this one type.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pcxfile {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A file that cannot be read or written, or whose content is damaged or does not
// fit the format asked for. The message is one line that names the fault.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height, row after row
  std::vector<Rgb> palette;     // 1..256 entries

  IndexedImage() = default;
  IndexedImage(int w, int h, std::vector<Rgb> colours);

  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // The largest index any pixel uses; 0 for an empty picture.
  int highest_index() const;
};

// A picture as colours: what a truecolour file holds, or an indexed one looked up in
// its palette, with each pixel's opacity.
struct ColourPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;     // width * height, row after row
  std::vector<uint8_t> alpha;  // width * height, 0 transparent to 255 opaque; empty: all opaque

  uint8_t opacity(size_t i) const { return alpha.empty() ? uint8_t(255) : alpha[i]; }
};

// The colours of an indexed picture's pixels; `entry_alpha` (one value per palette
// entry, entries past it opaque) gives their opacity.
ColourPicture colours_of(const IndexedImage& image, std::span<const uint8_t> entry_alpha = {});

std::vector<uint8_t> read_file(const std::string& path);                      // throws FormatError
void write_file(const std::string& path, std::span<const uint8_t> contents);  // throws FormatError

}  // namespace pcxfile
