#include "machine/screen.h"

#include <cstddef>

namespace pc {

namespace {

// The highest colour number on the screen. A plain reduction, which the compiler
// vectorises: it runs at every presented frame of a window or the page.
uint8_t top_colour(const std::vector<uint8_t>& pixels) {
  uint8_t top = 0;
  for (const uint8_t p : pixels) top = p > top ? p : top;
  return top;
}

}  // namespace

std::optional<std::string> screen_fault(const ShownScreen& screen) {
  constexpr int max_side = 4096;
  const auto size = [&] {
    return std::to_string(screen.width) + 'x' + std::to_string(screen.height);
  };
  if (screen.width < 1 || screen.width > max_side || screen.height < 1 || screen.height > max_side)
    return "a screen of " + size() + " pixels";
  if (screen.pixels.size() != size_t(screen.width) * size_t(screen.height))
    return "a " + size() + " screen with " + std::to_string(screen.pixels.size()) + " pixels";
  if (screen.colours < 1 || screen.colours > 256)
    return "a screen of " + std::to_string(screen.colours) + " colours";
  // Every colour number of a byte is on a screen of 256 colours.
  if (screen.colours == 256) return std::nullopt;
  const uint8_t top = top_colour(screen.pixels);
  if (top >= screen.colours)
    return "colour " + std::to_string(top) + " on a screen of " + std::to_string(screen.colours) +
           " colours";
  return std::nullopt;
}

}  // namespace pc
