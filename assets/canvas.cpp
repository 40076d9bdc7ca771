/*
 * Computes pixel values as functions of position and fills shapes straight into an IndexedImage.
 * Noise is layered: hash01 gives values at whole-number points, noise blends the four around a
 * position, and fractal_noise sums several scales of that. dither turns such a value into a
 * palette index, using bayer as its threshold, and paint applies any such function to a whole
 * picture. The shapes clip to the image and overwrite what is there, so the order of drawing
 * matters.
 */
#include "assets/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pictures {

float bayer(int x, int y) {
  static constexpr uint8_t kMatrix[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The masks also wrap negative coordinates. The half step keeps thresholds between 1/32 and
  // 31/32, so an exact ramp position is never dithered.
  return (kMatrix[y & 3][x & 3] + 0.5f) / 16.0f;
}

uint8_t dither(const std::vector<uint8_t>& ramp, float t, int x, int y) {
  // The ramp must not be empty, or size() - 1 wraps. With 6 entries, t = 0.5 gives 2.5: half the
  // pixels get entry 3, the others entry 2.
  const float at = std::clamp(t, 0.0f, 1.0f) * float(ramp.size() - 1);
  const size_t i = std::min(size_t(at), ramp.size() - 1);
  if (i + 1 >= ramp.size()) return ramp.back();
  return at - float(i) > bayer(x, y) ? ramp[i + 1] : ramp[i];
}

float hash01(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps, so negative coordinates are well defined.
  uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  // A float holds 24 bits exactly, so the result stays below 1.
  return float(h & 0xFFFFFF) / float(0x1000000);
}

float noise(float x, float y, uint32_t seed) {
  // Rounding down, not towards zero, keeps the fractions non-negative left of and above the
  // origin.
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const float fx = x - float(ix), fy = y - float(iy);
  // This curve is flat at 0 and 1, which hides creases between cells.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  const float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float fractal_noise(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += noise(x, y, seed + uint32_t(o)) * weight;
    total += weight;
    weight *= 0.5f;
    x *= 2;
    y *= 2;
  }
  // Dividing by the weights, 1.75 for three octaves, restores the range; octaves must be at least
  // 1.
  return sum / total;
}

void fill_polygon(IndexedImage& image, const std::vector<Point>& points, uint8_t colour) {
  for (int y = 0; y < image.height; ++y) {
    const float cy = float(y) + 0.5f;
    std::vector<float> crossings;
    for (size_t i = 0; i < points.size(); ++i) {
      const Point a = points[i], b = points[(i + 1) % points.size()];
      // The half-open test counts a vertex on the scan line once and skips horizontal edges, so
      // the division is never by zero.
      if ((a.y <= cy) != (b.y <= cy))
        crossings.push_back(a.x + (cy - a.y) / (b.y - a.y) * (b.x - a.x));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Crossings at 2.2 and 5.5 fill pixels 2 to 5, whose centres are 2.5 to 5.5.
      const int from = std::max(0, int(std::ceil(crossings[i] - 0.5f)));
      const int to = std::min(image.width - 1, int(std::floor(crossings[i + 1] - 0.5f)));
      for (int x = from; x <= to; ++x) image.at(x, y) = colour;
    }
  }
}

void fill_ellipse(IndexedImage& image, float cx, float cy, float rx, float ry, uint8_t colour) {
  const int y1 = std::max(0, int(cy - ry)), y2 = std::min(image.height - 1, int(cy + ry) + 1);
  const int x1 = std::max(0, int(cx - rx)), x2 = std::min(image.width - 1, int(cx + rx) + 1);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
      if (dx * dx + dy * dy <= 1) image.at(x, y) = colour;
    }
}

void fill_rect(IndexedImage& image, int x1, int y1, int x2, int y2, uint8_t colour) {
  for (int y = std::max(0, y1); y <= std::min(image.height - 1, y2); ++y)
    for (int x = std::max(0, x1); x <= std::min(image.width - 1, x2); ++x) image.at(x, y) = colour;
}

void paint(IndexedImage& image, const std::function<uint8_t(int, int)>& shade) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) image.at(x, y) = shade(x, y);
}

std::vector<Rgb> gradient(const std::vector<Rgb>& keys, int n) {
  std::vector<Rgb> out;
  for (int i = 0; i < n; ++i) {
    const float at = n == 1 ? 0 : float(i) / float(n - 1) * float(keys.size() - 1);
    // Stopping at the last pair lets the final entry reach the last key with f = 1; this needs at
    // least two keys.
    const size_t k = std::min(size_t(at), keys.size() - 2);
    const float f = at - float(k);
    auto mix = [f](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * f)); };
    out.push_back({mix(keys[k].r, keys[k + 1].r), mix(keys[k].g, keys[k + 1].g),
                   mix(keys[k].b, keys[k + 1].b)});
  }
  return out;
}

bool in_heart(float x, float y) {
  // The classic heart curve (x^2 + y^2 - 1)^3 = x^2 y^3, with y pointing up.
  const float u = x * 1.15f, v = -y * 1.15f + 0.2f;
  const float a = u * u + v * v - 1;
  return a * a * a - u * u * v * v * v <= 0;
}

Sprite sprite_from_rows(const std::vector<const char*>& rows,
                        const std::function<uint8_t(char)>& colours) {
  size_t width = 0;
  // Rows may differ in length; the longest sets the width, and pixels past a shorter row's end are
  // not set.
  for (const char* r : rows) width = std::max(width, std::strlen(r));
  Sprite s(int(width), int(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < std::strlen(rows[y]); ++x)
      if (rows[y][x] != ' ') s.set(int(x), int(y), colours(rows[y][x]), true);
  return s;
}

const std::vector<const char*>& pointer_arrow_rows() {
  static const std::vector<const char*> rows = {
      "#",           "##",           "#o#",         "#oo#",      "#ooo#",
      "#oooo#",      "#ooooo#",      "#oooooo#",    "#ooooooo#", "#oooooooo#",
      "#ooooooooo#", "#oooooo#####", "#ooo#oo#",    "#oo# #oo#", "#o#  #oo#",
      "##    #oo#",  "#     #oo#",   "       #oo#", "       ###"};
  return rows;
}

}  // namespace pictures
