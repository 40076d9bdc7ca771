#include "ega/egademo/egademo.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "bgi/graphics.h"
#include "ega/egapages.h"
#include "ega/mouse16.h"
#include "ega/pcx16.h"
#include "ega/surface3d.h"
#include "machine/cp866.h"

namespace egademo {
namespace {

using namespace ega;

constexpr uint8_t kEscape = 27;
// Each loop stops once its frame count passes the limit: 501, 4 and 201 frames.
constexpr int16_t kLastPcxFrame = 500;
constexpr int16_t kLastSurfaceFrame = 3;
constexpr int16_t kLastObjectFrame = 200;

constexpr int kHeartPoints = 18;
// The heart's corners in drawing order. Screen points are the centre minus a point,
// so the heart stands upright.
constexpr bgi::pointtype HeartShape[kHeartPoints] = {
    {0, 8},   {5, 15},   {14, 17},   {23, 15},  {29, 9},  {30, 0},  {24, -8},  {13, -15}, {6, -20},
    {0, -26}, {-6, -20}, {-13, -15}, {-24, -8}, {-30, 0}, {-29, 9}, {-23, 15}, {-14, 17}, {-5, 15}};
constexpr bgi::pointtype HeartCentre = {320, 260};
constexpr int kHeartSteps = 15;  // the scale grows by 0.2 a frame and starts again
constexpr double kHeartGrowth = 0.2;

constexpr int16_t kSurfaceDY = -100, kSurfaceDX = 0, kSurfaceDZ = -60;
constexpr int16_t kSurfaceTurn = 25;  // degrees a frame

constexpr std::string_view kPcxCaption1 =
    pc::cp866<"Пакет позволяет выводить и сохранять файлы PCX формата.">();
constexpr std::string_view kPcxCaption2 =
    pc::cp866<"При этом поддерживается стандартная графика.">();
constexpr std::array<std::string_view, 4> kSurfaceCaptions = {
    pc::cp866<"Пакет позволяет формировать      ">(),
    pc::cp866<"3-мерные изображения             ">(),
    pc::cp866<"с отработкой освещенности.       ">(),
    pc::cp866<"Курсор мышки может быть спрайтом.">(),
};
constexpr std::string_view kObjectCaption1 =
    pc::cp866<"Пакет позволяет работать со спрайтами точно также,">();
constexpr std::string_view kObjectCaption2 =
    pc::cp866<"как и с остальными объектами стандартной графики.">();
constexpr std::string_view kObjectCaption3 =
    pc::cp866<"       Пакет очень прост в использовании!        ">();

int16_t active_page() {
  return egapages().ActivePage;
}

// The end of every sequence: a key that is waiting is read, and Escape ends the
// program after `before_exit`. A second code still waiting (an extended key) ends
// the next sequence after its first frame.
void KeyCheck(void (*before_exit)() = nullptr) {
  if (!pc::crt_keypressed() || pc::crt_readkey() != kEscape) return;
  if (before_exit) before_exit();
  Fatal("By!");
}

// Rounded to the nearest integer, halves away from zero.
int16_t rounded(double v) {
  return int16_t(std::lround(v));
}

// Object i (0-based) of each kind, in the order the sequence moves and draws them.
std::array<EllipseObj*, 3> objects(size_t i) {
  EgademoState& s = egademo();
  return {&s.Ellipses[i], &s.FilledEllipses[i], &s.SpriteObjs[i]};
}

// The two rectangles the hearts were saved in hold pictures that are gone now.
void release_heart_buffers() {
  EgademoState& s = egademo();
  for (size_t p = 0; p < s.HeartSave.size(); ++p) {
    if (s.HeartEmpty[p]) continue;
    pc::freemem(s.HeartSave[p].Buf, uint16_t(s.HeartSave[p].Size));
    s.HeartSave[p].Buf = {};
    s.HeartEmpty[p] = 1;
  }
}

}  // namespace

int16_t RandomStep() {
  return int16_t(int16_t(pc::random(10)) - 5);
}

void EllipseObj::Init(int16_t X_, int16_t Y_, int16_t DX_, int16_t DY_) {
  X = X_;
  Y = Y_;
  DX = DX_;
  DY = DY_;
  Colour = uint8_t(pc::random(7) + 9);
}

// The position is not clamped: an object may stand one step past the edge and comes
// back with the next move.
void EllipseObj::Move() {
  X = int16_t(X + DX);
  if (X < 10 || X > 630) DX = int16_t(-DX);
  Y = int16_t(Y + DY);
  if (Y < 10 || Y > 290) DY = int16_t(-DY);
}

void EllipseObj::Draw() {
  bgi::setcolor(Colour);
  bgi::ellipse(X, Y, 0, 360, 10, 20);
}

void FilledEllipseObj::Draw() {
  bgi::setcolor(Colour);
  bgi::setfillstyle(bgi::SOLID_FILL, Colour);
  bgi::fillellipse(X, Y, 20, 10);
}

void SpriteObj::Draw() {
  const SpriteSet16& set = egademo().DemoSprites;
  const uint16_t count = uint16_t(set.Count);
  Colour = uint8_t(Colour + 1);
  if (Colour > count) Colour = 1;
  // An empty set (a missing or empty sprite file) has no sprite to show.
  if (Colour > count) return;
  PutSprite16(X, Y, set.Sprites[Colour - 1u]);
}

void DrawHeart(double Scale) {
  EgademoState& s = egademo();
  const size_t page = size_t(active_page() & 1);
  HeartRect& saved = s.HeartSave[page];
  std::array<bgi::pointtype, kHeartPoints> points;
  for (size_t i = 0; i < points.size(); ++i)
    points[i] = {rounded(HeartCentre.x - HeartShape[i].x * Scale),
                 rounded(HeartCentre.y - HeartShape[i].y * Scale)};
  // The heart on this page is the one drawn two frames ago; the picture goes back
  // under it.
  if (!s.HeartEmpty[page]) {
    RestoreRect16(saved.X1, saved.Y1, saved.Buf);
    pc::freemem(saved.Buf, uint16_t(saved.Size));
  }
  saved.X1 = saved.X2 = points[0].x;
  saved.Y1 = saved.Y2 = points[0].y;
  for (size_t i = 1; i < points.size(); ++i) {
    saved.X1 = std::min(saved.X1, points[i].x);
    saved.Y1 = std::min(saved.Y1, points[i].y);
    saved.X2 = std::max(saved.X2, points[i].x);
    saved.Y2 = std::max(saved.Y2, points[i].y);
  }
  // Room for the thick outline.
  --saved.X1;
  --saved.Y1;
  ++saved.X2;
  ++saved.Y2;
  saved.Size = RectSize16(saved.X1, saved.Y1, saved.X2, saved.Y2);
  saved.Buf = pc::getmem(uint16_t(saved.Size), "DrawHeart");
  SaveRect16(saved.X1, saved.Y1, saved.X2, saved.Y2, saved.Buf);
  s.HeartEmpty[page] = 0;
  bgi::fillpoly(kHeartPoints, points.data());
}

void PcxCaption() {
  bgi::setfillstyle(bgi::SOLID_FILL, 8);
  bgi::bar(0, 300, 639, 349);
  bgi::outtextxy(120, 310, kPcxCaption1);
  bgi::outtextxy(120, 320, kPcxCaption2);
}

void SurfaceCaption() {
  bgi::setcolor(14);
  // Vertical until ObjectCaption sets the text style again.
  bgi::settextstyle(bgi::DEFAULT_FONT, bgi::VERT_DIR, 1);
  int x = 130;
  for (std::string_view text : kSurfaceCaptions) {
    bgi::outtextxy(x, 12, text);
    x += 20;
  }
}

void ObjectCaption() {
  bgi::setcolor(15);
  bgi::setfillstyle(bgi::SOLID_FILL, 1);
  bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 1);
  bgi::bar(0, 300, 639, 349);
  bgi::outtextxy(130, 310, kObjectCaption1);
  bgi::outtextxy(130, 320, kObjectCaption2);
  bgi::setcolor(14);
  bgi::outtextxy(130, 330, kObjectCaption3);
}

void PcxDemo() {
  LoadPcx16("NEW.PCX", uint8_t(active_page()));
  PcxCaption();
  SyncPages();
  bgi::setlinestyle(bgi::SOLID_LINE, 0, bgi::THICK_WIDTH);
  bgi::setcolor(15);
  bgi::setfillstyle(bgi::SOLID_FILL, 4);
  int step = 0;
  int16_t& n = egademo().PcxFrames;
  n = 0;
  do {
    ++n;
    WaitRetrace();
    DrawHeart(step * kHeartGrowth);
    FlipPages();
    if (++step == kHeartSteps) step = 0;
  } while (!pc::crt_keypressed() && n <= kLastPcxFrame);
  KeyCheck();
  // Thickness 0 draws thin lines, for everything that follows.
  bgi::setlinestyle(bgi::SOLID_LINE, 0, 0);
  bgi::setcolor(15);
  bgi::setfillstyle(bgi::SOLID_FILL, 0);
  bgi::bar(0, 0, 639, 349);
  SyncPages();
  release_heart_buffers();
}

void SurfaceDemo() {
  LoadPcx16("TIMBER1.PCX", uint8_t(active_page()));
  SurfaceCaption();
  // The active page keeps a clean copy of picture and captions from now on.
  SyncPages();
  // Whatever ends the program from here on, the driver stops calling the pointer.
  const PointerGuard16 guard;
  LoadSprites16(mouse16().PointerSprites, "PRILIP.SPR");
  InitPointer16();
  AllocSurface();
  BuildSurface();
  BuildTriangles();
  InitDepthList();
  int16_t& angle = surface3d().SurfaceAngle;
  angle = 0;
  bgi::setcolor(0);  // the triangles' outlines
  int16_t& n = egademo().SurfaceFrames;
  n = 0;
  do {
    ++n;
    bgi::setfillstyle(bgi::SOLID_FILL, 0);
    // The pointer follows the mouse while the frame is computed.
    RotateSurface(angle, kSurfaceDY, kSurfaceDX, kSurfaceDZ);
    ProjectSurface();
    ComputeDepths();
    SortByDepth();
    ShadeSurface();
    // The shown page is rewritten with the pointer hidden: the clean picture comes
    // back, and the surface is drawn straight onto it.
    HidePointer16();
    SyncPages();
    bgi::setactivepage(egapages().VisualPage);
    DrawSurface();
    bgi::setactivepage(active_page());
    ShowPointer16();
    angle = int16_t(angle + kSurfaceTurn);
    if (angle > 360) angle = int16_t(angle - 360);
  } while (!pc::crt_keypressed() && n <= kLastSurfaceFrame);
  KeyCheck(DonePointer16);
  bgi::setactivepage(active_page());
  FreeSurface();
  DonePointer16();
}

void ObjectDemo() {
  EgademoState& s = egademo();
  LoadSprites16(s.DemoSprites, "PRILIP.SPR");
  for (size_t i = 0; i < ObjectsPerKind; ++i)
    for (EllipseObj* o : objects(i)) {
      // The first step is DX, the second DY.
      const int16_t dx = RandomStep();
      const int16_t dy = RandomStep();
      o->Init(320, 175, dx, dy);
    }
  ObjectCaption();
  SyncPages();
  // The caption bar below row 299 is not touched again.
  bgi::setviewport(0, 0, 639, 299, 1);
  SetSpriteWindow16(0, 0, 639, 299);
  int16_t& n = s.ObjectFrames;
  n = 0;
  do {
    ++n;
    bgi::setfillstyle(bgi::SOLID_FILL, 0);
    bgi::bar(0, 0, 639, 299);
    for (size_t i = 0; i < ObjectsPerKind; ++i)
      for (EllipseObj* o : objects(i)) o->Move();
    WaitRetrace();
    // Later objects cover earlier ones.
    for (size_t i = 0; i < ObjectsPerKind; ++i)
      for (EllipseObj* o : objects(i)) o->Draw();
    FlipPages();
  } while (!pc::crt_keypressed() && n <= kLastObjectFrame);
  KeyCheck();
  bgi::setviewport(0, 0, 639, 349, 1);
  SetSpriteWindow16(0, 0, 639, 349);
  FreeSprites16(s.DemoSprites);
}

int Main() {
  int driver = bgi::EGA;
  int mode = bgi::EGAHI;
  bgi::initgraph(&driver, &mode, "");
  // The random generator is the machine's, seeded once from the time of day (or from
  // A000_SEED, so that a run repeats exactly).
  bgi::setactivepage(active_page());
  PcxDemo();
  SurfaceDemo();
  ObjectDemo();
  bgi::closegraph();
  return 0;
}

}  // namespace egademo
