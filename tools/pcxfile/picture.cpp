#include "tools/pcxfile/picture.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/pcxfile/pcx.h"

namespace pcxfile {

namespace {

bool starts_with(std::span<const uint8_t> head, std::string_view signature) {
  return head.size() >= signature.size() &&
         std::memcmp(head.data(), signature.data(), signature.size()) == 0;
}

}  // namespace

std::string content_kind(std::span<const uint8_t> head) {
  if (head.empty()) return "an empty file";
  if (starts_with(head, "\x89PNG\r\n\x1a\n")) return "a PNG picture";
  if (starts_with(head, "\xFF\xD8\xFF")) return "a JPEG picture";
  if (starts_with(head, "GIF87a") || starts_with(head, "GIF89a")) return "a GIF picture";
  if (starts_with(head, "BM") && head.size() >= 14) return "a BMP picture";
  // Manufacturer 10, a version of 0 to 5, run-length encoding.
  if (head.size() >= 3 && head[0] == 10 && head[1] <= 5 && head[2] == 1) return "a PCX picture";
  return "";
}

std::string content_kind_of(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return "";
  uint8_t head[16];
  const size_t got = std::fread(head, 1, sizeof head, file.get());
  if (std::ferror(file.get())) return "";
  return content_kind({head, got});
}

IndexedImage read_picture(const std::string& path, const PngOptions& options, PngNotes* notes) {
  const std::string kind = content_kind_of(path);
  if (kind == "a PNG picture") return read_png(path, options, notes);
  if (kind == "a PCX picture") return read_pcx(path);
  // A file that cannot be read fails with the reason.
  if (kind.empty()) read_file(path);
  throw FormatError(path + ": " + (kind.empty() ? "" : kind + ", ") + "not a PNG or PCX picture");
}

}  // namespace pcxfile
