/*
 * Binds the PCX decoder template to the screen unit's state, so pictures land in the block
 * SetTarget last selected.
 */
#include "vga/pcx256.h"
#include "vga/pcx256_reader.h"
#include "vga/screen256.h"

namespace vga {
namespace {

struct Screen256Unit {
  static constexpr Pcx256Variant variant = Pcx256Variant::Demo;
  // OpenPcx copies base, width and height once, so a later SetTarget does not move a picture being
  // decoded.
  static pc::FarPtr TargetBase() { return screen256().TargetBase; }
  static uint16_t TargetWidth() { return screen256().TargetWidth; }
  static uint16_t TargetHeight() { return screen256().TargetHeight; }
  static Palette256& ScreenPalette() { return screen256().ScreenPalette; }
};

using Unit = Pcx256<Screen256Unit>;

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

}  // namespace vga
