#include "host/snapshot.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "common/png_codec.h"

namespace pc {

namespace {

// Larger than any screen; keeps a hostile header from asking for gigabytes.
constexpr int kMaxSnapshotSide = 4096;

// The pixels are shown on a 4:3 monitor, so a pixel is (4 / width) wide and
// (3 / height) high. pHYs gives pixels per unit: x : y = 3 * width : 4 * height.
PngPhys monitor_pixels_per_unit(int width, int height) {
  const int x = 3 * width, y = 4 * height;
  const int g = std::gcd(x, y);
  return {uint32_t(x / g), uint32_t(y / g)};
}

// The codec's messages, but for running out of memory, which is the snapshot's.
HostError snapshot_error(const std::string& path, const PngError& e) {
  if (e.cause == PngError::Cause::out_of_memory)
    return HostError(path + ": out of memory for the snapshot");
  return HostError(e.what());
}

}  // namespace

void write_snapshot(const std::string& path, const ShownScreen& screen) {
  if (std::optional<std::string> fault = screen_fault(screen))
    throw HostError(path + ": cannot write a snapshot of " + *fault);
  // The 16-colour modes in 4 bits a pixel, mode 13h in 8.
  const PngPicture picture{screen.width,
                           screen.height,
                           screen.pixels,
                           {screen.palette.begin(), screen.palette.begin() + screen.colours},
                           monitor_pixels_per_unit(screen.width, screen.height),
                           {},
                           screen.colours <= 16 ? 4 : 8};
  try {
    write_png(path, picture, IfWriteFails::remove_file);
  } catch (const PngError& e) {
    throw snapshot_error(path, e);
  }
}

ShownScreen read_snapshot(const std::string& path) {
  PngPicture picture;
  try {
    picture = read_png(path, {.max_side = kMaxSnapshotSide, .indexed_only = true});
  } catch (const PngError& e) {
    throw snapshot_error(path, e);
  }
  ShownScreen screen;
  screen.width = picture.width;
  screen.height = picture.height;
  screen.colours = int(picture.palette.size());
  screen.pixels = std::move(picture.pixels);
  std::copy(picture.palette.begin(), picture.palette.end(), screen.palette.begin());
  return screen;
}

}  // namespace pc
