// The 256-colour pictures: MADGAM.PCX (the Mandelbrot set), ILOVEU.PCX (I heart U)
// and the byte-per-pixel sprite sheet.
#include <algorithm>
#include <cmath>
#include <complex>

#include "assets/canvas.h"
#include "assets/pictures.h"
#include "tools/pcxfile/palettes.h"

namespace pictures {

namespace {

constexpr int kWidth = 320, kHeight = 200;

// Entries every 256-colour picture here keeps: 0 black (also the background of
// the characters the BIOS writes), 1..15 the EGA colours and 16 an ink black the
// sprites are drawn with (0 is their transparent colour), 89..108 the bright
// rainbow vgademo draws its lines in, 88h the captions and 8Eh the title.
constexpr uint8_t kInk = 16;
constexpr uint8_t kFirstLine = 89, kLines = 20;
constexpr uint8_t kCaption = 0x88, kTitle = 0x8E;

class PaletteBuilder {
 public:
  PaletteBuilder() : colours_(256), used_(256, false) {
    const std::vector<Rgb> ega = pcxfile::ega_palette();
    for (uint8_t i = 0; i < 16; ++i) take(i, ega[i]);
    take(kInk, {14, 12, 20});
    for (uint8_t i = 0; i < kLines; ++i) take(uint8_t(kFirstLine + i), rainbow(float(i) / kLines));
    take(kCaption, {255, 255, 255});
    take(kTitle, {255, 216, 40});
  }

  // n free entries, lowest first, filled with a gradient through `keys`.
  std::vector<uint8_t> ramp(const std::vector<Rgb>& keys, int n) {
    const std::vector<Rgb> shades = gradient(keys, n);
    std::vector<uint8_t> indices;
    for (int i = 0; i < 256 && int(indices.size()) < n; ++i)
      if (!used_[size_t(i)]) {
        take(uint8_t(i), shades[indices.size()]);
        indices.push_back(uint8_t(i));
      }
    return indices;
  }

  int free_entries() const { return int(std::count(used_.begin(), used_.end(), false)); }
  const std::vector<Rgb>& colours() const { return colours_; }

 private:
  void take(uint8_t i, Rgb c) {
    colours_[i] = c;
    used_[i] = true;
  }
  static Rgb rainbow(float hue) {
    auto channel = [hue](float offset) {
      const float v = std::fabs(std::fmod(hue * 6 + offset, 6.0f) - 3) - 1;
      return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return {channel(0), channel(4), channel(2)};
  }
  std::vector<Rgb> colours_;
  std::vector<bool> used_;
};

// ---- MADGAM.PCX ----

// Smooth escape count of c, or a negative value inside the set.
float escape(std::complex<double> c) {
  constexpr int kLimit = 600;
  std::complex<double> z = 0;
  for (int n = 0; n < kLimit; ++n) {
    z = z * z + c;
    if (std::norm(z) > 1e8) return float(n + 1 - std::log2(std::log(std::abs(z))));
  }
  return -1;
}

// ---- ILOVEU.PCX ----

// How deep (x, y) lies inside a heart of half-width `size` at (cx, cy): 0 at the
// edge or outside, 1 at the centre.
float heart_depth(float x, float y, float cx, float cy, float size) {
  constexpr int kSteps = 12;
  for (int k = kSteps; k > 0; --k) {
    const float s = size * float(k) / kSteps;
    if (in_heart((x - cx) / s, (y - cy) / s)) return float(k) / kSteps;
  }
  return 0;
}

// The letters I and U, their rows and columns on the picture.
bool in_letter_i(float x, float y) {
  const bool stem = x >= 48 && x < 64 && y >= 72 && y < 168;
  const bool serif = x >= 34 && x < 78 && ((y >= 66 && y < 78) || (y >= 162 && y < 174));
  return stem || serif;
}

bool in_letter_u(float x, float y) {
  constexpr float kCx = 268, kCy = 140, kOuter = 30, kInner = 14;
  if (y < 66) return false;
  if (y < kCy)
    return (x >= kCx - kOuter && x < kCx - kInner) || (x >= kCx + kInner && x < kCx + kOuter);
  const float d = std::hypot(x - kCx, y - kCy);
  return d >= kInner && d < kOuter;
}

bool in_letters(float x, float y) {
  return in_letter_i(x, y) || in_letter_u(x, y);
}

// ---- SHEET256.PCX ----

// A 16 x 16 sprite from a colour function of the pixel centre in -1..1, with an
// ink outline on the drawn pixels that touch a transparent one.
Sprite figure(const std::function<uint8_t(float, float)>& colour) {
  constexpr int kSide = 16;
  Sprite s(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const uint8_t c = colour((float(x) + 0.5f) / 8 - 1, (float(y) + 0.5f) / 8 - 1);
      s.set(x, y, c, c != 0);
    }
  Sprite outlined = s;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      if (!s.drawn(x, y)) continue;
      auto open = [&s](int nx, int ny) {
        return nx < 0 || ny < 0 || nx >= s.width || ny >= s.height || !s.drawn(nx, ny);
      };
      if (open(x - 1, y) || open(x + 1, y) || open(x, y - 1) || open(x, y + 1))
        outlined.set(x, y, kInk, true);
    }
  return outlined;
}

bool in_star(float x, float y) {
  std::vector<Point> star;
  for (int i = 0; i < 10; ++i) {
    const float a = float(i) * 0.6283185f - 1.5707963f, r = i % 2 ? 0.42f : 1.0f;
    star.push_back({r * std::cos(a), r * std::sin(a) + 0.08f});
  }
  bool inside = false;
  for (size_t i = 0, j = star.size() - 1; i < star.size(); j = i++)
    if ((star[i].y > y) != (star[j].y > y) &&
        x < (star[j].x - star[i].x) * (y - star[i].y) / (star[j].y - star[i].y) + star[i].x)
      inside = !inside;
  return inside;
}

IndexedImage framed_sheet256(const std::vector<Sprite>& sprites, IndexedImage sheet) {
  int x1 = 0;
  for (const Sprite& s : sprites) {
    const int x2 = x1 + s.width + 1, y2 = s.height + 1;
    for (int x = x1; x <= x2; ++x) sheet.at(x, 0) = sheet.at(x, y2) = 15;
    for (int y = 0; y <= y2; ++y) sheet.at(x1, y) = sheet.at(x2, y) = 15;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) sheet.at(x1 + 1 + x, 1 + y) = s.colour(x, y);
    x1 = x2 + 2;
  }
  return sheet;
}

}  // namespace

IndexedImage madgam_picture() {
  PaletteBuilder palette;
  // A cyclic ramp, not too bright, so that the lines and the title stand out.
  const std::vector<uint8_t> ramp = palette.ramp({{4, 6, 40},
                                                  {16, 48, 124},
                                                  {36, 116, 140},
                                                  {168, 136, 72},
                                                  {136, 48, 20},
                                                  {60, 8, 36},
                                                  {4, 6, 40}},
                                                 palette.free_entries());
  IndexedImage image(kWidth, kHeight, palette.colours());
  // Seahorse valley; a pixel of the 4:3 screen is 1.2 times as high as wide.
  const double cx = -0.7436, cy = 0.1318, span = 0.0075, step = span / kWidth;
  paint(image, [&](int x, int y) {
    float sum = 0;
    int outside = 0;
    for (int sy = 0; sy < 2; ++sy)
      for (int sx = 0; sx < 2; ++sx) {
        const double re = cx + (x - kWidth / 2 + (sx + 0.5) / 2) * step;
        const double im = cy + (y - kHeight / 2 + (sy + 0.5) / 2) * step * 1.2;
        const float e = escape({re, im});
        if (e >= 0) {
          sum += e;
          ++outside;
        }
      }
    if (outside < 2) return uint8_t(0);
    const float t = std::log(sum / float(outside)) * 0.9f;
    return ramp[size_t((t - std::floor(t)) * float(ramp.size())) % ramp.size()];
  });
  return image;
}

IndexedImage iloveu_picture() {
  PaletteBuilder palette;
  const std::vector<uint8_t> backdrop =
      palette.ramp({{30, 0, 34}, {110, 14, 90}, {200, 60, 140}, {250, 150, 190}}, 64);
  const std::vector<uint8_t> heart = palette.ramp(
      {{70, 0, 16}, {180, 10, 40}, {236, 40, 70}, {255, 150, 170}, {255, 240, 245}}, 64);
  const std::vector<uint8_t> gold =
      palette.ramp({{90, 40, 0}, {200, 130, 20}, {255, 210, 70}, {255, 250, 210}}, 40);
  IndexedImage image(kWidth, kHeight, palette.colours());
  struct Little {
    float x, y, size;
  };
  std::vector<Little> little;
  for (int i = 0; i < 16; ++i)
    little.push_back(
        {hash01(i, 1, 5) * kWidth, 54 + hash01(i, 2, 5) * 140, 5 + hash01(i, 3, 5) * 9});
  paint(image, [&](int xi, int yi) {
    const float x = float(xi) + 0.5f, y = float(yi) + 0.5f;
    // The big heart: a dome lit from the upper left, with a highlight.
    const float d = heart_depth(x, y, 160, 124, 64);
    if (d > 0) {
      const float lit = -(x - 160) / 64 * 0.25f - (y - 124) / 64 * 0.35f;
      const float gloss = std::exp(-std::pow(std::hypot(x - 128, y - 96) / 12, 2.0f));
      return dither(heart, 0.15f + std::sqrt(d) * 0.5f + lit + gloss * 0.5f, xi, yi);
    }
    if (in_letters(x, y)) return dither(gold, 0.95f - (y - 66) / 108 * 0.8f, xi, yi);
    // Their shadow, then the backdrop with small hearts floating on it.
    const bool shadow = in_letters(x - 4, y - 4) || heart_depth(x - 5, y - 5, 160, 124, 64) > 0;
    float t = 0.15f + std::pow(y / kHeight, 0.8f) * 0.55f;
    for (const Little& l : little)
      if (in_heart((x - l.x) / l.size, (y - l.y) / l.size)) t += 0.25f;
    if (shadow) t -= 0.2f;
    return dither(backdrop, t, xi, yi);
  });
  return image;
}

std::vector<Sprite> sheet256_sprites() {
  std::vector<Sprite> sprites = {
      sprite_from_rows(pointer_arrow_rows(), [](char c) { return c == 'o' ? uint8_t(15) : kInk; })};
  sprites.push_back(figure([](float x, float y) -> uint8_t {
    if (!in_heart(x * 1.05f, y * 1.05f - 0.05f)) return 0;
    return std::hypot(x + 0.4f, y + 0.35f) < 0.22f ? 15 : x + y < -0.3f ? 12 : 4;
  }));
  sprites.push_back(figure([](float x, float y) -> uint8_t {
    if (!in_star(x, y)) return 0;
    return x > 0.1f && y > -0.1f ? 6 : 14;
  }));
  sprites.push_back(figure([](float x, float y) -> uint8_t {
    if (x * x + y * y > 0.98f) return 0;
    const bool eye = std::hypot(std::fabs(x) - 0.35f, y + 0.3f) < 0.16f;
    const float mouth = std::hypot(x, y + 0.05f);
    const bool smile = y > 0.15f && mouth > 0.48f && mouth < 0.64f;
    return eye || smile ? kInk : std::hypot(x + 0.5f, y + 0.5f) < 0.22f ? 15 : 14;
  }));
  sprites.push_back(figure([](float x, float y) -> uint8_t {
    const float v = y + 0.25f;
    if (v < -0.55f || std::fabs(x) > (v < 0 ? 0.55f + (v + 0.55f) * 0.8f : 1.0f - v * 1.35f))
      return 0;
    if (v < 0) return x < -0.1f ? 15 : 11;
    return x < 0 ? 9 : 1;
  }));
  sprites.push_back(figure([](float x, float y) -> uint8_t {
    const float r = std::hypot(x / 0.75f, y);
    if (r > 0.98f) return 0;
    return r > 0.72f ? 6 : (x < -0.2f && y < 0) ? 15 : 14;
  }));
  return sprites;
}

IndexedImage sheet256() {
  PaletteBuilder palette;
  const std::vector<uint8_t> backdrop =
      palette.ramp({{20, 24, 48}, {60, 70, 120}, {120, 130, 170}}, 48);
  IndexedImage sheet(kWidth, kHeight, palette.colours());
  paint(sheet, [&](int x, int y) { return dither(backdrop, float(y) / kHeight * 0.9f, x, y); });
  // The sprites three times their size below the frames, as a preview.
  const std::vector<Sprite> sprites = sheet256_sprites();
  for (size_t i = 0; i < sprites.size(); ++i) {
    const Sprite& s = sprites[i];
    const int left = 14 + int(i) * 50, top = 100;
    for (int y = 0; y < s.height * 3; ++y)
      for (int x = 0; x < s.width * 3; ++x)
        if (s.drawn(x / 3, y / 3)) sheet.at(left + x, top + y) = s.colour(x / 3, y / 3);
  }
  return framed_sheet256(sprites, std::move(sheet));
}

}  // namespace pictures
