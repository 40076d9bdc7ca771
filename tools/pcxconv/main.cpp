// pcxconv: converts pictures between PNG and the PCX kinds the packages read.
// Exit codes: 0 done, 1 the input or the palette cannot be read or the conversion is
// refused, 2 wrong command line.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "tools/pcxconv/convert.h"

namespace {

// The separator goes in only once the text holds something, so {"a", "b"} gives "a, b" and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Converts a PNG to a PCX picture, and a PCX picture to an indexed PNG, numbered for the\n"
      "program it is meant for. An indexed PNG keeps its colour numbers; a truecolour one is\n"
      "numbered on the default palette, so white is 15 and black 0. A 320x200 picture gives a\n"
      "256-colour PCX (framecut256, the VGA package); a 640x350 one, or another whose pixels\n"
      "use colours 0 to 15 only, a 16-colour PCX of 4 bit planes (framecut16, the EGA package).\n"
      "Fully transparent pixels become colour 0. The report ends with what the cutter will cut.",
      "pcxconv"};
  std::string input, output, colours = "auto", program, dither = "none";
  pcxconv::Options options;
  app.add_option("input", input, "picture to read: PNG or PCX")->required();
  app.add_option("output", output, "picture to write: NAME.PCX or NAME.PNG")->required();
  app.add_option("-c,--colours", colours, "PCX kind: auto (by the size and the colours), 16 or 256")
      ->check(CLI::IsMember({"auto", "16", "256"}));
  app.add_option("--for", program,
                 "the program the picture is for: framecut16, framecut256, egademo or vgademo "
                 "(its kind of PCX; the demos' palettes)");
  app.add_option("-p,--palette", options.palette,
                 "map every colour to the nearest of this palette: a PCX or PNG picture, a GIMP, "
                 "JASC or RIFF palette, hex lines, or a 768-byte colour table");
  app.add_flag("-q,--quantize", options.quantize,
               "a picture of more colours than the PCX holds is reduced to them (median cut)");
  app.add_option("-d,--dither", dither,
                 "none, ordered or fs (Floyd-Steinberg) when colours are mapped")
      ->check(CLI::IsMember({"none", "ordered", "fs"}));
  app.add_flag("--opaque", options.opaque, "transparent pixels keep the colours they carry");
  // A request for help also arrives as an exception. CallForHelp derives from ParseError, so its
  // handler must stand first, or asking for help would end with code 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "pcxconv: %s (see pcxconv --help)\n", e.what());
    return 2;
  }
  // An empty name means that --for was not given, and the program stays Any. Names are looked up
  // here and not by a CLI check, so the refusal can list those that program_names gives.
  if (!program.empty()) {
    const std::optional<pcxconv::Program> named = pcxconv::program_named(program);
    if (!named) {
      std::fprintf(stderr, "pcxconv: --for %s: not a program pcxconv converts for; one of %s\n",
                   program.c_str(), joined(pcxconv::program_names()).c_str());
      return 2;
    }
    options.program = *named;
  }
  // The check on the option has let through only three words, so what is left for the last branch
  // is "auto".
  options.colours = colours == "16"    ? pcxconv::Colours::Sixteen
                    : colours == "256" ? pcxconv::Colours::TwoFiftySix
                                       : pcxconv::Colours::Auto;
  // The result is used without a test, so each word the --dither check admits must also be known
  // to dither_named. Add a new one in both places.
  options.dither = *pcxconv::dither_named(dither);
  if (const std::string fault = pcxconv::options_fault(options); !fault.empty()) {
    std::fprintf(stderr, "pcxconv: %s\n", fault.c_str());
    return 2;
  }
  if (pcxconv::output_kind(output) == pcxconv::OutputKind::Unknown) {
    std::fprintf(stderr, "pcxconv: %s: the output name must end in .pcx or .png\n", output.c_str());
    return 2;
  }
  std::error_code same_error;
  // equivalent compares the files themselves and not their spelling, so "a.pcx" and "./a.pcx"
  // count as one. With an error code it returns false instead of throwing when a path cannot be
  // resolved, so an output that does not exist yet passes.
  if (std::filesystem::equivalent(input, output, same_error) ||
      (!options.palette.empty() &&
       std::filesystem::equivalent(options.palette, output, same_error))) {
    std::fprintf(stderr,
                 "pcxconv: %s is the input picture or the palette; give the output another name\n",
                 output.c_str());
    return 2;
  }
  try {
    const pcxconv::Report report = pcxconv::convert(input, output, options);
    for (const std::string& line : report.warnings)
      std::fprintf(stderr, "pcxconv: warning: %s\n", line.c_str());
    // Warnings are pushed out before the report is printed, so they come first when both streams
    // share a terminal.
    std::fflush(stderr);
    for (const std::string& line : report.said) std::printf("%s\n", line.c_str());
  } catch (const pcxfile::FormatError& e) {
    // Failures met during the conversion give 1, which lets a script tell them from the wrong
    // command lines above, which give 2.
    std::fprintf(stderr, "pcxconv: %s\n", e.what());
    return 1;
  }
  return 0;
}
