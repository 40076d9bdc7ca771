// PNG files in a web page: the same reader and writer as on the desktop, with the
// browser's side of the page (src/png.js) coding the pixels. The file's header is
// checked here first, so that the limits refuse a picture before it is decoded.
#include "common/png_codec.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pc {

namespace {

using Cause = PngError::Cause;

// Fields the decoder hands back, in `info`.
enum Info {
  kWidth,
  kHeight,
  kColours,
  kPixels,
  kPixelBytes,
  kPalette,
  kHasPhys,
  kPhysX,
  kPhysY,
  kAlpha,
  kAlphaCount,
  kIndexBits,
  kInfoFields
};

EM_JS(char*, page_png_decode, (const uint8_t* data, int size, int* info), {
  function put(i, v) {
    HEAP32[(info >> 2) + i] = v;
  }
  try {
    const p = globalThis.a000Png.decode(HEAPU8.slice(data, data + size));
    const pixels = _malloc(p.pixels.length || 1);
    HEAPU8.set(p.pixels, pixels);
    const colours = p.palette ? p.palette.length : 0;
    const palette = _malloc(colours * 3 + 1);
    for (let i = 0; i < colours; ++i) HEAPU8.set(p.palette[i].slice(0, 3), palette + 3 * i);
    put(0, p.width);
    put(1, p.height);
    put(2, colours);
    put(3, pixels);
    put(4, p.pixels.length);
    put(5, palette);
    put(6, p.phys ? 1 : 0);
    put(7, p.phys ? p.phys.x : 0);
    put(8, p.phys ? p.phys.y : 0);
    const alpha = _malloc(p.alpha ? p.alpha.length : 1);
    if (p.alpha) HEAPU8.set(p.alpha, alpha);
    put(9, alpha);
    put(10, p.alpha ? p.alpha.length : 0);
    put(11, p.depth);
    return 0;
  } catch (e) {
    const text = String(e && e.message ? e.message : e);
    const n = lengthBytesUTF8(text) + 1;
    const message = _malloc(n);
    stringToUTF8(text, message, n);
    return message;
  }
});

EM_JS(uint8_t*, page_png_encode,
      (int width, int height, const uint8_t* pixels, const uint8_t* palette, int colours,
       int index_bits, int phys_x, int phys_y, int* size),
      {
        const channels = colours ? 1 : 3;
        const picture = {
          width : width,
          height : height,
          pixels : HEAPU8.slice(pixels, pixels + width * height * channels),
          palette : null,
          depth : index_bits,
          phys : phys_x ? {x : phys_x, y : phys_y} : null
        };
        if (colours) {
          picture.palette = [];
          for (let i = 0; i < colours; ++i)
            picture.palette.push(Array.from(HEAPU8.subarray(palette + 3 * i, palette + 3 * i + 3)));
        }
        const bytes = globalThis.a000Png.encode(picture);
        const out = _malloc(bytes.length);
        HEAPU8.set(bytes, out);
        HEAP32[size >> 2] = bytes.length;
        return out;
      });

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

PngPicture read_png(const std::string& path, const PngReadLimits& limits) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PngError(Cause::other, path + ": cannot open: " + std::strerror(errno));
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0)
    throw PngError(Cause::not_png, path + ": not a PNG file");
  // IHDR comes first: its length 13, its name, width, height, depth and colour type.
  if (file.size() < 33 || be32(file, 8) != 13 || std::memcmp(&file[12], "IHDR", 4) != 0)
    throw PngError(Cause::other, path + ": damaged: no header");
  const uint32_t width = be32(file, 16), height = be32(file, 20);
  if (width == 0 || height == 0 || width > uint32_t(limits.max_side) ||
      height > uint32_t(limits.max_side))
    throw PngError(Cause::other, path + ": a picture of " + std::to_string(width) + "x" +
                                     std::to_string(height) + " is beyond " +
                                     std::to_string(limits.max_side) + " pixels a side");
  if (limits.indexed_only && file[25] != 3)
    throw PngError(Cause::other, path + ": not an indexed (palette) PNG");

  int info[kInfoFields] = {};
  if (char* error = page_png_decode(file.data(), int(file.size()), info)) {
    const std::string message = path + ": " + error;
    std::free(error);
    throw PngError(Cause::other, message);
  }
  auto* pixels = reinterpret_cast<uint8_t*>(info[kPixels]);
  auto* palette = reinterpret_cast<uint8_t*>(info[kPalette]);
  auto* alpha = reinterpret_cast<uint8_t*>(info[kAlpha]);
  PngPicture picture;
  picture.width = info[kWidth];
  picture.height = info[kHeight];
  picture.pixels.assign(pixels, pixels + info[kPixelBytes]);
  for (int i = 0; i < info[kColours]; ++i)
    picture.palette.push_back({palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]});
  if (picture.indexed()) picture.index_bits = info[kIndexBits];
  if (info[kHasPhys]) picture.phys = PngPhys{uint32_t(info[kPhysX]), uint32_t(info[kPhysY])};
  picture.alpha.assign(alpha, alpha + info[kAlphaCount]);
  std::free(pixels);
  std::free(palette);
  std::free(alpha);
  const size_t expected =
      size_t(picture.width) * size_t(picture.height) * (picture.indexed() ? 1 : 3);
  if (picture.pixels.size() != expected)
    throw PngError(Cause::other, path + ": damaged: its pixels do not fill the picture");
  const size_t alpha_expected = picture.indexed() ? picture.palette.size() : expected / 3;
  if (!picture.alpha.empty() && picture.alpha.size() != alpha_expected)
    throw PngError(Cause::other, path + ": damaged: its transparency does not fit the picture");
  if (limits.indexed_only && !picture.indexed())
    throw PngError(Cause::other, path + ": indexed PNG without a palette");
  return picture;
}

void write_png(const std::string& path, const PngPicture& picture, IfWriteFails if_fails) {
  const int bits = picture.index_bits;
  const bool bits_fit = !picture.indexed() || ((bits == 1 || bits == 2 || bits == 4 || bits == 8) &&
                                               picture.palette.size() <= size_t(1) << bits);
  const bool sizes_fit = bits_fit && picture.width > 0 && picture.height > 0 &&
                         picture.palette.size() <= 256 &&
                         picture.pixels.size() == size_t(picture.width) * size_t(picture.height) *
                                                      (picture.indexed() ? 1 : 3);
  if (!sizes_fit) throw PngError(Cause::other, path + ": cannot write a PNG of mismatched sizes");
  std::vector<uint8_t> palette;
  for (const Rgb8& c : picture.palette) palette.insert(palette.end(), {c.r, c.g, c.b});
  int size = 0;
  uint8_t* bytes = page_png_encode(picture.width, picture.height, picture.pixels.data(),
                                   palette.data(), int(picture.palette.size()), picture.index_bits,
                                   picture.phys ? int(picture.phys->x) : 0,
                                   picture.phys ? int(picture.phys->y) : 0, &size);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::free(bytes);
    throw PngError(Cause::other, path + ": cannot create: " + std::strerror(errno));
  }
  struct stat status;
  const bool removable = if_fails == IfWriteFails::remove_file &&
                         fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
  bool stored = std::fwrite(bytes, 1, size_t(size), file) == size_t(size);
  std::free(bytes);
  int error = errno;
  if (std::fclose(file) != 0 && stored) {
    stored = false;
    error = errno;
  }
  if (!stored) {
    if (removable) std::remove(path.c_str());
    throw PngError(Cause::other, path + ": cannot write: " + std::strerror(error));
  }
}

}  // namespace pc
