// A machine in mode 13h with the block table set up, as a program of the VGA package
// has it after start, and a folder for its files.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"
#include "vga/screen256.h"

namespace vga_test {

struct Screen {
  explicit Screen(pc::MachineConfig s = {}) : t(std::make_unique<TestMachine>(s)) {
    EXPECT_TRUE(vga::InitScreen256());
    vga::InitVBlocks();
  }
  pc::Machine& m() { return t->m; }
  uint8_t* video() { return t->m.adapter.bytes(); }
  uint8_t& pixel(int x, int y) { return video()[y * 320 + x]; }
  std::vector<uint8_t> screen_bytes() { return {video(), video() + 64000}; }
  uint8_t* ram(pc::FarPtr p) { return t->m.ram() + p.linear(); }
  // A file of the test's folder with these contents; its path.
  std::string file(const std::string& name, const std::vector<uint8_t>& contents) {
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(contents.data()), std::streamsize(contents.size()));
    return path;
  }

  std::unique_ptr<TestMachine> t;
  pc::test::TempDir dir;
};

}  // namespace vga_test
