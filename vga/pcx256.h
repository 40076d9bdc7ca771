// Pcx256 of the VGA package (the demonstration's variant): pictures go to the
// current target of Screen256, colour 0 is written like any other, and file errors
// are not reported. See pcx256_reader.h for the decoder itself.
#pragma once

#include <string_view>

namespace vga {

// Decodes the picture into the current target; a missing or unreadable file writes nothing.
void LoadPcx256(std::string_view name);
// Reads the picture's palette into ScreenPalette and scales it to 6 bits; the DAC is
// not touched. A missing file or one too short for a palette leaves ScreenPalette as it was.
void LoadPalette256(std::string_view name);
void ScalePalette256();

}  // namespace vga
