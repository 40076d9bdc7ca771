// egademo's sequences run inside the test on a headless machine, so that their frame
// counts, the virtual time they take and the state they leave can be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "bgi/graphics.h"
#include "ega/egademo/egademo.h"
#include "ega/egapages.h"
#include "ega/mouse16.h"
#include "ega/pcx16.h"
#include "ega/sprites16.h"
#include "host/script.h"
#include "tests/ega/egademo/demo_files.h"
#include "tests/support/test_machine.h"

namespace {

using egademo::egademo;

// The demonstration's folder as the current directory, and a machine with a script
// and a fixed seed.
struct Demo {
  explicit Demo(std::string_view script = "", pc::MachineConfig settings = {})
      : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(folder.path());
    if (!settings.seed) settings.seed = 1234;
    t = std::make_unique<TestMachine>(settings);
    t->set_script(pc::parse_script(script, "script"));
  }
  ~Demo() { std::filesystem::current_path(previous); }
  pc::Machine& m() { return t->m; }
  double seconds() const { return double(t->m.clock.now_ns) / 1e9; }
  // The exit code: Main's result, or that of the program's end.
  int run() {
    int code = -1;
    const int ended = exit_code_of([&] { code = egademo::Main(); });
    return ended == -1 ? code : ended;
  }
  // The program's start-up, for the tests that call one sequence.
  void start_graphics() {
    int driver = bgi::EGA, mode = bgi::EGAHI;
    bgi::initgraph(&driver, &mode, "");
    bgi::setactivepage(ega::egapages().ActivePage);
  }

  egademo_test::DemoFolder folder;
  std::filesystem::path previous;
  std::unique_ptr<TestMachine> t;
};

struct Frames {
  int16_t pcx, surface, objects;
};
Frames frames() {
  return {egademo().PcxFrames, egademo().SurfaceFrames, egademo().ObjectFrames};
}

TEST(Egademo, WithoutAKeyRunsEveryFrameSilentlyAndGivesTheHeapBack) {
  Demo d;
  const uint32_t free_at_start = pc::memavail();
  EXPECT_EQ(d.run(), 0);
  EXPECT_EQ(d.m().output(), "");
  EXPECT_EQ(frames().pcx, 501);
  EXPECT_EQ(frames().surface, 4);
  EXPECT_EQ(frames().objects, 201);
  EXPECT_EQ(d.m().adapter.mode, pc::VideoMode::Text);
  EXPECT_EQ(d.m().mouse.event_mask, 0) << "the pointer's event routine was dropped";
  EXPECT_EQ(pc::memavail(), free_at_start) << "every block went back to the heap";
  RecordProperty("virtual_seconds", std::to_string(d.seconds()));
}

TEST(Egademo, TheSequencesTakeTheirVirtualTime) {
  Demo d;
  d.start_graphics();
  const double start = d.seconds();
  egademo::PcxDemo();
  const double pcx = d.seconds() - start;
  egademo::SurfaceDemo();
  const double surface = d.seconds() - start - pcx;
  egademo::ObjectDemo();
  const double objects = d.seconds() - start - pcx - surface;
  // The heart and the objects wait for one retrace a frame (70 Hz) at least.
  EXPECT_GT(pcx, 501 / 70.1);
  EXPECT_GT(objects, 201 / 70.1);
  EXPECT_GT(surface, 1.0) << "four frames of software reals";
  RecordProperty("pcx_seconds", std::to_string(pcx));
  RecordProperty("surface_seconds", std::to_string(surface));
  RecordProperty("object_seconds", std::to_string(objects));
  std::printf("PcxDemo %.2f s, SurfaceDemo %.2f s, ObjectDemo %.2f s, in all %.2f s\n", pcx,
              surface, objects, d.seconds());
}

// FNV-1a over the four planes of both pages.
uint64_t planes_hash() {
  uint64_t hash = 0xcbf29ce484222325u;
  for (uint32_t word : pc::machine().adapter.planes)
    for (int b = 0; b < 4; ++b) hash = (hash ^ (word >> (8 * b) & 0xFF)) * 0x100000001b3u;
  return hash;
}

// The virtual time at the end of each sequence, to the microsecond, and the pages each
// leaves, with the mouse moved over the surface during and between its frames. Faster
// host code must leave both as they are: the model charges the same work and draws
// the same pixels whatever the host does.
TEST(Egademo, EachSequenceEndsAtItsPinnedTimeWithItsPinnedPages) {
  Demo d("9s mouse 100 80\n13.1s mouse 400 200\n18s mouse 630 340\n");
  d.start_graphics();
  struct End {
    double ns;
    uint64_t hash;
  };
  std::vector<End> ends;
  for (void (*sequence)() : {egademo::PcxDemo, egademo::SurfaceDemo, egademo::ObjectDemo}) {
    sequence();
    ends.push_back({double(d.m().clock.now_ns), planes_hash()});
  }
  const End want[] = {{7194112534.0, 11273455365879112485u},
                      {24217968032.0, 1122612389108173254u},
                      {27102833344.0, 4233988773287631942u}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(ends[i].ns, want[i].ns, 1000.0) << "sequence " << i + 1;
    EXPECT_EQ(ends[i].hash, want[i].hash) << "sequence " << i + 1;
  }
}

TEST(Egademo, AWholeRunTakesItsPinnedVirtualTime) {
  Demo d("9s mouse 100 80\n13.1s mouse 400 200\n18s mouse 630 340\n");
  EXPECT_EQ(d.run(), 0);
  EXPECT_NEAR(d.seconds() * 1e9, 27103434344.0, 1000.0);
}

// What a key does to the three loops: how many frames each shows.
enum class Shown { All, One, Some, None };
void expect_frames(int16_t n, int16_t all, Shown shown, const std::string& what) {
  switch (shown) {
    case Shown::All:
      EXPECT_EQ(n, all) << what;
      break;
    case Shown::One:
      EXPECT_EQ(n, 1) << what;
      break;
    case Shown::Some:
      EXPECT_GT(n, 1) << what;
      EXPECT_LT(n, all) << what;
      break;
    case Shown::None:
      EXPECT_EQ(n, 0) << what;
      break;
  }
}

TEST(Egademo, AKeyEndsItsSequenceEscapeTheProgramAndAnExtendedKeyTwoSequences) {
  // The heart runs until about 7.2 s, the surface (4.2 s a frame) until 24.2 s, the
  // objects until 27.1 s.
  struct Case {
    const char* script;
    int code;
    const char* output;
    Shown pcx, surface, objects;
  };
  const Case cases[] = {
      {"2s key a", 0, "", Shown::Some, Shown::All, Shown::All},
      {"12s key a", 0, "", Shown::All, Shown::Some, Shown::All},
      {"25.5s key a", 0, "", Shown::All, Shown::All, Shown::Some},
      {"2s key Up", 0, "", Shown::Some, Shown::One, Shown::All},
      {"12s key Up", 0, "", Shown::All, Shown::Some, Shown::One},
      {"2s key Escape", 1, "By!\r\n", Shown::Some, Shown::None, Shown::None},
      {"12s key Escape", 1, "By!\r\n", Shown::All, Shown::Some, Shown::None},
      {"25.5s key Escape", 1, "By!\r\n", Shown::All, Shown::All, Shown::Some},
  };
  for (const Case& c : cases) {
    Demo d(c.script);
    EXPECT_EQ(d.run(), c.code) << c.script;
    EXPECT_EQ(d.m().output(), c.output) << c.script;
    expect_frames(frames().pcx, 501, c.pcx, std::string(c.script) + ": heart");
    expect_frames(frames().surface, 4, c.surface, std::string(c.script) + ": surface");
    expect_frames(frames().objects, 201, c.objects, std::string(c.script) + ": objects");
    EXPECT_EQ(d.m().adapter.mode, pc::VideoMode::Text) << c.script;
    EXPECT_EQ(d.m().mouse.event_mask, 0) << c.script;
    EXPECT_FALSE(ega::mouse16().PointerInstalled) << c.script;
  }
}

TEST(Egademo, TheHeartsRectangleAtEachScale) {
  struct Case {
    double scale;
    int16_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {0.0, 319, 259, 321, 261},       // step 0: all 18 points at the centre
      {14 * 0.2, 235, 211, 405, 334},  // step 14, reaching into the caption bar
      {1.5, 274, 234, 366, 300},       // 260 - 17 * 1.5 = 234.5 rounds to 235
  };
  for (const Case& c : cases) {
    Demo d;
    d.start_graphics();
    egademo::DrawHeart(c.scale);
    const egademo::HeartRect& r = egademo().HeartSave[1];
    EXPECT_EQ(r.X1, c.x1) << c.scale;
    EXPECT_EQ(r.Y1, c.y1) << c.scale;
    EXPECT_EQ(r.X2, c.x2) << c.scale;
    EXPECT_EQ(r.Y2, c.y2) << c.scale;
    EXPECT_EQ(r.Size, ega::RectSize16(c.x1, c.y1, c.x2, c.y2)) << c.scale;
    EXPECT_EQ(egademo().HeartEmpty[1], 0) << c.scale;
    EXPECT_EQ(egademo().HeartEmpty[0], 1) << c.scale;
  }
}

TEST(Egademo, TheFirstHeartOnEachPageRestoresNothing) {
  Demo d;
  d.start_graphics();
  ega::LoadPcx16("NEW.PCX", 1);
  ega::SyncPages();
  // A saved rectangle of colour 15 at (0, 0) stands in both records: putting it back
  // would whiten the picture's corner.
  const pc::FarPtr white = pc::getmem(ega::RectSize16(0, 0, 15, 7));
  pc::pokew(white, 2);
  pc::pokew(white + 2, 8);
  for (uint16_t i = 0; i < 4 * 2 * 9; ++i) pc::pokeb(white + 4 + i, 0xFF);
  for (egademo::HeartRect& r : egademo().HeartSave) r = {0, 0, 15, 7, 0, white};
  for (int heart = 0; heart < 2; ++heart) {
    egademo::DrawHeart(0.2 * heart);
    ega::FlipPages();
  }
  for (int page = 0; page < 2; ++page) {
    bgi::setactivepage(page);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(bgi::getpixel(x, y), egademo_test::new_at(x, y)) << page << ": " << x << "," << y;
  }
  EXPECT_EQ(egademo().HeartEmpty[0], 0);
  EXPECT_EQ(egademo().HeartEmpty[1], 0);
}

// The objects as the test expects them: the same generator, moved by the same rules.
struct ModelObject {
  int16_t x = 320, y = 175, dx = 0, dy = 0;
  uint8_t colour = 0;
};

TEST(Egademo, TheObjectsTakeTheirStepsAndColoursInOrderAndBounce) {
  Demo d;
  d.start_graphics();
  const uint32_t seed = d.m().rand_seed;
  std::array<ModelObject, 24> model;  // object i of each kind at 3 * i + kind
  for (ModelObject& o : model) {
    o.dx = int16_t(pc::random(10) - 5);
    o.dy = int16_t(pc::random(10) - 5);
    o.colour = uint8_t(pc::random(7) + 9);
  }
  d.m().rand_seed = seed;
  egademo::ObjectDemo();
  ASSERT_EQ(frames().objects, 201);
  for (int frame = 0; frame < 201; ++frame)
    for (size_t i = 0; i < model.size(); ++i) {
      ModelObject& o = model[i];
      o.x = int16_t(o.x + o.dx);
      if (o.x < 10 || o.x > 630) o.dx = int16_t(-o.dx);
      o.y = int16_t(o.y + o.dy);
      if (o.y < 10 || o.y > 290) o.dy = int16_t(-o.dy);
      if (i % 3 == 2) o.colour = uint8_t(o.colour + 1 > egademo_test::kSprites ? 1 : o.colour + 1);
    }
  for (size_t i = 0; i < egademo::ObjectsPerKind; ++i) {
    const egademo::EllipseObj* objects[] = {&egademo().Ellipses[i], &egademo().FilledEllipses[i],
                                            &egademo().SpriteObjs[i]};
    for (size_t kind = 0; kind < 3; ++kind) {
      const ModelObject& o = model[3 * i + kind];
      const egademo::EllipseObj& got = *objects[kind];
      EXPECT_EQ(got.X, o.x) << i << "/" << kind;
      EXPECT_EQ(got.Y, o.y) << i << "/" << kind;
      EXPECT_EQ(got.DX, o.dx) << i << "/" << kind;
      EXPECT_EQ(got.DY, o.dy) << i << "/" << kind;
      EXPECT_EQ(got.Colour, o.colour) << i << "/" << kind;
    }
  }
  EXPECT_EQ(ega::sprites16().WinBottomOffset, 349 * 80) << "the sprite window is whole again";
}

TEST(Egademo, ASpriteObjectShowsTheNextSpriteOfTheSet) {
  struct Case {
    int sprites;  // in PRILIP.SPR
    uint8_t colour_before, colour_after;
  };
  const Case cases[] = {{16, 9, 10}, {16, 15, 16}, {16, 16, 1}, {3, 9, 1}, {3, 2, 3}, {0, 12, 1}};
  for (const Case& c : cases) {
    Demo d;
    std::vector<uint8_t> file = egademo_test::sprite_set();
    // The pointer's record is 2 + 5 * 2 * 16 bytes, each block's 2 + 5 * 2 * 8.
    file.resize(c.sprites == 0 ? 0 : size_t(4 + 160 + (c.sprites - 1) * (4 + 80)));
    pcxfile::write_file(d.folder.file("PRILIP.SPR"), file);
    d.start_graphics();
    ega::LoadSprites16(egademo().DemoSprites, "PRILIP.SPR");
    ASSERT_EQ(egademo().DemoSprites.Count, c.sprites);
    egademo::SpriteObj o;
    o.X = 100;
    o.Y = 50;
    o.Colour = c.colour_before;
    static_cast<egademo::EllipseObj&>(o).Draw();
    EXPECT_EQ(o.Colour, c.colour_after) << c.sprites << " " << int(c.colour_before);
    // Nothing drawn leaves the cleared page black.
    const unsigned want = c.sprites == 0        ? 0
                          : c.colour_after == 1 ? egademo_test::pointer_at(5, 5)
                                                : egademo_test::block_colour(c.colour_after);
    EXPECT_EQ(bgi::getpixel(105, 55), want) << c.sprites << " " << int(c.colour_before);
  }
}

TEST(Egademo, SurfaceArraysTheHeapCannotHoldEndWithError203AndNoEventRoutine) {
  // Enough for the pictures' buffers, the hearts and the pointer, not for the surface.
  pc::MachineConfig small;
  small.heap_bytes = 48 * 1024;
  Demo d("0.2s key a", small);
  EXPECT_EQ(d.run(), 203);
  EXPECT_EQ(frames().surface, 0);
  EXPECT_TRUE(ega::mouse16().PointerInstalled) << "the pointer was up when the heap ran out";
  EXPECT_EQ(d.m().mouse.event_mask, 0);
}

TEST(Egademo, ThePointerOverTheSurfaceFollowsTheMouseAlsoBetweenFrames) {
  // The key ends the heart at once. The surface's first frame is computed until
  // about 4.3 s and drawn then, the second until about 8.5 s, the third until 12.7 s;
  // the pointer has to follow the mouse while they are computed.
  struct Move {
    int x, y;
    const char* at;    // the mouse moves there
    const char* snap;  // a snapshot is taken
  };
  const Move moves[] = {
      {50, 60, "2", "2.5"},     {100, 250, "5", "5.5"}, {300, 150, "6", "6.5"},
      {300, 150, "", "9"},  // the second frame was drawn under the standing pointer
      {630, 345, "10", "10.5"}, {0, 0, "11", "11.5"},
  };
  std::string script = "0.1s key a\n";
  for (const Move& m : moves) {
    if (*m.at)
      script +=
          std::string(m.at) + "s mouse " + std::to_string(m.x) + " " + std::to_string(m.y) + "\n";
    script += std::string(m.snap) + "s snap " + m.snap + ".png\n";
  }
  script += "11.8s key Escape\n";
  // The same run without a mouse driver shows the same frames without the pointer.
  std::vector<pc::ShownScreen> with, without;
  for (const pc::MouseKind mouse : {pc::MouseKind::Driver, pc::MouseKind::None}) {
    pc::MachineConfig settings;
    settings.mouse = mouse;
    Demo d(script, settings);
    EXPECT_EQ(d.run(), 1);
    ASSERT_EQ(frames().surface, 3);
    for (const Move& m : moves)
      (mouse == pc::MouseKind::Driver ? with : without)
          .push_back(d.t->host.snapshots.at(std::string(m.snap) + ".png"));
  }
  for (size_t i = 0; i < std::size(moves); ++i) {
    const Move& m = moves[i];
    int pointer_pixels = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        const size_t at = size_t(y) * 640 + size_t(x);
        const bool under = x >= m.x && y >= m.y && x - m.x < egademo_test::kPointerSize &&
                           y - m.y < egademo_test::kPointerSize;
        const uint8_t pointer = under ? egademo_test::pointer_at(x - m.x, y - m.y) : 0;
        pointer_pixels += pointer != 0;
        ASSERT_EQ(with[i].pixels[at], pointer ? pointer : without[i].pixels[at])
            << m.snap << " s at " << x << "," << y;
      }
    EXPECT_GT(pointer_pixels, 0) << m.snap;
  }
  EXPECT_NE(without[0].pixels, without[1].pixels) << "the surface was drawn in between";
  EXPECT_NE(without[2].pixels, without[3].pixels) << "and again";
  EXPECT_EQ(without[3].pixels, without[5].pixels) << "and not again before the snapshots end";
}

}  // namespace
