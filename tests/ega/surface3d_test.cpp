#include "ega/surface3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "tests/bgi/bgi_fixture.h"

namespace {

using ega::surface3d;

constexpr int16_t kDY = -100, kDX = 0, kDZ = -60;  // the demonstration's offsets

class Surface : public bgi::test::Bgi {
 protected:
  void SetUp() override {
    Bgi::SetUp();
    start();
    heap_before = pc::memavail();
    ega::AllocSurface();
    ega::BuildSurface();
    ega::BuildTriangles();
    ega::InitDepthList();
  }
  void TearDown() override {
    ega::FreeSurface();
    EXPECT_EQ(pc::memavail(), heap_before);
    Bgi::TearDown();
  }
  static void frame(int16_t angle) {
    ega::RotateSurface(angle, kDY, kDX, kDZ);
    ega::ProjectSurface();
    ega::ComputeDepths();
    ega::SortByDepth();
    ega::ShadeSurface();
    ega::DrawSurface();
  }
  // Triangle numbers from the nearest to the farthest, following the links.
  static std::vector<int16_t> order() {
    std::vector<int16_t> out;
    const ega::Surface3DState& s = surface3d();
    for (const ega::DepthNode* n = s.ListHead.Next; n != &s.ListTail; n = n->Next) {
      out.push_back(n->Index);
      if (out.size() > ega::TriangleCount) break;  // a cycle
    }
    return out;
  }
  static std::vector<int16_t> numbers(int16_t from, int16_t to) {
    std::vector<int16_t> out;
    for (int16_t t = from; t <= to; ++t) out.push_back(t);
    return out;
  }
  uint32_t heap_before = 0;
};

struct Point {
  int16_t x, y;
  friend bool operator==(const Point&, const Point&) = default;
};
Point screen(int16_t k) {
  return {ega::ScreenPt(k).x, ega::ScreenPt(k).y};
}

TEST_F(Surface, TheCentreStaysAtItsScreenPointAtEveryAngle) {
  for (int16_t angle = 0; angle < 360; angle += 25) {
    ega::RotateSurface(angle, kDY, kDX, kDZ);
    ega::ProjectSurface();
    EXPECT_EQ(screen(545), (Point{320, 172})) << angle;
  }
}

TEST_F(Surface, TheCornersAtAngleZero) {
  EXPECT_NEAR(ega::ModelVert(1).Y, 21.614, 0.001);
  EXPECT_NEAR(ega::ModelVert(1).X, -121.212, 0.001);
  EXPECT_NEAR(ega::ModelVert(1).Z, -121.212, 0.001);
  ega::RotateSurface(0, kDY, kDX, kDZ);
  ega::ProjectSurface();
  EXPECT_EQ(screen(1), (Point{69, 205}));
  EXPECT_EQ(screen(1089), (Point{423, 129}));
}

TEST_F(Surface, TrianglesSplitEachSquareAndTheListStartsInNumberOrder) {
  struct Corners {
    int16_t t, v1, v2, v3;
  };
  for (const Corners& c :
       {Corners{1, 34, 1, 2}, {2, 2, 34, 35}, {65, 67, 34, 35}, {2048, 1056, 1088, 1089}}) {
    const ega::SurfTriangle& t = ega::Triangle(c.t);
    EXPECT_EQ((std::vector{t.V1, t.V2, t.V3}), (std::vector{c.v1, c.v2, c.v3})) << c.t;
  }
  EXPECT_EQ(order(), numbers(1, ega::TriangleCount));
  EXPECT_EQ(surface3d().ListHead.Prev, nullptr);
  EXPECT_EQ(surface3d().ListTail.Next, nullptr);
}

TEST(ShadeLevel, Cases) {
  TestMachine t;
  struct Case {
    double c;
    int16_t flag;
    uint8_t level;
  };
  for (const Case& k : {Case{0, 0, 8},
                        {0, 2, 8},
                        {0, -2, 8},
                        {1, 0, 0},
                        {-1, 0, 0},
                        {1, 2, 16},
                        {-1, -2, 16},
                        {-0.5, 0, 4},
                        {0.5, 2, 12},
                        {0.1875, 0, 7}})
    EXPECT_EQ(ega::ShadeLevel(k.c, k.flag), k.level) << k.c << " " << k.flag;
}

TEST(ShadePatterns, LevelKHas64Minus4KBitsSet) {
  for (int k = 0; k < ega::ShadeLevels; ++k) {
    int bits = 0;
    for (uint8_t row : ega::ShadePatterns[size_t(k)]) bits += std::popcount(row);
    EXPECT_EQ(bits, 64 - 4 * k) << k;
  }
}

TEST_F(Surface, SortIsStableAndTakesThePreviousOrderFromItsFarEnd) {
  // Depths in four bands, each band's triangles tied: the sort keeps the triangle
  // number order inside a band.
  for (int16_t t = 1; t <= ega::TriangleCount; ++t) ega::Triangle(t).Depth = (t * 7) % 4;
  ega::SortByDepth();
  std::vector<int16_t> expected;
  for (int band = 0; band < 4; ++band)
    for (int16_t t = 1; t <= ega::TriangleCount; ++t)
      if ((t * 7) % 4 == band) expected.push_back(t);
  EXPECT_EQ(order(), expected);

  // All tied: the order the previous sort left stays, not the number order.
  for (int16_t t = 1; t <= ega::TriangleCount; ++t) ega::Triangle(t).Depth = 1;
  ega::SortByDepth();
  EXPECT_EQ(order(), expected);

  // An order already sorted costs one comparison per triangle taken after the first.
  surface3d().CostCarry = 0;
  const uint64_t before = pc::machine().clock.now_ns;
  ega::SortByDepth();
  const uint64_t compares = ega::TriangleCount - 1;
  EXPECT_EQ(pc::machine().clock.now_ns - before,
            compares * 81 / 100 * pc::machine().profile().real_op_ns);
}

// Signs, zeros of both signs (equal, so tied), infinities and the smallest numbers
// sort as the comparison orders them, ties in the previous order.
TEST_F(Surface, SortOrdersEveryKindOfNumberAsTheComparisonDoes) {
  const double kinds[] = {-0.0, 0.0,   5,        -5,    1e-300, -1e-300, HUGE_VAL, -HUGE_VAL,
                          2.5,  -2.25, 4.9e-324, 1e300, 3,      -0.0,    7,        0.0};
  std::vector<int16_t> expected = numbers(1, ega::TriangleCount);
  const auto depth = [&](int16_t t) { return kinds[size_t(t * 5 % 17) % std::size(kinds)]; };
  for (int16_t t = 1; t <= ega::TriangleCount; ++t) ega::Triangle(t).Depth = depth(t);
  std::stable_sort(expected.begin(), expected.end(),
                   [&](int16_t a, int16_t b) { return depth(a) < depth(b); });
  ega::SortByDepth();
  EXPECT_EQ(order(), expected);
}

// A depth that is not a number stops every scan that meets it, as the comparison says:
// triangles 2048 down to 1001 (farther and farther) go to the far end, 1000 (no number)
// to the near end, and each of 999 down to 1 stops at it after passing the nearer ones.
TEST_F(Surface, ADepthThatIsNotANumberStopsTheScansThatMeetIt) {
  for (int16_t t = 1; t <= ega::TriangleCount; ++t) ega::Triangle(t).Depth = 3000 - t;
  ega::Triangle(1000).Depth = std::nan("");
  surface3d().CostCarry = 0;
  const uint64_t before = pc::machine().clock.now_ns;
  ega::SortByDepth();
  std::vector<int16_t> expected = numbers(1, 999);
  std::reverse(expected.begin(), expected.end());
  expected.push_back(1000);
  for (int16_t t = ega::TriangleCount; t > 1000; --t) expected.push_back(t);
  EXPECT_EQ(order(), expected);
  // 1 + ... + 1047 comparisons for the far ones, one for 1000 and 999, then 2 .. 999.
  const uint64_t compares = 1047 * 1048 / 2 + 2 + (999 * 1000 / 2 - 1);
  EXPECT_EQ(pc::machine().clock.now_ns - before,
            compares * 81 / 100 * pc::machine().profile().real_op_ns);
}

TEST_F(Surface, DepthIsTheSquaredDistanceOfTheCentroidFromTheEye) {
  ega::RotateSurface(0, kDY, kDX, kDZ);
  ega::ComputeDepths();
  // Triangle 1: vertices 34, 1, 2 of rows 2, 1, 1 and columns 1, 1, 2.
  const ega::Vec3 &a = ega::WorldVert(34), &b = ega::WorldVert(1), &c = ega::WorldVert(2);
  const double y = (a.Y + b.Y + c.Y) / 3, x = (a.X + b.X + c.X) / 3,
               z = (a.Z + b.Z + c.Z) / 3 + 350;
  EXPECT_DOUBLE_EQ(ega::Triangle(1).Depth, y * y + x * x + z * z);
}

TEST_F(Surface, PaintsFromTheFarthestToTheNearest) {
  paint_page(0, 2);
  bgi::setcolor(5);
  // Every vertex in one corner, so that every triangle but two collapses there; the
  // triangles 1 (34, 1, 2) and 3 (35, 2, 3) overlap around (160, 150).
  for (int16_t k = 1; k <= ega::VertexCount; ++k) ega::ScreenPt(k) = {630, 5};
  ega::ScreenPt(34) = {100, 100};
  ega::ScreenPt(1) = {300, 100};
  ega::ScreenPt(2) = {100, 300};
  ega::ScreenPt(35) = {120, 80};
  ega::ScreenPt(3) = {320, 120};
  for (int16_t t = 1; t <= ega::TriangleCount; ++t) ega::Triangle(t).Depth = 100;
  ega::Triangle(1).Shade = 0;   // all set: colour 15
  ega::Triangle(3).Shade = 16;  // all clear: colour 0

  struct Case {
    double depth1, depth3;
    uint8_t shown;
  };
  // Equal depths keep the order of the previous sort, and the later one of the two
  // is painted first.
  for (const Case& c : {Case{10, 20, 15}, {5, 5, 15}, {20, 10, 0}, {5, 5, 0}}) {
    ega::Triangle(1).Depth = c.depth1;
    ega::Triangle(3).Depth = c.depth3;
    ega::SortByDepth();
    ega::DrawSurface();
    EXPECT_EQ(pixel(0, 160, 150), c.shown) << c.depth1 << " " << c.depth3;
    EXPECT_EQ(pixel(0, 250, 105), 15);  // triangle 1 alone
    EXPECT_EQ(pixel(0, 130, 95), 0);    // triangle 3 alone
    EXPECT_EQ(pixel(0, 400, 200), 2);   // outside both
    EXPECT_EQ(pixel(0, 630, 5), 5);     // the collapsed ones, outlines only
  }
}

TEST_F(Surface, AFrameShadesEveryTriangleAndPaintsThePage) {
  paint_page(0, 2);
  bgi::setcolor(0);
  frame(0);
  for (int16_t t = 1; t <= ega::TriangleCount; ++t) EXPECT_LE(ega::Triangle(t).Shade, 16) << t;
  // The painted order is the sorted one: depths never decrease along the list.
  const std::vector<int16_t> o = order();
  ASSERT_EQ(o.size(), size_t(ega::TriangleCount));
  for (size_t i = 1; i < o.size(); ++i)
    EXPECT_LE(ega::Triangle(o[i - 1]).Depth, ega::Triangle(o[i]).Depth);
  // The centre of the mesh is covered, the top of the screen above it is not.
  EXPECT_NE(pixel(0, 320, 172), 2);
  EXPECT_EQ(pixel(0, 320, 20), 2);
}

// Both pages and the clock after two frames, one with thin outlines in colour 0, one
// with thick ones in colour 14, as this rasteriser draws them: faster drawing code must
// leave every pixel and every charged nanosecond as it is.
TEST_F(Surface, TwoFramesLeaveThePagesAndTheClockAsPinned) {
  paint_page(0, 2);
  paint_page(1, 5);
  const uint64_t start = pc::machine().clock.now_ns;
  bgi::setcolor(0);
  frame(0);
  bgi::setactivepage(1);
  bgi::setcolor(14);
  bgi::setlinestyle(bgi::SOLID_LINE, 0, bgi::THICK_WIDTH);
  frame(25);
  uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a over the four planes of both pages
  for (uint32_t word : adapter().planes)
    for (int b = 0; b < 4; ++b) hash = (hash ^ (word >> (8 * b) & 0xFF)) * 0x100000001b3u;
  EXPECT_EQ(hash, 1387313068832316370u);
  EXPECT_EQ(pc::machine().clock.now_ns - start, 7738878480u);
}

TEST_F(Surface, TheMouseRoutineRunsDuringAFramesComputation) {
  std::vector<uint64_t> calls;
  pc::Regs r;
  r.ax = 0x0C;
  r.cx = 0x0001;
  const pc::FarPtr routine =
      pc::machine().far_routine([&](pc::Regs&) { calls.push_back(pc::machine().clock.now_ns); });
  r.es = routine.seg;
  r.dx = routine.off;
  pc::intr(0x33, r);

  const uint64_t start = pc::machine().clock.now_ns;
  const uint64_t move_at = start + 500'000'000;
  pc::InputEvent move;
  move.kind = pc::InputEvent::Kind::MouseMove;
  move.x = 100;
  move.y = 80;
  pc::ScriptEvent line;
  line.time_ns = move_at;
  line.event = move;
  line.line = 1;
  line.text = "mouse 100 80";
  t_.set_script({line});
  frame(0);
  const uint64_t end = pc::machine().clock.now_ns;

  ASSERT_GT(end, move_at) << "the frame ends before the mouse moves";
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_GE(calls[0], move_at);
  EXPECT_LT(calls[0], move_at + 1'000'000);  // within the real operation it fell in
}

TEST(SurfaceWindow, IsShownAndPolledAtEveryRetraceOfAFramesComputation) {
  TestMachine t;
  t.host.frames = true;  // a window: shown at every retrace, polled for input meanwhile
  t.m.attach_host(t.host);
  ega::AllocSurface();
  ega::BuildSurface();
  ega::BuildTriangles();
  ega::InitDepthList();

  const uint64_t start = t.m.clock.now_ns;
  const size_t shown_before = t.host.presented_ns.size();
  pc::InputEvent key;
  key.kind = pc::InputEvent::Kind::Key;
  key.key = {27, 0x01};
  t.host.at_presentation.push_back({shown_before + 100, key});
  ega::RotateSurface(25, kDY, kDX, kDZ);
  ega::ProjectSurface();
  ega::ComputeDepths();
  ega::SortByDepth();
  ega::ShadeSurface();
  const int64_t retraces = int64_t((t.m.clock.now_ns - start) / pc::kFramePeriodNs);
  ASSERT_GT(retraces, 100);
  EXPECT_NEAR(double(t.host.presented_ns.size() - shown_before), double(retraces), 1);
  ASSERT_FALSE(t.m.keyboard.empty());
  EXPECT_EQ(t.m.keyboard.front().ascii, 27);
  ega::FreeSurface();
}

TEST(SurfaceHeap, TheArraysAreTakenInOrderAndOneTheHeapCannotSupplyIsError203) {
  {
    TestMachine t;
    ega::AllocSurface();
    const ega::Surface3DState& s = surface3d();
    EXPECT_LT(s.ModelVerts.linear(), s.Triangles.linear());
    EXPECT_LT(s.Triangles.linear(), s.WorldVerts.linear());
    EXPECT_LT(s.WorldVerts.linear(), s.ScreenPts.linear());
  }
  pc::MachineConfig s;
  s.heap_bytes = ega::ModelVertsBytes + ega::TrianglesBytes + ega::WorldVertsBytes;
  TestMachine t(s);
  EXPECT_EQ(exit_code_of([] { ega::AllocSurface(); }), 203);
}

}  // namespace
