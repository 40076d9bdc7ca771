// The BGI graphics library over the modelled EGA adapter: the 640x350, 16-colour,
// two-page mode (driver EGA, mode EGAHI) with the operations the programs here call,
// under the BGI's own names.
//
// Everything goes through the adapter as a BGI driver would: the mode set through
// int 10h, page and palette registers through their ports, and drawing as reads
// (latch loads) and writes of the active page at A000h/A800h with the set/reset and
// bit mask registers. Between calls the registers are at rest: write mode 0, read
// mode 0, rotate 0 with the replace function, set/reset disabled (and its value 0),
// bit mask FFh, and the map mask as found (FFh after initgraph).
//
// Coordinates are relative to the viewport's top-left corner; with clipping on no
// operation writes a pixel outside the viewport, and none ever writes outside the
// screen. Fill patterns are aligned to the screen: row y uses pattern byte y mod 8,
// bit 7 - x mod 8; a set bit takes the fill colour, a clear bit the background 0.
//
// initgraph loads the driver file EGAVGA.BGI (driver_file.h). When that fails,
// graphresult tells why and the first drawing call ends the program with one line
// naming the file (exit code 1), as a program that ignores the result would expect;
// for a missing file a second line on standard error says where the file is.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace bgi {

// Drivers and modes.
inline constexpr int DETECT = 0;
inline constexpr int EGA = 3;
inline constexpr int EGAHI = 1;  // 640x350, 16 colours, two pages

// graphresult codes.
inline constexpr int grOk = 0;
inline constexpr int grNoInitGraph = -1;
inline constexpr int grNotDetected = -2;
inline constexpr int grFileNotFound = -3;
inline constexpr int grInvalidDriver = -4;
inline constexpr int grNoLoadMem = -5;
inline constexpr int grFontNotFound = -8;
inline constexpr int grInvalidMode = -10;
inline constexpr int grError = -11;

// Fill styles. 2..11 are hatches of our own design; USER_FILL is setfillpattern's.
inline constexpr int EMPTY_FILL = 0;
inline constexpr int SOLID_FILL = 1;
inline constexpr int LINE_FILL = 2;
inline constexpr int LTSLASH_FILL = 3;
inline constexpr int SLASH_FILL = 4;
inline constexpr int BKSLASH_FILL = 5;
inline constexpr int LTBKSLASH_FILL = 6;
inline constexpr int HATCH_FILL = 7;
inline constexpr int XHATCH_FILL = 8;
inline constexpr int INTERLEAVE_FILL = 9;
inline constexpr int WIDE_DOT_FILL = 10;
inline constexpr int CLOSE_DOT_FILL = 11;
inline constexpr int USER_FILL = 12;

// Line styles and widths. Any width but THICK_WIDTH draws one pixel wide (so the
// width 0 that some programs set gives thin lines).
inline constexpr int SOLID_LINE = 0;
inline constexpr int DOTTED_LINE = 1;
inline constexpr int CENTER_LINE = 2;
inline constexpr int DASHED_LINE = 3;
inline constexpr int USERBIT_LINE = 4;
inline constexpr int NORM_WIDTH = 1;
inline constexpr int THICK_WIDTH = 3;

// Text: the 8x8 code page 866 font, horizontal or vertical (reading upwards).
inline constexpr int DEFAULT_FONT = 0;
inline constexpr int HORIZ_DIR = 0;
inline constexpr int VERT_DIR = 1;

using FillPattern = std::array<uint8_t, 8>;  // one byte per row, bit 7 leftmost

struct pointtype {
  int16_t x, y;
};

// Sets the mode and loads the driver file from pathtodriver (null or empty: the
// current directory). On failure *graphdriver receives the error code too.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
// Back to the text mode that was current before initgraph; a second call does nothing.
void closegraph();
// The code of the last failure (grOk if none), which is then cleared.
int graphresult();
// One line describing a graphresult code.
std::string_view grapherrormsg(int errorcode);
// After a message that the driver file was not found (grFileNotFound): one more line,
// on standard error, saying where the build wrote EGAVGA.BGI and where this program
// looks for it. The library calls it after its own message; a program that prints
// grapherrormsg itself calls it after that.
void explain_missing_driver_file();

void setvisualpage(int page);
void setactivepage(int page);
// DAC entry colornum takes red, green and blue (0..63) at once.
void setrgbpalette(int colornum, int red, int green, int blue);

void setcolor(int color);
void setfillstyle(int pattern, int color);
void setfillpattern(const FillPattern& upattern, int color);
void setlinestyle(int linestyle, unsigned upattern, int thickness);
void settextstyle(int font, int direction, int charsize);
void setviewport(int left, int top, int right, int bottom, int clip);

// Text from (x, y): horizontal text has its top-left corner there; vertical text,
// turned a quarter left, has its cell column from x to x + 7 and its rows from y
// down to y + 8 * length - 1, the first character at the bottom.
void outtextxy(int x, int y, std::string_view textstring);
// Filled with the fill style, no outline.
void bar(int left, int top, int right, int bottom);
// Filled with the fill style, closed and outlined in the colour and line style.
void fillpoly(int numpoints, const pointtype* polypoints);
// Arc from stangle to endangle (degrees, counter-clockwise from three o'clock) in the
// colour and line width; the line style's pattern does not apply to arcs.
void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius);
// Filled with the fill style and outlined in the colour.
void fillellipse(int x, int y, int xradius, int yradius);
// Colour of a pixel of the active page (0 off the screen).
unsigned getpixel(int x, int y);
void putpixel(int x, int y, int color);

}  // namespace bgi
