// The 16-colour pictures: NEW.PCX (dusk over a lake), TIMBER1.PCX (wooden planks)
// and the planar sprite sheet.
#include <cmath>
#include <numbers>

#include "assets/canvas.h"
#include "assets/pictures.h"

namespace pictures {

namespace {

constexpr int kWidth = 640, kHeight = 350;
constexpr float kPi = std::numbers::pi_v<float>;

// NEW.PCX colour numbers. egademo draws its caption bar in 8 with text in 15, and a
// heart filled with 4 and outlined in 15 around (320, 260), over the lake.
enum : uint8_t {
  kBlack,
  kNavy,
  kIndigo,
  kPurple,
  kHeartRed,
  kRose,
  kOrange,
  kPeach,
  kBarGrey,
  kFarHills,
  kNearHills,
  kDeepWater,
  kWater,
  kSun,
  kStarYellow,
  kWhite
};

constexpr int kHorizon = 206;
constexpr float kSunX = 468, kSunY = 190, kSunR = 36;

float far_ridge(int x) {
  return 128 + 62 * fractal_noise(float(x) / 110, 0.5f, 11, 5);
}
float near_ridge(int x) {
  return 168 + 34 * fractal_noise(float(x) / 70, 3.5f, 23, 4);
}

uint8_t sky(int x, int y) {
  const float d = std::hypot(float(x) - kSunX, (float(y) - kSunY) * 1.6f);
  const float glow = std::exp(-d / 90) * 0.35f;
  const float haze = (fractal_noise(float(x) / 140, float(y) / 18, 5, 3) - 0.5f) * 0.12f;
  const float t = std::pow(float(y) / kHorizon, 1.4f) + glow + haze;
  static const std::vector<uint8_t> ramp = {kNavy, kIndigo, kPurple, kRose, kOrange, kPeach};
  return dither(ramp, t, x, y);
}

bool in_sun(int x, int y) {
  const float dx = float(x) + 0.5f - kSunX, dy = float(y) + 0.5f - kSunY;
  if (dx * dx + dy * dy > kSunR * kSunR) return false;
  // Bands cut into the lower half of the sun, widening towards the horizon.
  const int below = y - int(kSunY);
  return below < 4 || below % 8 >= 1 + below / 10;
}

bool is_star(int x, int y) {
  return y < 120 && hash01(x, y, 77) < 0.0035f * (1 - float(y) / 120);
}

uint8_t land_or_sky(int x, int y) {
  if (y >= near_ridge(x)) return kNearHills;
  if (y >= far_ridge(x)) return kFarHills;
  if (in_sun(x, y)) return kSun;
  if (is_star(x, y)) return hash01(x, y, 78) < 0.3f ? kStarYellow : kWhite;
  return sky(x, y);
}

uint8_t lake(int x, int y) {
  const float depth = float(y - kHorizon) / float(kHeight - kHorizon);
  const float ripple = noise(float(x) / 26, float(y) * 0.9f, 31);
  // The hills mirrored, darker and broken up by the ripples.
  const int mirrored = 2 * kHorizon - y;
  if (mirrored >= near_ridge(x) && ripple > 0.25f) return kNearHills;
  // The sun's path on the water.
  const float path = 20 + float(y - kHorizon) * 0.45f;
  if (std::fabs(float(x) - kSunX) < path * (0.6f + ripple) && ripple > 0.55f)
    return ripple > 0.8f ? kSun : kPeach;
  static const std::vector<uint8_t> ramp = {kPurple, kWater, kDeepWater};
  return dither(ramp, depth * 1.3f + (ripple - 0.5f) * 0.5f, x, y);
}

void draw_pines(IndexedImage& image) {
  static constexpr int kPines[][2] = {{24, 46},  {44, 34},  {61, 52},  {83, 30}, {560, 40},
                                      {578, 58}, {600, 36}, {618, 48}, {634, 30}};
  for (const auto& p : kPines) {
    const float x = float(p[0]), base = near_ridge(p[0]) + 6, h = float(p[1]);
    for (int tier = 0; tier < 3; ++tier) {
      const float top = base - h + float(tier) * h * 0.22f, bottom = top + h * 0.5f;
      const float half = h * (0.16f + 0.06f * float(tier));
      fill_polygon(image, {{x, top}, {x + half, bottom}, {x - half, bottom}}, kBlack);
    }
    fill_rect(image, p[0] - 1, int(base - h * 0.2f), p[0] + 1, int(base), kBlack);
  }
}

// TIMBER1.PCX colour numbers: 2..7 the wood from dark to light, 8 the joints;
// egademo shows its captions in 14 and 15 (over a bar of 1), the surface in 15 and
// 0, and ellipses in 9..15 over black, so those stay bright and distinct.
enum : uint8_t { kWood0 = 2, kWood5 = 7, kJoint = 8 };

uint8_t wood(int x, int y) {
  constexpr float kPlank = float(kHeight) / 8;
  const int plank = int(float(y) / kPlank);
  const float top = float(plank) * kPlank, centre = top + kPlank / 2;
  const uint32_t seed = uint32_t(plank) * 7 + 100;
  // One butt joint per plank, and planks that start where the joint is.
  const int joint = 60 + int(hash01(plank, 0, seed) * 500);
  const int board = x < joint ? 0 : 1;
  const float row_in = float(y) - top;
  if (row_in < 1 || x == joint) return kJoint;

  const uint32_t grain_seed = seed + uint32_t(board) * 3;
  float t = (float(y) - centre) * 0.21f +
            fractal_noise(float(x) * 0.004f, float(y) * 0.02f, grain_seed, 4) * 7 +
            std::sin(float(x) * 0.006f + float(plank)) * 2;
  float knot_dark = 0;
  for (int k = 0; k < 2; ++k) {
    const float kx = 40 + hash01(plank, k + 1, grain_seed) * 560;
    const float ky = centre + (hash01(plank, k + 5, grain_seed) - 0.5f) * 18;
    const float d = std::hypot((float(x) - kx) * 0.45f, (float(y) - ky) * 1.1f);
    if (d < 12) t += (12 - d) * 0.55f;
    if (d < 3.2f) knot_dark = 1 - d / 3.2f;
  }
  const float ring = t - std::floor(t);
  const float fibre = noise(float(x) * 0.08f, float(y) * 1.7f, grain_seed + 9) - 0.5f;
  float tone = 0.42f + 0.18f * float(board) * 0.5f + (hash01(plank, board, 3) - 0.5f) * 0.2f;
  tone += (ring < 0.18f ? -0.3f : 0.12f * ring) + fibre * 0.16f - knot_dark * 0.6f;
  if (row_in < 3) tone -= 0.2f;            // the shadow under the joint above
  if (row_in > kPlank - 2) tone += 0.12f;  // the rounded edge catches the light
  static const std::vector<uint8_t> ramp = {2, 3, 4, 5, 6, 7};
  return dither(ramp, tone, x, y);
}

// ---- sprites ----

constexpr int kBall = 32;

// A beach ball of six coloured segments, tilted towards the viewer, turned by
// `turn` of a full revolution; lit from the upper left.
Sprite beach_ball(float turn) {
  static constexpr uint8_t kSegments[6] = {12, 14, 9, 15, 10, 13};
  const float tilt = -0.45f, c = std::cos(tilt), s = std::sin(tilt);
  const float lx = -0.45f, ly = -0.6f, lz = 0.66f;
  Sprite ball(kBall, kBall);
  const float r = kBall / 2.0f - 0.5f;
  for (int y = 0; y < kBall; ++y)
    for (int x = 0; x < kBall; ++x) {
      const float nx = (float(x) + 0.5f - kBall / 2.0f) / r,
                  ny = (float(y) + 0.5f - kBall / 2.0f) / r;
      const float r2 = nx * nx + ny * ny;
      if (r2 > 1) continue;
      if (r2 > (1 - 1.4f / r) * (1 - 1.4f / r)) {
        ball.set(x, y, 0, true);  // the outline: black, drawn
        continue;
      }
      const float nz = std::sqrt(1 - r2);
      // Into the ball's own frame: tilt about the horizontal axis.
      const float by = ny * c - nz * s, bz = ny * s + nz * c;
      float longitude = std::atan2(bz, nx) / (2 * kPi) + turn;
      longitude -= std::floor(longitude);
      uint8_t colour = std::fabs(by) > 0.94f ? 14 : kSegments[int(longitude * 6) % 6];
      const float light = nx * lx + ny * ly + nz * lz;
      if (light > 0.985f) colour = 15;
      if (light < 0.3f * bayer(x, y) - 0.08f) colour = 0;
      ball.set(x, y, colour, true);
    }
  return ball;
}

// The planar sheet: each frame's top half the image, its bottom half the mask
// picture, 15 where transparent. A drawn pixel of colour 0 gets mask colour 0.
IndexedImage framed_sheet16(const std::vector<Sprite>& sprites, IndexedImage sheet) {
  int x1 = 0;
  for (const Sprite& s : sprites) {
    const int x2 = x1 + s.width + 1, half = s.height + 1, y2 = 2 * half;
    for (int x = x1; x <= x2; ++x) sheet.at(x, 0) = sheet.at(x, half) = sheet.at(x, y2) = 15;
    for (int y = 0; y <= y2; ++y) sheet.at(x1, y) = sheet.at(x2, y) = 15;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        sheet.at(x1 + 1 + x, 1 + y) = s.drawn(x, y) ? s.colour(x, y) : 0;
        sheet.at(x1 + 1 + x, half + 1 + y) = s.drawn(x, y) ? 0 : 15;
      }
    x1 = x2 + 2;
  }
  return sheet;
}

}  // namespace

std::vector<Rgb> new_palette() {
  return {{0, 0, 0},     {16, 16, 60},    {56, 28, 104},  {116, 44, 128},
          {228, 24, 48}, {204, 76, 116},  {244, 132, 64}, {252, 204, 116},
          {64, 64, 80},  {88, 56, 116},   {36, 24, 60},   {12, 28, 76},
          {44, 80, 144}, {255, 244, 192}, {255, 255, 84}, {255, 255, 255}};
}

std::vector<Rgb> timber_palette() {
  return {{0, 0, 0},     {0, 0, 128},    {68, 34, 14},   {98, 52, 22},
          {128, 72, 34}, {158, 96, 50},  {186, 122, 68}, {212, 154, 96},
          {44, 22, 8},   {84, 124, 255}, {84, 232, 84},  {84, 232, 232},
          {255, 84, 84}, {255, 96, 255}, {255, 255, 84}, {255, 255, 255}};
}

IndexedImage new_picture() {
  IndexedImage image(kWidth, kHeight, new_palette());
  paint(image, [](int x, int y) { return y < kHorizon ? land_or_sky(x, y) : lake(x, y); });
  draw_pines(image);
  return image;
}

IndexedImage timber_picture() {
  IndexedImage image(kWidth, kHeight, timber_palette());
  paint(image, wood);
  return image;
}

std::vector<Sprite> sheet16_sprites() {
  std::vector<Sprite> sprites = {
      sprite_from_rows(pointer_arrow_rows(), [](char c) { return uint8_t(c == 'o' ? 15 : 0); })};
  for (int i = 0; i < kSheet16Frames - 1; ++i)
    sprites.push_back(beach_ball(float(i) / float(kSheet16Frames - 1)));
  return sprites;
}

IndexedImage sheet16() {
  // Below the frames, the wood the sprites will be shown on, with the ball's frames
  // laid out on it as a preview of the animation.
  IndexedImage sheet(kWidth, kHeight, timber_palette());
  paint(sheet, [](int x, int y) { return y < 120 ? uint8_t(0) : wood(x, y); });
  const std::vector<Sprite> sprites = sheet16_sprites();
  for (size_t i = 0; i < sprites.size(); ++i) {
    const Sprite& s = sprites[i];
    const int left = 12 + int(i) * 38, top = 180 + (i % 2 ? 40 : 0);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if (s.drawn(x, y)) sheet.at(left + x, top + y) = s.colour(x, y);
  }
  return framed_sheet16(sprites, std::move(sheet));
}

}  // namespace pictures
