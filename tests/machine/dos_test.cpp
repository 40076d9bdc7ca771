#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"

namespace fs = std::filesystem;

namespace {

class Dos : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.file("Pics"));
    old_ = fs::current_path();
    fs::current_path(dir_.path());
    std::ofstream("Pics/KLUE.PCX") << "0123456789";
    std::ofstream("ro.dat") << "x";
    ::chmod("ro.dat", 0444);
    std::ofstream("Twin") << "1";
    std::ofstream("twin") << "2";
  }
  void TearDown() override { fs::current_path(old_); }
  pc::test::TempDir dir_;
  fs::path old_;
  TestMachine t;
};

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

TEST_F(Dos, ErrorCodes) {
  struct Case {
    const char* name;
    uint8_t access;
    uint16_t error;
  };
  ::symlink("missing.pcx", "dangling");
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
  EXPECT_EQ(pc::dos_open("pics\\klue.pcx", pc::kDosRead).error, 4);
  for (uint16_t h : handles) EXPECT_TRUE(pc::dos_close(h).ok());
}

TEST_F(Dos, ReadSeekSizeWriteIntoModelMemory) {
  auto f = pc::dos_open("PICS\\KLUE.PCX");
  ASSERT_TRUE(f.ok());
  const auto h = uint16_t(f.value);
  EXPECT_EQ(pc::dos_size(h).value, 10u);
  EXPECT_EQ(pc::dos_seek(h, 7).value, 7u);
  auto r = pc::dos_read(h, pc::FarPtr{0x3000, 0}, 100);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.value, 3u);  // a short read is no error: learn how many came
  EXPECT_EQ(pc::peekb(pc::FarPtr{0x3000, 0}), '7');
  EXPECT_EQ(pc::peekb(pc::FarPtr{0x3000, 2}), '9');
  EXPECT_TRUE(pc::dos_close(h).ok());

  auto w = pc::dos_create("out.bin");
  ASSERT_TRUE(w.ok());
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
  for (const uint32_t size : {10u, pc::kSnapshotBytes + 1}) {
    std::string bytes(size, ' ');
    for (uint32_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
    std::ofstream("f.dat", std::ios::binary) << bytes;
    const auto h = uint16_t(pc::dos_open("f.dat", pc::kDosRead).value);
    EXPECT_EQ(pc::dos_seek(h, 3).value, 3u) << size;
    EXPECT_EQ(pc::dos_read(h, buf, 4).value, 4u) << size;
    EXPECT_EQ(pc::peekb(buf), 'd') << size;
    EXPECT_EQ(pc::dos_seek(h, -1, 0).error, pc::kSeekError) << size;
    EXPECT_EQ(pc::dos_seek(h, -2, 1).value, 5u) << size;  // the failed seek moved nothing
    EXPECT_EQ(pc::dos_seek(h, -4, 2).value, size - 4) << size;
    EXPECT_EQ(pc::dos_read(h, buf, 100).value, 4u) << size;
    EXPECT_EQ(pc::peekb(buf + 3), uint8_t(bytes[size - 1])) << size;
    EXPECT_EQ(pc::dos_read(h, buf, 100).value, 0u) << size;
    EXPECT_EQ(pc::dos_seek(h, 5, 2).value, size + 5) << size;
    EXPECT_EQ(pc::dos_read(h, buf, 100).value, 0u) << size;
    EXPECT_EQ(pc::dos_size(h).value, size) << size;

    EXPECT_EQ(pc::dos_seek(h, 0).value, 0u);
    EXPECT_EQ(pc::dos_read(h, buf, 1).value, 1u);
    const auto w = uint16_t(pc::dos_open("f.dat", pc::kDosReadWrite).value);
    pc::dos_seek(w, 1);
    pc::pokeb(buf, 'X');
    pc::pokeb(buf + 1, 'Y');
    EXPECT_EQ(pc::dos_write(w, buf, 2).value, 2u);
    pc::dos_close(w);
    EXPECT_EQ(pc::dos_read(h, buf + 2, 3).value, 3u) << size;
    EXPECT_EQ(pc::peekb(buf + 2), 'X') << size;
    EXPECT_EQ(pc::peekb(buf + 4), 'd') << size;
    EXPECT_TRUE(pc::dos_close(h).ok());
  }
}

TEST_F(Dos, AFullDiskIsAShortWriteNotAnError) {
  auto w = pc::dos_create("/dev/full");
  ASSERT_TRUE(w.ok());
  const pc::DosResult r = pc::dos_write(uint16_t(w.value), pc::FarPtr{0x3000, 0}, 94);
  EXPECT_TRUE(r.ok());
  EXPECT_LT(r.value, 94u);
  pc::dos_close(uint16_t(w.value));
}

}  // namespace
