#include "vga/sprites256.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "vga/screen256.h"

namespace vga {
namespace {

constexpr size_t kNameLength = 79;
constexpr uint16_t kSizesBytes = 4;  // the Width and Height words before the pixels
constexpr uint16_t kReadChunk = 0x8000;

// Reads n bytes into the block at p, as far as the file has them; the number read.
// Each piece goes through a normalised pointer, so a long block never wraps.
uint32_t read_block(uint16_t handle, pc::FarPtr p, uint16_t n) {
  uint32_t done = 0;
  while (done < n) {
    const uint16_t want = uint16_t(std::min<uint32_t>(n - done, kReadChunk));
    const pc::DosResult r = pc::dos_read(handle, FarByte256(p, done), want);
    if (!r.ok()) break;
    done += r.value;
    if (r.value < want) break;
  }
  return done;
}

// The next record's length word, or false at the end of the file (a single
// trailing byte included). The word is read into a local buffer on the stack.
bool read_length_word(uint16_t handle, uint16_t& length) {
  const pc::StackBuffer word(2);
  const pc::DosResult got = pc::dos_read(handle, word.ptr(), 2);
  length = pc::peekw(word.ptr());
  return got.ok() && got.value == 2;
}

// In plain memory, the rows eight pixels at a time: each target byte takes the
// sprite's where that is not 0 and keeps its own where it is, which stores what the
// pixel loop stores; reads and stores are counted as that loop counts them (every
// sprite byte, the non-zero ones). False, with nothing done, when the two runs
// overlap and the pixel loop's order matters.
bool MergeRows(pc::PlainBytes& in, pc::PlainBytes& out, uint32_t w, uint32_t h, uint32_t in_pitch,
               uint32_t out_pitch, uint32_t in_span, uint32_t out_span) {
  const uint8_t* const src = in.look(0);
  uint8_t* const dst = out.at(0);
  const auto a0 = reinterpret_cast<uintptr_t>(src), b0 = reinterpret_cast<uintptr_t>(dst);
  if (a0 < b0 + out_span && b0 < a0 + in_span) return false;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  uint64_t stored = 0;
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* a = src + row * in_pitch;
    uint8_t* b = dst + row * out_pitch;
    uint32_t i = 0;
    for (; i + 8 <= w; i += 8) {
      uint64_t s, d;
      std::memcpy(&s, a + i, 8);
      std::memcpy(&d, b + i, 8);
      const uint64_t opaque = (((s & kLow7) + kLow7) | s) & kHigh;  // bit 7 of each non-zero byte
      const uint64_t mask = (opaque >> 7) * 0xFF;
      d = (s & mask) | (d & ~mask);
      std::memcpy(b + i, &d, 8);
      stored += ((opaque >> 7) * 0x0101010101010101ull) >> 56;
    }
    for (; i < w; ++i)
      if (a[i] != 0) {
        b[i] = a[i];
        ++stored;
      }
  }
  in.took(h * w);
  out.wrote(stored);
  return true;
}

}  // namespace

void LoadSprites256(SpriteSet256& set, std::string_view full_name) {
  const std::string name(full_name.substr(0, kNameLength));
  const pc::DosResult opened = pc::dos_open(name, pc::kDosReadWrite);
  if (!opened.ok()) Fatal256("File not found " + name);
  const uint16_t handle = uint16_t(opened.value);
  const auto fail = [&](std::string_view message) {
    pc::dos_close(handle);
    Fatal256(std::string(message) + name);
  };
  uint8_t n = 0;
  uint16_t length = 0;
  while (read_length_word(handle, length)) {
    if (n == MaxSprites256) fail("Too many sprites in ");
    // A record must at least hold its Width and Height.
    if (length < kSizesBytes) fail("Reading error in ");
    ++n;
    set.Sizes[n - 1] = length;
    GetMemChecked256(set.Sprites[n - 1], length);
    const pc::FarPtr record = set.Sprites[n - 1];
    if (read_block(handle, record, length) < length) fail("Reading error in ");
    // Drawing reads Width * Height pixels: the record must hold them all.
    const uint32_t pixels = uint32_t(SpriteWidth256(record)) * SpriteHeight256(record);
    if (kSizesBytes + pixels > length) fail("Reading error in ");
  }
  set.Count = n;
  pc::dos_close(handle);
}

void PutSprite256(pc::FarPtr s, int16_t sx, int16_t sy) {
  // The target is read once: the pointer's event routine may switch it, and puts it
  // back before it returns, while this call is in its pixel loop.
  const Screen256State& screen = screen256();
  const pc::FarPtr target = screen.TargetBase;
  const int32_t W = screen.TargetWidth, H = screen.TargetHeight;
  const int32_t w0 = SpriteWidth256(s), h0 = SpriteHeight256(s);
  if (w0 == 0 || h0 == 0) return;
  // Sums in 32 bits: a sprite can be nearly 64 KB wide, and a 16-bit right edge
  // would wrap past the target.
  int32_t x = sx, y = sy;
  const int32_t right = x + w0, bottom = y + h0;
  if (x >= W || y >= H) return;
  int32_t cutLeft = 0, cutTop = 0, w = w0, h = h0;
  if (x <= 0) {
    cutLeft = -x;
    w -= cutLeft;
    x = 0;
  }
  if (y <= 0) {
    cutTop = -y;
    h -= cutTop;
    y = 0;
  }
  if (right <= 0 || bottom <= 0) return;
  if (right >= W) w -= right - W;
  if (bottom >= H) h -= bottom - H;

  // Offsets and spans in unsigned 32 bits: a sprite of 65535 x 65535 cut by 32768
  // rows and columns starts past what an int holds.
  const uint32_t from = kSizesBytes + uint32_t(cutTop) * uint32_t(w0) + uint32_t(cutLeft);
  const pc::FarPtr to = target + uint16_t(y * W + x);
  const uint32_t source_span = uint32_t(h - 1) * uint32_t(w0) + uint32_t(w),
                 target_span = uint32_t(h - 1) * uint32_t(W) + uint32_t(w);
  // Colour 0 is transparent: the target keeps its pixel there.
  pc::on_bytes(FarByte256(s, from), source_span, to, target_span, [&](auto& in, auto& out) {
    if constexpr (std::remove_reference_t<decltype(in)>::kPlain) {
      if (MergeRows(in, out, uint32_t(w), uint32_t(h), uint32_t(w0), uint32_t(W), source_span,
                    target_span))
        return;
    }
    for (int32_t row = 0; row < h; ++row) {
      const uint32_t in_row = uint32_t(row) * uint32_t(w0), out_row = uint32_t(row) * uint32_t(W);
      for (int32_t i = 0; i < w; ++i)
        if (const uint8_t c = in.read(in_row + i); c != 0) out.write(out_row + i, c);
    }
  });
}

}  // namespace vga
