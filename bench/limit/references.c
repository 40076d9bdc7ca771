#include "bench/limit/references.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

/* Files of the benchmark are far smaller. */
static uint8_t file_bytes[1 << 18];

/* The whole file into file_bytes: its size, or -1. */
static long read_whole(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  long size = 0;
  for (;;) {
    const ssize_t n = read(fd, file_bytes + size, sizeof file_bytes - (size_t)size);
    if (n <= 0) break;
    size += n;
  }
  close(fd);
  return size;
}

static unsigned word_at(const uint8_t* p) {
  return (unsigned)p[0] | (unsigned)p[1] << 8;
}

/* Run-length data from p to end into `lines` rows of `planes` plane lines of
 * `per_line` bytes each; plane line (row, plane) starts at out(row, plane), or is
 * dropped when that is null, and only its first `keep` bytes are stored. A run goes on
 * across plane lines and rows. */
typedef uint8_t* (*line_start)(void* target, unsigned row, unsigned plane);

static void decode(const uint8_t* p, const uint8_t* end, unsigned lines, unsigned planes,
                   unsigned per_line, unsigned keep, line_start out, void* target) {
  if (lines == 0 || planes == 0 || per_line == 0) return;
  unsigned row = 0, plane = 0, x = 0;
  uint8_t* line = out(target, 0, 0);
  while (p < end) {
    unsigned count = 1;
    uint8_t v = *p++;
    if (v >= 0xC0) {
      if (p == end) return;
      count = v - 0xC0u;
      v = *p++;
    }
    if (x + count < per_line) {
      /* Inside the plane line. */
      if (line && x + count <= keep) {
        if (count == 1)
          line[x] = v;
        else
          memset(line + x, v, count);
      } else if (line && x < keep) {
        memset(line + x, v, keep - x);
      }
      x += count;
      continue;
    }
    while (count > 0) {
      const unsigned n = count < per_line - x ? count : per_line - x;
      if (line && x < keep) memset(line + x, v, (x + n <= keep ? x + n : keep) - x);
      x += n;
      count -= n;
      if (x == per_line) {
        x = 0;
        if (++plane == planes) {
          plane = 0;
          if (++row == lines) return;
        }
        line = out(target, row, plane);
      }
    }
  }
}

static uint8_t* plane_line(void* target, unsigned row, unsigned plane) {
  return plane < 4 ? ((uint8_t(*)[LIMIT_PLANE_BYTES])target)[plane] + row * LIMIT_ROW_BYTES : 0;
}

int limit_load_pcx16(const char* path, uint8_t planes[4][LIMIT_PLANE_BYTES], uint8_t palette[48]) {
  const long size = read_whole(path);
  if (size < 128) return -1;
  const unsigned vres = word_at(file_bytes + 14);
  memcpy(palette, file_bytes + 16, 48);
  decode(file_bytes + 128, file_bytes + size, vres < LIMIT_PLANE_ROWS ? vres : LIMIT_PLANE_ROWS,
         file_bytes[65], word_at(file_bytes + 66), LIMIT_ROW_BYTES, plane_line, planes);
  return 0;
}

static uint8_t* screen_row(void* target, unsigned row, unsigned plane) {
  (void)plane;
  return row < LIMIT_HEIGHT ? (uint8_t*)target + row * LIMIT_WIDTH : 0;
}

int limit_load_pcx256(const char* path, uint8_t pixels[LIMIT_WIDTH * LIMIT_HEIGHT],
                      uint8_t palette[768]) {
  const long size = read_whole(path);
  if (size < 128 + 769) return -1;
  decode(file_bytes + 128, file_bytes + size, word_at(file_bytes + 14), file_bytes[65],
         word_at(file_bytes + 66), LIMIT_WIDTH, screen_row, pixels);
  for (int i = 0; i < 768; ++i) palette[i] = file_bytes[size - 768 + i] >> 2;
  return 0;
}

void limit_put_sprite256(uint8_t* screen, const uint8_t* sprite, int w, int h, int x, int y) {
  const int left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
  const int right = x + w < LIMIT_WIDTH ? x + w : LIMIT_WIDTH;
  const int bottom = y + h < LIMIT_HEIGHT ? y + h : LIMIT_HEIGHT;
  for (int row = top; row < bottom; ++row) {
    const uint8_t* in = sprite + (row - y) * w + (left - x);
    uint8_t* out = screen + row * LIMIT_WIDTH;
    for (int col = left; col < right; ++col, ++in)
      if (*in) out[col] = *in;
  }
}

void limit_line256(uint8_t* screen, int x1, int y1, int x2, int y2, uint8_t colour) {
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  int x = x1, y = y1;
  if (dx >= dy) {
    int d = 2 * dy - dx;
    for (int i = 0; i <= dx; ++i) {
      if ((unsigned)x < LIMIT_WIDTH && (unsigned)y < LIMIT_HEIGHT)
        screen[y * LIMIT_WIDTH + x] = colour;
      if (d >= 0) {
        y += sy;
        d -= 2 * dx;
      }
      d += 2 * dy;
      x += sx;
    }
  } else {
    int d = 2 * dx - dy;
    for (int i = 0; i <= dy; ++i) {
      if ((unsigned)x < LIMIT_WIDTH && (unsigned)y < LIMIT_HEIGHT)
        screen[y * LIMIT_WIDTH + x] = colour;
      if (d >= 0) {
        x += sx;
        d -= 2 * dy;
      }
      d += 2 * dx;
      y += sy;
    }
  }
}

static void merge(uint8_t* const planes[4], unsigned at, uint8_t m, const uint8_t* s, int shift,
                  int left) {
  for (int p = 0; p < 4; ++p) {
    const uint8_t v = left ? (uint8_t)(s[p] >> shift) : (uint8_t)(s[p] << (8 - shift));
    planes[p][at] = (uint8_t)((planes[p][at] & ~m) | (v & m));
  }
}

void limit_put_sprite16(uint8_t* const planes[4], const uint8_t* record, int x, int y) {
  const int n = record[0], m = record[1];
  const int c0 = x >> 3, shift = x & 7; /* towards minus infinity */
  const uint8_t* item = record + 2;
  for (int row = 0; row < m; ++row) {
    const int r = y + row;
    if (r < 0 || r >= LIMIT_PLANE_ROWS) {
      item += 5 * n;
      continue;
    }
    for (int i = 0; i < n; ++i, item += 5) {
      const int c = c0 + i;
      if (c >= 0 && c < LIMIT_ROW_BYTES)
        merge(planes, (unsigned)(r * LIMIT_ROW_BYTES + c), (uint8_t)(item[0] >> shift), item + 1,
              shift, 1);
      if (shift && c + 1 >= 0 && c + 1 < LIMIT_ROW_BYTES)
        merge(planes, (unsigned)(r * LIMIT_ROW_BYTES + c + 1), (uint8_t)(item[0] << (8 - shift)),
              item + 1, shift, 0);
    }
  }
}
