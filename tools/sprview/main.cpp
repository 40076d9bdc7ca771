// sprview: shows the records of a planar or byte-per-pixel sprite file (or a joined
// set) as a PNG contact sheet. Exit codes: 0 done, 1 the file is damaged or cannot
// be read or written, 2 wrong command line.
#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "tools/sprview/contact_sheet.h"

namespace {

bool ends_in_png(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Draws the sprites of a sprite file as a PNG contact sheet, transparent pixels as a\n"
      "checkerboard. The format (planar 16-colour or byte-per-pixel 256-colour) is found\n"
      "from the file unless given.",
      "sprview"};
  std::string input, output, palette_pcx, format = "auto";
  int scale = sprview::kDefaultScale, columns = sprview::kDefaultColumns;
  app.add_option("input", input, "sprite file: one record or several joined")->required();
  app.add_option("output", output, "PNG contact sheet to write")->required();
  app.add_option("-p,--palette", palette_pcx,
                 "picture (PCX or PNG) whose palette shows the colours: the sheet the sprites were "
                 "cut from")
      ->check(CLI::ExistingFile);
  app.add_option("-f,--format", format, "auto, planar or bpp")
      ->check(CLI::IsMember({"auto", "planar", "bpp"}));
  app.add_option("-s,--scale", scale, "screen pixels per sprite pixel")->check(CLI::Range(1, 16));
  app.add_option("-c,--columns", columns, "sprites per row")->check(CLI::Range(1, 64));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "sprview: %s (see sprview --help)\n", e.what());
    return 2;
  }
  if (!ends_in_png(output)) {
    std::fprintf(stderr, "sprview: %s: the contact sheet is a PNG; its name must end in .png\n",
                 output.c_str());
    return 2;
  }
  std::error_code same_error;
  if (std::filesystem::equivalent(input, output, same_error) ||
      (!palette_pcx.empty() && std::filesystem::equivalent(palette_pcx, output, same_error))) {
    std::fprintf(stderr, "sprview: %s is one of the files read; give the sheet another name\n",
                 output.c_str());
    return 2;
  }
  std::optional<pcxfile::SpriteFormat> chosen;
  if (format == "planar") chosen = pcxfile::SpriteFormat::Planar;
  if (format == "bpp") chosen = pcxfile::SpriteFormat::BytePerPixel;
  sprview::SpriteSet set;
  if (const int code =
          sprview::write_contact_sheet(input, chosen, palette_pcx, output, scale, columns, &set))
    return code;
  std::printf("%s: %zu %s sprite record%s\n", input.c_str(), set.sprites.size(),
              set.format == pcxfile::SpriteFormat::Planar ? "planar" : "byte-per-pixel",
              set.sprites.size() == 1 ? "" : "s");
  return 0;
}
