// Every row of docs/bad-inputs.md, run: each row names a program and a bad input, and
// says what the program prints and the exit code it ends with. The programs run in a
// folder of their own that holds the run directory's files, changed as the row says;
// the output must hold the row's text (or be empty where the row says nothing), and
// the exit code must be the row's. A row without a set-up here, or a set-up without a
// row, fails too, so the table and the tests stay one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void spill(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The folder a program runs in, with the run directory's files.
class Scene {
 public:
  explicit Scene(const std::string& name) {
    dir_ = fs::path(testing::TempDir()) / ("bad-inputs-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& e : fs::directory_iterator(A000_RUN_DIR))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir_ / e.path().filename());
  }
  ~Scene() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path at(const std::string& name) const { return dir_ / name; }

  void remove(const std::string& name) { fs::remove_all(at(name)); }
  void folder(const std::string& name) {
    remove(name);
    fs::create_directory(at(name));
  }
  void read_only(const std::string& name) { chmod(at(name).c_str(), 0444); }
  void put(const std::string& name, const Bytes& b) { spill(at(name), b); }
  void cut(const std::string& name, size_t n) {
    Bytes b = slurp(at(name));
    b.resize(std::min(b.size(), n));
    put(name, b);
  }
  void word(const std::string& name, size_t at_offset, uint16_t v) {
    Bytes b = slurp(at(name));
    b[at_offset] = uint8_t(v);
    b[at_offset + 1] = uint8_t(v >> 8);
    put(name, b);
  }
  void byte(const std::string& name, size_t at_offset, uint8_t v) {
    Bytes b = slurp(at(name));
    b[at_offset] = v;
    put(name, b);
  }
  void full_disk(const std::string& name) { fs::create_symlink("/dev/full", at(name)); }
  void jpeg(const std::string& name) {
    fs::copy_file(fs::path(A000_SOURCE_DIR) / "tests/bad_inputs/red.jpg", at(name),
                  fs::copy_options::overwrite_existing);
  }
  void copy(const std::string& from, const std::string& to) {
    fs::copy_file(at(from), at(to), fs::copy_options::overwrite_existing);
  }

  struct Ran {
    int code = -1;
    std::string said;  // standard output and standard error
  };
  Ran run(const std::string& program, const std::string& args, const std::string& env) const {
    const std::string out = (dir_.parent_path() / (dir_.filename().string() + ".out")).string();
    const std::string command = "cd '" + dir_.string() + "' && A000_DISPLAY=none " + env + " " +
                                A000_BIN_DIR + "/" + program + " " + args + " >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    Ran r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ""};
    const Bytes said = slurp(out);
    r.said.assign(said.begin(), said.end());
    fs::remove(out);
    return r;
  }

 private:
  fs::path dir_;
};

struct SetUp {
  std::string args;
  std::function<void(Scene&)> prepare = [](Scene&) {};
  std::string env = "";
};

std::string many(char c, size_t n) {
  return std::string(n, c);
}

// Seventeen records of one pixel each: one more than a set has room for.
Bytes seventeen_records() {
  Bytes b;
  for (int i = 0; i < 17; ++i) b.insert(b.end(), {5, 0, 1, 0, 1, 0, 7});
  return b;
}
Bytes tall_and_wide() {
  Bytes b;
  for (const auto& [w, h] : {std::pair{1, 32761}, std::pair{32761, 1}}) {
    b.insert(b.end(), {0xFD, 0x7F, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)});
    b.resize(b.size() + 32761, 7);
  }
  return b;
}
// Byte-per-pixel records of 2045 x 1 and 1 x 4093, then 70 without pixels.
Bytes long_and_thin() {
  Bytes b;
  for (const auto& [w, h] : {std::pair{2045, 1}, std::pair{1, 4093}}) {
    const int length = 4 + w * h;
    b.insert(b.end(), {uint8_t(length), uint8_t(length >> 8), uint8_t(w), uint8_t(w >> 8),
                       uint8_t(h), uint8_t(h >> 8)});
    b.resize(b.size() + size_t(w * h), 7);
  }
  for (int i = 0; i < 70; ++i) b.insert(b.end(), {4, 0, 0, 0, 0, 0});
  return b;
}

// PCX header words and bytes: the window's right edge at 8, HRes at 12, VRes at 14,
// NPlanes at 65, BytesPerLine at 66.
const std::map<std::string, SetUp>& set_ups() {
  static const std::map<std::string, SetUp> s = [] {
    std::map<std::string, SetUp> m;
    const auto header = [&](const std::string& program, const std::string& picture,
                            const std::string& args) {
      const std::string what = program + "|" + picture;
      const auto w = [=](size_t at, uint16_t v) {
        return SetUp{args, [=](Scene& sc) { sc.word(picture, at, v); }};
      };
      m[what + " HRes 0"] = w(12, 0);
      m[what + " HRes FFFFh"] = w(12, 0xFFFF);
      m[what + " VRes 0"] = w(14, 0);
      m[what + " VRes FFFFh"] = w(14, 0xFFFF);
      m[what + " BytesPerLine 0"] = w(66, 0);
      m[what + " BytesPerLine FFFFh"] = w(66, 0xFFFF);
      m[what + " window right edge 0"] = w(8, 0);
      m[what + " window right edge FFFFh"] = w(8, 0xFFFF);
      m[what + " NPlanes 0"] = {args, [=](Scene& sc) { sc.byte(picture, 65, 0); }};
      m[what + " NPlanes FFh"] = {args, [=](Scene& sc) { sc.byte(picture, 65, 0xFF); }};
    };

    // vgademo reads MADGAM.PCX, ILOVEU.PCX and MOUSE256.SPR.
    const std::string spr = "MOUSE256.SPR", pic = "MADGAM.PCX";
    m["vgademo|MOUSE256.SPR missing"] = {"", [=](Scene& sc) { sc.remove(spr); }};
    m["vgademo|MOUSE256.SPR a folder"] = {"", [=](Scene& sc) { sc.folder(spr); }};
    m["vgademo|MOUSE256.SPR read-only"] = {"", [=](Scene& sc) { sc.read_only(spr); }};
    m["vgademo|MOUSE256.SPR empty"] = {"", [=](Scene& sc) { sc.put(spr, {}); }};
    m["vgademo|MOUSE256.SPR cut inside a record"] = {"", [=](Scene& sc) { sc.cut(spr, 100); }};
    m["vgademo|MOUSE256.SPR length word 2, below the 4 of Width and Height"] = {
        "", [=](Scene& sc) {
          sc.put(spr, {2, 0, 1, 0});
        }};
    m["vgademo|MOUSE256.SPR of 17 records, past the set's room of 16"] = {
        "", [=](Scene& sc) { sc.put(spr, seventeen_records()); }};
    m["vgademo|MADGAM.PCX missing"] = {"", [=](Scene& sc) { sc.remove(pic); }};
    m["vgademo|MADGAM.PCX a folder"] = {"", [=](Scene& sc) { sc.folder(pic); }};
    m["vgademo|MADGAM.PCX read-only"] = {"", [=](Scene& sc) { sc.read_only(pic); }};
    m["vgademo|MADGAM.PCX empty"] = {"", [=](Scene& sc) { sc.put(pic, {}); }};
    m["vgademo|MADGAM.PCX cut to 5000 bytes"] = {"", [=](Scene& sc) { sc.cut(pic, 5000); }};
    m["vgademo|MADGAM.PCX a JPEG"] = {"", [=](Scene& sc) { sc.jpeg(pic); }};
    header("vgademo", pic, "");
    m["vgademo|A000_HEAP=x"] = {"", {}, "A000_HEAP=x"};
    m["vgademo|A000_SCRIPT with an unknown key"] = {
        "",
        [](Scene& sc) {
          sc.put("bad.txt", {'1', ' ', 'k', 'e', 'y', ' ', 'N', 'o', 'p', 'e'});
        },
        "A000_SCRIPT=bad.txt"};
    m["vgademo|A000_SCRIPT missing"] = {"", {}, "A000_SCRIPT=none.txt"};
    const auto script = [](std::string name, std::string text) {
      return [=](Scene& sc) { sc.put(name, Bytes(text.begin(), text.end())); };
    };
    const std::string zeros(64, '0');
    m["vgademo|A000_SCRIPT with a digest of 63 hex digits"] = {
        "", script("bad.txt", "5 expect " + zeros.substr(1) + "\n"), "A000_SCRIPT=bad.txt"};
    m["vgademo|A000_SCRIPT with an expect before the first screen"] = {
        "", script("early.txt", "0 expect " + zeros + "\n"), "A000_SCRIPT=early.txt"};
    m["vgademo|A000_SCRIPT recorded with egademo"] = {
        "", script("other.txt", "# a000 input script\n# program: egademo\n# version: v1\n"),
        "A000_SCRIPT=other.txt"};
    m["vgademo|A000_SCRIPT recorded by another version"] = {
        "", script("old.txt", "# a000 input script\n# program: vgademo\n# version: v0.1-old\n"),
        "A000_SCRIPT=old.txt"};
    m["vgademo|A000_SCRIPT whose header has no version"] = {
        "", script("half.txt", "# a000 input script\n# program: vgademo\n1 key a\n"),
        "A000_SCRIPT=half.txt"};
    m["vgademo|A000_SCRIPT a folder"] = {"", [](Scene& sc) { sc.folder("scripts"); },
                                         "A000_SCRIPT=scripts"};

    // framecut256 PIC spr
    const std::string s256 = "SHEET256.PCX", a256 = "SHEET256.PCX spr";
    m["framecut256|picture missing"] = {"NONE.PCX spr"};
    m["framecut256|picture a folder"] = {"DIR.PCX spr", [](Scene& sc) { sc.folder("DIR.PCX"); }};
    m["framecut256|picture read-only"] = {a256, [=](Scene& sc) { sc.read_only(s256); }};
    m["framecut256|picture empty"] = {a256, [=](Scene& sc) { sc.put(s256, {}); }};
    m["framecut256|picture a JPEG"] = {a256, [=](Scene& sc) { sc.jpeg(s256); }};
    m["framecut256|picture cut to 5000 bytes"] = {a256, [=](Scene& sc) { sc.cut(s256, 5000); }};
    header("framecut256", s256, a256);
    m["framecut256|picture name of 300 characters"] = {many('n', 300) + " spr"};
    m["framecut256|sprite name of 300 characters"] = {s256 + " " + many('n', 300)};
    m["framecut256|sprite file on a full disk"] = {s256 + " full",
                                                   [](Scene& sc) { sc.full_disk("A_full"); }};
    m["framecut256|sprite file read-only"] = {s256 + " ro", [](Scene& sc) {
                                                sc.put("A_ro", {});
                                                sc.read_only("A_ro");
                                              }};
    m["framecut256|sprite file in a missing folder"] = {s256 + " 'nowhere\\spr'"};

    // framecut16 PIC spr, with EGAVGA.BGI
    const std::string s16 = "SHEET16.PCX", a16 = "SHEET16.PCX spr", bgi = "EGAVGA.BGI";
    m["framecut16|picture missing"] = {"NONE.PCX spr"};
    m["framecut16|picture a folder"] = {"DIR.PCX spr", [](Scene& sc) { sc.folder("DIR.PCX"); }};
    m["framecut16|picture empty"] = {a16, [=](Scene& sc) { sc.put(s16, {}); }};
    m["framecut16|picture a JPEG"] = {a16, [=](Scene& sc) { sc.jpeg(s16); }};
    m["framecut16|picture cut to 3000 bytes"] = {a16, [=](Scene& sc) { sc.cut(s16, 3000); }};
    m["framecut16|a 256-colour picture"] = {"SHEET256.PCX spr"};
    header("framecut16", s16, a16);
    m["framecut16|EGAVGA.BGI missing"] = {a16, [=](Scene& sc) { sc.remove(bgi); }};
    m["framecut16|EGAVGA.BGI a folder"] = {a16, [=](Scene& sc) { sc.folder(bgi); }};
    m["framecut16|EGAVGA.BGI empty"] = {a16, [=](Scene& sc) { sc.put(bgi, {}); }};
    m["framecut16|EGAVGA.BGI cut to 20 bytes"] = {a16, [=](Scene& sc) { sc.cut(bgi, 20); }};
    m["framecut16|sprite name of 48 characters"] = {s16 + " " + many('n', 48)};
    m["framecut16|sprite file on a full disk"] = {s16 + " full",
                                                  [](Scene& sc) { sc.full_disk("A_full"); }};
    m["framecut16|sprite file read-only"] = {s16 + " ro", [](Scene& sc) {
                                               sc.put("A_ro", {});
                                               sc.read_only("A_ro");
                                             }};

    // pcxconv IN OUT
    m["pcxconv|input missing"] = {"NONE.PCX out.png"};
    m["pcxconv|input a folder"] = {"DIR.PCX out.png", [](Scene& sc) { sc.folder("DIR.PCX"); }};
    m["pcxconv|input name of 300 characters"] = {many('n', 300) + ".PCX out.png"};
    m["pcxconv|an empty file"] = {"E.PCX out.png", [](Scene& sc) { sc.put("E.PCX", {}); }};
    m["pcxconv|a JPEG"] = {"red.jpg out.png", [](Scene& sc) { sc.jpeg("red.jpg"); }};
    m["pcxconv|a JPEG named .png"] = {"red.png out.PCX", [](Scene& sc) { sc.jpeg("red.png"); }};
    m["pcxconv|an empty file named .png"] = {"e.png out.PCX",
                                             [](Scene& sc) { sc.put("e.png", {}); }};
    m["pcxconv|a PNG cut to 300 bytes"] = {"CUT.png out.PCX", [](Scene& sc) {
                                             sc.run("pcxconv", "SHEET16.PCX CUT.png", "");
                                             sc.cut("CUT.png", 300);
                                           }};
    m["pcxconv|a 256-colour PCX cut to 5000 bytes"] = {
        "SHEET256.PCX out.png", [](Scene& sc) { sc.cut("SHEET256.PCX", 5000); }};
    m["pcxconv|a 16-colour PCX cut to 3000 bytes"] = {
        "SHEET16.PCX out.png", [](Scene& sc) { sc.cut("SHEET16.PCX", 3000); }};
    header("pcxconv", s256, a256 + ".png");
    m["pcxconv|output a folder"] = {"SHEET16.PCX DIR.png", [](Scene& sc) { sc.folder("DIR.png"); }};
    m["pcxconv|output in a missing folder"] = {"SHEET16.PCX nowhere/out.png"};
    m["pcxconv|output on a full disk"] = {"SHEET16.PCX full.png",
                                          [](Scene& sc) { sc.full_disk("full.png"); }};
    m["pcxconv|output name of 300 characters"] = {"SHEET16.PCX " + many('n', 300) + ".png"};
    // pcxconv --palette FILE IN OUT: palette files it cannot use
    const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    const std::string pal = "SHEET256.PCX out.png";
    m["pcxconv|palette file missing"] = {"--palette NONE.pal " + pal};
    m["pcxconv|palette file a folder"] = {"--palette D.pal " + pal,
                                          [](Scene& sc) { sc.folder("D.pal"); }};
    m["pcxconv|palette file empty"] = {"--palette E.pal " + pal,
                                       [](Scene& sc) { sc.put("E.pal", {}); }};
    m["pcxconv|palette file of one colour"] = {"--palette one.gpl " + pal, [=](Scene& sc) {
                                                 sc.put("one.gpl", text("GIMP Palette\n0 0 0 k\n"));
                                               }};
    m["pcxconv|palette file of 301 colours"] = {"--palette many.hex " + pal, [=](Scene& sc) {
                                                  std::string lines = "ffffff\n";
                                                  for (int i = 0; i < 300; ++i) lines += "000000\n";
                                                  sc.put("many.hex", text(lines));
                                                }};
    m["pcxconv|JASC palette cut short"] = {"--palette cut.pal " + pal, [=](Scene& sc) {
                                             sc.put("cut.pal", text("JASC-PAL\n0100\n16\n0 0 0\n"));
                                           }};
    m["pcxconv|JASC palette with a red of 300"] = {
        "--palette big.pal " + pal,
        [=](Scene& sc) { sc.put("big.pal", text("JASC-PAL\n0100\n2\n300 0 0\n0 0 0\n")); }};
    m["pcxconv|RIFF palette whose count is FFFFh"] = {
        "--palette riff.pal " + pal, [=](Scene& sc) {
          sc.put("riff.pal",
                 text(std::string("RIFF\x10\0\0\0PAL data\x04\0\0\0\0\x03\xff\xff", 24)));
        }};
    m["pcxconv|colour table of 700 bytes"] = {
        "--palette t.act " + pal, [=](Scene& sc) { sc.put("t.act", Bytes(700, 0x41)); }};
    m["pcxconv|palette from a 256-colour PCX cut to 3000 bytes"] = {
        "--palette c.pcx " + pal, [](Scene& sc) {
          sc.copy("SHEET256.PCX", "c.pcx");
          sc.cut("c.pcx", 3000);
        }};

    // sprview SPRITES OUT.png
    m["sprview|input missing"] = {"NONE.SPR out.png"};
    m["sprview|input a folder"] = {"DIR.SPR out.png", [](Scene& sc) { sc.folder("DIR.SPR"); }};
    m["sprview|an empty file"] = {"E.SPR out.png", [](Scene& sc) { sc.put("E.SPR", {}); }};
    m["sprview|a file cut inside a record"] = {spr + " out.png",
                                               [=](Scene& sc) { sc.cut(spr, 100); }};
    m["sprview|length word 2, below the record head"] = {spr + " out.png", [=](Scene& sc) {
                                                           sc.put(spr, {2, 0, 1, 0});
                                                         }};
    m["sprview|a JPEG"] = {"red.jpg out.png", [](Scene& sc) { sc.jpeg("red.jpg"); }};
    m["sprview|records of 1 x 32761 and 32761 x 1"] = {
        spr + " out.png", [=](Scene& sc) { sc.put(spr, tall_and_wide()); }};
    m["sprview|records of 2045 x 1 and 1 x 4093 and 70 empty ones"] = {
        spr + " out.png", [=](Scene& sc) { sc.put(spr, long_and_thin()); }};
    m["sprview|output a folder"] = {spr + " DIR.png", [](Scene& sc) { sc.folder("DIR.png"); }};
    m["sprview|output on a full disk"] = {spr + " full.png",
                                          [](Scene& sc) { sc.full_disk("full.png"); }};
    m["sprview|output name of 300 characters"] = {spr + " " + many('n', 300) + ".png"};
    m["sprview|palette picture a JPEG"] = {"--palette red.jpg " + spr + " out.png",
                                           [](Scene& sc) { sc.jpeg("red.jpg"); }};
    m["sprview|palette picture empty"] = {"--palette E.PCX " + spr + " out.png",
                                          [](Scene& sc) { sc.put("E.PCX", {}); }};
    return m;
  }();
  return s;
}

struct Row {
  std::string program, input, says;  // says: the first line, in backticks; "" for nothing
  int code = 0;
  std::string key() const { return program + "|" + input; }
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << r.key();
}

// The rows of the document's tables: "| program | bad input | says | exit code |".
std::vector<Row> rows() {
  std::ifstream in(fs::path(A000_SOURCE_DIR) / "docs/bad-inputs.md");
  std::vector<Row> found;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    std::stringstream cut(line.substr(1));
    for (std::string cell; std::getline(cut, cell, '|');) {
      const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    if (cells.size() < 4) continue;
    const auto unquote = [](const std::string& c) {
      return c.size() >= 2 && c.front() == '`' && c.back() == '`' ? c.substr(1, c.size() - 2)
                                                                  : std::string();
    };
    found.push_back({unquote(cells[0]), cells[1], unquote(cells[2]), std::stoi(cells[3])});
  }
  return found;
}

class BadInput : public ::testing::TestWithParam<Row> {};

TEST_P(BadInput, SaysWhatTheTableSaysAndEndsWithItsCode) {
  const Row& row = GetParam();
  const auto found = set_ups().find(row.key());
  ASSERT_NE(found, set_ups().end()) << "no set-up for the row " << row.key();
  std::string name = row.key();
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  Scene scene(name.substr(0, 100));
  if (found->second.prepare) found->second.prepare(scene);
  const Scene::Ran ran = scene.run(row.program, found->second.args, found->second.env);
  EXPECT_EQ(ran.code, row.code) << ran.said;
  // The first line, without its line end and the blanks before it (several of the
  // system's messages end in one); a row's "…" stands for the rest of a long line.
  std::string line = ran.said.substr(0, ran.said.find_first_of("\r\n"));
  line.erase(line.find_last_not_of(' ') + 1);
  const std::string more = "…";
  if (row.says.rfind(more, 0) == 0) {
    const std::string tail = row.says.substr(more.size());
    EXPECT_TRUE(line.size() >= tail.size() && line.ends_with(tail)) << ran.said;
  } else if (row.says.ends_with(more)) {
    EXPECT_EQ(line.rfind(row.says.substr(0, row.says.size() - more.size()), 0), 0u) << ran.said;
  } else {
    EXPECT_EQ(line, row.says) << ran.said;
  }
  if (row.says.empty()) {
    EXPECT_EQ(ran.said, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(rows()), [](const auto& p) {
  std::string n = p.param.key();
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

TEST(BadInputs, EverySetUpHasItsRow) {
  std::vector<std::string> keys;
  for (const Row& r : rows()) keys.push_back(r.key());
  for (const auto& [key, set_up] : set_ups())
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << "no row for " << key;
}

}  // namespace
