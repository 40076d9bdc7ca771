// egatour: the EGA package in one program. A picture and its palette, the sprites of
// a set in a row, a caption, the sprite mouse pointer, a wait for a key, the clean
// end. It reads NEW.PCX, PRILIP.SPR and the driver file EGAVGA.BGI from the current
// directory (build/run).
#include <string>

#include "bgi/graphics.h"
#include "ega/egapages.h"
#include "ega/mouse16.h"
#include "ega/pcx16.h"
#include "ega/sprites16.h"
#include "program/program.h"

int main(int argc, char** argv) {
  return pc::run_program(argc, argv, "egatour", [](std::span<char*>) {
    using namespace ega;
    int driver = bgi::EGA, mode = bgi::EGAHI;
    bgi::initgraph(&driver, &mode, "");  // EGAVGA.BGI from the current directory
    if (const int error = bgi::graphresult(); error != bgi::grOk) {
      pc::dos_print(std::string(bgi::grapherrormsg(error)) + "\r\n");
      if (error == bgi::grFileNotFound) bgi::explain_missing_driver_file();
      return 3;
    }

    // The BGI draws on page 0 and shows page 0, but the package draws on ActivePage,
    // which starts at 1. Telling the BGI makes both draw on the hidden page 1.
    EgaPagesState& pages = egapages();
    bgi::setactivepage(pages.ActivePage);

    // The picture and its 16 colours in one call; a missing file ends the program.
    LoadPcx16("NEW.PCX", uint8_t(pages.ActivePage));
    bgi::setfillstyle(bgi::SOLID_FILL, 1);
    bgi::bar(0, 330, 639, 349);
    bgi::setcolor(15);
    bgi::outtextxy(8, 336, "Press a key");

    // Sprites of one's own, drawn on ActivePage through their masks.
    SpriteSet16 sprites;
    LoadSprites16(sprites, "PRILIP.SPR");  // a missing file gives an empty set
    for (int16_t i = 0; i < sprites.Count; ++i)
      PutSprite16(int16_t(24 + 38 * i), 280, sprites.Sprites[size_t(i)]);

    // Show page 1; drawing moves to page 0, which is copied from the shown page so
    // that both hold the picture. (SyncPages copies the other way: the page drawn
    // onto the page shown.)
    FlipPages();
    CopyPage(pages.VisualPage, pages.ActivePage);

    // The pointer lives on the shown page and has a set of its own; the guard drops
    // its event routine on any end. The shown page is drawn on only between
    // HidePointer16 and ShowPointer16.
    const PointerGuard16 guard;
    LoadSprites16(mouse16().PointerSprites, "PRILIP.SPR");
    InitPointer16();  // without a mouse driver: no pointer, and no error

    pc::crt_readkey();  // in a window a key; headless the script's events, then Enter

    DonePointer16();  // gives back PointerSprites and the pointer's buffers
    FreeSprites16(sprites);
    bgi::closegraph();  // text mode again
    return 0;
  });
}
