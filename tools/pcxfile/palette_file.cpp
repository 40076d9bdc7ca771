#include "tools/pcxfile/palette_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "tools/pcxfile/bytes.h"
#include "tools/pcxfile/pcx.h"
#include "tools/pcxfile/picture.h"
#include "tools/pcxfile/png_io.h"

namespace pcxfile {

namespace {

constexpr size_t kTableBytes = 768;
constexpr size_t kActBytes = 772;

bool starts_with(std::span<const uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(le16(b, at)) | uint32_t(le16(b, at + 2)) << 16;
}

// The lines of a text file, without their line ends.
std::vector<std::string> lines_of(std::span<const uint8_t> bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (b != '\r') {
      line.push_back(char(b));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Three numbers 0..255 at the start of a line; false for anything else.
bool three_values(const std::string& line, Rgb& colour, std::string* rest = nullptr) {
  std::istringstream in(line);
  int v[3];
  for (int& x : v) {
    if (!(in >> x) || x < 0 || x > 255) return false;
  }
  colour = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])};
  std::string tail;
  std::getline(in, tail);
  if (rest) *rest = tail;
  return true;
}

std::vector<Rgb> gimp_palette(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<Rgb> colours;
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::string line = trimmed(lines[n]);
    if (line.empty() || line[0] == '#' || line.rfind("Name:", 0) == 0 ||
        line.rfind("Columns:", 0) == 0)
      continue;
    Rgb c;
    if (!three_values(line, c))
      throw FormatError(name + ": line " + std::to_string(n + 1) +
                        " of a GIMP palette is not red, green and blue from 0 to 255");
    colours.push_back(c);
  }
  return colours;
}

std::vector<Rgb> jasc_palette(const std::vector<std::string>& lines, const std::string& name) {
  int count = 0;
  if (lines.size() < 3 || trimmed(lines[1]) != "0100" || !(std::istringstream(lines[2]) >> count) ||
      count < 0)
    throw FormatError(name + ": a JASC palette needs \"0100\" and the count of colours after " +
                      "\"JASC-PAL\"");
  std::vector<Rgb> colours;
  for (size_t n = 3; n < lines.size() && colours.size() < size_t(count); ++n) {
    if (trimmed(lines[n]).empty()) continue;
    Rgb c;
    if (!three_values(lines[n], c))
      throw FormatError(name + ": line " + std::to_string(n + 1) +
                        " of a JASC palette is not red, green and blue from 0 to 255");
    colours.push_back(c);
  }
  if (colours.size() < size_t(count) && count <= 256)
    throw FormatError(name + ": a JASC palette cut short: " + std::to_string(colours.size()) +
                      " of its " + std::to_string(count) + " colours are there");
  if (count > 256) colours.resize(size_t(count));  // refused as too many below
  return colours;
}

std::vector<Rgb> riff_palette(std::span<const uint8_t> b, const std::string& name) {
  if (b.size() < 12 || !starts_with(b.subspan(8), "PAL "))
    throw FormatError(name + ": a RIFF file, but not a palette (no \"PAL \" form)");
  // Chunks after the form type: a name, a length, the bytes (padded to an even count).
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t length = le32(b, at + 4);
    if (starts_with(b.subspan(at), "data")) {
      const size_t left = b.size() - at - 8;
      if (left < 4 || length < 4)
        throw FormatError(name + ": a RIFF palette cut short inside its data chunk's head");
      const size_t count = le16(b, at + 10);
      if (count > 256) return std::vector<Rgb>(count);  // refused as too many below
      if (length < 4 + 4 * count || left < 4 + 4 * count)
        throw FormatError(name + ": a RIFF palette cut short: it holds " +
                          std::to_string((std::min<size_t>(left, length) - 4) / 4) + " of its " +
                          std::to_string(count) + " colours");
      std::vector<Rgb> colours;
      for (size_t i = 0; i < count; ++i) {
        const size_t c = at + 12 + 4 * i;
        colours.push_back({b[c], b[c + 1], b[c + 2]});
      }
      return colours;
    }
    at += 8 + size_t(length) + (length & 1);
  }
  throw FormatError(name + ": a RIFF palette cut short: no \"data\" chunk");
}

bool hex_line(const std::string& line, Rgb& colour) {
  std::string digits = trimmed(line);
  if (!digits.empty() && digits[0] == '#') digits.erase(0, 1);
  if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), [](char ch) {
        return std::isxdigit(static_cast<unsigned char>(ch)) != 0;
      }))
    return false;
  const unsigned long v = std::stoul(digits, nullptr, 16);
  colour = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  return true;
}

// Lines of six hex digits, or nothing when the text is not that.
std::vector<Rgb> hex_palette(const std::vector<std::string>& lines) {
  std::vector<Rgb> colours;
  for (const std::string& line : lines) {
    if (trimmed(line).empty()) continue;
    Rgb c;
    if (!hex_line(line, c)) return {};
    colours.push_back(c);
  }
  return colours;
}

std::vector<Rgb> colour_table(std::span<const uint8_t> b, size_t count) {
  const bool six_bit =
      std::all_of(b.begin(), b.begin() + kTableBytes, [](uint8_t v) { return v <= 63; });
  auto widen = [six_bit](uint8_t v) { return six_bit ? uint8_t(v << 2 | v >> 4) : v; };
  std::vector<Rgb> colours;
  for (size_t i = 0; i < count; ++i)
    colours.push_back({widen(b[i * 3]), widen(b[i * 3 + 1]), widen(b[i * 3 + 2])});
  return colours;
}

std::vector<Rgb> any_palette(std::span<const uint8_t> b, const std::string& name) {
  const std::string kind = content_kind(b);
  if (kind == "a PCX picture") {
    try {
      return decode_pcx(b).palette;
    } catch (const FormatError& e) {
      throw FormatError(name + ": " + e.what());
    }
  }
  if (kind == "a PNG picture") {
    PngContent png = read_png_content(name);
    if (!png.indexed)
      throw FormatError(name + ": a truecolour PNG, which has no palette: a palette file or an " +
                        "indexed picture was expected");
    return png.indexed->palette;
  }
  if (!kind.empty() && kind != "an empty file")
    throw FormatError(name + ": " + kind + ", which brings no palette of its own");
  if (starts_with(b, "GIMP Palette")) return gimp_palette(lines_of(b), name);
  if (starts_with(b, "JASC-PAL")) return jasc_palette(lines_of(b), name);
  if (starts_with(b, "RIFF")) return riff_palette(b, name);
  // Text first: 96 lines of "#rrggbb" are 768 bytes too.
  if (std::vector<Rgb> hex = hex_palette(lines_of(b)); !hex.empty()) return hex;
  if (b.size() == kTableBytes) return colour_table(b, 256);
  if (b.size() == kActBytes) {
    const size_t count = size_t(b[768]) << 8 | b[769];
    return colour_table(b, std::min<size_t>(count, 256));
  }
  throw FormatError(name + ": not a palette: expected a PCX or indexed PNG picture, a GIMP, " +
                    "JASC or RIFF palette, lines of six hex digits, or a colour table of 768 " +
                    "bytes (772 with a count)");
}

}  // namespace

std::vector<Rgb> parse_palette(std::span<const uint8_t> bytes, const std::string& name) {
  const std::vector<Rgb> colours = any_palette(bytes, name);
  if (colours.size() < 2 || colours.size() > 256)
    throw FormatError(name + ": a palette of " + std::to_string(colours.size()) +
                      (colours.size() == 1 ? " colour" : " colours") +
                      ": 2 to 256 colours were expected");
  return colours;
}

std::vector<Rgb> read_palette_file(const std::string& path) {
  return parse_palette(read_file(path), path);
}

}  // namespace pcxfile
