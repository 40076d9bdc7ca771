// The PCX kit of the 16-colour cutter: puts a 16-colour PCX picture onto a page of
// the EGA screen. It offers one display type, 5, "EGA 640x350x16", whose mode the
// program has set beforehand (the kit never sets a mode).
//
// Pictures: version 0 to 5, run-length encoded, one to four bit planes of one bit
// each (colour bits of the planes a picture lacks are 0: netpbm writes three planes
// for eight colours or fewer), or one plane of four bits per pixel. The picture window (xmin..xmax,
// ymin..ymax) is drawn with its top-left pixel at (x, y) of the page, clipped to the screen, after
// the 16 colours of the header palette are loaded into the DAC entries that the
// colour numbers show (version 3, which has no palette, leaves the colours alone).
// The file is read through DOS into the buffer lent with PCXSETBUFFER, or into a
// small heap block of the kit's own for the length of the call.
//
// Every call returns 0 for success or one of the negative codes below. Between calls
// the adapter registers are at rest (map mask FFh, bit mask FFh).
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/types.h"

namespace pcxkit {

inline constexpr int16_t pcxSuccess = 0;
inline constexpr int16_t pcxErrBuffer = -1;     // no buffer, or one under 128 bytes
inline constexpr int16_t pcxErrDisplay = -2;    // display type not offered
inline constexpr int16_t pcxErrNoDisplay = -3;  // no display type selected yet
inline constexpr int16_t pcxErrOpen = -4;       // the file cannot be opened
inline constexpr int16_t pcxErrRead = -5;       // a read failed or the picture ends early
inline constexpr int16_t pcxErrNotPcx = -6;     // not a PCX picture
inline constexpr int16_t pcxErrColours = -7;    // a PCX picture, but not one of 16 colours
inline constexpr int16_t pcxErrPage = -8;       // no such page
inline constexpr int16_t pcxErrMemory = -9;     // no heap block for a buffer of its own

inline constexpr int16_t pcxEga640x350x16 = 5;

// The name of a display type in the kit's table, or empty when it offers none.
std::string_view PCXDISPLAYNAME(int16_t type);

int16_t PCXSETBUFFER(pc::FarPtr buffer, uint16_t size);
int16_t PCXSETDISPLAY(int16_t type);
int16_t PCXFILEDISPLAY(const char* name, int16_t x, int16_t y, int16_t page);

}  // namespace pcxkit
