#include "vga/screen256.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace vga {
namespace {

// A bad block number is the calling program's fault, not the user's: say which and stop.
[[gnu::always_inline]] inline void check_block(bool ok, const char* operation, unsigned b) {
  pc::check(ok, "Screen256: %s with block %u, which is not a block in use", operation, b);
}

VBlock& block_in_use(const char* operation, uint8_t b) {
  check_block(b >= 1 && b <= MaxVBlocks && !vblock(b).Free, operation, b);
  return vblock(b);
}

void video_bios(uint16_t ax, uint16_t bx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  pc::intr(pc::vec::kVideo, r);
}

// A block can be no larger than the heap's largest block (65528 bytes, what one far
// pointer reaches); a larger request is short of memory by at least the difference.
void get_mem_checked(pc::FarPtr& p, uint32_t size) {
  const int32_t largest = int32_t(std::min<uint32_t>(pc::maxavail(), pc::kMaxBlockBytes));
  if (largest < int32_t(size))
    Fatal256("Not enough memory :" + std::to_string(int32_t(size) - largest) + " Byte");
  p = pc::getmem(size, "GetMemChecked256");
}

// Waits until the tick count is more than `ticks` past LastTick. The count goes back
// to 0 at midnight; a count below LastTick can only mean that, and ends the wait.
void wait_ticks_past(int32_t ticks) {
  const int32_t last = screen256().LastTick;
  pc::poll_until([&] {
    const int32_t now = ReadTicks256();
    const int32_t elapsed = int32_t(uint32_t(now) - uint32_t(last));  // signed, as 32-bit wraps
    return elapsed > ticks || now < last;
  });
}

// One step of a fade: the palette at k/64 of its brightness (k from 1 to 64), shown
// at the next tick.
void fade_step(uint16_t k) {
  Screen256State& s = screen256();
  Palette256 step;
  for (size_t i = 0; i < step.size(); i += 8) {
    // Eight values at once, the even and the odd ones in 16-bit lanes: a value times
    // k of at most 64 fits its lane, and the shift's bits from the next lane are
    // masked off.
    uint64_t eight;
    std::memcpy(&eight, &s.ScreenPalette[i], 8);
    constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
    const uint64_t even = eight & kLanes, odd = eight >> 8 & kLanes;
    eight = ((even * k) >> 6 & kLanes) | ((odd * k) >> 6 & kLanes) << 8;
    std::memcpy(&step[i], &eight, 8);
  }
  wait_ticks_past(0);
  s.LastTick = ReadTicks256();
  SetDac256(step);
}

// The pixels 0 to major of a line from start: each step from one to the next is
// diagonal when the error term is at least 0, else straight. Pixel i has then taken
// n(i) = (2·minor·i + major) / (2·major) diagonal steps and its error term is
// 2·minor·(i + 1) − major − 2·major·n(i), so a long line is walked from four places at
// once: four chains that do not wait for each other, each the same steps as one walk
// from the start would take. The same colour goes everywhere, so the order is free.
void plain_line(uint8_t* start, ptrdiff_t straight, ptrdiff_t diagonal, int major, int minor,
                uint8_t colour) {
  const int diagonal_change = 2 * (minor - major), straight_change = 2 * minor;
  struct Chain {
    ptrdiff_t at;
    int d;
  };
  const auto chain_at = [&](int i) {
    const int n = int((2 * int64_t(minor) * i + major) / (2 * int64_t(major)));
    return Chain{(i - n) * straight + n * diagonal,
                 int(2 * int64_t(minor) * (i + 1) - major - 2 * int64_t(major) * n)};
  };
  const auto step = [&](Chain& c) {
    const bool diagonal_step = c.d >= 0;
    c.at += diagonal_step ? diagonal : straight;
    c.d += diagonal_step ? diagonal_change : straight_change;
  };
  constexpr int kShortest = 32;  // shorter lines walk once from the start
  const int pixels = major + 1, part = pixels >= kShortest ? pixels / 4 : 0;
  Chain a{0, 2 * minor - major};
  if (part > 0) {
    Chain b = chain_at(part), c = chain_at(2 * part), e = chain_at(3 * part);
    for (int k = 0; k < part; ++k) {
      start[a.at] = colour;
      start[b.at] = colour;
      start[c.at] = colour;
      start[e.at] = colour;
      step(a);
      step(b);
      step(c);
      step(e);
    }
    a = e;  // the last chain goes on to the end
  }
  for (int i = 4 * part; i < pixels; ++i) {
    start[a.at] = colour;
    step(a);
  }
}

}  // namespace

VBlock& vblock(uint8_t b) {
  check_block(b >= 1 && b <= MaxVBlocks, "table access", b);
  return screen256().VBlocks[b - 1];
}

int32_t ReadTicks256() {
  const uint16_t low = pc::peekw(pc::bda::at(pc::bda::kTickCount));
  const uint16_t high = pc::peekw(pc::bda::at(pc::bda::kTickCount + 2));
  return int32_t(uint32_t(high) << 16 | low);
}

bool InitScreen256() {
  pc::Regs r;
  r.ax = pc::ax_of(pc::int10::kDisplayCombination, pc::int10::kReadCombination);
  pc::intr(pc::vec::kVideo, r);
  if (r.al() != pc::int10::kCombinationDone) return false;
  video_bios(pc::ax_of(pc::int10::kSetMode, pc::int10::kModeVga));
  SetBlackPalette256();
  return true;
}

void CloseScreen256() {
  video_bios(pc::ax_of(pc::int10::kSetMode, pc::int10::kModeText80));
  video_bios(pc::ax_of(pc::int10::kAlternateSelect, pc::int10::kScanLines400),
             pc::int10::kSelectScanLines);
}

void InitVBlocks() {
  Screen256State& s = screen256();
  for (VBlock& e : s.VBlocks) e.Free = 1;
  VBlock& screen = vblock(ScreenBlock);
  screen.Free = 0;
  screen.Width = ScreenWidth;
  screen.Height = ScreenHeight;
  screen.Data = ScreenBase;
  SetTarget(ScreenBlock);
}

void NewVBlock(uint8_t& b, uint16_t width, uint16_t height) {
  uint8_t found = 0;
  for (uint8_t i = 1; i <= MaxVBlocks && !found; ++i)
    if (vblock(i).Free) found = i;
  if (!found) Fatal256("Not enough VBlocks");
  b = found;
  VBlock& e = vblock(b);
  e.Free = 0;
  e.Width = width;
  e.Height = height;
  get_mem_checked(e.Data, uint32_t(width) * height);
}

void FreeVBlock(uint8_t& b) {
  VBlock& e = block_in_use("FreeVBlock", b);
  check_block(b != ScreenBlock, "FreeVBlock", b);
  pc::freemem(e.Data, uint32_t(e.Width) * e.Height);
  e.Free = 1;
}

void SetTarget(uint8_t b) {
  const VBlock& e = block_in_use("SetTarget", b);
  Screen256State& s = screen256();
  s.TargetBlock = b;
  s.TargetBase = e.Data;
  s.TargetWidth = e.Width;
  s.TargetHeight = e.Height;
}

void PutVBlock(uint8_t b, int16_t x, int16_t y) {
  const VBlock& e = block_in_use("PutVBlock", b);
  const uint16_t w = e.Width, h = e.Height;
  if (w == 0 || h == 0) return;
  const Screen256State& s = screen256();
  pc::FarPtr src = e.Data;
  pc::FarPtr dst = s.TargetBase + uint16_t(y * s.TargetWidth + x);
  // Rows as wide as the target follow each other there too: one move does them all.
  if (w == s.TargetWidth) return pc::move_far(src, dst, uint16_t(w * h));
  const uint16_t skip = uint16_t(s.TargetWidth - w);
  for (uint16_t row = 0; row < h; ++row) {
    pc::move_far(src, dst, w);
    src += w;
    dst += uint16_t(w + skip);
  }
}

void GetVBlock(uint8_t b, int16_t x, int16_t y) {
  const VBlock& e = block_in_use("GetVBlock", b);
  const uint16_t w = e.Width, h = e.Height;
  if (w == 0 || h == 0) return;
  const Screen256State& s = screen256();
  pc::FarPtr src = s.TargetBase + uint16_t(y * s.TargetWidth + x);
  pc::FarPtr dst = e.Data;
  if (w == s.TargetWidth) return pc::move_far(src, dst, uint16_t(w * h));
  const uint16_t skip = uint16_t(s.TargetWidth - w);
  for (uint16_t row = 0; row < h; ++row) {
    pc::move_far(src, dst, w);
    src += uint16_t(w + skip);
    dst += w;
  }
}

void Line256(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  const int ax = std::abs(x2 - x1), ay = std::abs(y2 - y1);
  const bool x_major = ax >= ay;
  const int major = x_major ? ax : ay, minor = x_major ? ay : ax;
  const int straight_x = x_major ? sx : 0, straight_y = x_major ? 0 : sy;
  int d = 2 * minor - major;
  int x = x1, y = y1;
  // The next pixel of the line: diagonal when the error says so, else straight.
  const auto advance = [&] {
    if (d >= 0) {
      x += sx;
      y += sy;
      d += 2 * (minor - major);
    } else {
      x += straight_x;
      y += straight_y;
      d += 2 * minor;
    }
  };
  // The target is read once: the pointer's event routine, which may switch it,
  // does not run while the line's pixels are stored.
  const Screen256State& s = screen256();
  const uint32_t W = s.TargetWidth, H = s.TargetHeight;
  pc::on_bytes(s.TargetBase, W * H, [&](auto& target) {
    if constexpr (std::remove_reference_t<decltype(target)>::kPlain) {
      // Both ends inside the target: so is every pixel between them, and the line
      // steps through the target's bytes, each stored and counted as below.
      if (uint32_t(x1) < W && uint32_t(x2) < W && uint32_t(y1) < H && uint32_t(y2) < H) {
        uint8_t* const start = target.at(uint32_t(y1) * W + uint32_t(x1));
        const ptrdiff_t row = sy * ptrdiff_t(W);
        const ptrdiff_t straight = x_major ? sx : row, diagonal = sx + row;
        plain_line(start, straight, diagonal, major, minor, colour);
        target.wrote(uint32_t(major) + 1);
        return;
      }
    }
    for (int i = 0; i <= major; ++i) {
      if (uint16_t(x) < W && uint16_t(y) < H) target.write(uint16_t(y) * W + uint16_t(x), colour);
      advance();
    }
  });
}

void SetDac256(const Palette256& palette) {
  pc::outp(pc::port::kDacWriteIndex, 0);
  pc::cli();
  // Half the table per vertical retrace, so that no colour changes while it is drawn.
  for (size_t half = 0; half < 2; ++half) {
    pc::poll_until(
        [] { return (pc::inp(pc::port::kInputStatus1) & pc::kStatusVerticalRetrace) != 0; });
    pc::outp_run(pc::port::kDacData, &palette[half * 384], 384);
  }
  pc::sti();
}

void SetBlackPalette256() {
  SetDac256(Palette256{});
}

void ShowPalette256() {
  SetDac256(screen256().ScreenPalette);
}

void FadeIn256() {
  for (uint16_t k = 1; k <= 64; ++k) fade_step(k);
}

void FadeOut256() {
  for (uint16_t k = 64; k >= 1; --k) fade_step(k);
}

void FrameWait256() {
  if (ReadTicks256() > 5) wait_ticks_past(screen256().FrameTicks);
  screen256().LastTick = ReadTicks256();
}

void GetMemChecked256(pc::FarPtr& p, uint16_t size) {
  get_mem_checked(p, size);
}

void Fatal256(std::string_view message) {
  CloseScreen256();
  pc::crt_writeln(message);
  pc::halt(1);
}

}  // namespace vga
