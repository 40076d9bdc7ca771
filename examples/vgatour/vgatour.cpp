// vgatour: the VGA package in one program. A picture and its palette, the sprites of
// a set in a row, a caption, the sprite mouse pointer, a wait for a key, the clean
// end. It reads ILOVEU.PCX and MOUSE256.SPR from the current directory (build/run).
#include "program/program.h"
#include "vga/mouse256.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"
#include "vga/sprites256.h"

int main(int argc, char** argv) {
  return pc::run_program(argc, argv, "vgatour", [](std::span<char*>) {
    using namespace vga;
    if (!InitScreen256()) return 0;  // no VGA: nothing changed, nothing to undo
    InitVBlocks();                   // block 1 is the screen, and the target

    // The pixels go into the target while the DAC is black (InitScreen256 made it
    // so); LoadPalette256 only fills ScreenPalette, and the picture shows once
    // ShowPalette256 (or FadeIn256) loads the DAC from it.
    LoadPcx256("ILOVEU.PCX");
    LoadPalette256("ILOVEU.PCX");
    ShowPalette256();

    // Sprites of one's own: colour 0 is transparent, the target clips them.
    SpriteSet256 sprites;
    LoadSprites256(sprites, "MOUSE256.SPR");  // a missing file ends the program
    for (uint8_t i = 0; i < sprites.Count; ++i)
      PutSprite256(sprites.Sprites[i], int16_t(40 + 40 * i), 150);

    // Text in graphics: through the video BIOS, at a text cell (column, row).
    pc::crt_set_direct_video(false);
    pc::crt_gotoxy(2, 2);
    pc::crt_textcolor(15);
    pc::crt_write("Press a key");

    // The pointer has a set of its own; the guard drops its event routine on any
    // end. From here the screen is drawn on only between HidePointer256 and
    // ShowPointer256.
    const PointerGuard256 guard;
    LoadSprites256(mouse256().PointerSprites, "MOUSE256.SPR");
    InitPointer256();  // without a mouse driver: no pointer, and no error

    pc::crt_readkey();  // in a window a key; headless the script's events, then Enter

    DonePointer256();  // gives back PointerSprites and the pointer's blocks
    for (uint8_t i = 0; i < sprites.Count; ++i) pc::freemem(sprites.Sprites[i], sprites.Sizes[i]);
    CloseScreen256();  // text mode again
    return 0;
  });
}
