/*
 * Binds the shared PCX reader template to the mode 13h screen: Mode13hUnit supplies the target,
 * palette and DAC loader, and the free functions forward to the resulting Unit.
 */
#include "cutters/framecut256/pcx256_cutter.h"

#include "cutters/framecut256/mode13h.h"
#include "vga/pcx256_reader.h"

namespace framecut256 {
namespace {

struct Mode13hUnit {
  static constexpr vga::Pcx256Variant variant = vga::Pcx256Variant::Cutter;
  static pc::FarPtr TargetBase() { return mode13h().TargetBase; }
  static uint16_t TargetWidth() { return mode13h().TargetWidth; }
  static uint16_t TargetHeight() { return mode13h().TargetHeight; }
  // Returned by reference, so what the reader stores lands in the module's own palette.
  static vga::Palette256& ScreenPalette() { return mode13h().ScreenPalette; }
  // The namespace qualifier is needed: the bare name would find this member and recurse without
  // end.
  static void SetDacBios256(const vga::Palette256& p) { framecut256::SetDacBios256(p); }
};

using Unit = vga::Pcx256<Mode13hUnit>;

}  // namespace

void LoadPcx256(std::string_view name) {
  Unit::LoadPcx256(name);
}
void LoadPalette256(std::string_view name) {
  Unit::LoadPalette256(name);
}
void ScalePalette256() {
  Unit::ScalePalette256();
}

}  // namespace framecut256
