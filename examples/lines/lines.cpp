#include "program/program.h"
#include "vga/screen256.h"

int main(int argc, char** argv) {
  return pc::run_program(argc, argv, "lines", [](std::span<char*>) {
    if (!vga::InitScreen256()) return 0;  // no VGA
    vga::InitVBlocks();
    auto& palette = vga::screen256().ScreenPalette;
    for (int i = 0; i < 64; ++i) palette[size_t(i) * 3] = uint8_t(i);  // 64 reds
    vga::ShowPalette256();
    for (int16_t i = 0; i < 64; ++i) vga::Line256(0, 0, 319, int16_t(i * 3), uint8_t(i));
    pc::crt_readkey();  // a window waits for a key; headless, the wait ends at once
    vga::CloseScreen256();
    return 0;
  });
}
