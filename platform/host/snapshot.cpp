#include "platform/host/snapshot.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace pc {

namespace {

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

struct PngWrite {
  explicit PngWrite(PngMessage& m)
      : png(png_create_write_struct(PNG_LIBPNG_VER_STRING, &m, on_png_error, on_png_warning)),
        info(png ? png_create_info_struct(png) : nullptr) {}
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
  png_structp png;
  png_infop info;
};

struct PngRead {
  explicit PngRead(PngMessage& m)
      : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &m, on_png_error, on_png_warning)),
        info(png ? png_create_info_struct(png) : nullptr) {}
  ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
  png_structp png;
  png_infop info;
};

// The pixels are shown on a 4:3 monitor, so a pixel is (4 / width) wide and
// (3 / height) high. pHYs gives pixels per unit: x : y = 3 * width : 4 * height.
struct PixelsPerUnit {
  png_uint_32 x, y;
};
PixelsPerUnit monitor_pixels_per_unit(int width, int height) {
  const int x = 3 * width, y = 4 * height;
  const int g = std::gcd(x, y);
  return {png_uint_32(x / g), png_uint_32(y / g)};
}

// libpng's own writer says only "Write Error"; this one says why.
void write_to_file(png_structp png, png_bytep data, size_t length) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, file) != length) png_error(png, std::strerror(errno));
}

void flush_file(png_structp png) {
  std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png)));
}

bool write_png(const PngWrite& p, std::FILE* file, const ShownScreen& screen, png_bytepp rows) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_set_write_fn(p.png, file, write_to_file, flush_file);
  png_set_IHDR(p.png, p.info, png_uint_32(screen.width), png_uint_32(screen.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < screen.colours; ++i) {
    const Rgb8 c = screen.palette[size_t(i)];
    palette[i] = {c.r, c.g, c.b};
  }
  png_set_PLTE(p.png, p.info, palette, screen.colours);
  const PixelsPerUnit ppu = monitor_pixels_per_unit(screen.width, screen.height);
  png_set_pHYs(p.png, p.info, ppu.x, ppu.y, PNG_RESOLUTION_UNKNOWN);
  png_write_info(p.png, p.info);
  png_write_image(p.png, rows);
  png_write_end(p.png, nullptr);
  return true;
}

struct PngHeader {
  png_uint_32 width = 0, height = 0;
  int colour_type = 0;
  int colours = 0;
};

bool read_png_header(const PngRead& p, std::FILE* file, PngHeader& header, Rgb8* palette) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_init_io(p.png, file);
  png_set_sig_bytes(p.png, 8);
  // Larger than any screen; keeps a hostile header from asking for gigabytes.
  png_set_user_limits(p.png, 4096, 4096);
  png_read_info(p.png, p.info);
  header.width = png_get_image_width(p.png, p.info);
  header.height = png_get_image_height(p.png, p.info);
  header.colour_type = png_get_color_type(p.png, p.info);
  if (header.colour_type != PNG_COLOR_TYPE_PALETTE) return true;
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(p.png, p.info, &entries, &count) != PNG_INFO_PLTE) return true;
  header.colours = count;
  for (int i = 0; i < count && i < 256; ++i)
    palette[i] = {entries[i].red, entries[i].green, entries[i].blue};
  // One byte per pixel whatever the bit depth, each pass of an interlaced file merged.
  png_set_packing(p.png);
  png_set_interlace_handling(p.png);
  png_read_update_info(p.png, p.info);
  return true;
}

bool read_png_pixels(const PngRead& p, png_bytepp rows) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_read_image(p.png, rows);
  png_read_end(p.png, nullptr);
  return true;
}

std::vector<png_bytep> row_pointers(const uint8_t* pixels, int width, int height) {
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[size_t(y)] = const_cast<png_bytep>(pixels + size_t(y) * size_t(width));
  return rows;
}

}  // namespace

void write_snapshot(const std::string& path, const ShownScreen& screen) {
  if (std::optional<std::string> fault = screen_fault(screen))
    throw HostError(path + ": cannot write a snapshot of " + *fault);
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) throw HostError(path + ": cannot create: " + std::strerror(errno));
  // A snapshot that failed half-way is removed, but only if it is a file of its
  // own: never a device or pipe named as the path.
  struct stat status;
  const bool regular = fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode);

  PngMessage message;
  bool written = false;
  {
    const PngWrite p(message);
    if (!p.png || !p.info) throw HostError(path + ": out of memory for the snapshot");
    std::vector<png_bytep> rows = row_pointers(screen.pixels.data(), screen.width, screen.height);
    written = write_png(p, file.get(), screen, rows.data());
  }
  // A full disk shows only when the buffered tail is flushed or the file closed.
  bool stored = written && std::fflush(file.get()) == 0;
  int error = errno;
  if (std::fclose(file.release()) != 0 && stored) {
    stored = false;
    error = errno;
  }
  if (!stored) {
    if (regular) std::remove(path.c_str());
    throw HostError(path + ": cannot write: " + (written ? std::strerror(error) : message.text));
  }
}

ShownScreen read_snapshot(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw HostError(path + ": cannot open: " + std::strerror(errno));
  png_byte signature[8];
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0)
    throw HostError(path + ": not a PNG file");

  PngMessage message;
  const PngRead p(message);
  if (!p.png || !p.info) throw HostError(path + ": out of memory for the snapshot");
  ShownScreen screen;
  PngHeader header;
  if (!read_png_header(p, file.get(), header, screen.palette.data()))
    throw HostError(path + ": " + message.text);
  if (header.colour_type != PNG_COLOR_TYPE_PALETTE)
    throw HostError(path + ": not an indexed (palette) PNG");
  if (header.colours < 1) throw HostError(path + ": indexed PNG without a palette");
  screen.width = int(header.width);
  screen.height = int(header.height);
  screen.colours = header.colours;
  screen.pixels.resize(size_t(header.width) * header.height);
  std::vector<png_bytep> rows = row_pointers(screen.pixels.data(), screen.width, screen.height);
  if (!read_png_pixels(p, rows.data())) throw HostError(path + ": " + message.text);
  return screen;
}

}  // namespace pc
