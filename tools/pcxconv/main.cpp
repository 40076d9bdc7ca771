// pcxconv: converts pictures between indexed PNG and the PCX kinds the packages read.
// Exit codes: 0 done, 1 the input cannot be read or the conversion is refused,
// 2 wrong command line.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/pcxconv/convert.h"

int main(int argc, char** argv) {
  CLI::App app{
      "Converts an indexed PNG (or a truecolour one with at most 256 colours) to a PCX\n"
      "picture, and a PCX picture to an indexed PNG. Up to 16 colours give a 16-colour\n"
      "PCX of 4 bit planes, more give a 256-colour PCX with its palette at the end.",
      "pcxconv"};
  std::string input, output, colours = "auto";
  app.add_option("input", input, "picture to read: PNG or PCX")->required();
  app.add_option("output", output, "picture to write: NAME.PCX or NAME.PNG")->required();
  app.add_option("-c,--colours", colours, "PCX kind: auto (by the palette), 16 or 256")
      ->check(CLI::IsMember({"auto", "16", "256"}));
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
  const pcxconv::Colours kind = colours == "16"    ? pcxconv::Colours::Sixteen
                                : colours == "256" ? pcxconv::Colours::TwoFiftySix
                                                   : pcxconv::Colours::Auto;
  try {
    pcxconv::convert(input, output, kind);
  } catch (const pcxfile::FormatError& e) {
    std::fprintf(stderr, "pcxconv: %s\n", e.what());
    return 1;
  }
  return 0;
}
