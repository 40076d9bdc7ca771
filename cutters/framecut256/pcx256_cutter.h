// Pcx256 in the cutter's variant, over Mode13h: pictures go to the screen at
// A000h:0000h, colour 0 pixels are skipped, every file operation is checked (the
// first failure ends the program with its run-time error line and DOS error code),
// and LoadPalette256 ends by loading the DAC. See vga/pcx256_reader.h.
#pragma once

#include <string_view>

namespace framecut256 {

void LoadPcx256(std::string_view name);
void LoadPalette256(std::string_view name);
void ScalePalette256();

}  // namespace framecut256
