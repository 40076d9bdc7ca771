// Damaged files for every file reader of the programs. Each reader gets a small sound
// file made here, then a fixed sequence of damaged versions of it: every truncation
// of its first bytes, its header and length words set to edge values, and random
// byte changes, each case on a machine of its own. Whatever the damage, the reader
// must return, or end the program where it has a fatal path, within a bounded
// virtual time; it must not write outside the blocks it was given (guard blocks
// filled with a pattern enclose them, and the screen memory beyond its target must
// stay); and when it returns, the heap and the DOS handles must be as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bgi/driver_file.h"
#include "bgi/graphics.h"
#include "cutters/framecut16/pcxkit.h"
#include "cutters/framecut256/mode13h.h"
#include "cutters/framecut256/pcx256_cutter.h"
#include "ega/pcx16.h"
#include "fuzz/guards.h"
#include "tests/cutters/framecut16/sheet.h"
#include "tests/ega/pcx16_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"
#include "tests/vga/pcx_files.h"
#include "tests/vga/sprite_files.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"
#include "vga/sprites256.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kCasesPerReader = 1500;
constexpr size_t kTruncations = 300;  // every length up to this one
// Many times what the sound files take: a reader that spins on a damaged file
// runs far past it.
constexpr uint64_t kVirtualTimeLimitNs = 1'000'000'000;

uint16_t word_at(const Bytes& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}
void set_word(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
std::string hex(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%X", v);
  return s;
}

// ---- Damage ----

struct Damage {
  Bytes bytes;
  std::string what;  // how the sound file was changed, to repeat a failing case by hand
};

// Case k of the damaged versions of a sound file. `words` are the offsets of its
// header and length words; `reseal` (if any) mends a checksum, so that the damage
// reaches the checks behind it.
Damage damaged(const Bytes& sound, const std::vector<size_t>& words, void (*reseal)(Bytes&),
               uint32_t k) {
  Damage d{sound, ""};
  const size_t cuts = std::min(sound.size(), kTruncations);
  if (k < cuts) {
    d.bytes.resize(k);
    d.what = " cut to " + std::to_string(k);
    return d;
  }
  k -= uint32_t(cuts);

  // The edge values, and values around the one the word held (wrapping as a word does).
  constexpr size_t kPerWord = 8;
  auto edge_values = [](uint16_t was) {
    return std::array<uint16_t, kPerWord>{0,
                                          1,
                                          0x7FFF,
                                          0xFFFF,
                                          uint16_t(was + 1),
                                          uint16_t(was - 1),
                                          uint16_t(was * 2),
                                          uint16_t(was / 2)};
  };
  auto set_listed_word = [&](size_t at, uint16_t v) {
    set_word(d.bytes, at, v);
    d.what += " word " + std::to_string(at) + "=" + hex(v);
  };
  if (k < words.size() * kPerWord) {
    const size_t at = words[k / kPerWord];
    set_listed_word(at, edge_values(word_at(sound, at))[k % kPerWord]);
    if (reseal) {
      reseal(d.bytes);
      d.what += " resealed";
    }
    return d;
  }

  // Each random case has a seed of its own, so that it repeats alone.
  std::mt19937 rng(k);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  for (size_t changes = 1 + pick(6); changes > 0; --changes) {
    // Mostly in the header, where one byte decides most.
    const size_t at = pick(4) == 0 ? pick(sound.size()) : pick(std::min<size_t>(sound.size(), 160));
    const auto v = pick(2) ? uint8_t(d.bytes[at] ^ (1 << pick(8))) : uint8_t(rng());
    d.bytes[at] = v;
    d.what += " byte " + std::to_string(at) + "=" + hex(v);
  }
  if (pick(3) == 0) {
    const size_t at = words[pick(words.size())];
    set_listed_word(at,
                    pick(2) ? edge_values(word_at(sound, at))[pick(kPerWord)] : uint16_t(rng()));
  }
  if (reseal && pick(2)) {
    reseal(d.bytes);
    d.what += " resealed";
  }
  // Cut short, or grown by a little, or by enough to hold any length a word can give.
  const size_t resize = pick(8);
  if (resize < 2) {
    d.bytes.resize(pick(sound.size()));
    d.what += " cut to " + std::to_string(d.bytes.size());
  } else if (resize < 5) {
    for (size_t n = 1 + pick(resize == 4 ? 70000 : 300); n > 0; --n)
      d.bytes.push_back(uint8_t(rng()));
    d.what += " grown to " + std::to_string(d.bytes.size());
  }
  return d;
}

using guarded::Guards;
using guarded::kUntouched;
using guarded::Outcome;
using guarded::read;
using guarded::window_untouched;

// ---- The readers ----

// The 256-colour picture, larger than the decoder's 10000-byte loads. Up to pixel
// 10000 it is single pixels of one byte each, so that data byte n is pixel n, and
// pixels 9999 and 10000 form a run whose count byte ends the first load; after that,
// pixels of two-byte codes and runs. Colour 0 is among them.
constexpr uint16_t kPicWidth = 120, kPicHeight = 100;
Bytes picture_pixels() {
  Bytes p(kPicWidth * kPicHeight);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = uint8_t(i > 10000 && i / 7 % 3 == 0 ? 0xC8 + i / 21 % 50 : i % 191);
  p[10000] = p[9999];
  return p;
}
// The picture for a target whose rows lie `hres` bytes apart.
Bytes pcx256_file(uint16_t hres) {
  pcx_test::Picture p;
  p.hres = hres;
  p.vres = kPicHeight;
  p.bytes_per_line = kPicWidth;
  p.data = pcx_test::encode(picture_pixels(), kPicWidth);
  p.palette = pcx_test::test_palette();
  return pcx_test::file_bytes(p);
}
Bytes pcx256_demo_file() {
  return pcx256_file(kPicWidth);
}
Bytes pcx256_cutter_file() {
  return pcx256_file(320);
}
std::vector<size_t> pcx256_words(const Bytes& b) {
  // The window, HRes, VRes, NPlanes (from either side), BytesPerLine, PaletteInfo,
  // and the palette's marker byte.
  return {4, 6, 8, 10, 12, 14, 64, 65, 66, 68, b.size() - 770};
}
// Whether rows of kPicWidth at `pitch` from p hold the picture.
bool holds_picture(pc::FarPtr p, uint16_t pitch, bool colour0_skipped) {
  const Bytes want = picture_pixels();
  Bytes row(kPicWidth);
  for (uint16_t y = 0; y < kPicHeight; ++y) {
    pc::machine().read_block(p + uint16_t(y * pitch), row.data(), kPicWidth);
    for (uint16_t x = 0; x < kPicWidth; ++x) {
      const uint8_t v = want[y * kPicWidth + x];
      if (row[x] != (colour0_skipped && v == 0 ? kUntouched : v)) return false;
    }
  }
  return true;
}

// The demonstration's decoder into a VBlock between guards, its buffer in a hole.
Outcome run_pcx256_demo(const std::string& path, uint32_t) {
  vga::InitScreen256();
  vga::InitVBlocks();
  Guards g;
  g.add();
  uint8_t b = 0;
  vga::NewVBlock(b, kPicWidth, kPicHeight);
  g.add();
  g.hole(10000);
  vga::SetTarget(b);
  guarded::fill_window();
  return read(
      g,
      [&] {
        vga::LoadPcx256(path);
        vga::LoadPalette256(path);
      },
      [&](Outcome& o) {
        if (!window_untouched(0, 65536)) o.fault = "wrote to the screen";
        o.whole = holds_picture(vga::vblock(b).Data, kPicWidth, false) &&
                  vga::screen256().ScreenPalette[5] == pcx_test::test_palette()[5] >> 2;
      });
}

// The cutter's decoder onto the screen, whose memory past 64000 bytes must stay.
Outcome run_pcx256_cutter(const std::string& path, uint32_t) {
  framecut256::InitMode13h();
  Guards g;
  g.add();
  g.hole(10000);
  guarded::fill_window();
  return read(
      g,
      [&] {
        framecut256::LoadPcx256(path);
        framecut256::LoadPalette256(path);
      },
      [&](Outcome& o) {
        if (!window_untouched(64000, 65536)) o.fault = "wrote past the screen";
        o.whole = holds_picture(framecut256::mode13h().TargetBase, 320, true);
      });
}

// The PCX kit onto a page of the EGA screen. The case number chooses the buffer (lent
// between guards, or the kit's own in a hole), where the picture goes and the page.
constexpr uint16_t kLentBytes = 200;
Outcome run_pcxkit(const std::string& path, uint32_t k) {
  using namespace pcxkit;
  pc::Regs r;
  r.ax = 0x0010;
  pc::intr(0x10, r);
  // The map mask as the program's initgraph left it.
  pc::write_seq(pc::seq::kMapMask, 0xFF);
  Guards g;
  g.add();
  if (k % 2 == 0) {
    const pc::FarPtr lent = pc::getmem(kLentBytes);
    g.add();
    PCXSETBUFFER(lent, kLentBytes);
  } else {
    g.hole(4096);
  }
  constexpr std::array<std::pair<int16_t, int16_t>, 3> kPlaces{{{0, 0}, {610, 335}, {-30, -12}}};
  const int16_t x = kPlaces[k / 2 % 3].first, y = kPlaces[k / 2 % 3].second;
  const int16_t page = int16_t(k / 6 % 2);
  PCXSETDISPLAY(pcxEga640x350x16);
  pc::Adapter& a = pc::machine().adapter;
  for (size_t i = 0; i < a.planes.size(); ++i) a.planes[i] = uint32_t(i * 0x9E3779B9u);
  const std::vector<uint32_t> before(a.planes.begin(), a.planes.end());
  int16_t result = 0;
  return read(
      g, [&] { result = PCXFILEDISPLAY(path.c_str(), x, y, page); },
      [&](Outcome& o) {
        o.whole = result == pcxSuccess;
        if (result != pcxSuccess && result != pcxErrRead && result != pcxErrNotPcx &&
            result != pcxErrColours)
          o.fault = "returned " + std::to_string(result);
        if (const std::string off = guarded::registers_not_at_rest(); !off.empty())
          o.fault = "registers not at rest: " + off;
        // Only the page's 350 rows of 80 bytes may change.
        const size_t from = size_t(page) * 0x8000, to = from + 350 * 80;
        if (!std::equal(before.begin(), before.begin() + from, a.planes.begin()) ||
            !std::equal(before.begin() + to, before.end(), a.planes.begin() + to))
          o.fault = "wrote off the page";
      });
}

Bytes pcx16_file(bool packed) {
  framecut16::test::Picture p(48, 20);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.at(x, y) = uint8_t((x / 3 + y * 5) % 16);
  return framecut16::test::encode_pcx16(p, packed);
}
Bytes pcx16_planar_file() {
  return pcx16_file(false);
}
Bytes pcx16_packed_file() {
  return pcx16_file(true);
}
std::vector<size_t> pcx16_words(const Bytes&) {
  // Marker and version, encoding and bits per pixel, the window, planes, bytes per line.
  return {0, 2, 4, 6, 8, 10, 64, 65, 66};
}

// The EGA package's loader onto page 1, its read buffer in a hole between guards.
// Twenty scan lines of four planes; the header's palette gives colour 5 the value 33.
constexpr uint16_t kPcx16Lines = 20;
Bytes ega_pcx16_file() {
  pcx16_test::Picture p;
  p.vres = kPcx16Lines;
  p.palette[15] = 33 << 2;
  return pcx16_test::file_bytes(
      p, pcx16_test::encode(pcx16_test::sample_planes(kPcx16Lines), kPcx16Lines));
}
std::vector<size_t> ega_pcx16_words(const Bytes&) {
  // The picture window, the line count, NPlanes (from either side), BytesPerLine.
  return {8, 10, 14, 64, 65, 66};
}
Outcome run_ega_pcx16(const std::string& path, uint32_t) {
  const std::filesystem::path dir = std::filesystem::path(path).parent_path();
  sprite_test::write_file((dir / "EGAVGA.BGI").string(),
                          bgi::encode_driver_file(bgi::ega_vga_driver()));
  int driver = bgi::EGA, mode = bgi::EGAHI;
  bgi::initgraph(&driver, &mode, dir.c_str());
  Guards g;
  g.add();
  g.hole(pc::kMaxBlockBytes);
  pc::Adapter& a = pc::machine().adapter;
  for (size_t i = 0; i < a.planes.size(); ++i) a.planes[i] = uint32_t(i * 0x9E3779B9u);
  const std::vector<uint32_t> before(a.planes.begin(), a.planes.end());
  // The loader takes names of up to 79 characters: the file is opened where it lies.
  const std::filesystem::path old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string name = std::filesystem::path(path).filename().string();
  Outcome o = read(
      g, [&] { ega::LoadPcx16(name, 1); },
      [&](Outcome& out) {
        const pcx16_test::Planes planes = pcx16_test::sample_planes(kPcx16Lines);
        out.whole = a.dac[5 * 3] == 33;
        for (uint32_t off = 0; off < kPcx16Lines * 80u; ++off)
          for (int p = 0; p < 4; ++p)
            out.whole = out.whole && uint8_t(a.planes[0x8000 + off] >> (8 * p)) == planes[p][off];
        if (a.seq[2] != 0x0F || a.gc.reg[8] != 0xFF || a.gc.reg[5] != 0)
          out.fault = "registers not at rest";
        // Only the 350 rows of page 1 may change.
        const size_t from = 0x8000, to = from + 350 * 80;
        if (!std::equal(before.begin(), before.begin() + from, a.planes.begin()) ||
            !std::equal(before.begin() + to, before.end(), a.planes.begin() + to))
          out.fault = "wrote off the page";
      });
  std::filesystem::current_path(old_cwd);
  return o;
}

// The sprite loader; every sprite it returns is drawn into a VBlock between guards.
const std::vector<sprite_test::Sprite>& sound_sprites() {
  static const std::vector<sprite_test::Sprite> sprites{
      sprite_test::make_sprite(5, 4, [](int x, int y) { return uint8_t((x + y) % 3 * 40); }),
      sprite_test::make_sprite(1, 1, [](int, int) { return uint8_t(7); }),
      sprite_test::make_sprite(12, 7, [](int x, int y) { return uint8_t(x * y); })};
  return sprites;
}
Bytes sprite_file() {
  std::vector<Bytes> records;
  for (const auto& s : sound_sprites()) records.push_back(sprite_test::record(s));
  return sprite_test::joined(records);
}
std::vector<size_t> sprite_words(const Bytes& b) {
  // Each record's length, Width and Height.
  std::vector<size_t> at;
  for (size_t r = 0; r + 6 <= b.size(); r += 2 + word_at(b, r))
    at.insert(at.end(), {r, r + 2, r + 4});
  return at;
}
Outcome run_sprites(const std::string& path, uint32_t) {
  vga::InitScreen256();
  vga::InitVBlocks();
  Guards g;
  g.add();
  uint8_t b = 0;
  vga::NewVBlock(b, 16, 12);
  g.add();
  g.hole(512);
  vga::SetTarget(b);
  vga::SpriteSet256 set;
  return read(
      g, [&] { vga::LoadSprites256(set, path); },
      [&](Outcome& o) {
        o.whole = set.Count == sound_sprites().size();
        for (uint8_t i = 0; i < set.Count; ++i) {
          const pc::FarPtr s = set.Sprites[i];
          if (4 + uint32_t(vga::SpriteWidth256(s)) * vga::SpriteHeight256(s) > set.Sizes[i])
            o.fault = "sprite " + std::to_string(i + 1) + " is shorter than its pixels";
          for (const auto& [x, y] : {std::pair{0, 0}, {-3, -2}, {10, 8}, {-200, 5}})
            vga::PutSprite256(s, int16_t(x), int16_t(y));
          pc::freemem(s, set.Sizes[i]);
        }
      });
}

// initgraph with a driver file; a good start must draw, a failed one must end the
// first drawing call.
Bytes driver_file() {
  return bgi::encode_driver_file(bgi::ega_vga_driver());
}
std::vector<size_t> driver_words(const Bytes&) {
  // Version, size, driver and mode count, palette, and the mode's fields; the checksum
  // is what reseal mends.
  return {8, 10, 12, 14, 28, 30, 32, 34, 36, 38, 40};
}
void reseal_driver(Bytes& b) {
  if (b.size() < 2) return;
  uint16_t sum = 0;  // the sum of the bytes before it, as the word wraps
  for (size_t i = 0; i + 2 < b.size(); ++i) sum = uint16_t(sum + b[i]);
  set_word(b, b.size() - 2, sum);
}
Outcome run_driver(const std::string& path, uint32_t) {
  Guards g;
  g.add();
  g.hole(128);
  const std::string dir = std::filesystem::path(path).parent_path().string();
  int result = bgi::grOk;
  return read(
      g,
      [&] {
        int driver = bgi::EGA, mode = bgi::EGAHI;
        bgi::initgraph(&driver, &mode, dir.c_str());
        result = bgi::graphresult();
      },
      [&](Outcome& o) {
        o.whole = result == bgi::grOk;
        if (o.whole) {
          if (pc::machine().adapter.mode != pc::VideoMode::Ega)
            o.fault = "a good start without mode 10h";
          bgi::bar(0, 0, 639, 349);
          bgi::closegraph();
        } else if (result != bgi::grInvalidDriver && result != bgi::grInvalidMode) {
          o.fault = "graphresult " + std::to_string(result);
        } else if (exit_code_of([] { bgi::putpixel(0, 0, 1); }) != 1) {
          o.fault = "drawing after a failed start went on";
        }
      });
}

// ---- The table ----

struct Reader {
  const char* name;
  Outcome (*run)(const std::string& path, uint32_t k);
  Bytes (*sound)();
  std::vector<size_t> (*words)(const Bytes&);
  // The lines that the reader's fatal paths end the program with; none if it has none.
  std::vector<std::string_view> fatal = {};
  void (*reseal)(Bytes&) = nullptr;  // mends a checksum
  const char* file_name = "INPUT.DAT";
};

void PrintTo(const Reader& r, std::ostream* os) {
  *os << r.name;
}

const Reader kReaders[] = {
    {.name = "pcx256_demo",
     .run = run_pcx256_demo,
     .sound = pcx256_demo_file,
     .words = pcx256_words},
    {.name = "pcx256_cutter",
     .run = run_pcx256_cutter,
     .sound = pcx256_cutter_file,
     .words = pcx256_words,
     .fatal = {"Runtime error "}},
    {.name = "pcxkit_planar", .run = run_pcxkit, .sound = pcx16_planar_file, .words = pcx16_words},
    {.name = "pcxkit_packed", .run = run_pcxkit, .sound = pcx16_packed_file, .words = pcx16_words},
    {.name = "ega_pcx16",
     .run = run_ega_pcx16,
     .sound = ega_pcx16_file,
     .words = ega_pcx16_words,
     .fatal = {"File not found :", "Not enough memory."}},
    {.name = "sprites256",
     .run = run_sprites,
     .sound = sprite_file,
     .words = sprite_words,
     .fatal = {"File not found ", "Reading error in ", "Too many sprites in ",
               "Not enough memory :"}},
    {.name = "bgi_driver",
     .run = run_driver,
     .sound = driver_file,
     .words = driver_words,
     .reseal = reseal_driver,
     .file_name = "EGAVGA.BGI"},
};

class DamagedInput : public ::testing::TestWithParam<Reader> {
 protected:
  // Case k of the reader on a machine of its own; "" when it behaved.
  std::string run_case(const Bytes& file, uint32_t k, Outcome* out = nullptr) {
    const Reader& r = GetParam();
    const std::string path = dir_.file(r.file_name);
    sprite_test::write_file(path, file);
    TestMachine t;
    const Outcome o = r.run(path, k);
    if (out) *out = o;
    longest_ns_ = std::max(longest_ns_, t.m.clock.now_ns);
    if (!o.fault.empty()) return o.fault;
    const std::string& said = t.m.output();
    if (o.ended && std::none_of(r.fatal.begin(), r.fatal.end(), [&](std::string_view line) {
          return said.find(line) != std::string::npos;
        }))
      return "ended the program with \"" + said + "\"";
    if (t.m.clock.now_ns >= kVirtualTimeLimitNs)
      return "took " + std::to_string(t.m.clock.now_ns) + " ns of virtual time";
    return "";
  }
  pc::test::TempDir dir_;
  uint64_t longest_ns_ = 0;  // of virtual time, over the cases run
};

TEST(SoundFiles, ThePictureHasACountByteAtTheEndOfTheFirstLoad) {
  const Bytes b = pcx256_file(kPicWidth);
  EXPECT_EQ(b[128 + 9999], 0xC2);
  EXPECT_GT(b.size(), 128 + 10000 + 769u);
}

TEST_P(DamagedInput, TheSoundFileIsReadWhole) {
  Outcome o;
  EXPECT_EQ(run_case(GetParam().sound(), 0, &o), "");
  EXPECT_FALSE(o.ended);
  EXPECT_TRUE(o.whole);
}

TEST_P(DamagedInput, NoDamageTakesTheReaderOutsideItsBuffers) {
  const Reader& r = GetParam();
  const Bytes sound = r.sound();
  const std::vector<size_t> words = r.words(sound);
  uint32_t whole = 0, ended = 0;
  for (uint32_t k = 0; k < kCasesPerReader; ++k) {
    const Damage d = damaged(sound, words, r.reseal, k);
    Outcome o;
    ASSERT_EQ(run_case(d.bytes, k, &o), "") << "case " << k << ":" << d.what;
    whole += o.whole;
    ended += o.ended;
  }
  // Damage that no reader notices, or that every reader stops at, would test little.
  EXPECT_GT(whole, 0u);
  EXPECT_LT(whole, kCasesPerReader);
  std::printf("%s: %u cases, %u read whole, %u ended the program, the longest in %u ms\n", r.name,
              kCasesPerReader, whole, ended, unsigned(longest_ns_ / 1'000'000));
}

INSTANTIATE_TEST_SUITE_P(Readers, DamagedInput, ::testing::ValuesIn(kReaders),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
