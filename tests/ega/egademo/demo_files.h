// The data files of egademo as the tests make them, in a folder of their own:
//   NEW.PCX      diagonal bands of every colour but 4 and 15 (the heart's fill and
//                outline) and 8 (the caption bar)
//   TIMBER1.PCX  vertical bands of colours 2..12
//   PRILIP.SPR   sprite 1 a 16x16 pointer of colours 13 and 14, sprites 2..16 16x8
//                blocks of colours 2..7 with a transparent corner
//   EGAVGA.BGI   the graphics driver file of the build
// Every colour number shows a colour of its own, so a screenshot tells them apart;
// colour 13 is the pointer's alone.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/pcxfile/pcx.h"
#include "tools/pcxfile/sprite_file.h"

namespace egademo_test {

inline constexpr int kSprites = 16;
inline constexpr int kPointerSize = 16;
inline constexpr int kBlockWidth = 16, kBlockHeight = 8;
inline constexpr uint8_t kPointerColour = 13;

inline constexpr std::array<uint8_t, 12> kNewColours = {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14};
inline uint8_t new_at(int x, int y) {
  return kNewColours[size_t((x / 12 + y / 9) % 12)];
}
inline uint8_t timber_at(int x, int) {
  return uint8_t(2 + x / 20 % 11);
}

// The pointer: a triangle with its tip at the top-left pixel; 0 where transparent.
inline uint8_t pointer_at(int x, int y) {
  if (x > y || x >= 11) return 0;
  return x == 0 || x == y ? 14 : kPointerColour;
}
// Sprite k (2..16): a block of one colour, its top-left 3x2 pixels transparent.
inline uint8_t block_colour(int k) {
  return uint8_t(2 + k % 6);
}
inline bool block_drawn(int x, int y) {
  return !(x < 3 && y < 2);
}

inline std::vector<pcxfile::Rgb> demo_palette() {
  std::vector<pcxfile::Rgb> p(16);
  for (int i = 0; i < 16; ++i)
    p[size_t(i)] = {uint8_t(16 * i), uint8_t(255 - 12 * i), uint8_t(i % 2 ? 200 : 40)};
  return p;
}

inline void write_picture(const std::string& path, uint8_t (*at)(int, int)) {
  pcxfile::IndexedImage image(640, 350, demo_palette());
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) image.at(x, y) = at(x, y);
  pcxfile::write_pcx(path, image, pcxfile::PcxKind::Planes16);
}

inline std::vector<uint8_t> sprite_set() {
  std::vector<uint8_t> file;
  for (int k = 1; k <= kSprites; ++k) {
    const bool pointer = k == 1;
    pcxfile::Sprite s(pointer ? kPointerSize : kBlockWidth, pointer ? kPointerSize : kBlockHeight);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        if (pointer)
          s.set(x, y, pointer_at(x, y), pointer_at(x, y) != 0);
        else
          s.set(x, y, block_colour(k), block_drawn(x, y));
      }
    const std::vector<uint8_t> record = pcxfile::encode_planar_sprite(s);
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

// A folder holding the four files.
struct DemoFolder {
  DemoFolder() {
    write_picture(file("NEW.PCX"), new_at);
    write_picture(file("TIMBER1.PCX"), timber_at);
    pcxfile::write_file(file("PRILIP.SPR"), sprite_set());
    std::filesystem::copy_file(std::filesystem::path(A000_RUN_DIR) / "EGAVGA.BGI",
                               file("EGAVGA.BGI"));
  }
  std::string file(const std::string& name) const { return dir.file(name); }
  std::string path() const { return dir.file(""); }
  pc::test::TempDir dir;
};

}  // namespace egademo_test
