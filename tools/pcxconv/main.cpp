// pcxconv: converts pictures between PNG and the PCX kinds the packages read.
// Exit codes: 0 done, 1 the input cannot be read or the conversion is refused,
// 2 wrong command line.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "tools/pcxconv/convert.h"

int main(int argc, char** argv) {
  CLI::App app{
      "Converts a PNG to a PCX picture, and a PCX picture to an indexed PNG. An indexed\n"
      "PNG keeps its colour numbers; a truecolour one (at most 256 colours) is numbered\n"
      "on the default palette, so white is 15 and black 0. A picture whose pixels use\n"
      "colours 0 to 15 only gives a 16-colour PCX of 4 bit planes, any other a 256-colour\n"
      "PCX with its palette at the end. Fully transparent pixels become colour 0.",
      "pcxconv"};
  std::string input, output, colours = "auto";
  bool opaque = false;
  app.add_option("input", input, "picture to read: PNG or PCX")->required();
  app.add_option("output", output, "picture to write: NAME.PCX or NAME.PNG")->required();
  app.add_option("-c,--colours", colours, "PCX kind: auto (by the colours in use), 16 or 256")
      ->check(CLI::IsMember({"auto", "16", "256"}));
  app.add_flag("--opaque", opaque, "transparent pixels keep the colours they carry");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "pcxconv: %s (see pcxconv --help)\n", e.what());
    return 2;
  }
  if (pcxconv::output_kind(output) == pcxconv::OutputKind::Unknown) {
    std::fprintf(stderr, "pcxconv: %s: the output name must end in .pcx or .png\n", output.c_str());
    return 2;
  }
  std::error_code same_error;
  if (std::filesystem::equivalent(input, output, same_error)) {
    std::fprintf(stderr, "pcxconv: %s is the input picture; give the output another name\n",
                 output.c_str());
    return 2;
  }
  const pcxconv::Colours kind = colours == "16"    ? pcxconv::Colours::Sixteen
                                : colours == "256" ? pcxconv::Colours::TwoFiftySix
                                                   : pcxconv::Colours::Auto;
  try {
    const pcxconv::Report report = pcxconv::convert(input, output, {kind, opaque});
    for (const std::string& line : report.said) std::printf("%s\n", line.c_str());
    for (const std::string& line : report.warnings)
      std::fprintf(stderr, "pcxconv: warning: %s\n", line.c_str());
  } catch (const pcxfile::FormatError& e) {
    std::fprintf(stderr, "pcxconv: %s\n", e.what());
    return 1;
  }
  return 0;
}
