#include "ega/pcx16.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "bgi/graphics.h"
#include "ega/egapages.h"

namespace ega {
namespace {

constexpr uint16_t kNameChars = 79;
constexpr uint8_t kRunFlag = 0xC0;
constexpr uint8_t kMaxRun = 64;  // more than the longest run, 3Fh
constexpr uint8_t kPlanes = 4;
constexpr uint8_t kAllPlanes16 = 0x0F;

// Where the next decoded byte goes. Plane lines past plane 3 and bytes past column 80
// are decoded and dropped, and the load ends after row 350 at the latest, so that no
// header sends a byte outside the visible rows of the chosen page.
//
// While the bus lets planar stores go in bulk (Bus::planar_stores_in_bulk) and the
// page lies in the A000h window, the bytes of a plane line are decoded into `bytes`
// and stored on the page in one run before the loader's next interrupt point: the
// next map-mask write or DOS call. Memory stores are no interrupt points, so the page,
// the registers and virtual time are at each of those what byte-by-byte stores make
// of them; a watched bus sees each byte stored one at a time, as the codes give them.
struct Destination {
  explicit Destination(pc::Machine& machine) : m(machine) {}

  pc::Machine& m;
  pc::FarPtr page;
  bool page_in_window = false;
  uint16_t window_offset = 0;  // of the page in the A000h window
  uint16_t line_offset = 0;    // of the current scan line in the page
  uint16_t position = 0;       // within the current plane line
  uint8_t plane = 0;
  uint16_t line = 0;
  uint16_t lines = 0;
  uint8_t planes = 0;
  uint16_t bytes_per_line = 0;
  bool whole = false;   // every byte of the current plane line lands on the page
  bool bulk = false;    // the stores since the last interrupt point are in `bytes`
  uint16_t stored = 0;  // bytes of the plane line before this one are on the page
  uint32_t moved = 0;   // bytes moved from the buffer into `bytes` since the last store
  // The plane line's bytes that land on the page, and room past its end for a run
  // stored from anywhere in it.
  std::array<uint8_t, RowBytes + kMaxRun> bytes{};

  void begin_plane_line() { whole = plane < kPlanes && bytes_per_line <= RowBytes; }
  uint16_t room() const { return uint16_t(bytes_per_line - position); }
  pc::FarPtr at() const { return page + uint16_t(line_offset + position); }
  // How many of the next n bytes of the plane line land on the page.
  uint16_t shown(uint16_t n) const {
    if (whole) return n;
    return plane < kPlanes && position < RowBytes ? std::min<uint16_t>(n, RowBytes - position) : 0;
  }
  // The end of the bytes of the plane line decoded so far that land on the page.
  uint16_t shown_end() const {
    if (plane >= kPlanes) return 0;
    return std::min(position, whole ? bytes_per_line : RowBytes);
  }
  // After each interrupt point of the loader: whether the stores up to the next one
  // go in bulk.
  void begin_stores() {
    bulk = page_in_window && m.bus.planar_stores_in_bulk();
    stored = shown_end();
  }
  // Before each: the bytes of the plane line decoded in bulk go onto the page, and the
  // reads of those moved from the buffer are charged.
  void end_stores() {
    if (!bulk) return;
    const uint16_t end = shown_end();
    if (end > stored)
      m.bus.store_planar_run(uint16_t(window_offset + line_offset + stored), &bytes[stored],
                             uint32_t(end - stored));
    m.bus.charge(uint64_t(moved) * m.profile().ram_ns);
    moved = 0;
    stored = end;
  }
  // Moves on by n bytes (at most room()): at the end of a plane line to the next
  // plane, at the end of the last plane to the next scan line. False once the last
  // line is complete.
  bool advance(uint16_t n) {
    position = uint16_t(position + n);
    if (position < bytes_per_line) return true;
    end_stores();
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
    begin_stores();
    return true;
  }
  // A block fill, or a move from the buffer, of one byte is the same store as the
  // byte move itself, which is cheaper to reach than a block operation; busy pictures
  // are mostly such bytes.
  void fill(uint16_t n, uint8_t v) {
    if (bulk) {
      // Stored past the n bytes, which the codes after them store over.
      if (n > 0) std::memset(&bytes[position], v, kMaxRun);
    } else if (n == 1) {
      m.write8(at().linear(), v);
    } else {
      m.fill(at(), n, v);
    }
  }
  // n bytes from the buffer, at `from` in the model and at `host` in host memory.
  void move(pc::FarPtr from, const uint8_t* host, uint16_t n) {
    if (bulk) {
      if (n > 0) std::memcpy(&bytes[position], host, n);
      moved += n;
    } else if (n == 1) {
      m.write8(at().linear(), m.read8(from.linear()));
    } else {
      m.copy(from, at(), n);
    }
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
  // In bulk, with the whole plane line on the page: the codes from data[k] on, up to
  // the first that reaches the plane line's last byte or that the load cuts off.
  // A run is stored kMaxRun bytes at once, and single bytes eight at a time up to the
  // first count byte among them; bytes stored past a code's own are stored over by
  // the codes after it. Gives the index of the first code left.
  uint16_t take_codes(const uint8_t* data, uint16_t k, uint16_t got) {
    uint8_t* const out = bytes.data();
    const uint32_t per_line = bytes_per_line, end = got;
    uint32_t pos = position, i = k, singles = 0;
    while (i < end) {
      const uint8_t b = data[i];
      if (b >= kRunFlag) {
        const uint32_t count = b - kRunFlag;
        if (i + 1 == end || pos + count >= per_line) break;
        std::memset(out + pos, data[i + 1], kMaxRun);
        pos += count;
        i += 2;
      } else if (i + 8 <= end && pos + 8 < per_line) {
        uint64_t eight;
        std::memcpy(&eight, data + i, 8);
        std::memcpy(out + pos, &eight, 8);
        const uint64_t counts = eight & eight << 1 & 0x8080808080808080ull;  // C0h and above
        const uint32_t n = counts ? uint32_t(std::countr_zero(counts)) / 8 : 8;
        i += n;
        pos += n;
        singles += n;
      } else {
        if (pos + 1 >= per_line) break;
        out[pos++] = b;
        ++i;
        ++singles;
      }
    }
    position = uint16_t(pos);
    moved += singles;
    return uint16_t(i);
  }
};

// The file's codes, one load of the read buffer at a time. The loads go into the heap
// buffer, as the program reads them, and are decoded where they lie.
struct Codes {
  explicit Codes(pc::Machine& machine) : m(machine) {}

  pc::Machine& m;
  uint16_t handle = 0;
  pc::FarPtr buf;
  uint16_t buf_size = 0;
  uint16_t got = 0;               // bytes of the last read
  const uint8_t* data = nullptr;  // the bytes of the last read, in host memory
  std::vector<uint8_t> copy;      // where they are when the buffer is not plain memory

  void load() {
    got = uint16_t(pc::dos_read(handle, buf, buf_size).value);
    // The decoder reads every byte of the load once.
    if (const pc::Machine::LinearRun run = m.linear_run(buf, got); run.bytes) {
      m.bus.charge(uint64_t(got) * run.read_ns);
      data = run.bytes;
    } else {
      copy.resize(got);
      m.read_block(buf, copy.data(), got);
      data = copy.data();
    }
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
  const uint32_t start = d.page.linear();
  d.page_in_window = start >= pc::kVideoWindow && start + PageBytes <= pc::kVideoWindow + 0x10000;
  d.window_offset = uint16_t(start - pc::kVideoWindow);
  d.lines = std::min(header.VRes, ScreenRows);
  d.planes = header.NPlanes;
  d.bytes_per_line = header.BytesPerLine;
  d.begin_plane_line();
  pc::write_seq(pc::seq::kMapMask, 0x01);
}

// Decodes the codes of the last load onto the page: a byte below C0h stands for
// itself, a count byte C0h + n repeats the byte after it n times. False once the last
// line is complete.
bool decode_codes(Codes& c, Destination& d) {
  const uint8_t* const data = c.data;
  uint16_t k = 0;
  while (k < c.got) {
    if (d.bulk && d.whole) {
      k = d.take_codes(data, k, c.got);
      if (k == c.got) break;
    }
    const uint16_t start = k;
    uint8_t v = data[k++];
    if (v < kRunFlag) {
      // Single bytes that follow each other in the plane line go on the page
      // straight from the buffer, in one move.
      const uint16_t end = uint16_t(std::min<uint32_t>(c.got, uint32_t(start) + d.room()));
      while (k < end && data[k] < kRunFlag) ++k;
      const uint16_t n = uint16_t(k - start);
      d.move(c.buf + start, data + start, d.shown(n));
      if (!d.advance(n)) return false;
      continue;
    }
    const uint8_t count = uint8_t(v - kRunFlag);
    if (k < c.got) {
      v = data[k++];
    } else if (k > 1) {
      // The count byte ends the buffer: the next read begins with it.
      d.end_stores();
      pc::dos_seek(c.handle, -1, 1);
      return true;
    } else {
      // The count byte is the only byte of its read, so reading it again would
      // change nothing: its value is the next byte of the file, and a file that
      // ends after a count byte ends the load.
      d.end_stores();
      c.got = uint16_t(pc::dos_read(c.handle, c.buf, 1).value);
      d.begin_stores();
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

// The codes of one load, between two DOS calls: whether the stores go in bulk is
// settled after the read, and they are all on the page before the next call.
bool decode_load(Codes& c, Destination& d) {
  d.begin_stores();
  const bool more = decode_codes(c, d);
  d.end_stores();
  return more;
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
  pc::Machine& m = pc::machine();
  Codes c(m);
  // The heap's largest block, which is at most pc::kMaxBlockBytes.
  c.buf_size = uint16_t(std::min(pc::maxavail(), pc::kMaxBlockBytes));
  c.handle = open_picture(name);
  c.got = read_header(c.handle);
  SetPcxPalette16();
  GetMemChecked(c.buf, c.buf_size);
  Destination d(m);
  begin_planes(d, pcx16().Header, page);
  decode_runs(c, d);
  close_picture(c);
}

}  // namespace ega
