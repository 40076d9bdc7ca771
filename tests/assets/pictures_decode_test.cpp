// The demonstration pictures as the build draws them, decoded by the programs' own
// modelled decoders: the same indices and palette as the host-side reader gives.
#include <gtest/gtest.h>

#include <string>

#include "cutters/framecut16/pcxkit.h"
#include "machine/api.h"
#include "tools/pcxfile/pcx.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"

namespace {

std::string run_file(const char* name) {
  return std::string(A000_RUN_DIR) + "/" + name;
}

struct Fresh {
  Fresh() : scope(m) { m.capture_output(); }
  pc::Machine m;
  pc::MachineScope scope;
};

class Pictures256 : public ::testing::TestWithParam<const char*> {};

TEST_P(Pictures256, DecodeOnTheScreenAsTheyWereDrawn) {
  const pcxfile::IndexedImage drawn = pcxfile::read_pcx(run_file(GetParam()));
  Fresh f;
  ASSERT_TRUE(vga::InitScreen256());
  vga::InitVBlocks();
  vga::LoadPcx256(run_file(GetParam()));
  vga::LoadPalette256(run_file(GetParam()));
  ASSERT_EQ(drawn.width, 320);
  ASSERT_EQ(drawn.height, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(f.m.adapter.bytes()[y * 320 + x], drawn.at(x, y)) << x << "," << y;
  const auto& palette = vga::screen256().ScreenPalette;
  for (size_t i = 0; i < 256; ++i) {
    ASSERT_EQ(palette[i * 3], drawn.palette[i].r >> 2) << i;
    ASSERT_EQ(palette[i * 3 + 1], drawn.palette[i].g >> 2) << i;
    ASSERT_EQ(palette[i * 3 + 2], drawn.palette[i].b >> 2) << i;
  }
}

// Cases named by the file: MADGAM_PCX.
std::string file_name(const ::testing::TestParamInfo<const char*>& p) {
  std::string name = p.param;
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Vgademo, Pictures256,
                         ::testing::Values("MADGAM.PCX", "ILOVEU.PCX", "SHEET256.PCX"), file_name);

class Pictures16 : public ::testing::TestWithParam<const char*> {};

TEST_P(Pictures16, DecodeOnTheEgaScreenAsTheyWereDrawn) {
  const pcxfile::IndexedImage drawn = pcxfile::read_pcx(run_file(GetParam()));
  Fresh f;
  pc::Regs r;
  r.ax = 0x0010;
  pc::intr(0x10, r);
  const pc::FarPtr buffer = pc::getmem(20000);
  pcxkit::PCXSETBUFFER(buffer, 20000);
  ASSERT_EQ(pcxkit::PCXSETDISPLAY(pcxkit::pcxEga640x350x16), pcxkit::pcxSuccess);
  ASSERT_EQ(pcxkit::PCXFILEDISPLAY(run_file(GetParam()).c_str(), 0, 0, 0), pcxkit::pcxSuccess);
  ASSERT_EQ(drawn.width, 640);
  ASSERT_EQ(drawn.height, 350);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(f.m.adapter.planar_pixel(0, x, y), drawn.at(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Egademo, Pictures16,
                         ::testing::Values("NEW.PCX", "TIMBER1.PCX", "SHEET16.PCX"), file_name);

}  // namespace
