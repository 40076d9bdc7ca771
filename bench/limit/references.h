/* The practical limit of each job a000's packages do: a straightforward plain-C
 * version of it on host memory, compiled -O2, with none of the machine model.
 * bench_limit checks that each gives the same pixels as a000's version on the same
 * inputs, then times the two side by side. */
#ifndef A000_BENCH_LIMIT_REFERENCES_H
#define A000_BENCH_LIMIT_REFERENCES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LIMIT_ROW_BYTES = 80, /* bytes of a plane row in the 640x350 16-colour mode */
  LIMIT_PLANE_ROWS = 350,
  LIMIT_PLANE_BYTES = 28000,
  LIMIT_WIDTH = 320, /* the 256-colour screen */
  LIMIT_HEIGHT = 200,
};

/* A 16-colour PCX file decoded into four plane arrays of 350 rows of 80 bytes: the
 * file opened, read whole and closed, its 48 palette bytes taken from the header. Plane
 * lines past the fourth, bytes past column 80 and lines past row 350 are dropped.
 * 0, or -1 when the file cannot be read. */
int limit_load_pcx16(const char* path, uint8_t planes[4][LIMIT_PLANE_BYTES], uint8_t palette[48]);

/* A 256-colour PCX file decoded into a 320x200 buffer, every plane line of a row onto
 * the row, and its palette from the file's last 768 bytes, scaled to 6 bits. */
int limit_load_pcx256(const char* path, uint8_t pixels[LIMIT_WIDTH * LIMIT_HEIGHT],
                      uint8_t palette[768]);

/* A w x h sprite of one byte a pixel at (x, y) of the 320x200 screen, colour 0
 * transparent, clipped at the screen's edges. */
void limit_put_sprite256(uint8_t* screen, const uint8_t* sprite, int w, int h, int x, int y);

/* A line from (x1, y1) to (x2, y2) by Bresenham, both ends included, pixels off the
 * screen left out. */
void limit_line256(uint8_t* screen, int x1, int y1, int x2, int y2, uint8_t colour);

/* A planar sprite at pixel (x, y) on four plane arrays of 350 rows of 80 bytes: the
 * bytes N (groups of 8 pixels a row) and M (rows), then N * M items of five bytes, the
 * mask and the four plane bytes. Each plane byte the mask reaches becomes
 * (d & ~m) | (s & m), shifted to the pixel; bytes off the screen are left out. */
void limit_put_sprite16(uint8_t* const planes[4], const uint8_t* record, int x, int y);

#ifdef __cplusplus
}
#endif

#endif
