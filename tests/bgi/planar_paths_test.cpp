// The library's pixels and spans go straight to the adapter where nothing watches the
// bus and no service falls due inside a stretch, and over the bus access by access
// otherwise. Both ways must leave the same planes on both pages, registers, latches
// and virtual time, and a service must fall at the same virtual time.
#include <array>
#include <cmath>
#include <optional>

#include "bgi_fixture.h"
#include "tests/support/bus_trace.h"

namespace bgi::test {
namespace {

// How a case is run: straight (nothing watches, nothing due), watched, or with a
// retrace presented (a service) a few accesses into the drawing, watched or not.
enum class Way { Quiet, Watched, ServiceDue, ServiceDueWatched };

struct Outcome {
  std::vector<uint32_t> planes;  // both pages, four planes each
  uint32_t latches;
  std::vector<uint8_t> registers;  // sequencer, graphics controller and their indexes
  uint64_t ns;                     // the drawing's virtual time
  std::vector<uint64_t> presented_ns;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct Case {
  const char* name;
  std::function<void()> draw;
};

// Drawn on the active page inside a viewport that each case's shapes cross on the
// side it names.
const std::vector<Case>& cases() {
  static const pointtype kite[5]{{-30, 40}, {60, -25}, {140, 50}, {90, 130}, {10, 95}};
  static const pointtype wide[4]{{150, 20}, {420, 60}, {380, 210}, {160, 190}};
  // Sixteen corners round a centre near the viewport's top-left corner: its edges run
  // in every octant, steep and shallow, and cross the left and top edges.
  static const auto star = [](int cx, int cy) {
    std::array<pointtype, 16> points;
    for (int i = 0; i < 16; ++i) {
      const double a = i * M_PI / 8, r = i % 2 ? 45 : 110;
      points[size_t(i)] = {int16_t(cx + int(r * std::cos(a))),
                           int16_t(cy + int(r * 0.8 * std::sin(a)))};
    }
    return points;
  };
  static const auto top_left = star(10, 15), bottom_right = star(290, 190), inside = star(150, 100);
  static const std::vector<Case> table{
      {"thin polygon over the left and top edges", [] { fillpoly(5, kite); }},
      {"thick polygon over the right and bottom edges",
       [] {
         setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
         setfillstyle(HATCH_FILL, 3);
         fillpoly(4, wide);
       }},
      {"dashed thick outline",
       [] {
         setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
         setcolor(12);
         fillpoly(5, kite);
       }},
      {"lines of every octant over the left and top edges", [] { fillpoly(16, top_left.data()); }},
      {"dotted lines of every octant over the right and bottom edges",
       [] {
         setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
         setfillstyle(EMPTY_FILL, 0);
         fillpoly(16, bottom_right.data());
       }},
      {"thick lines of the user's pattern of every octant",
       [] {
         setlinestyle(USERBIT_LINE, 0xE4C3, THICK_WIDTH);
         setfillstyle(SLASH_FILL, 5);
         fillpoly(16, top_left.data());
         fillpoly(16, bottom_right.data());
       }},
      {"thick lines of every octant inside the viewport, solid and in a pattern",
       [] {
         setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
         setcolor(6);
         fillpoly(16, inside.data());
         setlinestyle(USERBIT_LINE, 0xE4C3, THICK_WIDTH);
         setcolor(13);
         fillpoly(16, inside.data());
       }},
      {"dotted lines of every octant inside the viewport",
       [] {
         setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
         fillpoly(16, inside.data());
       }},
      // Registers a program may leave: a store that XORs the latches goes access by
      // access; a map mask of two planes and a data rotate stay with the words.
      {"lines and spans with the function XOR left",
       [] {
         pc::write_gc(pc::gc::kDataRotate, 0x18);
         setfillstyle(LTSLASH_FILL, 9);
         fillpoly(16, top_left.data());
         pc::write_gc(pc::gc::kDataRotate, 0);
       }},
      {"lines, spans and an ellipse under a map mask of two planes and a rotate",
       [] {
         pc::write_seq(pc::seq::kMapMask, 0x05);
         pc::write_gc(pc::gc::kDataRotate, 3);
         setfillstyle(XHATCH_FILL, 14);
         fillpoly(16, bottom_right.data());
         fillellipse(100, 100, 60, 40);
         pc::write_gc(pc::gc::kDataRotate, 0);
         pc::write_seq(pc::seq::kMapMask, 0x0F);
       }},
      {"ellipse over all four edges", [] { ellipse(150, 100, 0, 360, 200, 130); }},
      {"thick arc",
       [] {
         setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
         ellipse(100, 80, 30, 250, 60, 40);
       }},
      {"filled ellipse over the bottom edge",
       [] {
         setfillstyle(INTERLEAVE_FILL, 6);
         fillellipse(200, 190, 70, 30);
       }},
      {"text over the left edge, at sizes 1 and 2",
       [] {
         outtextxy(-12, 30, "Text");
         settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
         outtextxy(-20, 60, "Big");
       }},
      {"pixels on and off the edges",
       [] {
         for (int i = -1; i <= 1; ++i) {
           putpixel(i, 5, 9);
           putpixel(300 + i, 200, 10);
         }
       }},
      {"bar of part rows", [] { bar(-5, 150, 99, 240); }},
  };
  return table;
}

class PlanarPaths : public Bgi {
 protected:
  Outcome run(const Case& c, int page, Way how) {
    TestMachine t;
    start();
    // Every address of both pages different, so that a latch read shows.
    for (uint32_t off = 0; off < 0x10000; ++off) t.m.adapter.planes[off] = off * 2654435761u;
    setactivepage(page);
    setviewport(20, 30, 319, 229, 1);
    const bool due = how == Way::ServiceDue || how == Way::ServiceDueWatched;
    uint64_t retrace_ns = 0;
    if (due) {
      // Presents at once, then at the next retrace, a few accesses into the drawing.
      retrace_ns = t.m.clock.next_retrace_ns();
      t.m.clock.now_ns = retrace_ns - 8'000;
      t.host.frames = true;
      t.m.attach_host(t.host);
      t.host.presented_ns.clear();
    }
    std::optional<pc::test::BusTrace> trace;
    if (how == Way::Watched || how == Way::ServiceDueWatched) trace.emplace();
    const uint64_t start_ns = t.m.clock.now_ns;
    c.draw();
    const pc::Adapter& a = t.m.adapter;
    Outcome o{std::vector<uint32_t>(a.planes.begin(), a.planes.end()),
              a.latches,
              {a.seq.begin(), a.seq.end()},
              t.m.clock.now_ns - start_ns,
              t.host.presented_ns};
    o.registers.insert(o.registers.end(), a.gc.reg.begin(), a.gc.reg.end());
    o.registers.push_back(a.seq_index);
    o.registers.push_back(a.gc_index);
    if (due) {
      EXPECT_EQ(o.presented_ns.size(), 2u) << c.name;
      if (o.presented_ns.size() == 2) {
        EXPECT_GE(o.presented_ns[1], retrace_ns) << c.name;
      }
    }
    return o;
  }
};

TEST_F(PlanarPaths, StraightAndOverTheBusAgreeOnBothPages) {
  for (const Case& c : cases()) {
    for (int page : {0, 1}) {
      const Outcome quiet = run(c, page, Way::Quiet), watched = run(c, page, Way::Watched);
      EXPECT_TRUE(quiet == watched) << c.name << ", page " << page;
      // A service inside: the same drawing, and the retrace where the bus meets it.
      Outcome due = run(c, page, Way::ServiceDue),
              due_watched = run(c, page, Way::ServiceDueWatched);
      EXPECT_TRUE(due == due_watched) << c.name << ", page " << page << ", a service due";
      due.presented_ns.clear();
      EXPECT_TRUE(due == quiet) << c.name << ", page " << page << ", a service due";
    }
  }
}

}  // namespace
}  // namespace bgi::test
