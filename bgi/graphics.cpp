// Start and end of graphics, the driver file, styles, pages, palette and pixels.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bgi/state.h"

namespace bgi {
namespace {

// The hatches are ours; only solid, empty and the user's pattern are relied on.
constexpr std::array<FillPattern, 12> kFillPatterns{{
    {0, 0, 0, 0, 0, 0, 0, 0},                          // EMPTY_FILL
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SOLID_FILL
    {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0},              // LINE_FILL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LTSLASH_FILL
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // SLASH_FILL
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // BKSLASH_FILL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // LTBKSLASH_FILL
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // HATCH_FILL
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // XHATCH_FILL
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // INTERLEAVE_FILL
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // WIDE_DOT_FILL
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CLOSE_DOT_FILL
}};

// Bit 15 is the first pixel of a line.
constexpr std::array<uint16_t, 4> kLineStyles{0xFFFF, 0xCCCC, 0xFF18, 0xF8F8};

// The only mode and geometry the drawing code is written for: the planar BIOS mode 10h.
bool drawable(const DriverMode& m) {
  // decode_driver_file checks only the form of the file, so a well-formed one can still describe a
  // mode that fails here; initgraph then reports grInvalidDriver.
  return m.bios_mode == pc::int10::kModeEga && m.width == kScreenWidth &&
         m.height == kScreenHeight && m.colours == 16 && m.pages == 2 &&
         m.page_segment_step == 0x800 && m.bytes_per_row == kRowBytes;
}

// A null or empty path leaves the bare file name, which DOS looks up in the current directory. A
// separator is added only where none ends the path: C:\BGI becomes C:\BGI\EGAVGA.BGI, while C:
// becomes C:EGAVGA.BGI, relative to that drive's current directory.
std::string driver_path_of(const char* path) {
  std::string dir = path ? path : "";
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  return dir + std::string(kDriverFileName);
}

// Reads the driver file through DOS into a heap block, as a driver is loaded.
int load_driver(const std::string& name, DriverFile& out) {
  const pc::DosResult open = pc::dos_open(name, pc::kDosRead);
  if (!open.ok()) return grFileNotFound;
  const auto handle = uint16_t(open.value);
  const uint32_t size = pc::dos_size(handle).value;
  // Checked before allocating, so a wrong file costs no heap; the limit of 128 bytes also makes
  // the narrowing of size to 16 bits below lossless.
  if (size == 0 || size > kDriverFileMaxBytes) {
    pc::dos_close(handle);
    return grInvalidDriver;
  }
  const auto block = pc::try_getmem(size);
  if (!block) {
    pc::dos_close(handle);
    return grNoLoadMem;
  }
  const pc::DosResult read = pc::dos_read(handle, *block, uint16_t(size));
  pc::dos_close(handle);
  std::vector<uint8_t> bytes(size);
  // The bytes are copied out and the block freed before the read is judged, so the failing paths
  // below have nothing left to release. out is written only on success.
  for (uint32_t i = 0; i < size; ++i) bytes[i] = pc::peekb(*block + uint16_t(i));
  pc::freemem(*block, size);
  if (!read.ok() || read.value != size) return grInvalidDriver;
  const auto file = decode_driver_file(bytes);
  if (!file) return grInvalidDriver;
  out = *file;
  return grOk;
}

}  // namespace

// Gate for calls that need the graphics mode: it returns only while graphics is active, and
// otherwise prints the reason and ends the program. The reason comes from start_error, not result,
// because graphresult clears result and the program may already have asked for it.
BgiState& drawing_state() {
  BgiState& s = state();
  if (s.active) return s;
  std::string why;
  switch (s.start_error) {
    case grFileNotFound:
      why = "driver file " + s.driver_path + " not found";
      break;
    case grInvalidDriver:
      why = s.driver_path + " is not a valid graphics driver file";
      break;
    case grNoLoadMem:
      why = "not enough memory to load " + s.driver_path;
      break;
    case grInvalidMode:
      why = "mode not offered by " + s.driver_path;
      break;
    case grNotDetected:
      why = "only the EGA driver (3) is offered by " + s.driver_path;
      break;
    default:
      why = "use initgraph";
      break;
  }
  pc::dos_print("BGI error: graphics not initialised (" + why + ")\r\n");
  if (s.start_error == grFileNotFound) explain_missing_driver_file();
  pc::halt(1);
}

namespace {

#ifdef A000_BGI_DRIVER_DIR
bool holds_driver_file(const std::string& dir) {
  struct stat st {};
  const std::string path = dir + "/" + std::string(kDriverFileName);
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where a copy of the driver file is on this machine, in words: the installed
// package's folder beside this program's, the build's run directory, or the folder
// the package was configured to install into; empty when none holds one.
std::string where_driver_file_is() {
  char exe[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, size_t(n));
    // Keeps the final slash, so the relative part can be appended directly.
    dir.erase(dir.find_last_of('/') + 1);
    dir += "../" A000_BGI_INSTALLED_DIR;
    char resolved[PATH_MAX];
    // realpath removes the ../ step, so the message shows a plain absolute folder.
    if (holds_driver_file(dir) && realpath(dir.c_str(), resolved))
      return std::string(" the package installs it in ") + resolved + ";";
  }
  if (holds_driver_file(A000_BGI_DRIVER_DIR))
    return std::string(" the build writes it into ") + A000_BGI_DRIVER_DIR + ";";
  if (holds_driver_file(A000_BGI_INSTALLED_FULL_DIR))
    return std::string(" the package installs it in ") + A000_BGI_INSTALLED_FULL_DIR + ";";
  return "";
}
#endif

}  // namespace

// Complements the message in drawing_state with host paths, on standard error. It relies on
// s.driver_path as initgraph last set it.
void explain_missing_driver_file() {
  const BgiState& s = state();
  std::string line(kDriverFileName);
  line += ":";
#ifdef A000_BGI_DRIVER_DIR
  line += where_driver_file_is();
#endif
  char cwd[4096];
  const std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
  // With no separator or drive colon the name is a bare one, so copying the file into the current
  // directory is enough; otherwise the full DOS path is shown along with the directory.
  const size_t cut = s.driver_path.find_last_of("\\/:");
  if (cut == std::string::npos) {
    line += " this program reads it from its current directory, " + here +
            " (copy it there, or run the program there)";
  } else {
    line += " this program reads it as " + s.driver_path + ", from the current directory " + here;
  }
  // After whatever the program has written to standard output.
  pc::machine().flush_stdout();
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Runs every check before touching the video mode, so a failed call leaves the screen and any
// graphics already active as they were. Failure is reported through graphresult and, if the
// pointer is given, through *graphdriver; success writes back the driver and mode chosen. Null
// pointers stand for EGA and EGAHI.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver) {
  BgiState& s = state();
  s.driver_path = driver_path_of(pathtodriver);
  auto fail = [&](int code) {
    // Stored twice because graphresult resets result, while start_error has to last until
    // drawing_state may need it.
    s.result = s.start_error = code;
    if (graphdriver) *graphdriver = code;
  };
  int driver = graphdriver ? *graphdriver : EGA;
  int mode = graphmode ? *graphmode : EGAHI;
  // Detection overrides the caller's mode too, whatever *graphmode held.
  if (driver == DETECT) {
    driver = EGA;
    mode = EGAHI;
  }
  if (driver != EGA) return fail(grNotDetected);
  DriverFile file;
  if (const int error = load_driver(s.driver_path, file); error != grOk) return fail(error);
  if (file.driver != EGA) return fail(grInvalidDriver);
  const auto m = std::find_if(file.modes.begin(), file.modes.end(),
                              [&](const DriverMode& d) { return d.number == mode; });
  if (m == file.modes.end()) return fail(grInvalidMode);
  if (!drawable(*m)) return fail(grInvalidDriver);

  uint8_t text_mode = s.text_mode;
  // The BIOS is asked only when graphics is off. On a second initgraph without closegraph it would
  // answer with the graphics mode, and closegraph would then have no text mode to return to.
  if (!s.active) {
    pc::Regs r;
    r.ax = pc::ax_of(pc::int10::kGetMode);
    pc::intr(pc::vec::kVideo, r);
    text_mode = r.al();
  }
  pc::Regs r;
  r.ax = pc::ax_of(pc::int10::kSetMode, m->bios_mode);
  pc::intr(pc::vec::kVideo, r);
  for (uint8_t i = 0; i < 16; ++i) {
    r.ax = pc::ax_of(pc::int10::kPalette, pc::int10::kSetPaletteRegister);
    // BH takes the DAC entry and BL the palette register: entry 20 for colour 6 gives 0x1406.
    r.bx = uint16_t(file.palette[i] << 8 | i);
    pc::intr(pc::vec::kVideo, r);
  }
  // Leaves all four planes open to writes; use_colour selects the colour through set/reset and
  // leaves this mask alone.
  pc::write_seq(pc::seq::kMapMask, 0xFF);

  // Building a new state returns everything not copied here to its default, so colours, line
  // style, viewport and pages chosen before initgraph do not survive it.
  BgiState fresh;
  fresh.active = true;
  fresh.start_error = grOk;
  fresh.driver_path = s.driver_path;
  fresh.text_mode = text_mode;
  fresh.mode = *m;
  fresh.fill_pattern = kFillPatterns[SOLID_FILL];
  s = fresh;
  if (graphdriver) *graphdriver = driver;
  if (graphmode) *graphmode = mode;
}

// Does nothing when graphics is off, so a repeated call is harmless. Afterwards a drawing call
// stops in drawing_state with the advice to use initgraph.
void closegraph() {
  BgiState& s = state();
  if (!s.active) return;
  pc::Regs r;
  r.ax = pc::ax_of(pc::int10::kSetMode, s.text_mode);
  pc::intr(pc::vec::kVideo, r);
  s.active = false;
  s.start_error = grNoInitGraph;
}

// Reading the code clears it: a second call in a row gives grOk. Setters that succeed do not reset
// it, so an earlier error stays until it is read here or initgraph succeeds.
int graphresult() {
  BgiState& s = state();
  return std::exchange(s.result, grOk);
}

std::string_view grapherrormsg(int errorcode) {
  switch (errorcode) {
    case grOk:
      return "No error";
    case grNoInitGraph:
      return "Graphics not initialised (use initgraph)";
    case grNotDetected:
      return "Graphics hardware not detected";
    case grFileNotFound:
      return "Device driver file not found";
    case grInvalidDriver:
      return "Invalid device driver file";
    case grNoLoadMem:
      return "Not enough memory to load driver";
    case grFontNotFound:
      return "Font file not found";
    case grInvalidMode:
      return "Invalid graphics mode for selected driver";
    case grError:
      return "Graphics error";
    default:
      return "Unknown graphics error";
  }
}

void setvisualpage(int page) {
  BgiState& s = drawing_state();
  if (page < 0 || page >= s.mode.pages) {
    s.result = grError;
    return;
  }
  s.visual_page = page;
  // The step is in paragraphs, hence the 16: page 1 starts at 0x800 * 16 = 0x8000, sent as high
  // byte 0x80 and low byte 0x00.
  const auto start = uint16_t(page * s.mode.page_segment_step * 16);
  pc::write_crtc(pc::crtc::kStartAddressHigh, uint8_t(start >> 8));
  pc::write_crtc(pc::crtc::kStartAddressLow, uint8_t(start));
}

// Touches no hardware. Painter takes the page when it is constructed and getpixel on each call, so
// the choice holds from the next drawing call, and drawing can go to one page while the other is
// shown.
void setactivepage(int page) {
  BgiState& s = drawing_state();
  if (page < 0 || page >= s.mode.pages) {
    s.result = grError;
    return;
  }
  s.active_page = page;
}

// colornum is a DAC entry, not a drawing colour. With the palette from ega_vga_driver, changing
// colour 6 means passing 20, and colour 15 means passing 63.
void setrgbpalette(int colornum, int red, int green, int blue) {
  drawing_state();
  // The index goes first, then exactly three data writes in the order red, green, blue, as the DAC
  // expects. Each level keeps its low six bits, so 63 is full and 64 wraps to 0.
  pc::outp(pc::port::kDacWriteIndex, uint8_t(colornum));
  pc::outp(pc::port::kDacData, uint8_t(red & 0x3F));
  pc::outp(pc::port::kDacData, uint8_t(green & 0x3F));
  pc::outp(pc::port::kDacData, uint8_t(blue & 0x3F));
}

// Works on state() directly and so may be called without graphics, though a later initgraph
// discards it. Only the low four bits count: 17 selects colour 1.
void setcolor(int color) {
  state().colour = uint8_t(color & 0x0F);
}

void setfillstyle(int pattern, int color) {
  BgiState& s = state();
  // A rejected pattern leaves the colour unchanged as well.
  if (pattern < EMPTY_FILL || pattern > USER_FILL) {
    s.result = grError;
    return;
  }
  s.fill_style = pattern;
  s.fill_colour = uint8_t(color & 0x0F);
  // USER_FILL has no row in kFillPatterns and must not index it; its pattern is the one last given
  // to setfillpattern.
  s.fill_pattern = pattern == USER_FILL ? s.user_pattern : kFillPatterns[size_t(pattern)];
}

void setfillpattern(const FillPattern& upattern, int color) {
  BgiState& s = state();
  // Kept apart from fill_pattern, so that setfillstyle with USER_FILL can bring it back after
  // another style has been in use.
  s.user_pattern = upattern;
  s.fill_style = USER_FILL;
  s.fill_colour = uint8_t(color & 0x0F);
  s.fill_pattern = upattern;
}

void setlinestyle(int linestyle, unsigned upattern, int thickness) {
  BgiState& s = state();
  if (linestyle < SOLID_LINE || linestyle > USERBIT_LINE) {
    s.result = grError;
    return;
  }
  s.line_style = linestyle;
  // upattern matters only for USERBIT_LINE, and only its low 16 bits; the other styles ignore it.
  s.line_bits = linestyle == USERBIT_LINE ? uint16_t(upattern) : kLineStyles[size_t(linestyle)];
  // Any thickness other than THICK_WIDTH draws thin lines.
  s.thick = thickness == THICK_WIDTH;
}

// A font other than the default is reported, yet direction and size still take effect. Sizes are
// clamped, so 0 becomes 1 and 12 becomes 10, the latter giving characters 80 pixels wide.
void settextstyle(int font, int direction, int charsize) {
  BgiState& s = state();
  if (font != DEFAULT_FONT) s.result = grFontNotFound;  // the 8x8 font stands in
  s.text_direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
  s.char_size = std::clamp(charsize, 1, 10);
}

// Corners are inclusive screen coordinates, and a bad rectangle keeps the old viewport. The
// top-left corner moves the drawing origin even when clip is 0; the flag only decides whether
// Painter also limits drawing to the rectangle.
void setviewport(int left, int top, int right, int bottom, int clip) {
  BgiState& s = state();
  if (left < 0 || top < 0 || right >= kScreenWidth || bottom >= kScreenHeight || left > right ||
      top > bottom) {
    s.result = grError;
    return;
  }
  s.viewport = {left, top, right, bottom, clip != 0};
}

// Coordinates are relative to the viewport, but only the screen's edges limit them: a point
// outside the viewport is still read, and one off the screen gives 0.
unsigned getpixel(int x, int y) {
  const BgiState& s = drawing_state();
  x += s.viewport.left;
  y += s.viewport.top;
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return 0;
  // Page 0 lies at segment 0xA000 and page 1 at 0xA800. The largest offset, 349 * 80 + 79 = 27999,
  // fits in 16 bits.
  const pc::FarPtr p{uint16_t(0xA000 + s.active_page * s.mode.page_segment_step),
                     uint16_t(y * kRowBytes + x / 8)};
  // The leftmost pixel of a byte is its top bit: x = 10 is in byte 1, bit 5.
  const int bit = 7 - x % 8;
  unsigned colour = 0;
  // The index is written once and stays selected while the loop changes the data port. Each plane
  // gives one bit of the colour, so bits set in planes 0 and 2 make colour 5.
  pc::outp(pc::port::kGcIndex, pc::gc::kReadMapSelect);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    pc::outp(pc::port::kGcData, plane);
    colour |= unsigned(pc::peekb(p) >> bit & 1) << plane;
  }
  // Puts the read plane back to 0, so that later reads of video memory do not come from plane 3.
  pc::outp(pc::port::kGcData, 0);
  return colour;
}

void putpixel(int x, int y, int color) {
  Painter p(drawing_state());
  p.use_colour(uint8_t(color & 0x0F));
  pc::on_planar(p.pixel_ns(),
                [&](auto& planar) { p.plot(planar, x + p.origin_x, y + p.origin_y); });
  p.finish();
}

// Copies page, origin and clip rectangle from the state, so a Painter serves one drawing call and
// does not see later changes. The clip bounds are inclusive and in screen coordinates.
Painter::Painter(const BgiState& s)
    : page_segment_(uint16_t(0xA000 + s.active_page * s.mode.page_segment_step)) {
  const pc::Profile& rates = pc::machine().profile();
  // Time allowed for one pixel: two port writes, a read that loads the latches and a write. The
  // drawing code multiplies it into the time bounds given to on_planar.
  pixel_ns_ = 2 * uint64_t(rates.io_ns) + rates.video_read_ns + rates.video_write_ns;
  const Viewport& v = s.viewport;
  origin_x = v.left;
  origin_y = v.top;
  if (v.clip) {
    clip_left = std::max(v.left, 0);
    clip_top = std::max(v.top, 0);
    clip_right = std::min(v.right, kScreenWidth - 1);
    clip_bottom = std::min(v.bottom, kScreenHeight - 1);
  } else {
    // Without viewport clipping the screen itself is still the limit, which keeps addresses inside
    // the page.
    clip_left = clip_top = 0;
    clip_right = kScreenWidth - 1;
    clip_bottom = kScreenHeight - 1;
  }
  pc::write_gc(pc::gc::kSetReset, 0);  // planes that set/reset drives take 0
}

// Must end each use of a Painter: it turns set/reset off and opens the bit mask again, so that
// plain writes to video memory reach all planes and pixels. Registers that already hold those
// values are not written, and a second call does nothing.
void Painter::finish() {
  if (set_reset_enable_ > 0) pc::write_gc(pc::gc::kEnableSetReset, 0);
  if (bit_mask_ >= 0 && bit_mask_ != 0xFF) pc::write_gc(pc::gc::kBitMask, 0xFF);
  set_reset_enable_ = 0;
  bit_mask_ = 0xFF;
}

void Painter::use_colour(uint8_t colour) {
  // Set/reset drives the planes whose colour bit is 0, and they receive 0; the others take the
  // byte written. Colour 5 enables 0x0A, so planes 1 and 3 are cleared while 0 and 2 follow the
  // data. Zero bits of a fill pattern therefore come out as colour 0.
  const int enable = ~colour & 0x0F;
  if (enable == set_reset_enable_) return;
  pc::write_gc(pc::gc::kEnableSetReset, uint8_t(enable));
  set_reset_enable_ = enable;
}

// Both ends are inclusive. Clipping comes first, so an empty span returns before any video access,
// and the overload that takes planar is given bounds already inside the clip.
void Painter::span(int y, int x0, int x1, const FillPattern& pattern) {
  if (y < clip_top || y > clip_bottom) return;
  x0 = std::max(x0, clip_left);
  x1 = std::min(x1, clip_right);
  if (x0 > x1) return;
  pc::on_planar(span_ns(x0, x1), [&](auto& planar) { span(planar, y, x0, x1, pattern); });
}

// Fills the rectangle in the fewest pieces: one span per row when it is narrower than the screen,
// otherwise runs of whole rows. Bounds are inclusive, and an empty rectangle draws nothing.
void Painter::rows(int y0, int y1, int x0, int x1, const FillPattern& pattern) {
  x0 = std::max(x0, clip_left);
  x1 = std::min(x1, clip_right);
  y0 = std::max(y0, clip_top);
  y1 = std::min(y1, clip_bottom);
  if (x0 != 0 || x1 != kScreenWidth - 1) {
    for (int y = y0; y <= y1; ++y) span(y, x0, x1, pattern);
    return;
  }
  // Whole rows follow each other in the page: rows of one pattern byte are one fill.
  for (int y = y0; y <= y1;) {
    // The pattern row follows the screen row, not the top of the shape, so neighbouring fills join
    // without a seam.
    const uint8_t value = pattern[size_t(y & 7)];
    int last = y;
    while (last < y1 && pattern[size_t((last + 1) & 7)] == value) ++last;
    // A solid fill of the full screen is a single run of 350 * 80 = 28000 bytes, so the count fits
    // in 16 bits; a pattern that changes on each row gives runs of 80.
    const auto bytes = uint16_t((last - y + 1) * kRowBytes);
    pc::on_planar((1 + uint64_t(bytes)) * pixel_ns_, [&](auto& planar) {
      // A narrower mask left by earlier drawing would keep old pixels in every byte of the fill.
      set_bit_mask(planar, 0xFF);
      planar.fill(at(0, y), bytes, value);
    });
    y = last + 1;
  }
}

// Draws eight pixels from x rightwards, the top bit first, setting only those whose bit is 1; what
// lies under the zero bits stays. They can straddle two bytes of the row, hence the two passes.
void Painter::row8(int x, int y, uint8_t bits) {
  if (y < clip_top || y > clip_bottom || bits == 0) return;
  // The shift rounds down for negative x too: x = -3 gives byte -1 and a shift of 5, so the five
  // pixels on screen fall into byte 0.
  const int first = x >> 3;
  // Spreads the bits over a 16-bit pair: 0xFF at x = 10 becomes 0x3FC0, that is 0x3F for the first
  // byte and 0xC0 for the second.
  const auto pixels = uint16_t(bits << 8 >> (x & 7));
  pc::on_planar(2 * pixel_ns_, [&](auto& planar) {
    for (int k = 0; k < 2; ++k) {
      const int byte_x = (first + k) * 8;
      auto mask = uint8_t(k == 0 ? pixels >> 8 : pixels);
      // Pixels of this byte that lie inside the clip rectangle.
      const int from = clip_left - byte_x, to = clip_right - byte_x;
      // from and to are pixel positions within this byte, 0 at the left. A byte wholly outside is
      // skipped before its address is formed; from = 3 keeps 0x1F and to = 4 keeps 0xF8.
      if (to < 0 || from > 7) continue;
      if (from > 0) mask &= uint8_t(0xFF >> from);
      if (to < 7) mask &= uint8_t(0xFF << (7 - to));
      if (mask) write_masked(planar, at(byte_x, y), mask, 0xFF);
    }
  });
}

}  // namespace bgi
