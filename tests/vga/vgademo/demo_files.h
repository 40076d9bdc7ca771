// The data files of vgademo as the tests make them, in a folder of their own:
//   MADGAM.PCX    vertical bands of colours 1..15
//   ILOVEU.PCX    diagonal stripes of colours 16..31
//   MOUSE256.SPR  one 8x6 pointer of colours 200..247, transparent where x + y == 5
// The palette gives every colour the program draws in a bright colour of its own
// (the lines 89..108, the title 8Eh, the captions 88h, the pointer) and the pictures
// dark ones, so that a screenshot tells them apart.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/pcxfile/pcx.h"
#include "tools/pcxfile/sprite_file.h"

namespace demo_test {

inline constexpr int kFirstLineColour = 89, kLastLineColour = 108;
inline constexpr int kTitleColour = 0x8E, kCaptionColour = 0x88;
inline constexpr int kPointerWidth = 8, kPointerHeight = 6;

inline uint8_t madgam_at(int x, int) {
  return uint8_t(1 + x / 22 % 15);
}
inline uint8_t iloveu_at(int x, int y) {
  return uint8_t(16 + (x + y) / 7 % 16);
}
inline uint8_t pointer_at(int x, int y) {
  return x + y == 5 ? 0 : uint8_t(200 + x + 8 * y);
}

// 8-bit values whose top six bits are what the DAC keeps.
inline pcxfile::Rgb colour_of(int i) {
  if (i >= kFirstLineColour && i <= kLastLineColour) {
    const int k = i - kFirstLineColour;  // bright, all different
    return {uint8_t(252 - 8 * (k % 4)), uint8_t(60 + 48 * (k / 4 % 5)), uint8_t(k % 2 ? 252 : 128)};
  }
  if (i == kTitleColour) return {252, 252, 0};
  if (i == kCaptionColour) return {0, 252, 252};
  if (i >= 200) return {252, uint8_t(4 * (i - 200)), 252};
  return {uint8_t(4 * (i % 16)), uint8_t(4 * (i / 16)), 8};  // dark
}

inline std::vector<pcxfile::Rgb> demo_palette() {
  std::vector<pcxfile::Rgb> p(256);
  for (int i = 0; i < 256; ++i) p[size_t(i)] = colour_of(i);
  return p;
}

inline void write_picture(const std::string& path, uint8_t (*at)(int, int)) {
  pcxfile::IndexedImage image(320, 200, demo_palette());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) image.at(x, y) = at(x, y);
  pcxfile::write_pcx(path, image, pcxfile::PcxKind::Bytes256);
}

inline std::vector<uint8_t> pointer_file() {
  pcxfile::Sprite s(kPointerWidth, kPointerHeight);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.set(x, y, pointer_at(x, y), true);
  return pcxfile::encode_bpp_sprite(s);
}

// A folder holding the three files.
struct DemoFolder {
  DemoFolder() {
    write_picture(file("MADGAM.PCX"), madgam_at);
    write_picture(file("ILOVEU.PCX"), iloveu_at);
    pcxfile::write_file(file("MOUSE256.SPR"), pointer_file());
  }
  std::string file(const std::string& name) const { return dir.file(name); }
  std::string path() const { return dir.file(""); }
  pc::test::TempDir dir;
};

}  // namespace demo_test
