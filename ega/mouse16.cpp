#include "ega/mouse16.h"

#include <algorithm>

#include "ega/egapages.h"

namespace ega {
namespace {

constexpr uint8_t kMouseVector = pc::vec::kMouse;
constexpr uint16_t kIretAndZero = 0x00CF;  // IRET, then a zero byte
constexpr uint16_t kReset = pc::int33::kReset;
constexpr uint16_t kGetState = pc::int33::kGetState;
constexpr uint16_t kSetEventRoutine = pc::int33::kSetEventRoutine;
constexpr uint16_t kPositionChanged = pc::int33::kMoved;
constexpr int16_t kScreenRight = 639;
constexpr int16_t kScreenBottom = 349;
// The saved background of a sprite N bytes by M rows takes 4 + 4 * (N + 1) * (M + 2)
// bytes at most, which the buffer must hold.
constexpr uint32_t kLargestSaveArea = (PointerSaveSize - SavedRect16Header) / 4;

bool driver_present() {
  return mouse16().MouseState == 0;
}

// The pointer's sprite record, or nil when PointerSprite names no loaded sprite or
// one whose background would not fit the save buffer: the pointer then has no
// pixels, and nothing is saved or drawn.
pc::FarPtr pointer_sprite() {
  const Mouse16State& m = mouse16();
  const SpriteSet16& set = m.PointerSprites;
  if (m.PointerSprite < 1 || m.PointerSprite > uint16_t(std::max<int16_t>(set.Count, 0)) ||
      m.PointerSprite > MaxSprites16)
    return {};
  const pc::FarPtr s = set.Sprites[m.PointerSprite - 1u];
  const uint32_t area = (uint32_t(SpriteBytesPerRow16(s)) + 1) * (uint32_t(SpriteRows16(s)) + 2);
  if (area > kLargestSaveArea) return {};
  return s;
}

void place_at_mouse() {
  Mouse16State& m = mouse16();
  m.DrawX = int16_t(m.MouseX - m.HotX);  // 16-bit, as the driver's coordinates are
  m.DrawY = int16_t(m.MouseY - m.HotY);
}

void mouse_call(uint16_t function, uint16_t cx, uint16_t dx, uint16_t es = 0) {
  pc::Regs r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  r.es = es;
  pc::intr(kMouseVector, r);
}

void drop_event_routine() {
  mouse_call(kSetEventRoutine, 0, 0);
}

// Runs step with ActivePage switched to VisualPage, and puts it back after: the
// drawing operations of the package act on ActivePage, the pointer lives on the page
// shown.
template <class Step>
void on_visual_page(Step step) {
  EgaPagesState& pages = egapages();
  const int16_t callers_page = pages.ActivePage;
  pages.ActivePage = pages.VisualPage;
  step(mouse16().UnderPointer[size_t(pages.VisualPage & 1)]);
  pages.ActivePage = callers_page;
}

}  // namespace

void DetectMouse16() {
  int16_t& state = mouse16().MouseState;
  if (state != -1) return;
  const pc::FarPtr vector = pc::get_int_vector(kMouseVector);
  if (vector.is_nil() || pc::peekw(vector) == kIretAndZero) {
    state = -2;
    return;
  }
  pc::Regs r;
  r.ax = kReset;
  r.bx = 0;
  pc::intr(kMouseVector, r);
  state = r.ax == 0 ? -2 : 0;
}

void GetMouseState16(int16_t& buttons, int16_t& x, int16_t& y) {
  pc::Regs r;
  r.ax = kGetState;
  pc::intr(kMouseVector, r);
  buttons = int16_t(r.bx);
  x = int16_t(r.cx);
  y = int16_t(r.dx);
}

void SaveUnderPointer16() {
  on_visual_page([](UnderPointerRecord& u) {
    const Mouse16State& m = mouse16();
    const pc::FarPtr s = pointer_sprite();
    u.X1 = std::clamp<int16_t>(m.DrawX, 0, kScreenRight);
    u.Y1 = std::clamp<int16_t>(m.DrawY, 0, kScreenBottom);
    if (s.is_nil()) {
      // An empty rectangle: the restore then writes nothing.
      u.X2 = u.X1;
      u.Y2 = int16_t(u.Y1 - 1);
    } else {
      u.X2 = int16_t(std::clamp<int32_t>(m.DrawX + 8 * SpriteBytesPerRow16(s), 0, kScreenRight));
      u.Y2 = int16_t(std::clamp<int32_t>(m.DrawY + SpriteRows16(s), 0, kScreenBottom));
    }
    SaveRect16(u.X1, u.Y1, u.X2, u.Y2, u.Buffer);
  });
}

void RestoreUnderPointer16() {
  on_visual_page([](UnderPointerRecord& u) { RestoreRect16(u.X1, u.Y1, u.Buffer); });
}

void DrawPointer16() {
  const pc::FarPtr s = pointer_sprite();
  if (s.is_nil()) return;
  on_visual_page([s](UnderPointerRecord&) {
    const Mouse16State& m = mouse16();
    PutSprite16(m.DrawX, m.DrawY, s);
  });
}

void RedrawPointer16() {
  place_at_mouse();
  RestoreUnderPointer16();
  SaveUnderPointer16();
  DrawPointer16();
}

void PointerEvent16(pc::Regs& r) {
  // Called from the driver at interrupt time. The module's variables are reached
  // through the machine, which stands for setting up the program's data segment.
  Mouse16State& m = mouse16();
  m.MouseX = int16_t(r.cx);
  m.MouseY = int16_t(r.dx);
  if (m.PointerTracking) RedrawPointer16();
}

void InitPointer16() {
  DetectMouse16();
  if (!driver_present()) return;
  Mouse16State& m = mouse16();
  int16_t buttons = 0;
  GetMouseState16(buttons, m.MouseX, m.MouseY);
  for (UnderPointerRecord& u : m.UnderPointer) {
    GetMemChecked(u.Buffer, PointerSaveSize);
    // An empty rectangle until the first save on that page: a page shown without a
    // save of its own (a flip while the pointer is shown) gets nothing put back.
    pc::pokew(u.Buffer, 0);
    pc::pokew(u.Buffer + 2, 0);
  }
  m.PointerInstalled = true;
  // The record the first redraw restores from then holds what is on the screen.
  SaveUnderPointer16();
  RedrawPointer16();
  // Only now may the event routine draw.
  m.PointerTracking = true;
  m.PointerVisible = true;
  const pc::FarPtr routine = pc::far_routine(PointerEvent16);
  mouse_call(kSetEventRoutine, kPositionChanged, routine.off, routine.seg);
}

void HidePointer16() {
  Mouse16State& m = mouse16();
  if (!m.PointerVisible || !m.PointerInstalled) return;
  // Tracking stops before the background is touched, so that the event routine
  // cannot save or draw in the middle of the restore.
  m.PointerTracking = false;
  RestoreUnderPointer16();
  m.PointerVisible = false;
}

void ShowPointer16() {
  Mouse16State& m = mouse16();
  if (m.PointerVisible || !m.PointerInstalled) return;
  place_at_mouse();
  SaveUnderPointer16();
  DrawPointer16();
  // Tracking resumes only once the pointer is drawn.
  m.PointerTracking = true;
  m.PointerVisible = true;
}

void DonePointer16() {
  Mouse16State& m = mouse16();
  if (driver_present()) drop_event_routine();
  HidePointer16();
  FreeSprites16(m.PointerSprites);
  if (m.PointerInstalled) {
    for (UnderPointerRecord& u : m.UnderPointer) {
      pc::freemem(u.Buffer, PointerSaveSize);
      u.Buffer = {};
    }
    m.PointerInstalled = false;
  }
}

PointerGuard16::~PointerGuard16() {
  if (!mouse16().PointerInstalled || !driver_present()) return;
  // The driver call is an interrupt point, where a Ctrl+C could end the program a
  // second time; the first end is the one that counts.
  try {
    drop_event_routine();
  } catch (const pc::ProgramExit&) {
  }
}

}  // namespace ega
