// The graphics driver file EGAVGA.BGI. Its format is ours: the library draws in
// its own code, and the file tells it which modes the driver offers and how to set
// them, so that a missing or damaged file stops graphics as it would on the PC.
//
// Layout (words little-endian):
//   0   8   signature "a000BGI" followed by 1Ah
//   8   2   format version, 1
//   10  2   size of the whole file in bytes
//   12  1   driver number (3, EGA)
//   13  1   number of modes n, 1..8
//   14  16  attribute palette that initgraph loads (colour i shows DAC entry [i])
//   30  12n modes, each: BGI mode number, BIOS video mode, width (word), height
//           (word), colours, pages, segment step from one page to the next (word),
//           bytes per row (word)
//   30+12n 2 checksum: the sum of all bytes before it, modulo 65536
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace bgi {

inline constexpr std::string_view kDriverFileName = "EGAVGA.BGI";
inline constexpr size_t kDriverFileMaxBytes = 30 + 12 * 8 + 2;

struct DriverMode {
  uint8_t number = 0;
  uint8_t bios_mode = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t colours = 0;
  uint8_t pages = 0;
  uint16_t page_segment_step = 0;
  uint16_t bytes_per_row = 0;
  friend bool operator==(const DriverMode&, const DriverMode&) = default;
};

struct DriverFile {
  uint8_t driver = 0;
  std::array<uint8_t, 16> palette{};
  std::vector<DriverMode> modes;
  friend bool operator==(const DriverFile&, const DriverFile&) = default;
};

// The driver the build writes: EGA with its two-page 640x350 mode EGAHI.
DriverFile ega_vga_driver();
std::vector<uint8_t> encode_driver_file(const DriverFile& file);
// nullopt for anything that is not a well-formed driver file.
std::optional<DriverFile> decode_driver_file(std::span<const uint8_t> bytes);

}  // namespace bgi
