#include "ega/sprites16.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "ega/egapages.h"

namespace ega {
namespace {

constexpr size_t kNameLength = 79;
constexpr uint16_t kLengthWord = 2;
constexpr uint16_t kSizeBytes = 2;  // N and M before the items
constexpr uint16_t kItemBytes = 5;  // the mask, then planes 0 to 3
constexpr uint16_t kReadChunk = 0x8000;
constexpr int16_t kScreenRight = 639;
constexpr int16_t kScreenBottom = 349;

// Byte n of the block at p, through a pointer whose offset is below 16, so that no
// offset into a block of nearly 64 KB wraps inside its segment.
pc::FarPtr far_byte(pc::FarPtr p, uint32_t n) {
  const uint32_t linear = p.linear() + n;
  return {uint16_t(linear >> 4), uint16_t(linear & 15)};
}

// Reads n bytes into the block at p, as far as the file has them; the number read.
uint32_t read_block(uint16_t handle, pc::FarPtr p, uint16_t n) {
  uint32_t done = 0;
  while (done < n) {
    const uint16_t want = uint16_t(std::min<uint32_t>(n - done, kReadChunk));
    const pc::DosResult r = pc::dos_read(handle, far_byte(p, done), want);
    if (!r.ok()) break;
    done += r.value;
    if (r.value < want) break;
  }
  return done;
}

// The next record's length word, or false at the end of the file (a single trailing
// byte included, and a file that did not open). The word goes through a buffer on
// the stack.
bool read_length_word(uint16_t handle, uint16_t& length) {
  const pc::StackBuffer word(kLengthWord);
  const pc::DosResult got = pc::dos_read(handle, word.ptr(), kLengthWord);
  length = pc::peekw(word.ptr());
  return got.ok() && got.value == kLengthWord;
}

// Whether the record of size bytes at p holds the N * M items its head names.
bool holds_its_items(pc::FarPtr p, uint16_t size) {
  const uint32_t items = uint32_t(SpriteBytesPerRow16(p)) * SpriteRows16(p);
  return kSizeBytes + kItemBytes * items <= size;
}

// The window test of screen byte column c of the row at offset r: false when the
// byte lies outside the window; otherwise e holds its pixels inside the window.
bool inside_window(const Sprites16State& w, int32_t c, int32_t r, uint8_t& e) {
  e = 0xFF;
  if (c > w.WinRightByte) return false;
  if (c == w.WinRightByte) e &= w.WinRightMask;
  if (c < w.WinLeftByte) return false;
  if (c == w.WinLeftByte) e &= w.WinLeftMask;
  return r <= w.WinBottomOffset && r >= w.WinTopOffset;
}

// One part of an item on screen byte column c: load the latches from the byte, then,
// inside the window, let the part's mask k through the bit mask and write the four
// plane bytes, each into its plane alone. The window's fields are read at each test,
// as the state holds them then.
void put_part(const Sprites16State& window, pc::FarPtr page, int32_t c, int32_t r, uint8_t k,
              const uint8_t (&planes)[4]) {
  const pc::FarPtr at = page + uint16_t(r + c);
  pc::write_seq(pc::seq::kMapMask, 0xFF);
  pc::write_gc(pc::gc::kBitMask, 0xFF);
  (void)pc::peekb(at);
  uint8_t e = 0;
  if (!inside_window(window, c, r, e)) return;
  pc::write_gc(pc::gc::kBitMask, uint8_t(k & e));
  for (uint8_t p = 0; p < 4; ++p) {
    pc::write_seq(pc::seq::kMapMask, uint8_t(1 << p));
    pc::pokeb(at, planes[p]);
  }
}

// Every item of the sprite, byte by byte: both parts of each, row by row.
void put_items(const Sprites16State& window, pc::FarPtr page, pc::FarPtr sprite, int32_t c0,
               uint8_t s, int32_t r, uint8_t n, uint8_t m) {
  uint32_t item = kSizeBytes;
  for (uint16_t row = 0; row < m; ++row, r += RowBytes) {
    int32_t c = c0;
    for (uint16_t i = 0; i < n; ++i, item += kItemBytes) {
      const pc::FarPtr at = far_byte(sprite, item);
      const uint8_t k = pc::peekb(at);
      const uint8_t planes[4] = {pc::peekb(at + 1), pc::peekb(at + 2), pc::peekb(at + 3),
                                 pc::peekb(at + 4)};
      put_part(window, page, c, r, uint8_t(k >> s), planes);
      ++c;
      put_part(window, page, c, r, uint8_t(k << (8 - s)), planes);
    }
  }
}

// a / b rounded towards minus infinity, for b above 0.
int64_t floor_div(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// What put_items does with a sprite, worked out from its place, its size and the
// window alone: the rows and byte columns whose parts the window lets through, how
// many parts read outside the video window, and the virtual time of it all. A page
// above A000h:0000h reaches past the window at the top of its 64 K offsets: a part
// there reads plain memory (and loads no latches), and one that wrote there would
// write plain memory.
struct Layout {
  int32_t c0 = 0, r0 = 0;
  uint8_t s = 0, n = 0, m = 0;
  uint16_t off = 0;                 // the page's offset
  uint32_t base = 0;                // where the page's segment lies in the video window
  uint32_t limit = 0;               // 16-bit offsets below it lie in the video window
  int32_t row_lo = 0, row_hi = -1;  // the rows inside the window
  int32_t left = 0, right = 0;      // the window's byte columns
  bool writes_inside = true;        // every part written lies in the video window
  uint64_t ns = 0;                  // the virtual time put_items takes

  // Part `second` of item i of row `row`: its byte column, and the offset of the
  // byte it reads and writes before the 64 K wrap.
  int32_t column(int32_t i, bool second) const { return c0 + i + second; }
  int64_t offset(int32_t row, int32_t c) const {
    return int64_t(off) + r0 + int64_t(row) * RowBytes + c;
  }
  bool reads_video(int64_t v) const { return uint16_t(v) < limit; }
  uint32_t address(int64_t v) const { return base + uint16_t(v); }
};

// How many integers from a up to (not with) b lie, modulo 64 K, at limit or above.
int64_t past_limit(int64_t a, int64_t b, uint32_t limit) {
  const auto below = [limit](int64_t x) {
    const int64_t q = floor_div(x, 0x10000), rem = x - q * 0x10000;
    return q * (0x10000 - int64_t(limit)) + std::max<int64_t>(0, rem - limit);
  };
  return below(b) - below(a);
}

// The layout, or nothing when the page is not in the video window.
std::optional<Layout> lay_out(const Sprites16State& w, pc::FarPtr page, int32_t c0, uint8_t s,
                              int32_t r0, uint8_t n, uint8_t m) {
  if (page.seg < VideoSegment || page.seg - VideoSegment >= 0x1000) return {};
  Layout l{.c0 = c0, .r0 = r0, .s = s, .n = n, .m = m, .off = page.off};
  l.base = uint32_t(page.seg - VideoSegment) * 16;
  l.limit = 0x10000 - l.base;
  l.left = w.WinLeftByte;
  l.right = w.WinRightByte;
  l.row_lo = int32_t(std::max<int64_t>(0, -floor_div(r0 - int64_t(w.WinTopOffset), RowBytes)));
  l.row_hi =
      int32_t(std::min<int64_t>(m - 1, floor_div(w.WinBottomOffset - int64_t(r0), RowBytes)));
  const int64_t rows = std::max<int64_t>(0, l.row_hi - l.row_lo + 1);
  const auto columns = [&l](int64_t from, int64_t to) {
    return std::max<int64_t>(0,
                             std::min<int64_t>(to, l.right) - std::max<int64_t>(from, l.left) + 1);
  };
  const int64_t inside = rows * (columns(c0, c0 + n - 1) + columns(c0 + 1, c0 + n));
  int64_t outside_reads = 0;
  const bool all_in_video = l.offset(0, c0) >= 0 && l.offset(m - 1, c0 + n) < l.limit;
  if (l.base != 0 && !all_in_video) {
    for (int32_t row = 0; row < m; ++row) {
      const int64_t v = l.offset(row, c0);
      outside_reads += past_limit(v, v + n, l.limit) + past_limit(v + 1, v + n + 1, l.limit);
    }
    if (inside > 0) {
      const int64_t lo = l.offset(l.row_lo, std::max<int32_t>(c0, l.left));
      const int64_t hi = l.offset(l.row_hi, std::min<int32_t>(c0 + n, l.right));
      l.writes_inside = floor_div(lo, 0x10000) == floor_div(hi, 0x10000) && l.reads_video(hi);
    }
  }
  // The items' bytes; for every part two index writes and a read; for a part inside
  // the window the bit mask, then four map masks each with its store.
  const pc::Profile& p = pc::profile();
  const uint64_t items = uint64_t(n) * m, parts = 2 * items;
  const uint64_t index_write = 2 * uint64_t(p.io_ns);
  l.ns = items * kItemBytes * p.ram_ns + parts * 2 * index_write +
         (parts - uint64_t(outside_reads)) * p.video_read_ns + uint64_t(outside_reads) * p.ram_ns +
         uint64_t(inside) * (5 * index_write + 4 * uint64_t(p.video_write_ns));
  return l;
}

// The window's pixels of byte column c, for a column inside it.
uint8_t edge_mask(const Layout& l, const Sprites16State& w, int32_t c) {
  uint8_t e = 0xFF;
  if (c == l.right) e &= w.WinRightMask;
  if (c == l.left) e &= w.WinLeftMask;
  return e;
}

// The latches as the last part whose read reaches the video window leaves them: the
// word it read, which `before` holds when that part is the last merge (every part
// after it reads plain memory, and none of those writes), or the word as the merges
// left it. No such part leaves them as they are.
void load_latches(const Layout& l, const uint32_t* planes, uint32_t before, uint32_t& latches) {
  for (int32_t row = l.m - 1; row >= 0; --row) {
    for (int32_t q = 2 * l.n - 1; q >= 0; --q) {
      const bool second = q & 1;
      const int32_t c = l.column(q / 2, second);
      const int64_t v = l.offset(row, c);
      if (!l.reads_video(v)) continue;
      const bool merged = row >= l.row_lo && row <= l.row_hi && c >= l.left && c <= l.right &&
                          !(second && l.s == 0);
      latches = merged ? before : planes[l.address(v)];
      return;
    }
  }
}

// What put_items does, straight on the plane words, when nothing can tell the two
// apart: each part inside the window merges the rotated plane bytes under its mask
// into its word, as the adapter does with the latches just loaded from it, and the
// latches end as the last part's read in the video window left them. False, with
// nothing done, when something could tell.
bool merge_items(const Sprites16State& w, pc::FarPtr page, pc::FarPtr sprite, int32_t c0, uint8_t s,
                 int32_t r0, uint8_t n, uint8_t m) {
  if (n == 0 || m == 0) return false;
  const std::optional<Layout> laid = lay_out(w, page, c0, s, r0, n, m);
  if (!laid || !laid->writes_inside) return false;
  const Layout& l = *laid;
  const uint32_t item_bytes = uint32_t(kItemBytes) * n * m;
  return pc::on_bytes(far_byte(sprite, kSizeBytes), item_bytes, [&](auto& bytes) {
    if constexpr (!std::remove_reference_t<decltype(bytes)>::kPlain) {
      return false;
    } else {
      const pc::Bus::PlanarWords words = pc::planar_words(l.ns);
      if (!words.planes) return false;
      uint32_t* const planes = words.planes;
      uint32_t before = 0;  // the word the last merge read
      const auto merge = [&](int64_t v, uint8_t mask, uint32_t source) {
        uint32_t& word = planes[l.address(v)];
        const uint32_t through = mask * 0x01010101u;
        before = word;
        word = (word & ~through) | (source & through);
      };
      const int32_t first = int32_t(std::max<int64_t>(0, int64_t(l.left) - 1 - c0));
      const int32_t last = int32_t(std::min<int64_t>(n - 1, int64_t(l.right) - c0));
      const uint8_t* const items = bytes.look(0);
      for (int32_t row = l.row_lo; row <= l.row_hi; ++row) {
        const uint8_t* item = items + kItemBytes * (size_t(row) * n + size_t(first));
        for (int32_t i = first; i <= last; ++i, item += kItemBytes) {
          uint32_t source;
          std::memcpy(&source, item + 1, 4);
          const int32_t c = l.column(i, false);
          if (c >= l.left)
            merge(l.offset(row, c), uint8_t((item[0] >> s) & edge_mask(l, w, c)), source >> s);
          // Unrotated, the second part's mask is empty: it leaves the word as it is.
          if (s != 0 && c + 1 <= l.right)
            merge(l.offset(row, c + 1),
                  uint8_t(uint8_t(item[0] << (8 - s)) & edge_mask(l, w, c + 1)), source << (8 - s));
        }
      }
      load_latches(l, planes, before, *words.latches);
      bytes.took(item_bytes);
      pc::charge(l.ns - uint64_t(item_bytes) * pc::profile().ram_ns);
      return true;
    }
  });
}

}  // namespace

void LoadSprites16(SpriteSet16& set, std::string_view full_name) {
  const std::string name(full_name.substr(0, kNameLength));
  const pc::DosResult opened = pc::dos_open(name, pc::kDosReadWrite);
  if (!opened.ok()) {
    set.Count = 0;
    return;
  }
  const uint16_t handle = uint16_t(opened.value);
  const uint32_t file_size = pc::dos_size(handle).value;
  uint32_t position = 0;
  int16_t n = 0;
  uint16_t length = 0;
  while (n < MaxSprites16 && read_length_word(handle, length)) {
    position += kLengthWord;
    // A record holds at least N and M, and the file must hold all of it; otherwise
    // the file is damaged here and loading ends with the records before.
    if (length < kLengthWord + kSizeBytes) break;
    const uint16_t size = uint16_t(length - kLengthWord);
    if (file_size < position || file_size - position < size) break;
    const pc::FarPtr block = pc::getmem(size);
    const uint32_t got = read_block(handle, block, size);
    position += got;
    if (got < size || !holds_its_items(block, size)) {
      pc::freemem(block, size);
      break;
    }
    set.Sprites[size_t(n)] = block;
    set.Sizes[size_t(n)] = size;
    ++n;
  }
  set.Count = n;
  pc::dos_close(handle);
}

void FreeSprites16(SpriteSet16& set) {
  const int16_t count = std::min<int16_t>(set.Count, MaxSprites16);
  for (int16_t i = 0; i < count; ++i) pc::freemem(set.Sprites[size_t(i)], set.Sizes[size_t(i)]);
}

void SetSpriteWindow16(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // Corners off the screen are taken to its edge, so that no sprite is ever drawn
  // outside the page's visible rows and columns.
  x1 = std::clamp<int16_t>(x1, 0, kScreenRight);
  x2 = std::clamp<int16_t>(x2, 0, kScreenRight);
  y1 = std::clamp<int16_t>(y1, 0, kScreenBottom);
  y2 = std::clamp<int16_t>(y2, 0, kScreenBottom);
  Sprites16State& w = sprites16();
  w.WinLeftByte = int16_t(x1 / 8);
  w.WinLeftMask = uint8_t(0xFF >> (x1 % 8));
  w.WinRightByte = int16_t(x2 / 8);
  w.WinRightMask = uint8_t(0xFF << (7 - x2 % 8));
  w.WinTopOffset = int16_t(y1 * RowBytes);
  w.WinBottomOffset = int16_t(y2 * RowBytes);
}

void PutSprite16(int16_t x, int16_t y, pc::FarPtr sprite) {
  const int32_t c0 = x >> 3;  // towards minus infinity
  const uint8_t s = uint8_t(x - 8 * c0);
  // The row offset is kept in 32 bits: a sprite far above or below the screen then
  // never wraps into the window's rows.
  int32_t r = int32_t(y) * RowBytes;
  // The page is read once: the pointer's event routine may switch ActivePage, and
  // puts it back before it returns, while this call is in its loop.
  const pc::FarPtr page = PageBase(egapages().ActivePage);
  const Sprites16State& window = sprites16();
  pc::write_gc(pc::gc::kDataRotate, uint8_t(s | pc::gc::kFuncReplace));
  const uint8_t n = SpriteBytesPerRow16(sprite), m = SpriteRows16(sprite);
  if (!merge_items(window, page, sprite, c0, s, r, n, m))
    put_items(window, page, sprite, c0, s, r, n, m);
  pc::write_gc(pc::gc::kDataRotate, 0x00);
  pc::write_seq(pc::seq::kMapMask, 0xFF);
  pc::write_gc(pc::gc::kBitMask, 0xFF);
}

}  // namespace ega
