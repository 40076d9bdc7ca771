/*
 * Checks the DOS file calls of the emulated machine against real files in a temporary directory.
 * The fixture makes that directory current, so the relative DOS names in the tests resolve inside
 * it. Data goes from machine memory at segment 3000h through a DOS handle to a host file, and the
 * tests then look from either side: at the result's value and error, or at the bytes on the host.
 * The later tests deal with one rule, that a create over a file with old contents may put off
 * cutting it, yet no old byte may show afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"

namespace fs = std::filesystem;

namespace {

// Members are destroyed in reverse order and only after TearDown: the machine t goes first, with
// the old working directory already restored, and dir_ goes last.
class Dos : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.file("Pics"));
    // The old directory has to be saved before the change, as the working directory belongs to the
    // whole process and later tests would inherit it.
    old_ = fs::current_path();
    fs::current_path(dir_.path());
    std::ofstream("Pics/KLUE.PCX") << "0123456789";
    std::ofstream("ro.dat") << "x";
    ::chmod("ro.dat", 0444);
    // Two names that differ only in case need a host file system that tells case apart; elsewhere
    // the second stream would overwrite the first.
    std::ofstream("Twin") << "1";
    std::ofstream("twin") << "2";
  }
  void TearDown() override { fs::current_path(old_); }
  pc::test::TempDir dir_;
  fs::path old_;
  TestMachine t;
};

// The lookup ignores case and gives back the host's own spelling, but an exact match wins, which
// is why "twin" is found while "TWIN" is ambiguous. The second argument lets the last part of the
// name be missing, as a create needs; the directory before it must still be found.
TEST_F(Dos, NamesFollowDosRules) {
  std::string host;
  EXPECT_TRUE(pc::resolve_dos_name("pics\\klue.pcx", false, host).ok());
  EXPECT_EQ(host, "Pics/KLUE.PCX");
  EXPECT_TRUE(pc::resolve_dos_name("C:PICS\\Klue.Pcx", false, host).ok());
  EXPECT_EQ(host, "Pics/KLUE.PCX");
  // Two entries differing only in case: neither is found by a third spelling.
  EXPECT_EQ(pc::resolve_dos_name("TWIN", false, host).error, 2);
  EXPECT_TRUE(pc::resolve_dos_name("twin", false, host).ok());
  // A new file in an existing directory keeps its spelling.
  EXPECT_TRUE(pc::resolve_dos_name("pics\\A_spr", true, host).ok());
  EXPECT_EQ(host, "Pics/A_spr");
}

// The numbers are the DOS error codes: 2 file not found, 3 path not found, 5 access denied, 6
// invalid handle, 12 invalid access mode; 0 means the open succeeded.
TEST_F(Dos, ErrorCodes) {
  struct Case {
    const char* name;
    uint8_t access;
    uint16_t error;
  };
  ::symlink("missing.pcx", "dangling");
  // Near neighbours get different codes: "Pics" is found but is a directory, so 5, while "Pics\"
  // has no file name after the path, so 3. A file used as a directory is also a bad path, and a
  // link to nowhere counts as a missing file.
  for (Case c :
       {Case{"missing.pcx", pc::kDosReadWrite, 2}, Case{"nodir\\x.pcx", pc::kDosReadWrite, 3},
        Case{"pics", pc::kDosReadWrite, 5}, Case{"ro.dat", pc::kDosReadWrite, 5},
        Case{"ro.dat", pc::kDosRead, 0},
        // Names that open as written, and ones that do not.
        Case{"Pics", pc::kDosRead, 5}, Case{"Pics\\", pc::kDosRead, 3}, Case{"", pc::kDosRead, 2},
        Case{"C:", pc::kDosRead, 2}, Case{"Pics\\KLUE.PCX", 3, 12},
        Case{"Pics\\KLUE.PCX\\x", pc::kDosRead, 3}, Case{"dangling", pc::kDosRead, 2},
        Case{"ro.dat", pc::kDosWrite, 5}, Case{".\\Pics\\..\\Pics\\KLUE.PCX", pc::kDosRead, 0},
        Case{"PICS\\klue.pcx", pc::kDosRead, 0}}) {
    const pc::DosResult r = pc::dos_open(c.name, c.access);
    EXPECT_EQ(r.error, c.error) << c.name;
    // Only a successful open holds a handle, and its value is then the handle number.
    if (r.ok()) pc::dos_close(uint16_t(r.value));
  }
  EXPECT_EQ(pc::dos_create("nodir\\new").error, 3);
  EXPECT_EQ(pc::dos_create("pics").error, 5);
  EXPECT_EQ(pc::dos_close(7).error, 6);
  EXPECT_EQ(pc::dos_read(42, {}, 1).error, 6);
}

// The read-only attribute is the owner's write bit, whoever runs the program (root
// included, which the host would let write anything).
TEST_F(Dos, ReadOnlyIsAFileWithoutTheOwnersWriteBit) {
  // In 0466 the group and others may write but the owner may not, so a check of any write bit at
  // all would wrongly let it through.
  for (mode_t mode : {0444, 0466, 0400}) {
    ::chmod("ro.dat", mode);
    EXPECT_EQ(pc::dos_open("ro.dat", pc::kDosReadWrite).error, 5) << std::oct << mode;
    EXPECT_EQ(pc::dos_open("ro.dat", pc::kDosWrite).error, 5) << std::oct << mode;
    EXPECT_EQ(pc::dos_create("ro.dat").error, 5) << std::oct << mode;
    const pc::DosResult r = pc::dos_open("ro.dat", pc::kDosRead);
    ASSERT_TRUE(r.ok()) << std::oct << mode;
    pc::dos_close(uint16_t(r.value));
  }
  ::chmod("ro.dat", 0644);
  const pc::DosResult w = pc::dos_open("ro.dat", pc::kDosReadWrite);
  EXPECT_TRUE(w.ok());
  pc::dos_close(uint16_t(w.value));
}

TEST_F(Dos, FifteenHandlesThenTooManyOpenFiles) {
  std::vector<uint16_t> handles;
  for (int i = 0; i < 15; ++i) {
    auto r = pc::dos_open("pics\\klue.pcx", pc::kDosRead);
    ASSERT_TRUE(r.ok()) << i;
    handles.push_back(uint16_t(r.value));
  }
  // The limit counts handles, not files: all fifteen are on the same file, and the sixteenth open
  // still fails.
  EXPECT_EQ(pc::dos_open("pics\\klue.pcx", pc::kDosRead).error, 4);
  for (uint16_t h : handles) EXPECT_TRUE(pc::dos_close(h).ok());
}

TEST_F(Dos, ReadSeekSizeWriteIntoModelMemory) {
  auto f = pc::dos_open("PICS\\KLUE.PCX");
  ASSERT_TRUE(f.ok());
  const auto h = uint16_t(f.value);
  EXPECT_EQ(pc::dos_size(h).value, 10u);
  EXPECT_EQ(pc::dos_seek(h, 7).value, 7u);
  // From position 7 of 10 only "789" is left, so asking for 100 bytes gives 3.
  auto r = pc::dos_read(h, pc::FarPtr{0x3000, 0}, 100);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.value, 3u);  // a short read is no error: learn how many came
  EXPECT_EQ(pc::peekb(pc::FarPtr{0x3000, 0}), '7');
  EXPECT_EQ(pc::peekb(pc::FarPtr{0x3000, 2}), '9');
  EXPECT_TRUE(pc::dos_close(h).ok());

  auto w = pc::dos_create("out.bin");
  ASSERT_TRUE(w.ok());
  // The refused read must leave memory alone, because the write below sends the same three bytes
  // and the file is expected to hold "789".
  EXPECT_EQ(pc::dos_read(uint16_t(w.value), pc::FarPtr{0x3000, 0}, 1).error, 5);  // write-only
  EXPECT_EQ(pc::dos_write(uint16_t(w.value), pc::FarPtr{0x3000, 0}, 3).value, 3u);
  pc::dos_close(uint16_t(w.value));
  std::ifstream in("out.bin");
  std::string back;
  in >> back;
  EXPECT_EQ(back, "789");
}

// A small file is read whole at its first read, seek or size, a larger one as the
// program goes: both answer with the same counts, positions and bytes, and a write
// through another handle is read back through one opened before it.
TEST_F(Dos, ASmallFileReadWholeAnswersAsTheFileItself) {
  const pc::FarPtr buf{0x3000, 0};
  // One size stands for a file read whole, and the other is one byte past that limit. The letters
  // repeat every 26 bytes, so the byte at offset 3 is 'd' in both.
  for (const uint32_t size : {10u, pc::kSnapshotBytes + 1}) {
    std::string bytes(size, ' ');
    for (uint32_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
    std::ofstream("f.dat", std::ios::binary) << bytes;
    const auto h = uint16_t(pc::dos_open("f.dat", pc::kDosRead).value);
    EXPECT_EQ(pc::dos_seek(h, 3).value, 3u) << size;
    EXPECT_EQ(pc::dos_read(h, buf, 4).value, 4u) << size;
    EXPECT_EQ(pc::peekb(buf), 'd') << size;
    EXPECT_EQ(pc::dos_seek(h, -1, 0).error, pc::kSeekError) << size;
    // The third argument is the origin: 0 the start, 1 the current position, 2 the end. After the
    // seek to 3 and a read of 4 the position is 7, and 7 - 2 = 5.
    EXPECT_EQ(pc::dos_seek(h, -2, 1).value, 5u) << size;  // the failed seek moved nothing
    EXPECT_EQ(pc::dos_seek(h, -4, 2).value, size - 4) << size;
    EXPECT_EQ(pc::dos_read(h, buf, 100).value, 4u) << size;
    EXPECT_EQ(pc::peekb(buf + 3), uint8_t(bytes[size - 1])) << size;
    EXPECT_EQ(pc::dos_read(h, buf, 100).value, 0u) << size;
    // Seeking past the end is allowed and does not grow the file: the read there gives 0 bytes and
    // the size stays the same.
    EXPECT_EQ(pc::dos_seek(h, 5, 2).value, size + 5) << size;
    EXPECT_EQ(pc::dos_read(h, buf, 100).value, 0u) << size;
    EXPECT_EQ(pc::dos_size(h).value, size) << size;

    EXPECT_EQ(pc::dos_seek(h, 0).value, 0u);
    // This read leaves h at position 1 with the file already read through it, so the write through
    // w that follows must reach what h answers next.
    EXPECT_EQ(pc::dos_read(h, buf, 1).value, 1u);
    const auto w = uint16_t(pc::dos_open("f.dat", pc::kDosReadWrite).value);
    pc::dos_seek(w, 1);
    pc::pokeb(buf, 'X');
    pc::pokeb(buf + 1, 'Y');
    EXPECT_EQ(pc::dos_write(w, buf, 2).value, 2u);
    pc::dos_close(w);
    // Reads into buf + 2 because buf still holds the X and Y that were written; reading over them
    // would prove nothing. The third byte is the file's untouched 'd'.
    EXPECT_EQ(pc::dos_read(h, buf + 2, 3).value, 3u) << size;
    EXPECT_EQ(pc::peekb(buf + 2), 'X') << size;
    EXPECT_EQ(pc::peekb(buf + 4), 'd') << size;
    EXPECT_TRUE(pc::dos_close(h).ok());
  }
}

// Goes straight to the host file, past the machine's handles. A missing file gives an empty
// string, just like an empty one.
std::string bytes_of(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Log {  // the results of DOS calls in the order they were made
  std::string text;
  // Each result becomes "value/error ", so a good write of three bytes logs "3/0 ". Since C++17
  // the left side of << is evaluated before the right, so a chain of calls runs in the order it is
  // written.
  Log& operator<<(pc::DosResult r) {
    text += std::to_string(r.value) + "/" + std::to_string(r.error) + " ";
    return *this;
  }
};

// A create over a file that has bytes opens it without cutting it, and cuts it to what
// was written once anything can see it: every case ends with the results and the bytes
// of the same steps over an empty file, whether the old bytes were more or fewer.
TEST_F(Dos, ACreateOverOldBytesEndsAsTheNewBytesAlone) {
  const pc::FarPtr buf{0x3000, 0};
  for (uint16_t i = 0; i < 8; ++i) pc::pokeb(buf + i, uint8_t('a' + i));
  // The upper-case name must find the existing out.bin, or the create would not be over old bytes
  // at all.
  auto create = [] { return uint16_t(pc::dos_create("OUT.BIN").value); };
  struct Case {
    const char* what;
    std::function<void(Log&)> steps;
    std::string bytes;
  };
  const Case cases[] = {
      {"written, closed",
       [&](Log& log) {
         const uint16_t h = create();
         log << pc::dos_write(h, buf, 3) << pc::dos_write(h, buf, 2) << pc::dos_close(h);
       },
       "abcab"},
      {"closed unwritten", [&](Log& log) { log << pc::dos_close(create()); }, ""},
      {"a seek past the end, then a write",
       [&](Log& log) {
         const uint16_t h = create();
         // The end has to be the new one at 3, not the old one at 20: two past it is 5, where 'h'
         // lands. The gap at 3 and 4 must read as zeros, not old digits.
         log << pc::dos_write(h, buf, 3) << pc::dos_seek(h, 2, 2) << pc::dos_write(h, buf + 7, 1)
             << pc::dos_close(h);
       },
       std::string("abc\0\0h", 6)},
      {"a seek back, then a write",
       [&](Log& log) {
         const uint16_t h = create();
         log << pc::dos_write(h, buf, 3) << pc::dos_seek(h, 1) << pc::dos_write(h, buf + 6, 1)
             << pc::dos_close(h);
       },
       "agc"},
      {"its size, then a write",
       [&](Log& log) {
         const uint16_t h = create();
         log << pc::dos_write(h, buf, 3) << pc::dos_size(h) << pc::dos_write(h, buf, 1)
             << pc::dos_close(h);
       },
       "abca"},
      {"read through a handle opened before",
       [&](Log& log) {
         const auto r = uint16_t(pc::dos_open("out.bin", pc::kDosRead).value);
         const uint16_t h = create();
         // The older handle must see just the two new bytes although it asks for 30. They go to
         // buf + 8, clear of the letters that the other cases write from.
         log << pc::dos_write(h, buf + 4, 2) << pc::dos_read(r, buf + 8, 30) << pc::dos_size(r)
             << pc::dos_write(h, buf, 1) << pc::dos_close(r) << pc::dos_close(h);
       },
       "efa"},
      {"opened again and written through that handle",
       [&](Log& log) {
         const uint16_t h = create();
         log << pc::dos_write(h, buf, 3);
         const auto w = uint16_t(pc::dos_open("out.bin", pc::kDosReadWrite).value);
         // Each handle keeps its own position: w appends 'f' at 3, then h, also at 3, overwrites
         // it with 'a'.
         log << pc::dos_seek(w, 0, 2) << pc::dos_write(w, buf + 5, 1) << pc::dos_write(h, buf, 1)
             << pc::dos_close(w) << pc::dos_close(h);
       },
       "abca"},
      {"written through a handle opened before",
       [&](Log& log) {
         const auto w = uint16_t(pc::dos_open("out.bin", pc::kDosReadWrite).value);
         // The position 5 survives the create that empties the file, so the later write through w
         // leaves zeros from 2 to 4.
         log << pc::dos_seek(w, 5);
         const uint16_t h = create();
         log << pc::dos_write(h, buf, 2) << pc::dos_write(w, buf + 5, 1) << pc::dos_close(h)
             << pc::dos_close(w);
       },
       std::string("ab\0\0\0f", 6)},
      {"another file created",
       [&](Log& log) {
         const uint16_t h = create();
         log << pc::dos_write(h, buf, 2);
         // The first run creates other.bin anew, while later runs find it with a byte from the run
         // before, so then both files have old contents.
         const auto o = uint16_t(pc::dos_create("other.bin").value);
         log << pc::dos_write(o, buf, 1) << pc::dos_write(h, buf, 1) << pc::dos_close(o)
             << pc::dos_close(h);
       },
       "aba"},
      {"left open at the machine's end",
       [&](Log& log) {
         log << pc::dos_write(create(), buf, 2);
         pc::machine().dos.close_all();
       },
       "ab"},
  };
  // The empty file comes first because its log is the model for the other two. The 20 old bytes
  // are longer than any case's result, and the single "0" is shorter than all but the empty one.
  for (const Case& c : cases) {
    std::string over_empty;
    for (const char* old : {"", "0123456789ABCDEFGHIJ", "0"}) {
      std::ofstream("out.bin", std::ios::binary) << old;
      Log log;
      c.steps(log);
      EXPECT_EQ(bytes_of("out.bin"), c.bytes) << c.what << ", over " << old;
      if (*old == 0) over_empty = log.text;
      EXPECT_EQ(log.text, over_empty) << c.what << ", over " << old;
      pc::machine().dos.reset();
    }
  }
}

// A fatal end runs no destructor, and still leaves no old bytes after the new ones.
TEST_F(Dos, AFatalEndCutsTheFileBeingWritten) {
  std::ofstream("out.bin") << "0123456789";
  // The block runs in a child process, whose file the parent then reads from the shared directory.
  // Without the cut it would hold "a123456789".
  EXPECT_DEATH(
      {
        const auto h = uint16_t(pc::dos_create("out.bin").value);
        pc::pokeb(pc::FarPtr{0x3000, 0}, 'a');
        pc::dos_write(h, pc::FarPtr{0x3000, 0}, 1);
        pc::check(false, "stopped");
      },
      "stopped");
  EXPECT_EQ(bytes_of("out.bin"), "a");
}

// So does SIGTERM, which still ends the process as it would.
TEST_F(Dos, SigtermCutsTheFileBeingWritten) {
  std::ofstream("out.bin") << "0123456789";
  // The handler is installed in the child only. The expected status is death by the signal itself,
  // so a handler that cut the file and then exited normally would fail here.
  EXPECT_EXIT(
      {
        pc::cut_files_at_ending_signals();
        const auto h = uint16_t(pc::dos_create("out.bin").value);
        pc::pokeb(pc::FarPtr{0x3000, 0}, 'a');
        pc::dos_write(h, pc::FarPtr{0x3000, 0}, 1);
        raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(bytes_of("out.bin"), "a");
}

// Past the files that can wait to be cut, a create over old bytes cuts them at once.
TEST_F(Dos, ACreateWithNoRoomToCutLaterCutsAtOnce) {
  std::vector<std::unique_ptr<pc::Dos>> others;
  std::vector<uint16_t> handles;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "f" + std::to_string(i);
    std::ofstream(name) << "0123456789";
    others.push_back(std::make_unique<pc::Dos>(t.m.bus));
    const pc::DosResult r = others.back()->create(name);
    ASSERT_TRUE(r.ok()) << i;
    handles.push_back(uint16_t(r.value));
    // The host size shows when the cut happens: the first four files still have their 10 old bytes
    // after the create, and the fifth is already empty.
    EXPECT_EQ(fs::file_size(name), i < 4 ? 10u : 0u) << i;
  }
  // Early or late, the cut must give the same end: two bytes in each file once it is closed.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(others[i]->write(handles[i], pc::FarPtr{0x3000, 0}, 2).value, 2u);
    EXPECT_TRUE(others[i]->close(handles[i]).ok());
    EXPECT_EQ(fs::file_size("f" + std::to_string(i)), 2u) << i;
  }
}

// /dev/full is a Linux device that refuses every write for lack of space. DOS reports a full disk
// by a count below the one asked for, with no error code, so callers have to compare the counts.
TEST_F(Dos, AFullDiskIsAShortWriteNotAnError) {
  auto w = pc::dos_create("/dev/full");
  ASSERT_TRUE(w.ok());
  const pc::DosResult r = pc::dos_write(uint16_t(w.value), pc::FarPtr{0x3000, 0}, 94);
  EXPECT_TRUE(r.ok());
  EXPECT_LT(r.value, 94u);
  pc::dos_close(uint16_t(w.value));
}

}  // namespace
