// Snapshots: the shown screen as an indexed PNG whose pixel values are the colour
// numbers and whose palette is the colours shown, with a pHYs chunk for the 4:3
// monitor shape; 4 bits a pixel for a screen of 16 colours or fewer, else 8.
#pragma once

#include <string>

#include "machine/host_interface.h"
#include "machine/screen.h"

namespace pc {

void write_snapshot(const std::string& path, const ShownScreen& screen);  // throws HostError
ShownScreen read_snapshot(const std::string& path);                       // throws HostError

}  // namespace pc
