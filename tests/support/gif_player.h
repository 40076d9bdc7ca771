// A GIF recording as a viewer plays it, decoded with giflib: for each frame its time,
// its colour table and rectangle, and the picture after it is drawn, both as colour
// numbers (each pixel the number last stored there) and as colours (each pixel the
// colour it was drawn with).
#pragma once

#include <gif_lib.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/screen.h"

namespace pc::test {

struct PlayedFrame {
  int index = 0;
  int start_cs = 0;  // the delays of the frames before it
  int delay_cs = 0;
  bool local_table = false;
  int transparent = -1;
  GifImageDesc place{};
  std::vector<Rgb8> table;       // the colour table it was drawn with
  std::vector<uint8_t> numbers;  // the screen after it, as colour numbers
  std::vector<Rgb8> colours;     // and as the colours shown
};

struct PlayedGif {
  int width = 0, height = 0;
  int aspect_byte = 0;
  bool loops_forever = false;
  int frames = 0;
  int total_cs = 0;
};

// Plays the file, handing each frame to `frame` as it is drawn. Throws on a file
// that giflib cannot decode or that draws outside its screen.
inline PlayedGif play_gif(const std::string& path,
                          const std::function<void(const PlayedFrame&)>& frame = {}) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) throw std::runtime_error(path + ": " + GifErrorString(error));
  if (DGifSlurp(gif) != GIF_OK) {
    const std::string what = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    throw std::runtime_error(path + ": " + what);
  }
  PlayedGif played;
  played.width = gif->SWidth;
  played.height = gif->SHeight;
  played.aspect_byte = gif->AspectByte;
  played.frames = gif->ImageCount;
  PlayedFrame f;
  f.numbers.assign(size_t(gif->SWidth) * size_t(gif->SHeight), 0);
  f.colours.assign(f.numbers.size(), Rgb8{});
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
      const ExtensionBlock& block = image.ExtensionBlocks[b];
      const ExtensionBlock& next = image.ExtensionBlocks[b + 1];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
          next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
        played.loops_forever = true;
    }
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    f.index = i;
    f.start_cs = played.total_cs;
    f.delay_cs = control.DelayTime;
    f.transparent = control.TransparentColor;
    played.total_cs += control.DelayTime;
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (!map) throw std::runtime_error(path + ": a frame without a colour table");
    f.local_table = image.ImageDesc.ColorMap != nullptr;
    f.table.clear();
    for (int c = 0; c < map->ColorCount; ++c)
      f.table.push_back({map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue});
    f.place = image.ImageDesc;
    f.place.ColorMap = nullptr;
    const GifImageDesc& d = image.ImageDesc;
    if (d.Left + d.Width > gif->SWidth || d.Top + d.Height > gif->SHeight)
      throw std::runtime_error(path + ": a frame outside the screen");
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const uint8_t n = image.RasterBits[y * d.Width + x];
        if (n == f.transparent) continue;
        const size_t at = size_t(d.Top + y) * size_t(gif->SWidth) + size_t(d.Left + x);
        f.numbers[at] = n;
        f.colours[at] = f.table.at(n);
      }
    if (frame) frame(f);
  }
  DGifCloseFile(gif, &error);
  return played;
}

// Where the screen after a frame differs from `screen`, in its numbers, its colour
// table or the colours shown, as one line; "" when it is the same.
inline std::string frame_mismatch(const PlayedFrame& f, const ShownScreen& screen) {
  if (f.numbers.size() != screen.pixels.size()) return "another size";
  if (f.table.size() != size_t(screen.colours)) return "a table of another size";
  for (size_t i = 0; i < f.table.size(); ++i)
    if (f.table[i] != screen.palette[i]) return "colour " + std::to_string(i) + " in the table";
  for (size_t i = 0; i < f.numbers.size(); ++i) {
    const std::string where =
        std::to_string(i % size_t(screen.width)) + "," + std::to_string(i / size_t(screen.width));
    if (f.numbers[i] != screen.pixels[i]) return "the number at " + where;
    if (f.colours[i] != screen.palette[screen.pixels[i]]) return "the colour at " + where;
  }
  return "";
}

}  // namespace pc::test
