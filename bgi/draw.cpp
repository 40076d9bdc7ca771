// Shapes and text: lines, bars, filled polygons, ellipses and the 8x8 font.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bgi/state.h"
#include "machine/cp866.h"

namespace bgi {
namespace {

// A point of an ellipse's quadrant, as offsets right and up from the centre; shallow
// where the curve runs closer to horizontal than to vertical.
struct QuadrantPoint {
  int dx, dy;
  bool shallow;
};

// Radii beyond this keep the midpoint arithmetic inside 64 bits; such an ellipse is
// far larger than the screen anyway.
constexpr int kMaxRadius = 16383;

constexpr FillPattern kSolid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The midpoint algorithm over one quadrant, from (0, ry) to (rx, 0).
std::vector<QuadrantPoint> quadrant(int rx, int ry) {
  std::vector<QuadrantPoint> points;
  // A step of each loop moves one pixel along an axis: at most rx + ry + 2 points.
  points.reserve(size_t(rx) + size_t(ry) + 2);
  if (rx == 0 || ry == 0) {
    for (int dx = 0; dx <= rx; ++dx) points.push_back({dx, 0, true});
    for (int dy = ry == 0 ? 1 : 0; dy <= ry; ++dy) points.push_back({0, dy, false});
    return points;
  }
  const int64_t rx2 = int64_t(rx) * rx, ry2 = int64_t(ry) * ry;
  int64_t x = 0, y = ry;
  int64_t px = 0, py = 2 * rx2 * y;
  // Decision values are kept four times over so that the halves stay integers.
  int64_t p = 4 * ry2 - 4 * rx2 * ry + rx2;
  points.push_back({0, ry, true});
  while (px < py) {
    ++x;
    px += 2 * ry2;
    if (p < 0) {
      p += 4 * (ry2 + px);
    } else {
      --y;
      py -= 2 * rx2;
      p += 4 * (ry2 + px - py);
    }
    points.push_back({int(x), int(y), true});
  }
  p = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y > 0) {
    --y;
    py -= 2 * rx2;
    if (p > 0) {
      p += 4 * (rx2 - py);
    } else {
      ++x;
      px += 2 * ry2;
      p += 4 * (rx2 - py + px);
    }
    points.push_back({int(x), int(y), false});
  }
  return points;
}

// A pixel of an outline; a thick outline adds its neighbours across the curve.
template <class Plot>
[[gnu::always_inline]] inline void plot_outline(Plot& plot, int x, int y, bool shallow,
                                                bool thick) {
  plot(x, y);
  if (!thick) return;
  if (shallow) {
    plot(x, y - 1);
    plot(x, y + 1);
  } else {
    plot(x - 1, y);
    plot(x + 1, y);
  }
}

// The quadrant of radii rx and ry: from a few kept of the radii drawn last, where a
// program draws the same ellipses frame after frame, or made anew in scratch.
const std::vector<QuadrantPoint>& quadrant_of(int rx, int ry, std::vector<QuadrantPoint>& scratch) {
  struct Kept {
    int rx = -1, ry = -1;
    std::vector<QuadrantPoint> points;
  };
  // Radii this small keep a few kilobytes; larger ones are made each time.
  constexpr int kMostKept = 1024;
  thread_local std::array<Kept, 4> kept;
  thread_local size_t next = 0;
  if (rx + ry > kMostKept) return scratch = quadrant(rx, ry);
  for (const Kept& k : kept)
    if (k.rx == rx && k.ry == ry) return k.points;
  Kept& k = kept[next];
  next = (next + 1) % kept.size();
  k.rx = rx;
  k.ry = ry;
  k.points = quadrant(rx, ry);
  return k.points;
}

// The four mirror images of each quadrant point, each once, and those of an arc's
// sweep only.
template <bool kFull, bool kThick, class Plot>
[[gnu::always_inline]] inline void plot_ellipse(Plot& plot, int cx, int cy,
                                                const std::vector<QuadrantPoint>& q, int rx, int ry,
                                                double start, double sweep) {
  const auto one = [&](int dx, int dy, bool shallow) __attribute__((always_inline)) {
    if (!kFull) {
      // The point's parametric angle, as the ends of an arc are given.
      double angle = std::atan2(double(dy) * std::max(rx, 1), double(dx) * std::max(ry, 1));
      angle = angle * 180 / M_PI;
      if (std::fmod(angle - start + 720, 360) > sweep) return;
    }
    plot_outline(plot, cx + dx, cy - dy, shallow, kThick);
  };
  for (const QuadrantPoint& pt : q) {
    one(pt.dx, pt.dy, pt.shallow);
    if (pt.dx != 0) one(-pt.dx, pt.dy, pt.shallow);
    if (pt.dy != 0) one(pt.dx, -pt.dy, pt.shallow);
    if (pt.dx != 0 && pt.dy != 0) one(-pt.dx, -pt.dy, pt.shallow);
  }
}

void draw_ellipse_outline(Painter& p, int cx, int cy, const std::vector<QuadrantPoint>& q, int rx,
                          int ry, int stangle, int endangle, bool thick) {
  const bool full = endangle - stangle >= 360;
  const double start = ((stangle % 360) + 360) % 360;
  const double sweep = (((endangle - stangle) % 360) + 360) % 360;
  // Four mirror images a point, each of up to three pixels.
  const uint64_t bound_ns = uint64_t(q.size()) * 4 * (thick ? 3 : 1) * p.pixel_ns();
  // A thick outline's pixels reach one past the radii.
  const int reach = thick ? 1 : 0;
  pc::on_planar(bound_ns, [&](auto& planar) {
    p.plotting(planar, cx - rx - reach, cy - ry - reach, cx + rx + reach, cy + ry + reach,
               [&](auto&& plot) {
                 if (full)
                   thick ? plot_ellipse<true, true>(plot, cx, cy, q, rx, ry, start, sweep)
                         : plot_ellipse<true, false>(plot, cx, cy, q, rx, ry, start, sweep);
                 else
                   thick ? plot_ellipse<false, true>(plot, cx, cy, q, rx, ry, start, sweep)
                         : plot_ellipse<false, false>(plot, cx, cy, q, rx, ry, start, sweep);
               });
  });
}

// An edge from its top end to its bottom end, walked down row by row in exact integer
// steps, so that a crossing is never rounded before it is taken to a pixel centre.
struct EdgeWalk {
  // Rows row..end-1 of the edge from top to bottom (top.y < bottom.y), starting at
  // the first of them at or below from.
  void start(pointtype top, pointtype bottom, int from) {
    row = std::max<int>(top.y, from);
    end = bottom.y;
    den = bottom.y - top.y;
    const int dx = bottom.x - top.x;
    step_whole = int(floor_div(dx, den));
    step_fraction = dx - step_whole * den;
    const int64_t along = int64_t(row - top.y) * dx;
    const int64_t q = floor_div(along, den);
    whole = int(top.x + q);
    fraction = int(along - q * den);
  }
  // The crossing with the row's centre as a key: twice its whole part, plus one if it
  // lies past it. Keys sort as the crossings do, except that crossings strictly between
  // the same two pixel centres tie; those share the first pixel at or right of them and
  // the last at or left, so a row's spans come out the same. Corners are 16-bit, so
  // twice a crossing stays well inside an int.
  int key() const { return 2 * whole + (fraction != 0); }
  // The pixels at or right of a key, and at or left of it.
  static int first_pixel(int key) { return (key + 1) >> 1; }
  static int last_pixel(int key) { return key >> 1; }
  // Without a branch: whether the fraction carries follows the edge's slope, which a
  // guess gets wrong about as often as right.
  void step() {
    whole += step_whole;
    fraction += step_fraction;
    const int carry = -int(fraction >= den);  // all ones when it carries
    fraction -= den & carry;
    whole -= carry;
  }
  static int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return q - (a % b != 0 && (a < 0) != (b < 0));
  }

  int row, end, den;
  int whole, fraction;
  int step_whole, step_fraction;
};

template <bool kThick, bool kSolid, class Plot>
[[gnu::always_inline]] inline void walk_line(Plot& plot, int x0, int y0, int x1, int y1,
                                             uint16_t style_bits) {
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  const bool shallow = dx >= dy;
  int err = dx - dy;
  for (unsigned k = 0;; ++k) {
    if (kSolid || style_bits & (0x8000 >> (k & 15))) plot_outline(plot, x0, y0, shallow, kThick);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x0 += sx;
    }
    if (e2 < dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// The pixel bits of each plane byte one pixel to the right, and one to the left: the
// next bit of the byte, or past its edge the first bit of the neighbouring byte (whose
// word the caller steps to).
constexpr uint32_t kLeftBits = 0x80808080u, kRightBits = 0x01010101u;
inline uint32_t bits_right(uint32_t bits) {
  return bits >> 1 | (bits & kRightBits) << 7;
}
inline uint32_t bits_left(uint32_t bits) {
  return bits << 1 | (bits & kLeftBits) >> 7;
}

// walk_line's pixels straight on the plane words, all inside the clip, for a line
// that goes right or left, along x or along y. The pixel's word and its bit in each
// plane byte follow from the last pixel's, and the counts that its stores make are
// kept in locals until the line ends. walk_line's steps are those of a walk along the
// longer axis that also steps along the shorter one when its error term
// 2·minor·(k + 1) − major·(2·diagonals + 1) is above 0; they are taken here without a
// branch, as which of the two comes next is hard to foretell.
template <bool kThick, bool kSolid, bool kRight, bool kShallow>
[[gnu::always_inline]] inline void walk_words(Painter::WordPixels& w, int x0, int y0, int major,
                                              int minor, int row_step, uint16_t style_bits) {
  const uint32_t map_mask = w.map_mask, value = w.value;
  uint32_t stores = 0, mask_writes = 0, latched = w.latched;
  uint32_t bit_mask = uint32_t(w.bit_mask);
  // WordPixels::plot<true>: a mask of one bit always reads the latches, and its
  // planes are that bit of each plane byte.
  const auto pixel = [&](uint32_t * word, uint32_t bits) __attribute__((always_inline)) {
    const uint32_t planes = bits & map_mask;
    latched = *word;
    *word = (latched & ~planes) | (value & planes);
    const uint32_t mask = bits & 0xFF;
    mask_writes += mask != bit_mask;
    bit_mask = mask;
    ++stores;
  };
  uint32_t* word = w.page + y0 * kRowBytes + (x0 >> 3);
  uint32_t bits = kLeftBits >> (x0 & 7);
  const int straight_change = 2 * minor, turn = 2 * (minor - major) - straight_change;
  int d = 2 * minor - major;
  for (int k = 0;; ++k) {
    if (kSolid || style_bits & (0x8000 >> (k & 15))) {
      pixel(word, bits);
      if (kThick) {
        if (kShallow) {
          pixel(word - kRowBytes, bits);
          pixel(word + kRowBytes, bits);
        } else {
          pixel(word - (bits >> 7 & 1), bits_left(bits));
          pixel(word + (bits & 1), bits_right(bits));
        }
      }
    }
    if (k == major) break;
    const uint32_t diagonal = 0u - uint32_t(d > 0);
    d += straight_change + (turn & int(diagonal));
    // The step along x, taken by every step of a line along x and by the diagonal
    // ones of a line along y.
    const uint32_t take = kShallow ? ~0u : diagonal;
    const uint32_t carry = (kRight ? bits : bits >> 7) & 1 & take;
    bits ^= (bits ^ (kRight ? bits_right(bits) : bits_left(bits))) & take;
    word += kRight ? ptrdiff_t(carry) : -ptrdiff_t(carry);
    word += kShallow ? row_step & int(diagonal) : row_step;
  }
  w.stores += stores;
  w.reads += stores;
  w.mask_writes += mask_writes;
  w.latched = latched;
  w.bit_mask = int(bit_mask);
}

template <bool kThick, bool kSolid>
[[gnu::always_inline]] inline void walk_line(Painter::InsideWords& plot, int x0, int y0, int x1,
                                             int y1, uint16_t style_bits) {
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int row_step = (y0 < y1 ? 1 : -1) * kRowBytes;
  Painter::WordPixels& w = plot.words;
  if (dx >= dy)
    x0 < x1 ? walk_words<kThick, kSolid, true, true>(w, x0, y0, dx, dy, row_step, style_bits)
            : walk_words<kThick, kSolid, false, true>(w, x0, y0, dx, dy, row_step, style_bits);
  else
    x0 < x1 ? walk_words<kThick, kSolid, true, false>(w, x0, y0, dy, dx, row_step, style_bits)
            : walk_words<kThick, kSolid, false, false>(w, x0, y0, dy, dx, row_step, style_bits);
}

// The closed outline through n corners, moved by (dx, dy) to the screen, side by side
// in the current line style and width, in one stretch.
void draw_outline(Painter& p, const pointtype* corners, size_t n, int dx, int dy,
                  uint16_t style_bits, bool thick) {
  if (n == 0) return;
  const bool solid = style_bits == 0xFFFF;
  // Each side is a point a step along its longer axis, each of up to three pixels; a
  // thick side's pixels reach one past the corners' box.
  uint64_t points = 0;
  int left = corners[0].x, top = corners[0].y, right = left, bottom = top;
  for (size_t i = 0; i < n; ++i) {
    const pointtype a = corners[i], b = corners[i + 1 < n ? i + 1 : 0];
    points += uint64_t(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))) + 1;
    left = std::min<int>(left, a.x);
    right = std::max<int>(right, a.x);
    top = std::min<int>(top, a.y);
    bottom = std::max<int>(bottom, a.y);
  }
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
  const int reach = thick ? 1 : 0;
  pc::on_planar(points * (thick ? 3 : 1) * p.pixel_ns(), [&](auto& planar) {
    p.plotting(planar, left - reach, top - reach, right + reach, bottom + reach, [&](auto&& plot) {
      for (size_t i = 0; i < n; ++i) {
        const pointtype a = corners[i], b = corners[i + 1 < n ? i + 1 : 0];
        const int x0 = a.x + dx, y0 = a.y + dy, x1 = b.x + dx, y1 = b.y + dy;
        if (thick)
          solid ? walk_line<true, true>(plot, x0, y0, x1, y1, style_bits)
                : walk_line<true, false>(plot, x0, y0, x1, y1, style_bits);
        else
          solid ? walk_line<false, true>(plot, x0, y0, x1, y1, style_bits)
                : walk_line<false, false>(plot, x0, y0, x1, y1, style_bits);
      }
    });
  });
}

}  // namespace

void bar(int left, int top, int right, int bottom) {
  const BgiState& s = drawing_state();
  Painter p(s);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  p.use_colour(s.fill_colour);
  p.rows(top + p.origin_y, bottom + p.origin_y, left + p.origin_x, right + p.origin_x,
         s.fill_pattern);
  p.finish();
}

void fillpoly(int numpoints, const pointtype* polypoints) {
  const BgiState& s = drawing_state();
  if (numpoints <= 0) return;
  Painter p(s);
  const auto n = size_t(numpoints);
  int ymin = polypoints[0].y, ymax = polypoints[0].y;
  int xmin = polypoints[0].x, xmax = polypoints[0].x;
  for (size_t i = 1; i < n; ++i) {
    ymin = std::min<int>(ymin, polypoints[i].y);
    ymax = std::max<int>(ymax, polypoints[i].y);
    xmin = std::min<int>(xmin, polypoints[i].x);
    xmax = std::max<int>(xmax, polypoints[i].x);
  }
  // Rows cross the edges at their pixel centres; an edge owns its top row and not its
  // bottom one, so each crossing counts once. The outline covers the boundary after.
  p.use_colour(s.fill_colour);
  const int first = std::max(ymin + p.origin_y, p.clip_top) - p.origin_y;
  const int last = std::min(ymax + p.origin_y, p.clip_bottom) - p.origin_y;
  if (first <= last) {
    // The edges, those that cross the row, and their crossings: those of a polygon of
    // up to 32 corners stay on the stack.
    EdgeWalk edge_room[32], active_room[32];
    int crossing_room[32];
    std::vector<EdgeWalk> edge_heap, active_heap;
    std::vector<int> crossing_heap;
    EdgeWalk* edges = edge_room;
    EdgeWalk* active = active_room;
    int* crossings = crossing_room;
    if (n > std::size(edge_room)) {
      edge_heap.resize(n);
      active_heap.resize(n);
      crossing_heap.resize(n);
      edges = edge_heap.data();
      active = active_heap.data();
      crossings = crossing_heap.data();
    }
    size_t edge_count = 0;
    for (size_t i = 0; i < n; ++i) {
      const pointtype a = polypoints[i], b = polypoints[i + 1 < n ? i + 1 : 0];
      if (a.y == b.y) continue;
      EdgeWalk e;
      if (a.y < b.y)
        e.start(a, b, first);
      else
        e.start(b, a, first);
      if (e.end <= first || e.row > last) continue;
      // In the order of their first rows, by insertion: each joins the row's edges there.
      size_t k = edge_count++;
      for (; k > 0 && edges[k - 1].row > e.row; --k) edges[k] = edges[k - 1];
      edges[k] = e;
    }
    // A row's spans lie between the polygon's sides, each of them the time of a span
    // so wide; together no more than one span across and a few bytes each.
    const uint64_t row_ns = p.span_ns(xmin + p.origin_x, xmax + p.origin_x) +
                            4 * (uint64_t(edge_count) / 2) * p.pixel_ns();
    pc::on_planar(uint64_t(last - first + 1) * row_ns, [&](auto& planar) {
      p.on_words(planar, [&](auto& target) {
        const auto span = [&](int y, int from_key, int to_key) __attribute__((always_inline)) {
          const int from = EdgeWalk::first_pixel(from_key), to = EdgeWalk::last_pixel(to_key);
          if (from <= to)
            p.span(target, y + p.origin_y, from + p.origin_x, to + p.origin_x, s.fill_pattern);
        };
        size_t next = 0, active_count = 0;
        for (int y = first; y <= last;) {
          while (next < edge_count && edges[next].row == y) active[active_count++] = edges[next++];
          // The rows up to the next where an edge joins or leaves cross the same edges;
          // an edge's last row is the one above its bottom end.
          int until = next < edge_count ? edges[next].row : last + 1;
          for (size_t i = 0; i < active_count; ++i) until = std::min(until, active[i].end);
          if (active_count == 2) {
            // Two crossings a row, the span between them (most rows of most polygons).
            // The two edges are walked in locals and only those that go on are stored
            // back: a copy read back out of the array just after its fields were
            // stored one by one would wait for those stores to land.
            EdgeWalk a = active[0], b = active[1];
            for (; y < until; ++y) {
              const int ka = a.key(), kb = b.key();
              a.step();
              b.step();
              span(y, std::min(ka, kb), std::max(ka, kb));
            }
            active_count = 0;
            if (a.end != y) active[active_count++] = a;
            if (b.end != y) active[active_count++] = b;
          } else {
            for (; y < until; ++y) {
              for (size_t i = 0; i < active_count; ++i) {
                crossings[i] = active[i].key();
                active[i].step();
              }
              // Sorted by insertion: a row of a simple polygon crosses few edges.
              for (size_t i = 1; i < active_count; ++i) {
                const int c = crossings[i];
                size_t k = i;
                for (; k > 0 && c < crossings[k - 1]; --k) crossings[k] = crossings[k - 1];
                crossings[k] = c;
              }
              for (size_t i = 0; i + 1 < active_count; i += 2)
                span(y, crossings[i], crossings[i + 1]);
            }
            for (size_t i = 0; i < active_count;) {
              if (active[i].end == y)
                active[i] = active[--active_count];
              else
                ++i;
            }
          }
        }
      });
    });
  }
  p.use_colour(s.colour);
  draw_outline(p, polypoints, n, p.origin_x, p.origin_y, s.line_bits, s.thick);
  p.finish();
}

void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius) {
  const BgiState& s = drawing_state();
  Painter p(s);
  const int rx = std::min(std::abs(xradius), kMaxRadius),
            ry = std::min(std::abs(yradius), kMaxRadius);
  p.use_colour(s.colour);
  std::vector<QuadrantPoint> scratch;
  draw_ellipse_outline(p, x + p.origin_x, y + p.origin_y, quadrant_of(rx, ry, scratch), rx, ry,
                       stangle, endangle, s.thick);
  p.finish();
}

void fillellipse(int x, int y, int xradius, int yradius) {
  const BgiState& s = drawing_state();
  Painter p(s);
  const int rx = std::min(std::abs(xradius), kMaxRadius),
            ry = std::min(std::abs(yradius), kMaxRadius);
  const int cx = x + p.origin_x, cy = y + p.origin_y;
  std::vector<QuadrantPoint> scratch;
  const std::vector<QuadrantPoint>& q = quadrant_of(rx, ry, scratch);
  // Each row is filled out to the outline's widest point on it.
  std::vector<int> half_width(size_t(ry) + 1, 0);
  for (const QuadrantPoint& pt : q)
    half_width[size_t(pt.dy)] = std::max(half_width[size_t(pt.dy)], pt.dx);
  p.use_colour(s.fill_colour);
  // Two spans a row, each at most a row's bytes and four more.
  const uint64_t rows = std::min<uint64_t>(2 * uint64_t(ry) + 1, kScreenHeight);
  pc::on_planar(rows * p.span_ns(cx - rx, cx + rx), [&](auto& planar) {
    p.on_words(planar, [&](auto& target) {
      for (int dy = 0; dy <= ry; ++dy) {
        const int w = half_width[size_t(dy)];
        p.span(target, cy - dy, cx - w, cx + w, s.fill_pattern);
        if (dy != 0) p.span(target, cy + dy, cx - w, cx + w, s.fill_pattern);
      }
    });
  });
  p.use_colour(s.colour);
  draw_ellipse_outline(p, cx, cy, q, rx, ry, 0, 360, s.thick);
  p.finish();
}

void outtextxy(int x, int y, std::string_view textstring) {
  const BgiState& s = drawing_state();
  Painter p(s);
  p.use_colour(s.colour);
  const int n = s.char_size, cell = 8 * n;
  const bool vertical = s.text_direction == VERT_DIR;
  const int length = int(textstring.size());
  x += p.origin_x;
  y += p.origin_y;
  for (int i = 0; i < length; ++i) {
    const auto& glyph = pc::font8x8[uint8_t(textstring[size_t(i)])];
    // The cell's top-left corner; vertical text stacks upwards from its last cell.
    const int cx = vertical ? x : x + cell * i;
    const int cy = vertical ? y + cell * (length - 1 - i) : y;
    if (cx > p.clip_right || cx + cell <= p.clip_left || cy > p.clip_bottom ||
        cy + cell <= p.clip_top)
      continue;
    for (int r = 0; r < 8; ++r) {
      // Row r of the cell: a glyph row, or for vertical text glyph column 7 - r,
      // whose bit for glyph row g lands at cell column g.
      uint8_t bits = 0;
      if (!vertical) {
        bits = glyph[size_t(r)];
      } else {
        for (int g = 0; g < 8; ++g) bits |= uint8_t((glyph[size_t(g)] >> r & 1) << (7 - g));
      }
      if (n == 1) {
        p.row8(cx, cy + r, bits);
        continue;
      }
      for (int c = 0; c < 8; ++c) {
        if (!(bits & (0x80 >> c))) continue;
        for (int k = 0; k < n; ++k) p.span(cy + r * n + k, cx + c * n, cx + c * n + n - 1, kSolid);
      }
    }
  }
  p.finish();
}

}  // namespace bgi
