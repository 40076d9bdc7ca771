#include "ega/pcx16.h"

#include <algorithm>
#include <memory>
#include <string>

#include "bgi/graphics.h"
#include "ega/egapages.h"

namespace ega {
namespace {

constexpr uint16_t kNameChars = 79;
constexpr uint8_t kRunFlag = 0xC0;
constexpr uint8_t kPlanes = 4;
constexpr uint8_t kAllPlanes16 = 0x0F;

// Where the next decoded byte goes. Plane lines past plane 3 and bytes past column 80
// are decoded and dropped, and the load ends after row 350 at the latest, so that no
// header sends a byte outside the visible rows of the chosen page.
struct Destination {
  explicit Destination(pc::Machine& machine) : m(machine) {}

  pc::Machine& m;
  pc::FarPtr page;
  uint16_t line_offset = 0;  // of the current scan line in the page
  uint16_t position = 0;     // within the current plane line
  uint8_t plane = 0;
  uint16_t line = 0;
  uint16_t lines = 0;
  uint8_t planes = 0;
  uint16_t bytes_per_line = 0;
  bool whole = false;  // every byte of the current plane line lands on the page

  void begin_plane_line() { whole = plane < kPlanes && bytes_per_line <= RowBytes; }
  uint16_t room() const { return uint16_t(bytes_per_line - position); }
  pc::FarPtr at() const { return page + uint16_t(line_offset + position); }
  // How many of the next n bytes of the plane line land on the page.
  uint16_t shown(uint16_t n) const {
    if (whole) return n;
    return plane < kPlanes && position < RowBytes ? std::min<uint16_t>(n, RowBytes - position) : 0;
  }
  // Moves on by n bytes (at most room()): at the end of a plane line to the next
  // plane, at the end of the last plane to the next scan line. False once the last
  // line is complete.
  bool advance(uint16_t n) {
    position = uint16_t(position + n);
    if (position < bytes_per_line) return true;
    position = 0;
    plane = uint8_t(plane + 1);
    if (plane == planes) {
      plane = 0;
      line = uint16_t(line + 1);
      if (line == lines) return false;
      line_offset = uint16_t(line_offset + RowBytes);
    }
    begin_plane_line();
    if (plane < kPlanes) pc::write_seq(pc::seq::kMapMask, uint8_t(1 << plane));
    return true;
  }
  // A block fill, or a move from the buffer, of one byte is the same store as the
  // byte move itself, which is cheaper to reach than a block operation; busy pictures
  // are mostly such bytes.
  void fill(uint16_t n, uint8_t v) {
    if (n == 1)
      m.write8(at().linear(), v);
    else
      m.fill(at(), n, v);
  }
  void move(pc::FarPtr from, uint16_t n) {
    if (n == 1)
      m.write8(at().linear(), m.read8(from.linear()));
    else
      m.copy(from, at(), n);
  }
  // Stores count bytes of v, crossing plane and scan lines as it goes.
  bool put_run(uint8_t count, uint8_t v) {
    while (count > 0) {
      const uint16_t n = std::min<uint16_t>(count, room());
      count = uint8_t(count - n);
      fill(shown(n), v);
      if (!advance(n)) return false;
    }
    return true;
  }
};

// The file's codes, one load of the read buffer at a time. The loads go through the
// heap buffer, as the program reads them, and are decoded from a host copy.
struct Codes {
  uint16_t handle = 0;
  pc::FarPtr buf;
  uint16_t buf_size = 0;
  uint16_t got = 0;  // bytes of the last read
  std::unique_ptr<uint8_t[]> bytes;

  void load() {
    got = uint16_t(pc::dos_read(handle, buf, buf_size).value);
    pc::machine().read_block(buf, bytes.get(), got);
  }
};

// Opens the picture; a file that does not open ends the program.
uint16_t open_picture(std::string_view name) {
  const pc::DosResult opened = pc::dos_open(name);
  if (!opened.ok()) Fatal("File not found :" + std::string(name));
  return uint16_t(opened.value);
}

// Reads the header into the unit's record; the number of bytes read.
uint16_t read_header(uint16_t handle) {
  PcxHeader16& header = pcx16().Header;
  // A short header leaves the rest of the record zero, not the last picture's.
  pc::StackBuffer raw(sizeof(PcxHeader16));
  pc::fill_far(raw.ptr(), sizeof(PcxHeader16), 0);
  const auto got = uint16_t(pc::dos_read(handle, raw.ptr(), sizeof(PcxHeader16)).value);
  pc::machine().read_block(raw.ptr(), reinterpret_cast<uint8_t*>(&header), sizeof(PcxHeader16));
  return got;
}

// The layout of the planes on the page, from the header; plane 0 is enabled first.
void begin_planes(Destination& d, const PcxHeader16& header, uint8_t page) {
  d.page = PageBase(int16_t(page));
  d.lines = std::min(header.VRes, ScreenRows);
  d.planes = header.NPlanes;
  d.bytes_per_line = header.BytesPerLine;
  d.begin_plane_line();
  pc::write_seq(pc::seq::kMapMask, 0x01);
}

// Decodes the codes of the last load onto the page: a byte below C0h stands for
// itself, a count byte C0h + n repeats the byte after it n times. False once the last
// line is complete.
bool decode_load(Codes& c, Destination& d) {
  const uint8_t* const data = c.bytes.get();
  uint16_t k = 0;
  while (k < c.got) {
    const uint16_t start = k;
    uint8_t v = data[k++];
    if (v < kRunFlag) {
      // Single bytes that follow each other in the plane line go on the page
      // straight from the buffer, in one move.
      const uint16_t end = uint16_t(std::min<uint32_t>(c.got, uint32_t(start) + d.room()));
      while (k < end && data[k] < kRunFlag) ++k;
      const uint16_t n = uint16_t(k - start);
      d.move(c.buf + start, d.shown(n));
      if (!d.advance(n)) return false;
      continue;
    }
    const uint8_t count = uint8_t(v - kRunFlag);
    if (k < c.got) {
      v = data[k++];
    } else if (k > 1) {
      // The count byte ends the buffer: the next read begins with it.
      pc::dos_seek(c.handle, -1, 1);
      return true;
    } else {
      // The count byte is the only byte of its read, so reading it again would
      // change nothing: its value is the next byte of the file, and a file that
      // ends after a count byte ends the load.
      c.got = uint16_t(pc::dos_read(c.handle, c.buf, 1).value);
      if (c.got == 0) return true;
      v = pc::peekb(c.buf);
      k = c.got;
    }
    if (count < d.room() && d.whole) {
      // Inside the plane line, all of it on the page.
      d.fill(count, v);
      d.position = uint16_t(d.position + count);
      continue;
    }
    if (!d.put_run(count, v)) return false;
  }
  return true;
}

// Loads and decodes until the last line is complete or the reads run out. A header
// without lines, planes or bytes has nothing to decode.
void decode_runs(Codes& c, Destination& d) {
  bool decoding = d.lines != 0 && d.planes != 0 && d.bytes_per_line != 0;
  while (decoding && c.got != 0) {
    c.load();
    decoding = decode_load(c, d);
  }
}

void close_picture(const Codes& c) {
  pc::dos_close(c.handle);
  pc::freemem(c.buf, c.buf_size);
  pc::write_seq(pc::seq::kMapMask, kAllPlanes16);
}

}  // namespace

void SetPcxPalette16() {
  const uint8_t* p = pcx16().Header.Palette;
  for (uint8_t i = 0; i < 16; ++i)
    bgi::setrgbpalette(EgaPaletteMap[i], p[3 * i] >> 2, p[3 * i + 1] >> 2, p[3 * i + 2] >> 2);
}

void LoadPcx16(std::string_view name, uint8_t page) {
  name = name.substr(0, kNameChars);
  Codes c;
  // The heap's largest block, which is at most pc::kMaxBlockBytes.
  c.buf_size = uint16_t(std::min(pc::maxavail(), pc::kMaxBlockBytes));
  c.handle = open_picture(name);
  c.got = read_header(c.handle);
  SetPcxPalette16();
  GetMemChecked(c.buf, c.buf_size);
  Destination d(pc::machine());
  begin_planes(d, pcx16().Header, page);
  c.bytes.reset(new uint8_t[c.buf_size]);
  decode_runs(c, d);
  close_picture(c);
}

}  // namespace ega
