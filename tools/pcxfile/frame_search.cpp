/*
 * Replays on the host what each cutter does with a PCX file, so its sprites can be told
 * beforehand. One of two decoders fills a blank screen, and a single search then walks the frames
 * along the top row of that screen. The decoders read different header fields and treat odd files
 * differently, so they are kept apart. A file that fails to decode is still searched, on whatever
 * reached the screen.
 */
#include "tools/pcxfile/frame_search.h"

#include <algorithm>
#include <optional>

#include "tools/pcxfile/bytes.h"

namespace pcxfile {

namespace {

constexpr uint8_t kFrame = 15;
constexpr size_t kHeaderBytes = 128;
constexpr long kLargestRecord = 32767;

// framecut16's PCX kit: the header checks and the drawing, with its codes.
int show_through_kit(std::span<const uint8_t> f, FrameSearch& s) {
  constexpr int kNotPcx = -6, kColours = -7, kEndsEarly = -5;
  // The length is tested before any header field is read, since le16 does not check its bounds.
  if (f.size() < kHeaderBytes) return kNotPcx;
  const int version = f[1], bits = f[3], planes = f[65];
  const int xmin = le16(f, 4), ymin = le16(f, 6), xmax = le16(f, 8), ymax = le16(f, 10);
  const int bytes_per_line = le16(f, 66);
  // Versions 0 and 2 to 5 pass. With reversed corners refused here, width and height below are at
  // least 1.
  if (f[0] != 0x0A || version > 5 || version == 1 || f[2] != 1 || xmax < xmin || ymax < ymin)
    return kNotPcx;
  const bool planar = bits == 1 && planes >= 1 && planes <= 4;
  if (!planar && !(planes == 1 && bits == 4)) return kColours;
  const int per_byte = planar ? 8 : 2;
  const int width = xmax - xmin + 1, height = ymax - ymin + 1;
  if (long(bytes_per_line) * per_byte < width) return kNotPcx;
  size_t at = kHeaderBytes;
  // The run lives outside the row loop, so one run may go on across the ends of planes and rows.
  int run = 0;
  uint8_t value = 0;
  auto next = [&]() -> std::optional<uint8_t> {
    while (run == 0) {
      if (at >= f.size()) return std::nullopt;
      const uint8_t b = f[at++];
      // A byte below 0xC0 is a pixel byte itself; otherwise its low six bits count the next byte.
      // 0xC3 0x0F gives 0x0F three times, and a count of zero gives nothing and reads on.
      if ((b & 0xC0) != 0xC0) return b;
      if (at >= f.size()) return std::nullopt;
      value = f[at++];
      run = b & 0x3F;
    }
    --run;
    return value;
  };
  const int visible = std::min(width, s.screen_width);
  const int rows = std::min(height, s.screen_height);
  std::vector<uint8_t> colours(size_t(std::max(visible, 0)));
  for (int row = 0; row < rows; ++row) {
    // Planes are joined by OR, so the row must start from zero. Plane 0 supplies bit 0 of the
    // colour, and bit 7 of a byte is its leftmost pixel.
    std::fill(colours.begin(), colours.end(), 0);
    for (int plane = 0; plane < planes; ++plane)
      for (int i = 0; i < bytes_per_line; ++i) {
        const std::optional<uint8_t> b = next();
        // Rows completed earlier stay on the screen, but the row in progress is lost, as it is
        // copied only when whole.
        if (!b) return kEndsEarly;
        for (int k = 0; k < per_byte; ++k) {
          const int x = i * per_byte + k;
          // Pixels past the screen edge are dropped, though their bytes must still be decoded to
          // keep the stream in step.
          if (x >= visible) continue;
          if (planar)
            colours[size_t(x)] |= uint8_t((*b >> (7 - k) & 1) << plane);
          else
            colours[size_t(x)] = uint8_t(k == 0 ? *b >> 4 : *b & 0x0F);
        }
      }
    std::copy(colours.begin(), colours.end(), s.screen.begin() + ptrdiff_t(row) * s.screen_width);
  }
  return 0;
}

// framecut256's decoder, cutter variant, into the 320x200 screen.
void decode_to_mode13h(std::span<const uint8_t> f, FrameSearch& s) {
  if (f.size() < kHeaderBytes) return;  // the header is used as far as it was read: nothing usable
  // Row distance and row count come from the words at 12 and 14, not from the corners at 4 to 10
  // that the other decoder uses.
  const uint32_t row_distance = le16(f, 12), rows = le16(f, 14), planes = f[65];
  const uint32_t per_line = le16(f, 66);
  // With a line length of zero the chunks below would be empty and the loop would not end; zero
  // planes or rows would never be matched by their counters.
  if (planes == 0 || per_line == 0 || rows == 0) return;
  const uint32_t screen_bytes = uint32_t(s.screen.size());
  uint32_t row = 0, plane = 0, column = 0, row_offset = 0;
  // Gives the column where writing must stop, or 0 off the screen. With rows 330 apart, row 193
  // starts at 63690 and only 310 of the 64000 bytes remain, so it stops at 310.
  auto visible = [&] {
    return row < uint32_t(s.screen_height) && row_offset < screen_bytes
               ? std::min<uint32_t>(uint32_t(s.screen_width), screen_bytes - row_offset)
               : 0u;
  };
  for (size_t at = kHeaderBytes; at < f.size();) {
    const uint8_t b = f[at++];
    uint32_t left = 1;
    uint8_t v = b;
    if (b >= 0xC0) {
      if (at >= f.size()) return;  // a count byte with no value: the file ended
      left = b - 0xC0u;
      v = f[at++];
    }
    while (left > 0) {
      // A run is split where a line ends. At column 318 of 320, a run of 5 puts 2 bytes here and 3
      // on the next line.
      const bool line_end = left + column >= per_line;
      const uint32_t chunk = line_end ? per_line - column : left;
      left -= chunk;
      // Zero is not written, so it leaves what an earlier plane put on the same bytes.
      if (v != 0)
        for (uint32_t c = column; c < std::min(column + chunk, visible()); ++c)
          s.screen[row_offset + c] = v;
      column += chunk;
      if (line_end) {
        column = 0;
        if (++plane == planes) {
          plane = 0;
          ++row;
          row_offset += row_distance;
          if (row == rows) return;
        }
      }
    }
  }
}

std::string pixel_words(const FrameSearch& s, int x) {
  return "pixel (" + std::to_string(x) + ", 0) is colour " + std::to_string(s.at(x, 0)) +
         ", not 15";
}

// Each turn starts at column x1 of the top row and either adds one frame or sets `ended` and
// returns. x1 grows on each turn, so the search ends.
void search(Cutter cutter, FrameSearch& s) {
  const int last_x = s.screen_width - 1, last_y = s.screen_height - 1;
  int x1 = 0;
  char letter = 'A';
  for (;;) {
    // framecut256 looks no further than its last column; framecut16's scans stop there.
    if (cutter == Cutter::Framecut256 && x1 > last_x) {
      s.ended = "the last frame ends at the right edge";
      return;
    }
    int x = x1;
    while (x <= last_x && s.at(x, 0) == kFrame) ++x;
    const int x2 = x - 1;
    int y = 0;
    while (y <= last_y && s.at(x1, y) == kFrame) ++y;
    const int y2 = y - 1;
    // A frame needs at least two pixels along both edges. When the corner itself is not 15, x2 is
    // x1 - 1 and y2 is -1, so that case ends here too.
    if (x2 <= x1 || y2 <= 0) {
      if (x1 > last_x)
        s.ended = "the last frame ends at the right edge";
      else if (s.at(x1, 0) != kFrame)
        s.ended = pixel_words(s, x1);
      else
        s.ended = "the frame at column " + std::to_string(x1) + " has a " +
                  (x2 <= x1 ? "top" : "left") + " edge of one pixel";
      return;
    }
    const std::string at_column = "the frame at column " + std::to_string(x1);
    // Tested only once another frame is found, so exactly 26 frames end without a fault.
    if (letter > 'Z') {
      s.ended = at_column + " would be a 27th: only A to Z are cut";
      s.stopped_by_fault = true;
      return;
    }
    FoundFrame found{letter, x1, x2 - x1 - 1, 0};
    if (cutter == Cutter::Framecut16) {
      if (y2 < 2) {
        s.ended = at_column + " is too low to hold an image and a mask";
        s.stopped_by_fault = true;
        return;
      }
      const int groups = (found.width + 7) / 8;
      // Image and mask share the inside, hence the halving. With y2 = 26 and a width of 20, the
      // height is 12, groups is 3 and the size is 3 * 12 * 5 + 4 = 184.
      found.height = y2 / 2 - 1;
      const long size = long(groups) * found.height * 5 + 4;
      if (size > kLargestRecord) {
        s.ended = at_column + " is not cut: its record of " + std::to_string(size) +
                  " bytes exceeds 32767";
        s.stopped_by_fault = true;
        return;
      }
    } else {
      // The edges are not part of the sprite. A frame around the full 320x200 screen leaves 318 by
      // 198, whose 62970 bytes are refused.
      found.height = y2 - 1;
      const long size = long(found.width) * found.height + 6;
      if (size > kLargestRecord) {
        s.ended = at_column + " is not cut: its record of " + std::to_string(size) +
                  " bytes would pass 32767 (run-time error 201)";
        s.stopped_by_fault = true;
        return;
      }
    }
    s.frames.push_back(found);
    // Column x2 + 1 ended the top edge and is the gap; a frame over columns 0 to 17 puts the next
    // corner at 19.
    x1 = x2 + 2;
    ++letter;
  }
}

}  // namespace

const char* cutter_name(Cutter cutter) {
  return cutter == Cutter::Framecut16 ? "framecut16" : "framecut256";
}

uint8_t FrameSearch::at(int x, int y) const {
  // Zero is not the frame colour, so a scan that starts off the screen stops at once.
  if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return 0;
  return screen[size_t(y) * size_t(screen_width) + size_t(x)];
}

FrameSearch search_frames(Cutter cutter, std::span<const uint8_t> pcx_file) {
  FrameSearch s;
  s.screen_width = cutter == Cutter::Framecut16 ? 640 : 320;
  s.screen_height = cutter == Cutter::Framecut16 ? 350 : 200;
  s.screen.assign(size_t(s.screen_width) * size_t(s.screen_height), 0);
  if (cutter == Cutter::Framecut16)
    s.kit_error = show_through_kit(pcx_file, s);
  else
    decode_to_mode13h(pcx_file, s);
  search(cutter, s);
  return s;
}

}  // namespace pcxfile
