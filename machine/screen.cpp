#include "machine/screen.h"

#include <algorithm>

namespace pc {

std::optional<std::string> screen_fault(const ShownScreen& screen) {
  constexpr int max_side = 4096;
  const std::string size = std::to_string(screen.width) + 'x' + std::to_string(screen.height);
  if (screen.width < 1 || screen.width > max_side || screen.height < 1 || screen.height > max_side)
    return "a screen of " + size + " pixels";
  if (screen.pixels.size() != size_t(screen.width) * size_t(screen.height))
    return "a " + size + " screen with " + std::to_string(screen.pixels.size()) + " pixels";
  if (screen.colours < 1 || screen.colours > 256)
    return "a screen of " + std::to_string(screen.colours) + " colours";
  const uint8_t top = *std::max_element(screen.pixels.begin(), screen.pixels.end());
  if (top >= screen.colours)
    return "colour " + std::to_string(top) + " on a screen of " + std::to_string(screen.colours) +
           " colours";
  return std::nullopt;
}

}  // namespace pc
