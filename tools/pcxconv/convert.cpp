#include "tools/pcxconv/convert.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "tools/pcxfile/png_io.h"

namespace pcxconv {

using pcxfile::FormatError;
using pcxfile::IndexedImage;
using pcxfile::PcxKind;

namespace {

bool starts_like_png(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  unsigned char head[4] = {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return got == sizeof head && std::memcmp(head, "\x89PNG", 4) == 0;
}

}  // namespace

IndexedImage load_picture(const std::string& path, Colours colours) {
  if (starts_like_png(path)) return pcxfile::read_png(path, colours == Colours::Sixteen ? 16 : 256);
  return pcxfile::read_pcx(path);
}

PcxKind pcx_kind(const IndexedImage& image, Colours colours) {
  switch (colours) {
    case Colours::TwoFiftySix:
      return PcxKind::Bytes256;
    case Colours::Sixteen:
      if (image.highest_index() >= 16)
        throw FormatError("colour index " + std::to_string(image.highest_index()) +
                          " is in use: the picture does not fit 16 colours");
      return PcxKind::Planes16;
    case Colours::Auto:
      break;
  }
  return pcxfile::pcx_kind_for(image);
}

OutputKind output_kind(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return OutputKind::Unknown;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (ext == "pcx") return OutputKind::Pcx;
  if (ext == "png") return OutputKind::Png;
  return OutputKind::Unknown;
}

void convert(const std::string& input, const std::string& output, Colours colours) {
  IndexedImage image = load_picture(input, colours);
  if (output_kind(output) == OutputKind::Png) {
    pcxfile::write_png(output, image);
    return;
  }
  const PcxKind kind = pcx_kind(image, colours);
  if (kind == PcxKind::Planes16 && image.palette.size() > 16) image.palette.resize(16);
  // The picture is encoded in full, and refused if it must be, before the output
  // file is created: a refusal leaves an existing file of that name alone.
  pcxfile::write_pcx(output, image, kind);
}

}  // namespace pcxconv
