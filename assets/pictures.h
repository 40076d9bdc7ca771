// The demonstration pictures and the framed sprite sheets, drawn procedurally and
// the same on every run.
//
// Sprite sheets are laid out the way the cutters read them: frames of colour 15
// side by side along row 0, the first with its top-left corner at (0, 0), each next
// one two columns right of the previous right edge, so one column (not colour 15 on
// row 0) separates them.
//   SHEET16.PCX: each frame is two halves, the image above and the mask picture
//   below (15 where transparent; the image is 0 there), split by a line of 15.
//   SHEET256.PCX: the inside of each frame is the sprite, colour 0 transparent.
#pragma once

#include <string>
#include <vector>

#include "tools/pcxfile/image.h"
#include "tools/pcxfile/sprite_file.h"

namespace pictures {

// Frames on each sheet: the cutters make one sprite file per frame, A_ to P_ and
// A_ to F_, joined in that order into the sets.
inline constexpr int kSheet16Frames = 16;
inline constexpr int kSheet256Frames = 6;

// The palettes: each 16-colour picture keeps the colour numbers egademo draws with
// readable over it (TIMBER1's is also the sheet's, since the sprites are shown in
// it); the 256-colour ones share the entries vgademo and the sprites use.
std::vector<pcxfile::Rgb> new_palette();
std::vector<pcxfile::Rgb> timber_palette();

pcxfile::IndexedImage new_picture();     // 640x350: dusk over a lake
pcxfile::IndexedImage timber_picture();  // 640x350: planks of wood
pcxfile::IndexedImage madgam_picture();  // 320x200: a view into the Mandelbrot set
pcxfile::IndexedImage iloveu_picture();  // 320x200: I (heart) U

// The sprites as drawn: frame 1 the mouse pointer, the others a spinning ball
// (16 colours) or a few small figures (256 colours).
std::vector<pcxfile::Sprite> sheet16_sprites();
std::vector<pcxfile::Sprite> sheet256_sprites();
pcxfile::IndexedImage sheet16();   // 640x350
pcxfile::IndexedImage sheet256();  // 320x200

struct Output {
  const char* name;
  pcxfile::IndexedImage (*draw)();
};
// Every file the generator writes, by name.
const std::vector<Output>& outputs();

}  // namespace pictures
