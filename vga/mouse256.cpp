#include "vga/mouse256.h"

#include <algorithm>

#include "vga/mousedriver256.h"

namespace vga {
namespace {

constexpr uint16_t kSetEventRoutine = pc::int33::kSetEventRoutine;
constexpr uint16_t kPositionChanged = pc::int33::kMoved;

bool driver_present() {
  return mouseDriver256().MouseState == 0;
}

// The pointer's sprite record, or nil when PointerSprite names none of the set; the
// pointer then has no pixels and nothing is saved or drawn.
pc::FarPtr pointer_sprite() {
  const Mouse256State& m = mouse256();
  if (m.PointerSprite < 1 || m.PointerSprite > m.PointerSprites.Count) return {};
  return m.PointerSprites.Sprites[m.PointerSprite - 1];
}

void place_at_mouse() {
  Mouse256State& m = mouse256();
  m.DrawX = int16_t(m.MouseX - m.HotX);  // 16-bit, as the driver's coordinates are
  m.DrawY = int16_t(m.MouseY - m.HotY);
}

// The area the sprite covers at (DrawX, DrawY) goes into SaveBlock.
void save_under_pointer() {
  const Mouse256State& m = mouse256();
  const pc::FarPtr sprite = pointer_sprite();
  VBlock& e = vblock(m.SaveBlock);
  e.X = m.DrawX;
  e.Y = m.DrawY;
  e.Width = sprite.is_nil() ? 0 : SpriteWidth256(sprite);
  e.Height = sprite.is_nil() ? 0 : SpriteHeight256(sprite);
  SaveUnder256(m.SaveBlock);
}

void draw_pointer() {
  const pc::FarPtr sprite = pointer_sprite();
  if (!sprite.is_nil()) PutSprite256(sprite, mouse256().DrawX, mouse256().DrawY);
}

void drop_event_routine() {
  MouseCall256(kSetEventRoutine, 0, 0);
}

}  // namespace

uint16_t LargestSpriteArea256() {
  const SpriteSet256& set = mouse256().PointerSprites;
  uint32_t largest = 0;
  for (uint8_t i = 0; i < set.Count; ++i) {
    const pc::FarPtr s = set.Sprites[i];
    largest = std::max(largest, uint32_t(SpriteHeight256(s)) * (uint32_t(SpriteWidth256(s)) + 2));
  }
  return uint16_t(std::min<uint32_t>(largest, 0xFFFF));
}

void SaveUnder256(uint8_t b) {
  VBlock& e = vblock(b);
  const Screen256State& s = screen256();
  const int32_t W = s.TargetWidth, H = s.TargetHeight;
  int32_t x = e.X, y = e.Y, w = e.Width, h = e.Height;
  // A negative X or Y marks the block as holding nothing.
  if (x + w < 0) return void(e.X = -1);
  if (y + h < 0) return void(e.Y = -1);
  if (x > W) return void(e.X = -1);
  if (y > H) return void(e.Y = -1);
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  w = std::min(w, W - x);
  h = std::min(h, H - y);
  e.X = int16_t(x);
  e.Y = int16_t(y);
  e.Width = uint16_t(w);
  e.Height = uint16_t(h);
  if (w == 0 || h == 0) return;
  pc::FarPtr from = s.TargetBase + uint16_t(y * W + x);
  for (int32_t row = 0; row < h; ++row) {
    pc::move_far(from, FarByte256(e.Data, uint32_t(row * w)), uint16_t(w));
    from += uint16_t(W);
  }
}

void RestoreUnder256(uint8_t b) {
  const VBlock& e = vblock(b);
  if (e.X < 0 || e.Y < 0 || e.Width == 0 || e.Height == 0) return;
  // The rectangle was clipped to the target it was saved from. Should the target
  // have changed since, nothing is written beyond the present one.
  const Screen256State& s = screen256();
  const int32_t W = s.TargetWidth, H = s.TargetHeight;
  const int32_t w = std::min<int32_t>(e.Width, W - e.X);
  const int32_t h = std::min<int32_t>(e.Height, H - e.Y);
  if (w <= 0 || h <= 0) return;
  pc::FarPtr to = s.TargetBase + uint16_t(e.Y * W + e.X);
  for (int32_t row = 0; row < h; ++row) {
    pc::move_far(FarByte256(e.Data, uint32_t(row * e.Width)), to, uint16_t(w));
    to += uint16_t(W);
  }
}

void RedrawPointer256() {
  const uint8_t callers_target = screen256().TargetBlock;
  SetTarget(ScreenBlock);
  place_at_mouse();
  RestoreUnder256(mouse256().SaveBlock);
  save_under_pointer();
  draw_pointer();
  SetTarget(callers_target);
}

void PointerEvent256(pc::Regs& r) {
  // Called from the driver at interrupt time. The module's variables are reached
  // through the machine, which stands for setting up the program's data segment.
  Mouse256State& m = mouse256();
  m.MouseX = int16_t(r.cx);
  m.MouseY = int16_t(r.dx);
  if (m.PointerTracking) RedrawPointer256();
}

void InitPointer256() {
  DetectMouse256();
  if (!driver_present()) return;
  Mouse256State& m = mouse256();
  const VBlock& screen = vblock(ScreenBlock);
  SetMouseXLimits256(0, uint16_t(screen.Width - 1));
  SetMouseYLimits256(0, uint16_t(screen.Height - 1));
  SetMousePos256(uint16_t(m.MouseX), uint16_t(m.MouseY));
  const uint16_t area = LargestSpriteArea256();
  NewVBlock(m.SaveBlock, 1, area);
  NewVBlock(m.SpareBlock, 1, area);
  m.SavedEntries = {vblock(m.SaveBlock), vblock(m.SpareBlock)};
  m.PointerInstalled = true;
  place_at_mouse();
  save_under_pointer();
  RedrawPointer256();
  // Only now may the event routine draw.
  m.PointerTracking = true;
  m.PointerVisible = true;
  const pc::FarPtr routine = pc::far_routine(PointerEvent256);
  MouseCall256(kSetEventRoutine, kPositionChanged, routine.off, routine.seg);
}

void HidePointer256() {
  Mouse256State& m = mouse256();
  if (!m.PointerVisible || !m.PointerInstalled) return;
  // Tracking stops before the background is touched, so that the event routine
  // cannot save or draw in the middle of the restore.
  m.PointerTracking = false;
  RestoreUnder256(m.SaveBlock);
  m.PointerVisible = false;
}

void ShowPointer256() {
  Mouse256State& m = mouse256();
  if (m.PointerVisible || !m.PointerInstalled) return;
  place_at_mouse();
  save_under_pointer();
  draw_pointer();
  // Tracking resumes only once the pointer is drawn.
  m.PointerTracking = true;
  m.PointerVisible = true;
}

void DonePointer256() {
  Mouse256State& m = mouse256();
  if (driver_present()) drop_event_routine();
  HidePointer256();
  SpriteSet256& set = m.PointerSprites;
  for (uint8_t i = 0; i < set.Count; ++i) pc::freemem(set.Sprites[i], set.Sizes[i]);
  if (m.PointerInstalled) {
    // The save-under rewrote SaveBlock's sizes; the blocks go back with the sizes
    // they were taken with.
    vblock(m.SaveBlock) = m.SavedEntries[0];
    vblock(m.SpareBlock) = m.SavedEntries[1];
    FreeVBlock(m.SaveBlock);
    FreeVBlock(m.SpareBlock);
    m.PointerInstalled = false;
  }
}

PointerGuard256::~PointerGuard256() {
  if (!mouse256().PointerInstalled || !driver_present()) return;
  // The driver call is an interrupt point, where a Ctrl+C could end the program a
  // second time; the first end is the one that counts.
  try {
    drop_event_routine();
  } catch (const pc::ProgramExit&) {
  }
}

}  // namespace vga
