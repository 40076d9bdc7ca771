// The palettes the demonstrations show where their sprites appear: egademo's pointer
// and bouncing sprites over TIMBER1.PCX, whose header palette it loads; vgademo's
// pointer over ILOVEU.PCX, whose 256 colours it shows.
#pragma once

#include <vector>

#include "tools/pcxfile/image.h"

namespace pcxconv {

std::vector<pcxfile::Rgb> egademo_palette();  // 16 colours
std::vector<pcxfile::Rgb> vgademo_palette();  // 256 colours

}  // namespace pcxconv
