// Drawing helpers of the picture generator: deterministic noise, ordered dithering
// over a ramp of palette indices, and filled shapes on an indexed picture.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/pcxfile/image.h"
#include "tools/pcxfile/sprite_file.h"

namespace pictures {

using pcxfile::IndexedImage;
using pcxfile::Rgb;
using pcxfile::Sprite;

// A value in [0, 1) from the 4x4 ordered-dither matrix at (x, y).
float bayer(int x, int y);

// Ramp position t in [0, 1] to one of the ramp's indices; between two neighbours the
// dither matrix picks, so a smooth gradient shows with few colours.
uint8_t dither(const std::vector<uint8_t>& ramp, float t, int x, int y);

// Smooth value noise in [0, 1], the same for the same arguments on every run.
float noise(float x, float y, uint32_t seed);
// Several octaves of `noise`, in [0, 1].
float fractal_noise(float x, float y, uint32_t seed, int octaves);
// A hash of three integers to [0, 1).
float hash01(int x, int y, uint32_t seed);

struct Point {
  float x, y;
};

// Fills the pixels whose centres lie inside the polygon (even-odd rule).
void fill_polygon(IndexedImage& image, const std::vector<Point>& points, uint8_t colour);
void fill_ellipse(IndexedImage& image, float cx, float cy, float rx, float ry, uint8_t colour);
void fill_rect(IndexedImage& image, int x1, int y1, int x2, int y2, uint8_t colour);

// Every pixel of `image` from a function of its position.
void paint(IndexedImage& image, const std::function<uint8_t(int x, int y)>& shade);

// Linear interpolation between key colours spread evenly over n entries.
std::vector<Rgb> gradient(const std::vector<Rgb>& keys, int n);

// Inside of a heart of unit size centred on (0, 0), y downwards: the tip below.
bool in_heart(float x, float y);

// A sprite drawn from a picture of characters: ' ' transparent, others by `colours`.
Sprite sprite_from_rows(const std::vector<const char*>& rows,
                        const std::function<uint8_t(char)>& colours);

// The mouse pointer of both sheets, its tip at the top-left pixel: '#' the outline,
// 'o' the fill.
const std::vector<const char*>& pointer_arrow_rows();

}  // namespace pictures
