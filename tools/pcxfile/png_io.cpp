#include "tools/pcxfile/png_io.h"

#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/png_codec.h"
#include "tools/pcxfile/palettes.h"
#include "tools/pcxfile/picture.h"

namespace pcxfile {

namespace {

// The codec's messages, but for a file that is no PNG, which says what it is instead.
FormatError format_error(const std::string& path, const pc::PngError& e) {
  if (e.cause == pc::PngError::Cause::not_png) {
    const std::string kind = content_kind_of(path);
    return FormatError(path + ": " + (kind.empty() ? "not" : kind + ", not") + " a PNG picture");
  }
  return FormatError(e.what());
}

void write_picture(const std::string& path, const pc::PngPicture& picture) {
  try {
    pc::write_png(path, picture, pc::IfWriteFails::keep_file);
  } catch (const pc::PngError& e) {
    throw format_error(path, e);
  }
}

uint32_t key_of(Rgb c) {
  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

bool near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= kNearDefault && std::abs(a.g - b.g) <= kNearDefault &&
         std::abs(a.b - b.b) <= kNearDefault;
}

int distance(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

}  // namespace

IndexedImage number_on_default_palette(const ColourPicture& picture, const PngOptions& options,
                                       const std::string& path, PngNotes& notes) {
  const size_t count = picture.pixels.size();
  auto transparent = [&](size_t i) {
    return options.transparent_to_zero && picture.opacity(i) == 0;
  };
  // The distinct colours in order of first use; one too many is enough to refuse.
  std::unordered_map<uint32_t, size_t> slot;
  std::vector<Rgb> colours;
  bool any_transparent = false;
  auto too_many = [&] {
    return colours.size() + (any_transparent ? 1 : 0) > size_t(options.colours);
  };
  for (size_t i = 0; i < count && !too_many(); ++i) {
    if (transparent(i)) {
      any_transparent = true;
      continue;
    }
    const Rgb c = picture.pixels[i];
    if (slot.emplace(key_of(c), colours.size()).second) colours.push_back(c);
  }
  if (too_many())
    throw FormatError(path + ": has more than " + std::to_string(options.colours) + " colours" +
                      (any_transparent ? " (counting transparent as one)" : "") +
                      "; reduce it to " + std::to_string(options.colours) +
                      " or fewer first, or let --quantize do it");

  const size_t needed = colours.size() + (any_transparent ? 1 : 0);
  const bool sixteen = options.colours <= 16 || options.default_palette == 16 ||
                       (options.default_palette == 0 && needed <= 16);
  std::vector<Rgb> palette = sixteen ? ega_palette() : default_palette256();
  std::vector<bool> taken(palette.size(), false);
  if (any_transparent) taken[0] = true;
  std::vector<int> number(colours.size(), -1);
  for (size_t c = 0; c < colours.size(); ++c)
    for (size_t i = 0; i < palette.size(); ++i)
      if (!taken[i] && palette[i] == colours[c]) {
        number[c] = int(i);
        taken[i] = true;
        ++notes.kept;
        break;
      }
  // A colour a shade off an entry that no colour holds exactly is meant as that entry.
  for (size_t c = 0; c < colours.size(); ++c) {
    if (number[c] >= 0) continue;
    int best = -1;
    for (size_t i = 0; i < palette.size(); ++i)
      if (!taken[i] && near(palette[i], colours[c]) &&
          (best < 0 ||
           distance(palette[i], colours[c]) < distance(palette[size_t(best)], colours[c])))
        best = int(i);
    if (best < 0) continue;
    number[c] = best;
    taken[size_t(best)] = true;
    ++notes.near;
  }
  // Free numbers from 1 up, and 0 only when nothing else is left: colour 0 is the one
  // the packages leave out of a sprite.
  size_t next_free = 1;
  for (size_t c = 0; c < colours.size(); ++c) {
    if (number[c] >= 0) continue;
    while (next_free < palette.size() && taken[next_free]) ++next_free;
    const size_t free = next_free < palette.size() ? next_free : 0;
    number[c] = int(free);
    taken[free] = true;
    palette[free] = colours[c];
    ++notes.added;
  }
  notes.numbered = true;
  notes.default_colours = int(palette.size());

  IndexedImage image(picture.width, picture.height, std::move(palette));
  for (size_t i = 0; i < count; ++i) {
    if (transparent(i)) {
      ++notes.transparent;
      continue;  // colour 0
    }
    if (picture.opacity(i) != 255) ++notes.half_transparent;
    image.pixels[i] = uint8_t(number[slot.at(key_of(picture.pixels[i]))]);
  }
  if (!options.transparent_to_zero) notes.half_transparent = 0;
  return image;
}

PngContent read_png_content(const std::string& path) {
  pc::PngPicture picture;
  try {
    picture = pc::read_png(path, {.max_side = kMaxPngSide, .indexed_only = false});
  } catch (const pc::PngError& e) {
    throw format_error(path, e);
  }
  PngContent content;
  if (picture.indexed()) {
    IndexedImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.pixels = std::move(picture.pixels);
    for (const pc::Rgb8& c : picture.palette) image.palette.push_back({c.r, c.g, c.b});
    if (image.highest_index() >= int(image.palette.size()))
      throw FormatError(path + ": pixel index " + std::to_string(image.highest_index()) +
                        " lies beyond its palette of " + std::to_string(image.palette.size()));
    content.entry_alpha = std::move(picture.alpha);
    content.colours = colours_of(image, content.entry_alpha);
    content.indexed = std::move(image);
    return content;
  }
  ColourPicture& colours = content.colours;
  colours.width = picture.width;
  colours.height = picture.height;
  colours.pixels.resize(picture.pixels.size() / 3);
  for (size_t i = 0; i < colours.pixels.size(); ++i)
    colours.pixels[i] = {picture.pixels[i * 3], picture.pixels[i * 3 + 1],
                         picture.pixels[i * 3 + 2]};
  colours.alpha = std::move(picture.alpha);
  return content;
}

IndexedImage read_png(const std::string& path, const PngOptions& options, PngNotes* notes) {
  PngContent content = read_png_content(path);
  PngNotes own;
  PngNotes& said = notes ? *notes : own;
  said = {};
  if (!content.indexed) return number_on_default_palette(content.colours, options, path, said);
  return indexed_as_read(std::move(content), options, said);
}

IndexedImage indexed_as_read(PngContent content, const PngOptions& options, PngNotes& said) {
  IndexedImage image = std::move(*content.indexed);
  const std::vector<uint8_t>& alpha = content.entry_alpha;
  auto opacity = [&](uint8_t p) { return p < alpha.size() ? alpha[p] : uint8_t(255); };
  if (options.transparent_to_zero && !alpha.empty()) {
    for (uint8_t& p : image.pixels)
      if (opacity(p) == 0 && p != 0) {
        p = 0;
        ++said.transparent;
      } else if (p == 0) {
        ++said.opaque_zero;
      } else if (opacity(p) != 255) {
        ++said.half_transparent;
      }
    // Pixels of a transparent entry 0 need no change, but are transparent all the same.
    if (opacity(0) == 0) {
      said.transparent += said.opaque_zero;
      said.opaque_zero = 0;
    } else if (opacity(0) != 255) {
      said.half_transparent += said.opaque_zero;
    }
  }
  return image;
}

void write_png(const std::string& path, const IndexedImage& image) {
  if (image.width < 1 || image.height < 1 || image.palette.empty() || image.palette.size() > 256)
    throw FormatError(path + ": an indexed PNG needs a picture and 1 to 256 palette entries");
  pc::PngPicture picture{image.width, image.height, image.pixels, {}, std::nullopt};
  for (const Rgb& c : image.palette) picture.palette.push_back({c.r, c.g, c.b});
  write_picture(path, picture);
}

void write_rgb_png(const std::string& path, int width, int height, std::vector<uint8_t> rgb,
                   std::vector<uint8_t> alpha) {
  const size_t count = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
  if (width < 1 || height < 1 || rgb.size() != count * 3 ||
      (!alpha.empty() && alpha.size() != count))
    throw FormatError(
        path + ": an RGB PNG needs width * height * 3 bytes (and as many alpha values as pixels)");
  write_picture(path, {width, height, std::move(rgb), {}, std::nullopt, std::move(alpha)});
}

}  // namespace pcxfile
