#include "common/png_codec.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pc {

namespace {

using Cause = PngError::Cause;

// libpng reports an error by a longjmp back to the setjmp of the stage that made the
// failing call. Each stage below is a function whose frame holds no object with a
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

// Rows for libpng, which takes them as non-const but only reads them when writing.
std::vector<png_bytep> row_pointers(const uint8_t* data, size_t row_bytes, size_t height) {
  std::vector<png_bytep> rows(height);
  for (size_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(data + y * row_bytes);
  return rows;
}

struct Header {
  png_uint_32 width = 0, height = 0;
  bool indexed = false;
  int index_bits = 8;
  int palette_size = 0;
  int alpha_entries = 0;  // of the palette's tRNS chunk
  bool has_phys = false;
  png_uint_32 phys_x = 0, phys_y = 0;
  size_t row_bytes = 0;  // after the transformations: 1 byte per index, or 3 per colour
};

bool read_header(const PngRead& p, std::FILE* file, const PngReadLimits& limits, Header& h,
                 Rgb8* palette, uint8_t* alpha) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_init_io(p.png, file);
  png_set_sig_bytes(p.png, 8);
  png_set_user_limits(p.png, png_uint_32(limits.max_side), png_uint_32(limits.max_side));
  png_read_info(p.png, p.info);
  h.width = png_get_image_width(p.png, p.info);
  h.height = png_get_image_height(p.png, p.info);
  h.indexed = png_get_color_type(p.png, p.info) == PNG_COLOR_TYPE_PALETTE;
  int unit = 0;
  h.has_phys = png_get_pHYs(p.png, p.info, &h.phys_x, &h.phys_y, &unit) != 0;
  if (h.indexed) {
    h.index_bits = png_get_bit_depth(p.png, p.info);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(p.png, p.info, &entries, &count) == PNG_INFO_PLTE) {
      h.palette_size = std::min(count, 256);
      for (int i = 0; i < h.palette_size; ++i)
        palette[i] = {entries[i].red, entries[i].green, entries[i].blue};
    }
    png_bytep trans = nullptr;
    int trans_count = 0;
    if (png_get_tRNS(p.png, p.info, &trans, &trans_count, nullptr) == PNG_INFO_tRNS && trans) {
      h.alpha_entries = std::min(trans_count, h.palette_size);
      std::copy_n(trans, h.alpha_entries, alpha);
    }
    // One byte per pixel whatever the bit depth.
    png_set_packing(p.png);
  } else {
    if (limits.indexed_only) return true;
    png_set_expand(p.png);
    png_set_strip_16(p.png);
    png_set_gray_to_rgb(p.png);
    // Red, green, blue and alpha per pixel, opaque where the file has no alpha.
    png_set_add_alpha(p.png, 0xFF, PNG_FILLER_AFTER);
  }
  // Each pass of an interlaced file merged into the one picture.
  png_set_interlace_handling(p.png);
  png_read_update_info(p.png, p.info);
  h.row_bytes = png_get_rowbytes(p.png, p.info);
  return true;
}

bool read_rows(const PngRead& p, png_bytepp rows) {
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

bool write_stages(const PngWrite& p, std::FILE* file, const PngPicture& picture, png_bytepp rows) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_set_write_fn(p.png, file, write_to_file, flush_file);
  png_set_IHDR(p.png, p.info, png_uint_32(picture.width), png_uint_32(picture.height),
               picture.indexed() ? picture.index_bits : 8,
               picture.indexed()       ? PNG_COLOR_TYPE_PALETTE
               : picture.alpha.empty() ? PNG_COLOR_TYPE_RGB
                                       : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  if (picture.indexed()) {
    for (size_t i = 0; i < picture.palette.size(); ++i) {
      const Rgb8 c = picture.palette[i];
      palette[i] = {c.r, c.g, c.b};
    }
    png_set_PLTE(p.png, p.info, palette, int(picture.palette.size()));
    if (!picture.alpha.empty())
      png_set_tRNS(p.png, p.info, picture.alpha.data(), int(picture.alpha.size()), nullptr);
  }
  if (picture.phys)
    png_set_pHYs(p.png, p.info, picture.phys->x, picture.phys->y, PNG_RESOLUTION_UNKNOWN);
  png_write_info(p.png, p.info);
  // The rows hold one index a byte, packed here when fewer bits are written.
  if (picture.indexed() && picture.index_bits < 8) png_set_packing(p.png);
  png_write_image(p.png, rows);
  png_write_end(p.png, nullptr);
  return true;
}

size_t bytes_per_pixel(const PngPicture& picture) {
  return picture.indexed() ? 1 : 3;
}

// What makes a picture unwritable, or nullopt for a good one.
std::optional<std::string> picture_fault(const PngPicture& picture) {
  const std::string size = std::to_string(picture.width) + 'x' + std::to_string(picture.height);
  if (picture.width < 1 || picture.height < 1) return "a " + size + " picture";
  if (picture.palette.size() > 256)
    return "a palette of " + std::to_string(picture.palette.size()) + " colours";
  if (picture.indexed()) {
    const int bits = picture.index_bits;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
      return "a picture of " + std::to_string(bits) + " bits a pixel";
    if (picture.palette.size() > size_t(1) << bits)
      return "a palette of " + std::to_string(picture.palette.size()) + " colours in " +
             std::to_string(bits) + " bits";
  }
  const size_t bytes = size_t(picture.width) * size_t(picture.height) * bytes_per_pixel(picture);
  if (picture.pixels.size() != bytes)
    return "a " + size + " picture from " + std::to_string(picture.pixels.size()) + " bytes";
  if (picture.indexed() && picture.index_bits < 8) {
    const uint8_t top = *std::max_element(picture.pixels.begin(), picture.pixels.end());
    if (top >> picture.index_bits)
      return "a picture of " + std::to_string(picture.index_bits) + " bits a pixel with index " +
             std::to_string(top);
  }
  // A palette's tRNS chunk may stop short: the entries after it are opaque.
  const bool alpha_fits = picture.indexed()
                              ? picture.alpha.size() <= picture.palette.size()
                              : picture.alpha.empty() || picture.alpha.size() == bytes / 3;
  if (!alpha_fits)
    return "a " + size + " picture with " + std::to_string(picture.alpha.size()) + " alpha values";
  return std::nullopt;
}

}  // namespace

PngPicture read_png(const std::string& path, const PngReadLimits& limits) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw PngError(Cause::other, path + ": cannot open: " + std::strerror(errno));
  png_byte signature[8];
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0)
    throw PngError(Cause::not_png, path + ": not a PNG file");

  PngMessage message;
  const PngRead p(message);
  if (!p.png || !p.info)
    throw PngError(Cause::out_of_memory, path + ": out of memory for the PNG reader");
  Header h;
  Rgb8 palette[256];
  uint8_t alpha[256];
  if (!read_header(p, file.get(), limits, h, palette, alpha))
    throw PngError(Cause::other, path + ": " + message.text);
  if (!h.indexed && limits.indexed_only)
    throw PngError(Cause::other, path + ": not an indexed (palette) PNG");
  if (h.indexed && h.palette_size < 1)
    throw PngError(Cause::other, path + ": indexed PNG without a palette");

  PngPicture picture;
  picture.width = int(h.width);
  picture.height = int(h.height);
  picture.palette.assign(palette, palette + h.palette_size);
  if (h.indexed) picture.index_bits = h.index_bits;
  if (h.has_phys) picture.phys = PngPhys{h.phys_x, h.phys_y};
  if (h.alpha_entries > 0) {
    picture.alpha.assign(alpha, alpha + h.alpha_entries);
    picture.alpha.resize(picture.palette.size(), 0xFF);
  }
  // The transformations leave whole pixels and no padding, so the rows are the picture
  // (truecolour with its alpha byte, split off below).
  const size_t read_bytes = picture.indexed() ? 1 : 4;
  if (h.row_bytes != h.width * read_bytes)
    throw PngError(Cause::other, path + ": rows of " + std::to_string(h.row_bytes) +
                                     " bytes for a picture " + std::to_string(h.width) +
                                     " pixels wide");
  // Deflate packs at most 1032 bytes into one, and the transformations widen a pixel
  // at most 32 times (a 1-bit grey pixel becomes four bytes): a header that asks for
  // more than that is a damaged (or hostile) file, refused before its buffer is taken.
  struct stat st {};
  const uint64_t file_bytes = fstat(fileno(file.get()), &st) == 0 ? uint64_t(st.st_size) : 0;
  if (uint64_t(h.row_bytes) * h.height > file_bytes * 1032 * 32 + 65536)
    throw PngError(Cause::other, path + ": damaged: its header asks for " +
                                     std::to_string(h.width) + "x" + std::to_string(h.height) +
                                     " pixels, more than the file can hold");
  std::vector<uint8_t> read(h.row_bytes * h.height);
  std::vector<png_bytep> rows = row_pointers(read.data(), h.row_bytes, h.height);
  if (!read_rows(p, rows.data())) throw PngError(Cause::other, path + ": " + message.text);
  if (picture.indexed()) {
    picture.pixels = std::move(read);
    return picture;
  }
  const size_t count = size_t(h.width) * h.height;
  picture.pixels.resize(count * 3);
  bool opaque = true;
  for (size_t i = 0; i < count; ++i) {
    std::copy_n(&read[i * 4], 3, &picture.pixels[i * 3]);
    opaque = opaque && read[i * 4 + 3] == 0xFF;
  }
  if (!opaque) {
    picture.alpha.resize(count);
    for (size_t i = 0; i < count; ++i) picture.alpha[i] = read[i * 4 + 3];
  }
  return picture;
}

void write_png(const std::string& path, const PngPicture& picture, IfWriteFails if_fails) {
  if (std::optional<std::string> fault = picture_fault(picture))
    throw PngError(Cause::other, path + ": cannot write a PNG of " + *fault);
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) throw PngError(Cause::other, path + ": cannot create: " + std::strerror(errno));
  struct stat status;
  const bool removable = if_fails == IfWriteFails::remove_file &&
                         fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode);

  PngMessage message;
  bool written = false;
  {
    const PngWrite p(message);
    if (!p.png || !p.info)
      throw PngError(Cause::out_of_memory, path + ": out of memory for the PNG writer");
    // Truecolour with alpha goes out as red, green, blue and alpha per pixel.
    std::vector<uint8_t> rgba;
    if (!picture.indexed() && !picture.alpha.empty()) {
      rgba.resize(picture.alpha.size() * 4);
      for (size_t i = 0; i < picture.alpha.size(); ++i) {
        std::copy_n(&picture.pixels[i * 3], 3, &rgba[i * 4]);
        rgba[i * 4 + 3] = picture.alpha[i];
      }
    }
    std::vector<png_bytep> rows =
        rgba.empty()
            ? row_pointers(picture.pixels.data(), size_t(picture.width) * bytes_per_pixel(picture),
                           size_t(picture.height))
            : row_pointers(rgba.data(), size_t(picture.width) * 4, size_t(picture.height));
    written = write_stages(p, file.get(), picture, rows.data());
  }
  // A full disk shows only when the buffered tail is flushed or the file closed.
  bool stored = written && std::fflush(file.get()) == 0;
  int error = errno;
  if (std::fclose(file.release()) != 0 && stored) {
    stored = false;
    error = errno;
  }
  if (!stored) {
    if (removable) std::remove(path.c_str());
    throw PngError(Cause::other,
                   path + ": cannot write: " + (written ? std::strerror(error) : message.text));
  }
}

}  // namespace pc
