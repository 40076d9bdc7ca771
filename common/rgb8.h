// A colour as 8-bit red, green and blue: what the modelled monitor shows and what
// the picture files hold.
#pragma once

#include <cstdint>

namespace pc {

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb8, Rgb8) = default;
};

}  // namespace pc
