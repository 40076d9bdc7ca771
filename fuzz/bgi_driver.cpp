// initgraph with the input as the driver file EGAVGA.BGI: a good start must draw in
// mode 10h with the registers at rest, a failed one must end the first drawing call.
#include "bgi/graphics.h"
#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_machine();
  fuzz::input_file({data, size}, "EGAVGA.BGI");
  guarded::Guards g;
  g.add();
  g.hole(128);
  int result = bgi::grOk;
  fuzz::judge(guarded::read(
      g,
      [&] {
        int driver = bgi::EGA, mode = bgi::EGAHI;
        bgi::initgraph(&driver, &mode, fuzz::scratch_dir().c_str());
        result = bgi::graphresult();
      },
      [&](guarded::Outcome& o) {
        if (result == bgi::grOk) {
          if (pc::machine().adapter.mode != pc::VideoMode::Ega)
            o.fault = "a good start without mode 10h";
          else if (const std::string off = guarded::registers_not_at_rest(); !off.empty())
            o.fault = "registers not at rest after initgraph: " + off;
          bgi::bar(0, 0, 639, 349);
          bgi::closegraph();
        } else if (result != bgi::grInvalidDriver && result != bgi::grInvalidMode) {
          o.fault = "graphresult " + std::to_string(result);
        } else {
          try {
            bgi::putpixel(0, 0, 1);
            o.fault = "drawing after a failed start went on";
          } catch (const pc::ProgramExit& e) {
            if (e.code != 1)
              o.fault = "drawing after a failed start ended with " + std::to_string(e.code);
          }
        }
      }));
  return 0;
}
