/*
 * Draws a 16-colour PCX file straight into the planes of EGA video memory. PCXFILEDISPLAY needs a
 * display chosen by PCXSETDISPLAY beforehand; a buffer from PCXSETBUFFER is optional, and both are
 * kept in one shared KitState. The file's bytes pass from Reader, which refills the buffer, to
 * Decoder, which expands the runs, then to decode, which clips and gathers a row of colours for
 * write_row. Failures come back as pcxErr codes.
 */
#include "cutters/framecut16/pcxkit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "common/pcx_header.h"
#include "machine/api.h"

namespace pcxkit {
namespace {

struct Display {
  int16_t type;
  std::string_view name;
  int width, height, pages;
};
constexpr std::array<Display, 1> kDisplays{{{pcxEga640x350x16, "EGA 640x350x16", 640, 350, 2}}};

constexpr uint16_t kHeaderBytes = sizeof(pc::PcxHeader);
constexpr uint16_t kOwnBufferBytes = 4096;

struct KitState {
  pc::FarPtr buffer;
  // 0 until a buffer has been set, which makes PCXFILEDISPLAY allocate one for the call.
  uint16_t buffer_size = 0;
  const Display* display = nullptr;
};

KitState& kit() {
  return pc::module<KitState>();
}

int width(const pc::PcxHeader& h) {
  return h.Window[2] - h.Window[0] + 1;
}
int height(const pc::PcxHeader& h) {
  return h.Window[3] - h.Window[1] + 1;
}
bool planar(const pc::PcxHeader& h) {
  return h.BitsPerPixel == 1;
}

// The header's fields, or the code that says why the bytes are no 16-colour picture.
int16_t parse_header(const std::array<uint8_t, kHeaderBytes>& b, pc::PcxHeader& h) {
  std::memcpy(&h, b.data(), kHeaderBytes);
  const bool known_version = h.Version <= 5 && h.Version != 1;
  if (h.Manufacturer != 0x0A || !known_version || h.Encoding != 1 || h.Window[2] < h.Window[0] ||
      h.Window[3] < h.Window[1])
    return pcxErrNotPcx;
  // One to four planes of one bit (the planes a picture lacks are 0), or one of 4 bits.
  const bool planes_of_bits = h.BitsPerPixel == 1 && h.NPlanes >= 1 && h.NPlanes <= 4;
  if (!planes_of_bits && !(h.NPlanes == 1 && h.BitsPerPixel == 4)) return pcxErrColours;
  // A scan line must cover the window's width: 80 bytes reach 640 pixels at one bit each, but only
  // 160 at four bits.
  const long pixels_per_byte = planar(h) ? 8 : 2;
  if (h.BytesPerLine * pixels_per_byte < width(h)) return pcxErrNotPcx;
  return pcxSuccess;
}

// The file's bytes through the DOS buffer in conventional memory.
class Reader {
 public:
  Reader(uint16_t handle, pc::FarPtr buffer, uint16_t size)
      : handle_(handle), buffer_(buffer), size_(size) {}
  // The first bytes of the file, through the buffer; false if the file is shorter.
  bool read_header(std::array<uint8_t, kHeaderBytes>& out) {
    // This read leaves pos_ and length_ at 0, so the first next() refills from the byte after the
    // header.
    const pc::DosResult r = pc::dos_read(handle_, buffer_, kHeaderBytes);
    if (!r.ok() || r.value != kHeaderBytes) return false;
    for (uint16_t i = 0; i < kHeaderBytes; ++i) out[i] = pc::peekb(buffer_ + i);
    return true;
  }
  std::optional<uint8_t> next() {
    if (pos_ == length_) {
      if (failed_ || !refill()) return std::nullopt;
    }
    return pc::peekb(buffer_ + pos_++);
  }

 private:
  bool refill() {
    const pc::DosResult r = pc::dos_read(handle_, buffer_, size_);
    // End of file and a failed read both leave length_ at 0, but only a failure stops next() from
    // reading again.
    failed_ = !r.ok();
    length_ = r.ok() ? uint16_t(r.value) : 0;
    pos_ = 0;
    return length_ > 0;
  }
  uint16_t handle_;
  pc::FarPtr buffer_;
  uint16_t size_;
  uint16_t pos_ = 0, length_ = 0;
  bool failed_ = false;
};

// Run-length decoding across scan lines: a count byte (top two bits set) repeats
// the byte after it.
class Decoder {
 public:
  explicit Decoder(Reader& r) : reader_(r) {}
  // The bytes C3 05 give 05 three times. What is left of a run stays in run_ between calls, so it
  // may cross into the next plane or line.
  std::optional<uint8_t> next() {
    while (run_ == 0) {  // a count of 0 repeats nothing
      const auto b = reader_.next();
      if (!b) return std::nullopt;
      if ((*b & 0xC0) != 0xC0) return b;
      const auto v = reader_.next();
      if (!v) return std::nullopt;
      value_ = *v;
      run_ = *b & 0x3F;
    }
    --run_;
    return value_;
  }

 private:
  Reader& reader_;
  uint8_t value_ = 0;
  int run_ = 0;
};

// The 16 colours of the header to the DAC entries that the mode's attribute palette shows.
void load_palette(const pc::PcxHeader& h) {
  for (size_t i = 0; i < 16; ++i) {
    // The DAC steps to the next component by itself, so the index is written once per colour. Its
    // components have 6 bits, hence the shift: 255 becomes 63.
    pc::outp(pc::port::kDacWriteIndex, pc::attr::kEgaPalette[i]);
    for (size_t c = 0; c < 3; ++c) pc::outp(pc::port::kDacData, uint8_t(h.Palette[i * 3 + c] >> 2));
  }
}

// Writes colours[0..n) to row y from column x0 (all on the screen), plane by plane.
void write_row(uint16_t segment, int y, int x0, const std::vector<uint8_t>& colours, int n) {
  // n must be at least 1. For x0 = 3 and n = 10 the last column is 12, so bytes 0 and 1 are
  // written with masks 1F and F8.
  const int x1 = x0 + n - 1;
  const int b0 = x0 >> 3, b1 = x1 >> 3;
  for (int plane = 0; plane < 4; ++plane) {
    pc::write_seq(pc::seq::kMapMask, uint8_t(1 << plane));
    for (int b = b0; b <= b1; ++b) {
      uint8_t bits = 0, mask = 0;
      for (int k = 0; k < 8; ++k) {
        const int x = b * 8 + k;
        if (x < x0 || x > x1) continue;
        mask |= uint8_t(0x80 >> k);
        if (colours[size_t(x - x0)] >> plane & 1) bits |= uint8_t(0x80 >> k);
      }
      const pc::FarPtr p{segment, uint16_t(y * 80 + b)};
      // Bits that are 0 in this mask are written from the latches, not from the byte poked.
      pc::write_gc(pc::gc::kBitMask, mask);
      if (mask != 0xFF) pc::peekb(p);  // the latches keep the pixels beside the picture
      pc::pokeb(p, bits);
    }
  }
}

int16_t decode(Reader& reader, const pc::PcxHeader& h, const Display& d, uint16_t segment, int x,
               int y) {
  Decoder decoder(reader);
  // Source columns that land on the screen.
  const int first = std::max(0, -x), last = std::min(width(h), d.width - x) - 1;
  // With x = -8 and a picture 640 wide, first is 8 and last 639, so 632 columns show, starting at
  // screen column 0. Zero or less means that the picture lies beside the screen.
  const int visible = last - first + 1;
  std::vector<uint8_t> colours(size_t(std::max(visible, 0)));
  const int planes = h.NPlanes, line = h.BytesPerLine;
  const int rows = std::min(height(h), d.height - y);
  for (int row = 0; row < rows; ++row) {
    std::fill(colours.begin(), colours.end(), 0);
    for (int plane = 0; plane < planes; ++plane) {
      for (int i = 0; i < line; ++i) {
        // Bytes that fall off the screen are decoded as well, because the position of the next row
        // is known only by reading through this one.
        const auto b = decoder.next();
        if (!b) return pcxErrRead;
        if (visible <= 0 || y + row < 0) continue;
        const int per_byte = planar(h) ? 8 : 2;
        for (int k = 0; k < per_byte; ++k) {
          const int sx = i * per_byte + k;
          if (sx < first || sx > last) continue;
          if (planar(h)) {
            colours[size_t(sx - first)] |= uint8_t((*b >> (7 - k) & 1) << plane);
          } else {
            colours[size_t(sx - first)] = uint8_t(k == 0 ? *b >> 4 : *b & 0x0F);
          }
        }
      }
    }
    if (visible > 0 && y + row >= 0) write_row(segment, y + row, x + first, colours, visible);
  }
  return pcxSuccess;
}

}  // namespace

std::string_view PCXDISPLAYNAME(int16_t type) {
  for (const Display& d : kDisplays)
    if (d.type == type) return d.name;
  return {};
}

// Only the pointer is kept: the caller still owns the block and must not free it before the
// display call returns. A refused buffer leaves the earlier setting in place.
int16_t PCXSETBUFFER(pc::FarPtr buffer, uint16_t size) {
  if (buffer.is_nil() || size < kHeaderBytes) return pcxErrBuffer;
  kit().buffer = buffer;
  kit().buffer_size = size;
  return pcxSuccess;
}

// Records the choice and sets no video mode, so the caller must have started the matching one.
int16_t PCXSETDISPLAY(int16_t type) {
  for (const Display& d : kDisplays) {
    if (d.type == type) {
      kit().display = &d;
      return pcxSuccess;
    }
  }
  return pcxErrDisplay;
}

int16_t PCXFILEDISPLAY(const char* name, int16_t x, int16_t y, int16_t page) {
  KitState& k = kit();
  if (!k.display) return pcxErrNoDisplay;
  if (page < 0 || page >= k.display->pages) return pcxErrPage;
  const pc::DosResult open = pc::dos_open(name ? name : "", pc::kDosRead);
  if (!open.ok()) return pcxErrOpen;
  const auto handle = uint16_t(open.value);

  pc::FarPtr buffer = k.buffer;
  uint16_t size = k.buffer_size;
  std::optional<pc::FarPtr> own;
  if (size == 0) {
    own = pc::try_getmem(kOwnBufferBytes);
    if (!own) {
      pc::dos_close(handle);
      return pcxErrMemory;
    }
    buffer = *own;
    size = kOwnBufferBytes;
  }

  Reader reader(handle, buffer, size);
  pc::PcxHeader header{};
  std::array<uint8_t, kHeaderBytes> bytes{};
  int16_t result = reader.read_header(bytes) ? parse_header(bytes, header) : pcxErrNotPcx;
  if (result == pcxSuccess) {
    // Version 3 marks a file without palette information, so the current colours stay.
    if (header.Version != 3) load_palette(header);
    // A page is 0x800 paragraphs, 32768 bytes, which holds 350 rows of 80 bytes; page 1 starts at
    // segment A800.
    const auto segment = uint16_t(0xA000 + page * 0x800);
    result = decode(reader, header, *k.display, segment, x, y);
    // write_row leaves one plane and perhaps a partial bit mask selected, which would restrict
    // later drawing; both are opened again even after a read error.
    pc::write_seq(pc::seq::kMapMask, 0xFF);
    pc::write_gc(pc::gc::kBitMask, 0xFF);
  }
  pc::dos_close(handle);
  if (own) pc::freemem(*own, kOwnBufferBytes);
  return result;
}

}  // namespace pcxkit
