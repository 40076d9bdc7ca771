#include <cmath>
#include <fstream>

#include "bgi/driver_file.h"
#include "bgi_fixture.h"
#include "machine/cp866.h"

namespace bgi::test {
namespace {

constexpr FillPattern kSolid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// ---- start and end ----

TEST_F(Bgi, InitgraphSetsTheTwoPageModeAtRest) {
  t_.m.ram()[0x449] = 0x02;  // a text mode other than the usual one
  int driver = EGA, mode = EGAHI;
  initgraph(&driver, &mode, nullptr);
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(driver, EGA);
  EXPECT_EQ(adapter().mode, pc::VideoMode::Ega);
  EXPECT_EQ(adapter().display_start(), 0);
  const std::array<uint8_t, 16> palette{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(adapter().attr[i], palette[i]) << i;
  expect_rest_state("initgraph");

  // Colour 15, solid fill in 15, whole-screen viewport, page 0 active.
  putpixel(639, 349, 15);
  EXPECT_EQ(pixel(0, 639, 349), 15);
  bar(0, 0, 0, 0);
  EXPECT_EQ(pixel(0, 0, 0), 15);
  outtextxy(8, 8, "\xDB");  // the full block: all 64 pixels in the colour
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) EXPECT_EQ(pixel(0, x, y), 15);

  closegraph();
  EXPECT_EQ(adapter().mode, pc::VideoMode::Text);
  EXPECT_EQ(t_.m.ram()[0x449], 0x02);
  closegraph();  // harmless
  EXPECT_EQ(adapter().mode, pc::VideoMode::Text);
  EXPECT_EQ(t_.m.output(), "");
}

TEST_F(Bgi, DriverPathAndDosNames) {
  fs::create_directory("drv");
  fs::rename("EGAVGA.BGI", "drv/egavga.bgi");
  int driver = EGA, mode = EGAHI;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(graphresult(), grFileNotFound);
  EXPECT_EQ(driver, grFileNotFound);
  driver = EGA;
  initgraph(&driver, &mode, "DRV");
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(adapter().mode, pc::VideoMode::Ega);
}

TEST_F(Bgi, ModesAndDriversTheFileDoesNotOffer) {
  int driver = EGA, mode = 0;
  initgraph(&driver, &mode, nullptr);
  EXPECT_EQ(graphresult(), grInvalidMode);
  driver = 9;
  mode = EGAHI;
  initgraph(&driver, &mode, nullptr);
  EXPECT_EQ(graphresult(), grNotDetected);
  EXPECT_EQ(adapter().mode, pc::VideoMode::Text);
}

// A bad driver file leaves text mode, and the first drawing call ends the program
// with one line naming the file.
TEST_F(Bgi, MissingOrDamagedDriverFileStopsAtTheFirstDrawing) {
  std::vector<uint8_t> good = encode_driver_file(ega_vga_driver());
  auto write = [](const std::vector<uint8_t>& bytes) {
    std::ofstream("EGAVGA.BGI", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int result;
    const char* says;
  };
  std::vector<uint8_t> flipped = good;
  flipped[20] ^= 1;  // the checksum no longer matches
  const std::vector<uint8_t> other = encode_driver_file([] {
    DriverFile f = ega_vga_driver();
    f.modes[0].height = 480;  // a mode the library cannot draw
    return f;
  }());
  const std::vector<uint8_t> other_bios_mode = encode_driver_file([] {
    DriverFile f = ega_vga_driver();
    f.modes[0].bios_mode = 0x13;  // the geometry of EGAHI, but set as the 256-colour mode
    return f;
  }());
  const std::vector<Case> cases{
      {"missing", [] { fs::remove("EGAVGA.BGI"); }, grFileNotFound, "EGAVGA.BGI not found"},
      {"empty", [&] { write({}); }, grInvalidDriver, "EGAVGA.BGI is not a valid"},
      {"checksum", [&] { write(flipped); }, grInvalidDriver, "EGAVGA.BGI is not a valid"},
      {"truncated",
       [&] {
         write({good.begin(), good.end() - 1});
       },
       grInvalidDriver, "not a valid"},
      {"geometry", [&] { write(other); }, grInvalidDriver, "not a valid"},
      {"bios mode", [&] { write(other_bios_mode); }, grInvalidDriver, "not a valid"},
  };
  for (const Case& c : cases) {
    TestMachine fresh;
    c.prepare();
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, nullptr);
    EXPECT_EQ(graphresult(), c.result) << c.what;
    EXPECT_EQ(fresh.m.adapter.mode, pc::VideoMode::Text) << c.what;
    setcolor(4);  // styles are only remembered
    EXPECT_EQ(exit_code_of([] { bar(0, 0, 10, 10); }), 1) << c.what;
    const std::string& out = fresh.m.output();
    EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << c.what << ": one line";
    write(good);
  }
  EXPECT_EQ(exit_code_of([] { putpixel(0, 0, 1); }), 1);
  EXPECT_NE(t_.m.output().find("use initgraph"), std::string::npos);
}

TEST_F(Bgi, EveryDrawingCallIsRefusedAfterClosegraph) {
  start();
  closegraph();
  const std::vector<std::function<void()>> calls{
      [] { getpixel(0, 0); },
      [] { putpixel(0, 0, 1); },
      [] { bar(0, 0, 1, 1); },
      [] { outtextxy(0, 0, "x"); },
      [] { ellipse(9, 9, 0, 360, 2, 2); },
      [] { fillellipse(9, 9, 2, 2); },
      [] { setvisualpage(1); },
      [] { setactivepage(1); },
      [] { setrgbpalette(1, 0, 0, 0); },
      [] {
        const pointtype p[3]{{0, 0}, {5, 0}, {0, 5}};
        fillpoly(3, p);
      },
  };
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(exit_code_of(calls[i]), 1) << i;
}

// ---- registers and time ----

TEST_F(Bgi, EveryOperationLeavesTheRegistersAtRestAndTakesTime) {
  start();
  const pointtype heart[4]{{300, 100}, {340, 120}, {320, 160}, {290, 130}};
  const std::vector<std::pair<const char*, std::function<void()>>> ops{
      {"putpixel", [] { putpixel(3, 3, 9); }},
      {"getpixel", [] { getpixel(3, 3); }},
      {"bar", [] { bar(5, 5, 100, 40); }},
      {"pattern bar",
       [] {
         setfillpattern({0xAA, 0x55, 0, 0xFF, 1, 2, 3, 4}, 15);
         bar(7, 50, 93, 90);
       }},
      {"fillpoly", [&] { fillpoly(4, heart); }},
      {"thick fillpoly",
       [&] {
         setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
         fillpoly(4, heart);
       }},
      {"ellipse", [] { ellipse(400, 200, 0, 360, 10, 20); }},
      {"fillellipse", [] { fillellipse(500, 200, 20, 10); }},
      {"outtextxy", [] { outtextxy(3, 300, "Text"); }},
      {"vertical outtextxy",
       [] {
         settextstyle(DEFAULT_FONT, VERT_DIR, 1);
         outtextxy(600, 12, "Text");
       }},
      {"setvisualpage", [] { setvisualpage(1); }},
      {"setrgbpalette", [] { setrgbpalette(20, 1, 2, 3); }},
  };
  for (const auto& [name, op] : ops) {
    const uint64_t before = t_.m.clock.now_ns;
    op();
    expect_rest_state(name);
    EXPECT_GT(t_.m.clock.now_ns, before) << name;
  }
}

// The library writes pages only through the ports and the video window: a fill of
// the whole screen costs at least one video write per byte of a row per row.
TEST_F(Bgi, FillsWriteWholeBytes) {
  start();
  const uint64_t before = t_.m.clock.now_ns;
  bar(0, 0, 639, 349);
  const uint64_t spent = t_.m.clock.now_ns - before;
  const pc::Profile& prof = t_.m.profile();
  EXPECT_GE(spent, uint64_t(prof.video_write_ns) * 80 * 350);
  // Far less than a read and write per pixel.
  EXPECT_LT(spent, uint64_t(prof.video_write_ns + prof.video_read_ns) * 640 * 350 / 4);
}

// ---- pages, pixels, palette ----

TEST_F(Bgi, PutpixelAndGetpixelOnBothPages) {
  start();
  for (int p = 0; p < 2; ++p) {
    setactivepage(p);
    for (int c = 0; c < 16; ++c) putpixel(37 + c * 9 + p, 101 + c + p, c);
  }
  for (int p = 0; p < 2; ++p) {
    setactivepage(p);
    for (int c = 0; c < 16; ++c) {
      EXPECT_EQ(pixel(p, 37 + c * 9 + p, 101 + c + p), c) << p << " " << c;
      EXPECT_EQ(getpixel(37 + c * 9 + p, 101 + c + p), unsigned(c)) << p << " " << c;
    }
  }
  // Each page holds only its own pixels: no colour but 0 where the other page drew.
  for (int c = 1; c < 16; ++c) {
    EXPECT_EQ(pixel(1, 37 + c * 9, 101 + c), 0);
    EXPECT_EQ(pixel(0, 37 + c * 9 + 1, 101 + c + 1), 0);
  }
  // Neighbours in the same byte keep their colour.
  paint_page(0, 6);
  setactivepage(0);
  putpixel(64 + 3, 10, 9);
  for (int x = 64; x < 72; ++x) EXPECT_EQ(pixel(0, x, 10), x == 67 ? 9 : 6) << x;
  EXPECT_EQ(getpixel(-1, 0), 0u);
  EXPECT_EQ(getpixel(640, 0), 0u);
  EXPECT_EQ(getpixel(0, 350), 0u);
}

TEST_F(Bgi, VisualAndActivePagesAreIndependent) {
  start();
  setactivepage(1);
  bar(0, 0, 639, 349);  // page 1 white, page 0 still black
  EXPECT_EQ(pixel(1, 320, 175), 15);
  EXPECT_EQ(pixel(0, 320, 175), 0);
  EXPECT_EQ(adapter().display_start(), 0);
  setvisualpage(1);
  EXPECT_EQ(adapter().display_start(), 0x8000);
  EXPECT_EQ(t_.m.shown_screen().pixels[175 * 640 + 320], 15);
  setvisualpage(0);
  EXPECT_EQ(t_.m.shown_screen().pixels[175 * 640 + 320], 0);
  setactivepage(2);  // no such page: refused
  EXPECT_EQ(graphresult(), grError);
  putpixel(1, 1, 3);
  EXPECT_EQ(pixel(1, 1, 1), 3);
}

TEST_F(Bgi, SetrgbpaletteLoadsOneDacEntry) {
  start();
  const auto before = adapter().dac;
  setrgbpalette(20, 63, 32, 1);
  EXPECT_EQ(adapter().dac[60], 63);
  EXPECT_EQ(adapter().dac[61], 32);
  EXPECT_EQ(adapter().dac[62], 1);
  for (size_t i = 0; i < before.size(); ++i)
    if (i < 60 || i > 62) {
      EXPECT_EQ(adapter().dac[i], before[i]) << i;
    }
  // Colour 6 shows that entry.
  putpixel(0, 0, 6);
  EXPECT_EQ(t_.m.shown_screen().palette[6], (pc::Rgb8{255, 130, 4}));
}

// ---- bars and fill patterns ----

TEST_F(Bgi, BarFillsExactlyItsRectangle) {
  start();
  struct Case {
    int l, t, r, b;
  };
  for (Case c : {Case{0, 0, 639, 349}, Case{3, 4, 20, 9}, Case{8, 1, 15, 1}, Case{9, 2, 9, 30},
                 Case{17, 5, 630, 6}, Case{20, 9, 3, 4}}) {
    paint_page(0, 2);
    setfillstyle(SOLID_FILL, 13);
    const auto before = page(0);
    bar(c.l, c.t, c.r, c.b);
    const auto after = page(0);
    const int l = std::min(c.l, c.r), r = std::max(c.l, c.r);
    const int t = std::min(c.t, c.b), b = std::max(c.t, c.b);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool inside = x >= l && x <= r && y >= t && y <= b;
        ASSERT_EQ(after[size_t(y * W + x)], inside ? 13 : 2)
            << c.l << "," << c.t << " at " << x << "," << y;
      }
  }
}

TEST_F(Bgi, UserPatternSetsColour15WhereItsBitsAreAndBackgroundElsewhere) {
  start();
  const FillPattern pattern{0x80, 0x41, 0x22, 0x14, 0x08, 0xF0, 0x0F, 0xAA};
  paint_page(0, 5);
  setfillpattern(pattern, 15);
  bar(13, 7, 90, 40);  // neither edge on a byte or pattern boundary
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 110; ++x) {
      uint8_t want = 5;
      if (x >= 13 && x <= 90 && y >= 7 && y <= 40)
        want = pattern[size_t(y % 8)] & (0x80 >> (x % 8)) ? 15 : 0;
      ASSERT_EQ(pixel(0, x, y), want) << x << "," << y;
    }
  // The same pattern in another colour; solid and empty fills.
  setfillpattern(pattern, 9);
  bar(100, 100, 107, 107);
  for (int y = 100; y < 108; ++y)
    for (int x = 100; x < 108; ++x)
      EXPECT_EQ(pixel(0, x, y), pattern[size_t(y % 8)] & (0x80 >> (x % 8)) ? 9 : 0);
  setfillstyle(EMPTY_FILL, 9);
  bar(100, 100, 107, 107);
  for (int y = 100; y < 108; ++y)
    for (int x = 100; x < 108; ++x) EXPECT_EQ(pixel(0, x, y), 0);
  // USER_FILL through setfillstyle takes the pattern set last.
  setfillstyle(SOLID_FILL, 3);
  setfillstyle(USER_FILL, 15);
  bar(200, 200, 207, 207);
  for (int y = 200; y < 208; ++y)
    for (int x = 200; x < 208; ++x)
      EXPECT_EQ(pixel(0, x, y), pattern[size_t(y % 8)] & (0x80 >> (x % 8)) ? 15 : 0);
  setfillstyle(13, 1);
  EXPECT_EQ(graphresult(), grError);
}

// ---- viewport ----

TEST_F(Bgi, NothingIsDrawnOutsideTheViewport) {
  start();
  const pointtype big[4]{{-50, -40}, {700, -10}, {650, 400}, {-20, 380}};
  const std::vector<std::pair<const char*, std::function<void()>>> ops{
      {"bar", [] { bar(-100, -100, 1000, 1000); }},
      {"fillpoly", [&] { fillpoly(4, big); }},
      {"thick fillpoly",
       [&] {
         setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
         fillpoly(4, big);
       }},
      {"ellipse", [] { ellipse(50, 40, 0, 360, 62, 45); }},
      {"fillellipse", [] { fillellipse(60, 30, 100, 55); }},
      {"text", [] { outtextxy(-30, -3, "Clipped on every side of the viewport, far too long"); }},
      {"vertical text",
       [] {
         settextstyle(DEFAULT_FONT, VERT_DIR, 1);
         outtextxy(-3, -20, "Clipped on every side of the viewport");
       }},
      {"big text",
       [] {
         settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
         outtextxy(90, 40, "Big");
       }},
      {"putpixel", [] {
         for (int y = -5; y < 120; ++y)
           for (int x = -5; x < 130; x += 3) putpixel(x, y, 12);
       }}};
  for (const auto& [name, op] : ops) {
    TestMachine fresh;
    start();
    setviewport(101, 53, 211, 130, 1);
    setfillstyle(SOLID_FILL, 4);
    op();
    int inside = 0;
    for (const auto& [x, y] : changes(std::vector<uint8_t>(W * H, 0), page(0))) {
      ASSERT_TRUE(x >= 101 && x <= 211 && y >= 53 && y <= 130) << name << " at " << x << "," << y;
      ++inside;
    }
    EXPECT_GT(inside, 10) << name;
  }
}

TEST_F(Bgi, ViewportOriginIsItsTopLeftCorner) {
  start();
  setviewport(0, 0, 639, 299, 1);
  bar(0, 0, 639, 349);
  EXPECT_EQ(pixel(0, 639, 299), 15);
  EXPECT_EQ(pixel(0, 0, 300), 0);
  setviewport(100, 50, 200, 120, 1);
  putpixel(0, 0, 7);
  EXPECT_EQ(pixel(0, 100, 50), 7);
  EXPECT_EQ(getpixel(0, 0), 7u);
  setviewport(0, 0, 640, 349, 1);  // off the screen: refused, the viewport stays
  EXPECT_EQ(graphresult(), grError);
  putpixel(1, 1, 9);
  EXPECT_EQ(pixel(0, 101, 51), 9);
  // Without clipping the origin stays and only the screen bounds the drawing.
  setviewport(100, 50, 200, 120, 0);
  setfillstyle(SOLID_FILL, 5);
  bar(150, 260, 700, 400);  // rows from 310, below what the first bar filled
  EXPECT_EQ(pixel(0, 250, 310), 5);
  EXPECT_EQ(pixel(0, 639, 349), 5);
  EXPECT_EQ(pixel(0, 249, 310), 0);
  EXPECT_EQ(pixel(0, 250, 309), 0);
}

// ---- polygons ----

// Distance from a pixel centre to the nearest edge of a closed polygon.
double edge_distance(const std::vector<pointtype>& poly, double x, double y) {
  double best = 1e9;
  for (size_t i = 0; i < poly.size(); ++i) {
    const pointtype a = poly[i], b = poly[(i + 1) % poly.size()];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    double t = len2 ? ((x - a.x) * ex + (y - a.y) * ey) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - a.x - t * ex, y - a.y - t * ey));
  }
  return best;
}

bool inside_polygon(const std::vector<pointtype>& poly, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const pointtype a = poly[i], b = poly[j];
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / double(b.y - a.y)) in = !in;
  }
  return in;
}

// The heart of the demonstration at scale 2.8 around (320, 260), as it is drawn.
std::vector<pointtype> heart() {
  const int shape[18][2]{{0, 8},    {5, 15},   {14, 17}, {23, 15},  {29, 9},   {30, 0},
                         {24, -8},  {13, -15}, {6, -20}, {0, -26},  {-6, -20}, {-13, -15},
                         {-24, -8}, {-30, 0},  {-29, 9}, {-23, 15}, {-14, 17}, {-5, 15}};
  std::vector<pointtype> pts;
  for (const auto& p : shape)
    pts.push_back({int16_t(std::lround(320 - p[0] * 2.8)), int16_t(std::lround(260 - p[1] * 2.8))});
  return pts;
}

// A star of 40 corners round the heart's centre: more corners than a polygon keeps on
// the stack, and rows that cross many edges.
std::vector<pointtype> star40() {
  std::vector<pointtype> pts;
  for (int i = 0; i < 40; ++i) {
    const double a = i * M_PI / 20, r = i % 2 ? 40 : 90;
    pts.push_back({int16_t(std::lround(320 + r * std::cos(a))),
                   int16_t(std::lround(260 + r * 0.8 * std::sin(a)))});
  }
  return pts;
}

TEST_F(Bgi, FilledPolygonInsideFillOutlineOnTheEdges) {
  for (const auto& pts : {heart(), star40()})
    for (bool thick : {false, true}) {
      TestMachine fresh;
      start();
      paint_page(0, 2);
      setlinestyle(SOLID_LINE, 0, thick ? THICK_WIDTH : NORM_WIDTH);
      setcolor(15);
      setfillstyle(SOLID_FILL, 4);
      fillpoly(int(pts.size()), pts.data());
      const double reach = thick ? 1.5 : 0.75;  // how far the outline may stand off an edge
      int outline = 0;
      for (int y = 180; y < 345; ++y)
        for (int x = 220; x < 420; ++x) {
          const double d = edge_distance(pts, x, y);
          const uint8_t c = pixel(0, x, y);
          if (c == 15) {
            ++outline;
            ASSERT_LE(d, reach) << pts.size() << " corners, " << thick << " outline at " << x << ","
                                << y;
          } else if (d <= 0.3) {  // the line's own pixel in its column or row
            ASSERT_EQ(c, 15) << pts.size() << " corners, " << thick << " gap in the outline at "
                             << x << "," << y;
          } else if (inside_polygon(pts, x, y)) {
            ASSERT_EQ(c, 4) << pts.size() << " corners, " << thick << " inside at " << x << ","
                            << y;
          } else {
            ASSERT_EQ(c, 2) << pts.size() << " corners, " << thick << " outside at " << x << ","
                            << y;
          }
        }
      EXPECT_GT(outline, thick ? 900 : 300);
    }
}

// Corners at the ends of the 16-bit range: the screen's first row lies 32768 rows down
// an edge 65535 pixels wide, 2147450880 along it, near the most that 32 bits hold.
TEST_F(Bgi, APolygonWithFarCornersCrossesTheScreenWhereItsEdgesDo) {
  start();
  paint_page(0, 2);
  setcolor(15);
  setfillstyle(SOLID_FILL, 4);
  const pointtype far[3]{{-32768, -32768}, {32767, 32767}, {-32768, 32767}};
  fillpoly(3, far);  // the side from the first corner is the line x = y
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(pixel(0, x, y), x < y ? 4 : x == y ? 15 : 2) << x << "," << y;
}

TEST_F(Bgi, ThickOutlineOfAPointStaysInItsBox) {
  start();
  setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
  setfillstyle(SOLID_FILL, 4);
  std::vector<pointtype> pts(18, pointtype{320, 260});
  fillpoly(18, pts.data());
  int set = 0;
  for (const auto& [x, y] : changes(std::vector<uint8_t>(W * H, 0), page(0))) {
    EXPECT_TRUE(x >= 319 && x <= 321 && y >= 259 && y <= 261) << x << "," << y;
    ++set;
  }
  EXPECT_GE(set, 3);
}

TEST_F(Bgi, PolygonOutlineFollowsTheLineStyle) {
  start();
  setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
  setfillstyle(EMPTY_FILL, 0);
  const pointtype pts[4]{{10, 10}, {40, 10}, {40, 30}, {10, 30}};
  fillpoly(4, pts);
  // The top edge from (10, 10): two on, two off.
  for (int x = 10; x <= 25; ++x) EXPECT_EQ(pixel(0, x, 10), (x - 10) % 4 < 2 ? 15 : 0) << x;
  // One pixel in sixteen; the next edge starts at (131, 100) with its own pattern.
  setlinestyle(USERBIT_LINE, 0x8000, NORM_WIDTH);
  const pointtype triangle[3]{{100, 100}, {131, 100}, {115, 140}};
  fillpoly(3, triangle);
  for (int x = 100; x <= 131; ++x)
    EXPECT_EQ(pixel(0, x, 100), (x - 100) % 16 == 0 || x == 131 ? 15 : 0) << x;
}

// ---- ellipses ----

// How far pixel (x, y) lies from the ellipse curve, roughly in pixels.
double ellipse_distance(double dx, double dy, double rx, double ry) {
  const double f = std::hypot(dx / rx, dy / ry);
  const double gx = 2 * dx / (rx * rx), gy = 2 * dy / (ry * ry);
  return std::abs(f * f - 1) / std::max(std::hypot(gx, gy), 1e-9);
}

TEST_F(Bgi, EllipseOutlineLiesOnTheCurveAndIsClosed) {
  for (bool thick : {false, true}) {
    TestMachine fresh;
    start();
    setlinestyle(SOLID_LINE, 0, thick ? THICK_WIDTH : NORM_WIDTH);
    setcolor(11);
    ellipse(100, 100, 0, 360, 10, 20);
    for (const auto& [x, y] : changes(std::vector<uint8_t>(W * H, 0), page(0))) {
      EXPECT_EQ(pixel(0, x, y), 11);
      EXPECT_LE(ellipse_distance(x - 100, y - 100, 10, 20), thick ? 1.8 : 0.8) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{110, 100}, {90, 100}, {100, 80}, {100, 120}})
      EXPECT_EQ(pixel(0, x, y), 11) << x << "," << y;
    // Closed: every row of the ellipse has outline on both sides, and the centre is clear.
    for (int y = 80; y <= 120; ++y) {
      bool left = false, right = false;
      for (int x = 88; x <= 100; ++x) left |= pixel(0, x, y) == 11;
      for (int x = 100; x <= 112; ++x) right |= pixel(0, x, y) == 11;
      EXPECT_TRUE(left && right) << y;
    }
    EXPECT_EQ(pixel(0, 100, 100), 0);
  }
}

TEST_F(Bgi, EllipseArcKeepsToItsAngles) {
  start();
  ellipse(200, 200, 0, 90, 30, 20);  // the upper right quarter
  int n = 0;
  for (const auto& [x, y] : changes(std::vector<uint8_t>(W * H, 0), page(0))) {
    EXPECT_TRUE(x >= 200 && y <= 200) << x << "," << y;
    ++n;
  }
  EXPECT_EQ(pixel(0, 230, 200), 15);
  EXPECT_EQ(pixel(0, 200, 180), 15);
  EXPECT_GT(n, 30);
  ellipse(400, 200, 180, 270, 30, 20);  // lower left
  for (const auto& [x, y] : changes(std::vector<uint8_t>(W * H, 0), page(0)))
    if (x > 300) {
      EXPECT_TRUE(x <= 400 && y >= 200) << x << "," << y;
    }
}

TEST_F(Bgi, FilledEllipseFillsInsideItsOutline) {
  start();
  paint_page(0, 1);
  setcolor(14);
  setfillstyle(SOLID_FILL, 12);
  fillellipse(300, 150, 20, 10);
  for (int y = 135; y <= 165; ++y)
    for (int x = 275; x <= 325; ++x) {
      const double f = std::hypot((x - 300) / 20.0, (y - 150) / 10.0);
      const double d = ellipse_distance(x - 300, y - 150, 20, 10);
      const uint8_t c = pixel(0, x, y);
      if (c == 14) {
        EXPECT_LE(d, 0.8) << "outline at " << x << "," << y;
      } else if (d > 0.8) {
        EXPECT_EQ(c, f < 1 ? 12 : 1) << x << "," << y;
      }
    }
  for (auto [x, y] : {std::pair{320, 150}, {280, 150}, {300, 140}, {300, 160}})
    EXPECT_EQ(pixel(0, x, y), 14) << x << "," << y;
}

// ---- text ----

TEST_F(Bgi, HorizontalTextIsTheFontFromItsTopLeftCorner) {
  start();
  setcolor(10);
  const std::string_view text = pc::cp866<"Пя8">();
  outtextxy(13, 21, text);
  for (int y = 15; y < 35; ++y)
    for (int x = 5; x < 45; ++x) {
      uint8_t want = 0;
      const int i = (x - 13) / 8, gx = (x - 13) % 8, gy = y - 21;
      if (x >= 13 && i < 3 && gy >= 0 && gy < 8 &&
          pc::font8x8[uint8_t(text[size_t(i)])][size_t(gy)] & (0x80 >> gx))
        want = 10;
      ASSERT_EQ(pixel(0, x, y), want) << x << "," << y;
    }
}

TEST_F(Bgi, VerticalTextReadsUpwardsFromTheBottomOfItsColumn) {
  start();
  setcolor(14);
  settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  const std::string text = "Lp3";
  outtextxy(131, 12, text);  // occupies rows 12 .. 12 + 24 - 1, the first character lowest
  for (int y = 5; y < 45; ++y)
    for (int x = 125; x < 145; ++x) {
      uint8_t want = 0;
      if (x >= 131 && x < 139 && y >= 12 && y < 36) {
        const int i = 2 - (y - 12) / 8;           // character, counted from the bottom cell
        const int bottom = 12 + 8 * (3 - i) - 1;  // bottom row of its cell
        const int gy = x - 131, gx = bottom - y;  // turned a quarter left
        if (pc::font8x8[uint8_t(text[size_t(i)])][size_t(gy)] & (0x80 >> gx)) want = 14;
      }
      ASSERT_EQ(pixel(0, x, y), want) << x << "," << y;
    }
  EXPECT_GT(changes(std::vector<uint8_t>(W * H, 0), page(0)).size(), 20u);
}

TEST_F(Bgi, ThirtyThreeVerticalCharactersFillRows12To275) {
  start();
  settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  outtextxy(130, 12, std::string(33, '\xDB'));
  for (int y = 0; y < H; ++y)
    for (int x = 128; x < 140; ++x)
      ASSERT_EQ(pixel(0, x, y), (x >= 130 && x < 138 && y >= 12 && y <= 275) ? 15 : 0)
          << x << "," << y;
}

TEST_F(Bgi, CharacterSizeScalesEachPixel) {
  start();
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  outtextxy(40, 40, "A");
  const auto& glyph = pc::font8x8['A'];
  for (int y = 40; y < 56; ++y)
    for (int x = 40; x < 56; ++x)
      ASSERT_EQ(pixel(0, x, y), glyph[size_t((y - 40) / 2)] & (0x80 >> ((x - 40) / 2)) ? 15 : 0)
          << x << "," << y;
}

}  // namespace
}  // namespace bgi::test
