// The cutters' frame search, run on a PCX file's bytes on the host: the screen each
// cutter would show the file on, and the frames its Detect loop would find there, as
// the cutters themselves do it.
//   framecut16 shows the file through its PCX kit: a 16-colour picture (1 to 4 planes of
//     1 bit, or 1 plane of 4 bits) from its top-left pixel at (0, 0), clipped to the
//     640x350 screen; any other file leaves the screen black.
//   framecut256 decodes the run-length data straight into the 320x200 screen: rows the
//     header's width word apart, each plane line over the same bytes, colour 0 skipped,
//     nothing outside the screen written.
// Both then follow the top edge to the right and the left edge down from (X1, 0) while
// they are colour 15, cut the frame and go on at X2 + 2.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pcxfile {

enum class Cutter { Framecut16, Framecut256 };

const char* cutter_name(Cutter cutter);

struct FoundFrame {
  char letter = 'A';  // of the sprite file, A_name
  int x = 0;          // the frame's left edge column
  int width = 0;      // the sprite: the inside's width, and its height (framecut16: the
  int height = 0;     //   image half's rows)
};

struct FrameSearch {
  int screen_width = 0, screen_height = 0;
  std::vector<uint8_t> screen;     // what the cutter shows, before it marks anything
  int kit_error = 0;               // framecut16: the kit's code when it cannot show the file
  std::vector<FoundFrame> frames;  // the sprites it cuts, in order
  // Why the search ended, in words: where the next frame was looked for and what
  // stands there, or the fault that stops the cutter.
  std::string ended;
  bool stopped_by_fault =
      false;  // the cutter ends with a failure (a 27th frame, a record too large)

  uint8_t at(int x, int y) const;  // 0 off the screen
};

FrameSearch search_frames(Cutter cutter, std::span<const uint8_t> pcx_file);

}  // namespace pcxfile
