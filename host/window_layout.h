// The arithmetic of the window, kept apart from SDL so that it can be tested alone:
// where the screen goes in the window, which screen pixel is under the pointer, and
// the colour numbers turned into the window's pixels.
#pragma once

#include <cstdint>

#include "machine/screen.h"

namespace pc {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

// The picture of a screen `screen_width` pixels wide in a window of out_w x out_h:
// the largest 4:3 rectangle, centred, the rest black. When a whole multiple of the
// screen width fills at least 7/8 of that width it is used instead, so that every
// column is equally wide; below that, the loss of size would cost more than uneven
// columns do. Rows are never even: 350 or 200 lines cannot fill a 4:3 shape evenly.
PixelRect screen_rect(int out_w, int out_h, int screen_width);

struct ScreenPoint {
  int x = 0, y = 0;
  friend constexpr bool operator==(ScreenPoint, ScreenPoint) = default;
};

// The screen pixel under the window point (x, y) when the picture fills `picture`;
// points outside it are clamped to the nearest edge pixel.
ScreenPoint pointer_to_pixel(PixelRect picture, int x, int y, int screen_width, int screen_height);

// The screen as 0xAARRGGBB pixels, rows `pitch_pixels` apart.
void screen_to_argb(const ShownScreen& screen, uint32_t* out, int pitch_pixels);

// The screen scaled nearest-neighbour into `picture` of a frame buffer whose rows are
// `pitch_bytes` apart and whose pixels are `bytes_per_pixel` (1 to 4) bytes long:
// `colours[i]` for colour number i, as a host-order word when 4 bytes long, else its
// low bytes first. A frame pixel shows
// the screen pixel that pointer_to_pixel finds under it; nothing outside `picture` is
// written.
void scale_screen(const ShownScreen& screen, const uint32_t (&colours)[256], PixelRect picture,
                  uint8_t* frame, int pitch_bytes, int bytes_per_pixel);

}  // namespace pc
