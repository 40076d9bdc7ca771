#include "tools/pcxfile/png_io.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pcxfile {

namespace {

// libpng reports an error by a longjmp back to the setjmp of the stage that made the
// failing call. Each stage is a function whose frame holds no object with a
// destructor, so the jump skips no clean-up: the callers own the file, the libpng
// structs and the buffers.
struct PngMessage {
  char text[200] = "unknown libpng error";
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* m = static_cast<PngMessage*>(png_get_error_ptr(png));
  std::snprintf(m->text, sizeof m->text, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct PngRead {
  explicit PngRead(PngMessage& m)
      : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &m, on_png_error, on_png_warning)),
        info(png ? png_create_info_struct(png) : nullptr) {}
  ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
  png_structp png;
  png_infop info;
};

struct PngWrite {
  explicit PngWrite(PngMessage& m)
      : png(png_create_write_struct(PNG_LIBPNG_VER_STRING, &m, on_png_error, on_png_warning)),
        info(png ? png_create_info_struct(png) : nullptr) {}
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
  png_structp png;
  png_infop info;
};

struct Header {
  png_uint_32 width = 0, height = 0;
  bool indexed = false;
  int palette_size = 0;
  size_t row_bytes = 0;  // after the transformations: 1 byte per index, or 3 per colour
};

bool read_header(const PngRead& p, std::FILE* file, Header& h, Rgb* palette) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_init_io(p.png, file);
  png_set_sig_bytes(p.png, 8);
  png_set_user_limits(p.png, kMaxPngSide, kMaxPngSide);
  png_read_info(p.png, p.info);
  h.width = png_get_image_width(p.png, p.info);
  h.height = png_get_image_height(p.png, p.info);
  h.indexed = png_get_color_type(p.png, p.info) == PNG_COLOR_TYPE_PALETTE;
  if (h.indexed) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(p.png, p.info, &entries, &count) == PNG_INFO_PLTE) {
      h.palette_size = count > 256 ? 256 : count;
      for (int i = 0; i < h.palette_size; ++i)
        palette[i] = {entries[i].red, entries[i].green, entries[i].blue};
    }
    png_set_packing(p.png);
  } else {
    png_set_expand(p.png);
    png_set_strip_16(p.png);
    png_set_strip_alpha(p.png);
    png_set_gray_to_rgb(p.png);
  }
  png_set_interlace_handling(p.png);
  png_read_update_info(p.png, p.info);
  h.row_bytes = png_get_rowbytes(p.png, p.info);
  return true;
}

bool read_pixels(const PngRead& p, png_bytepp rows) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_read_image(p.png, rows);
  png_read_end(p.png, nullptr);
  return true;
}

// libpng's own writer says only "Write Error"; this one says why.
void write_to_file(png_structp png, png_bytep data, size_t length) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, file) != length) png_error(png, std::strerror(errno));
}

void flush_file(png_structp png) {
  std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png)));
}

struct WriteRequest {
  png_uint_32 width, height;
  int colour_type;
  const png_color* palette;
  int palette_size;
  png_bytepp rows;
};

bool write_stages(const PngWrite& p, std::FILE* file, const WriteRequest& r) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_set_write_fn(p.png, file, write_to_file, flush_file);
  png_set_IHDR(p.png, p.info, r.width, r.height, 8, r.colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (r.palette) png_set_PLTE(p.png, p.info, r.palette, r.palette_size);
  png_write_info(p.png, p.info);
  png_write_image(p.png, r.rows);
  png_write_end(p.png, nullptr);
  return true;
}

std::vector<png_bytep> row_pointers(uint8_t* data, size_t row_bytes, png_uint_32 height) {
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = data + size_t(y) * row_bytes;
  return rows;
}

void write_any(const std::string& path, WriteRequest r) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) throw FormatError(path + ": cannot create: " + std::strerror(errno));
  PngMessage message;
  bool written;
  {
    const PngWrite p(message);
    if (!p.png || !p.info) throw FormatError(path + ": out of memory for the PNG writer");
    written = write_stages(p, file.get(), r);
  }
  bool stored = written && std::fflush(file.get()) == 0;
  int error = errno;
  if (std::fclose(file.release()) != 0 && stored) {
    stored = false;
    error = errno;
  }
  if (!stored)
    throw FormatError(path + ": cannot write: " + (written ? std::strerror(error) : message.text));
}

// Truecolour rows to indices, colours numbered in the order they first appear.
IndexedImage map_colours(const Header& h, const std::vector<uint8_t>& rgb, int max_colours,
                         const std::string& path) {
  IndexedImage image(int(h.width), int(h.height), {});
  std::unordered_map<uint32_t, uint8_t> index;
  for (png_uint_32 y = 0; y < h.height; ++y)
    for (png_uint_32 x = 0; x < h.width; ++x) {
      const uint8_t* c = rgb.data() + size_t(y) * h.row_bytes + size_t(x) * 3;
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
      image.at(int(x), int(y)) = found->second;
    }
  return image;
}

}  // namespace

IndexedImage read_png(const std::string& path, int max_colours) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw FormatError(path + ": cannot open: " + std::strerror(errno));
  png_byte signature[8];
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0)
    throw FormatError(path + ": not a PNG picture");
  PngMessage message;
  const PngRead p(message);
  if (!p.png || !p.info) throw FormatError(path + ": out of memory for the PNG reader");
  Header h;
  Rgb palette[256];
  if (!read_header(p, file.get(), h, palette)) throw FormatError(path + ": " + message.text);
  if (h.indexed && h.palette_size < 1) throw FormatError(path + ": indexed PNG without a palette");
  std::vector<uint8_t> data(h.row_bytes * h.height);
  std::vector<png_bytep> rows = row_pointers(data.data(), h.row_bytes, h.height);
  if (!read_pixels(p, rows.data())) throw FormatError(path + ": " + message.text);
  if (!h.indexed) return map_colours(h, data, max_colours, path);

  IndexedImage image(int(h.width), int(h.height), {palette, palette + h.palette_size});
  for (png_uint_32 y = 0; y < h.height; ++y)
    std::memcpy(&image.pixels[size_t(y) * h.width], rows[y], h.width);
  if (image.highest_index() >= h.palette_size)
    throw FormatError(path + ": pixel index " + std::to_string(image.highest_index()) +
                      " lies beyond its palette of " + std::to_string(h.palette_size));
  return image;
}

void write_png(const std::string& path, const IndexedImage& image) {
  if (image.width < 1 || image.height < 1 || image.palette.empty() || image.palette.size() > 256)
    throw FormatError(path + ": an indexed PNG needs a picture and 1 to 256 palette entries");
  std::vector<png_color> palette;
  for (const Rgb& c : image.palette) palette.push_back({c.r, c.g, c.b});
  std::vector<uint8_t> pixels = image.pixels;
  std::vector<png_bytep> rows =
      row_pointers(pixels.data(), size_t(image.width), png_uint_32(image.height));
  write_any(path, {png_uint_32(image.width), png_uint_32(image.height), PNG_COLOR_TYPE_PALETTE,
                   palette.data(), int(palette.size()), rows.data()});
}

void write_rgb_png(const std::string& path, int width, int height, std::span<const uint8_t> rgb) {
  if (width < 1 || height < 1 || rgb.size() != size_t(width) * size_t(height) * 3)
    throw FormatError(path + ": an RGB PNG needs width * height * 3 bytes");
  std::vector<uint8_t> pixels(rgb.begin(), rgb.end());
  std::vector<png_bytep> rows = row_pointers(pixels.data(), size_t(width) * 3, png_uint_32(height));
  write_any(path,
            {png_uint_32(width), png_uint_32(height), PNG_COLOR_TYPE_RGB, nullptr, 0, rows.data()});
}

}  // namespace pcxfile
