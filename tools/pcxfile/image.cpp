/*
 * Holds the basic work on pictures and whole files that the other code builds on. An indexed
 * picture can be expanded to plain colours, with opacity added only where some entry needs it.
 * Files are read and written in one piece, and failures are thrown as FormatError with the path
 * and the system's reason.
 */
#include "tools/pcxfile/image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pcxfile {

// Pixels start as 0, and the sizes are widened before multiplying so a large picture does not
// overflow int.
IndexedImage::IndexedImage(int w, int h, std::vector<Rgb> colours)
    : width(w), height(h), pixels(size_t(w) * size_t(h)), palette(std::move(colours)) {}

int IndexedImage::highest_index() const {
  return pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
}

ColourPicture colours_of(const IndexedImage& image, std::span<const uint8_t> entry_alpha) {
  ColourPicture picture{image.width, image.height, {}, {}};
  picture.pixels.reserve(image.pixels.size());
  for (uint8_t p : image.pixels)
    picture.pixels.push_back(p < image.palette.size() ? image.palette[p] : Rgb{});
  const bool any_clear =
      std::any_of(entry_alpha.begin(), entry_alpha.end(), [](uint8_t a) { return a != 255; });
  // alpha stays empty when every entry is opaque; entries beyond the table count as 255.
  if (any_clear) {
    picture.alpha.reserve(image.pixels.size());
    for (uint8_t p : image.pixels)
      picture.alpha.push_back(p < entry_alpha.size() ? entry_alpha[p] : 255);
  }
  return picture;
}

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

std::vector<uint8_t> read_file(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw FormatError(path + ": cannot open: " + std::strerror(errno));
  std::vector<uint8_t> contents;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
    contents.insert(contents.end(), chunk, chunk + got);
  if (std::ferror(file.get())) throw FormatError(path + ": cannot read: " + std::strerror(errno));
  return contents;
}

void write_file(const std::string& path, std::span<const uint8_t> contents) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) throw FormatError(path + ": cannot create: " + std::strerror(errno));
  // Flushing belongs to the test, since buffered bytes may fail only then.
  const bool written = (contents.empty() || std::fwrite(contents.data(), 1, contents.size(),
                                                        file.get()) == contents.size()) &&
                       std::fflush(file.get()) == 0;
  // errno is saved because fclose may change it.
  const int error = errno;
  // release hands the file over, so the deleter does not close it again.
  if (std::fclose(file.release()) != 0 || !written)
    throw FormatError(path + ": cannot write: " + std::strerror(written ? errno : error));
}

}  // namespace pcxfile
