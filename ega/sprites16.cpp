#include "ega/sprites16.h"

#include <algorithm>
#include <string>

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
  pc::write_gc(pc::gc::kDataRotate, 0x00);
  pc::write_seq(pc::seq::kMapMask, 0xFF);
  pc::write_gc(pc::gc::kBitMask, 0xFF);
}

}  // namespace ega
