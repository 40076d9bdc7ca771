#include "tools/pcxfile/png_io.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/host/png_codec.h"

namespace pcxfile {

namespace {

// The codec's messages, but for a file that is no PNG, which says picture as this
// library's other readers do.
FormatError format_error(const std::string& path, const pc::PngError& e) {
  if (e.cause == pc::PngError::Cause::not_png) return FormatError(path + ": not a PNG picture");
  return FormatError(e.what());
}

void write_picture(const std::string& path, const pc::PngPicture& picture) {
  try {
    pc::write_png(path, picture, pc::IfWriteFails::keep_file);
  } catch (const pc::PngError& e) {
    throw format_error(path, e);
  }
}

// Truecolour pixels to indices, colours numbered in the order they first appear.
IndexedImage map_colours(const pc::PngPicture& picture, int max_colours, const std::string& path) {
  IndexedImage image(picture.width, picture.height, {});
  std::unordered_map<uint32_t, uint8_t> index;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint8_t* c = picture.pixels.data() + i * 3;
    const uint32_t key = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    auto found = index.find(key);
    if (found == index.end()) {
      if (int(index.size()) == max_colours)
        throw FormatError(path + ": has more than " + std::to_string(max_colours) +
                          " colours; reduce it to " + std::to_string(max_colours) +
                          " or fewer first");
      found = index.emplace(key, uint8_t(index.size())).first;
      image.palette.push_back({c[0], c[1], c[2]});
    }
    image.pixels[i] = found->second;
  }
  return image;
}

}  // namespace

IndexedImage read_png(const std::string& path, int max_colours) {
  pc::PngPicture picture;
  try {
    picture = pc::read_png(path, {.max_side = kMaxPngSide, .indexed_only = false});
  } catch (const pc::PngError& e) {
    throw format_error(path, e);
  }
  if (!picture.indexed()) return map_colours(picture, max_colours, path);

  IndexedImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.pixels = std::move(picture.pixels);
  for (const pc::Rgb8& c : picture.palette) image.palette.push_back({c.r, c.g, c.b});
  if (image.highest_index() >= int(image.palette.size()))
    throw FormatError(path + ": pixel index " + std::to_string(image.highest_index()) +
                      " lies beyond its palette of " + std::to_string(image.palette.size()));
  return image;
}

void write_png(const std::string& path, const IndexedImage& image) {
  if (image.width < 1 || image.height < 1 || image.palette.empty() || image.palette.size() > 256)
    throw FormatError(path + ": an indexed PNG needs a picture and 1 to 256 palette entries");
  pc::PngPicture picture{image.width, image.height, image.pixels, {}, std::nullopt};
  for (const Rgb& c : image.palette) picture.palette.push_back({c.r, c.g, c.b});
  write_picture(path, picture);
}

void write_rgb_png(const std::string& path, int width, int height, std::vector<uint8_t> rgb) {
  if (width < 1 || height < 1 || rgb.size() != size_t(width) * size_t(height) * 3)
    throw FormatError(path + ": an RGB PNG needs width * height * 3 bytes");
  write_picture(path, {width, height, std::move(rgb), {}, std::nullopt});
}

}  // namespace pcxfile
