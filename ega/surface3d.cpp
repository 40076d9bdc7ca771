#include "ega/surface3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace ega {
namespace {

// What one real operation of the software library costs, in hundredths of an
// addition; the machine profile says what an addition takes (ega/README.md gives
// the sources). Negation and absolute value flip the sign bit and cost nothing.
enum Cost : uint32_t {
  Add = 100,
  Sub = 103,
  Mul = 129,
  Div = 148,
  Cmp = 81,
  Load = 106,  // an integer made real
  Round = 75,  // a real rounded to an integer
  Sqrt = 1225,
  SinCos = 1471,
};

// The work of one step, in hundredths of an addition.
constexpr uint32_t kBuildVertexCost = (Load + Sqrt + Div + SinCos + Mul)  // Y
                                      + 2 * (Load + Div);                 // X, Z
constexpr uint32_t kRotateSetupCost = Load + Mul + 2 * SinCos;
constexpr uint32_t kRotateVertexCost = (Load + Add) + (2 * Mul + Sub + Load + Add)  // Y, Z
                                       + (2 * Mul + Add + Load + Add);              // X
constexpr uint32_t kPerspectiveCost = Mul + Sub + Div + Round;
constexpr uint32_t kToScreenCost = Load + Mul + Round;
constexpr uint32_t kDepthCost = 6 * Add + 3 * Div + Sub + 3 * Mul + 2 * Add;
constexpr uint32_t kPlaneCost = 6 * Sub + (6 * Mul + 3 * Sub) + (3 * Mul + 2 * Sub);
constexpr uint32_t kLightVectorCost = 3 * Sub;
constexpr uint32_t kPlaneSideCost = 3 * Mul + 3 * Add + Cmp;
constexpr uint32_t kLengthCost = 3 * Mul + 2 * Add + Sqrt;
constexpr uint32_t kCosAngleCost = (3 * Mul + 2 * Add) + 2 * kLengthCost + Mul + Div;
constexpr uint32_t kShadeLevelCost = Mul + Sub + Round;

// Charges hundredths of an addition; the fractions carry over to the next charge.
void charge(uint32_t hundredths) {
  uint32_t& carry = surface3d().CostCarry;
  carry += hundredths;
  if (carry >= 100) {
    pc::charge_real_ops(carry / 100);
    carry %= 100;
  }
}

// A wrong number or a step out of order is the calling program's fault: say which
// and stop.
[[gnu::always_inline]] inline void check_held(bool ok, const char* what, int n) {
  pc::check(ok, "Surface3D: %s %d, which the surface does not hold", what, n);
}
[[gnu::always_inline]] inline void check_in_order(bool ok, const char* operation) {
  pc::check(ok, "Surface3D: %s before InitDepthList", operation);
}

template <class T>
T* block(pc::FarPtr p, const char* what, int n) {
  check_held(!p.is_nil(), what, n);
  return reinterpret_cast<T*>(pc::machine().ram() + p.linear());
}

template <class T>
pc::FarPtr take(uint32_t count) {
  const pc::FarPtr p = pc::getmem(count * sizeof(T), "AllocSurface");
  std::uninitialized_default_construct_n(reinterpret_cast<T*>(pc::machine().ram() + p.linear()),
                                         count);
  return p;
}

// The run-time library's Round: to the nearest, halves away from zero, into a long
// whose low 16 bits the integer keeps. A result outside the long range (an infinity
// after a division by zero included) is its invalid floating-point operation.
int16_t round16(double v) {
  const double r = std::round(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) pc::run_time_error(207, "Round");
  return int16_t(int32_t(r));
}

double length(const Vec3& v) {
  return std::sqrt((v.Y * v.Y + v.X * v.X) + v.Z * v.Z);
}

// The sort as the list walk does it: the triangles are taken from the far end of the
// previous order and each is linked in before the first one that is not nearer,
// searched from the head.
void insertion_sort(Surface3DState& s, const SurfTriangle* tris) {
  // cur is a triangle number; node cur of DepthList and of DepthSnapshot are its.
  int16_t cur = s.ListTail.Prev->Index;
  DepthNode* node = &DepthListNode(cur);
  s.ListHead.Next = node;
  node->Prev = &s.ListHead;
  for (;;) {
    const DepthNode* p = s.DepthSnapshot[size_t(cur - 1)].Prev;
    if (p == &s.ListHead) break;
    cur = p->Index;
    node = &DepthListNode(cur);
    const double depth = tris[cur - 1].Depth;
    DepthNode* at = s.ListHead.Next;
    uint32_t compares = 0;
    while (at != &s.ListTail) {
      ++compares;
      if (!(depth > tris[at->Index - 1].Depth)) break;
      at = at->Next;
    }
    charge(compares * Cmp);
    at->Prev->Next = node;
    node->Prev = at->Prev;
    node->Next = at;
    at->Prev = node;
  }
}

// A depth as an unsigned key in the same order, for a depth that is a number; -0 is
// 0 here, as comparisons have it. The sign bit is set for the positive, and every bit
// flipped for the negative.
uint64_t depth_key(double depth) {
  const double number = depth == 0 ? 0.0 : depth;
  uint64_t bits;
  std::memcpy(&bits, &number, sizeof bits);
  return bits >> 63 ? ~bits : bits | uint64_t(1) << 63;
}

struct Keyed {
  uint64_t key;
  uint16_t at;  // the place before sorting
};

// Sorts by key, keeping places where keys are equal: a pass a byte of the key from
// the lowest, none for a byte that every key has alike.
template <size_t N>
void sort_stably(std::array<Keyed, N>& items) {
  static_assert(N > 0);
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (const Keyed& k : items)
    for (size_t b = 0; b < 8; ++b) ++counts[b][(k.key >> (8 * b)) & 0xFF];
  std::array<Keyed, N> spare;
  Keyed* from = items.data();
  Keyed* to = spare.data();
  for (size_t b = 0; b < 8; ++b) {
    std::array<uint32_t, 256>& next = counts[b];  // becomes where each byte value goes next
    if (next[(from[0].key >> (8 * b)) & 0xFF] == N) continue;
    uint32_t sum = 0;
    for (uint32_t& c : next) sum += std::exchange(c, sum);
    for (size_t i = 0; i < N; ++i) to[next[(from[i].key >> (8 * b)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != items.data()) std::copy(from, from + N, items.data());
}

// The same sort without the walks: the walk for a triangle passes every triangle
// taken before it that is nearer and stops at the first that is not, so its
// comparisons are counted with a tree of the taken triangles by depth rank, and the
// list it leaves is the previous order sorted stably by depth. False, with nothing
// changed, when the list is not a whole order of the triangles or a depth is not a
// number; the walk then does what it does.
bool sort_by_ranks(Surface3DState& s, const SurfTriangle* tris) {
  constexpr size_t n = TriangleCount;
  // The previous order, taken from its far end as the walk takes it.
  std::array<int16_t, n> taken;
  std::array<bool, n> seen{};
  size_t count = 0;
  for (const DepthNode* p = s.ListTail.Prev; p != &s.ListHead; p = p->Prev) {
    if (!p || count == n || p->Index < 1 || p->Index > TriangleCount) return false;
    const auto t = size_t(p->Index - 1);
    if (seen[t] || p != &s.DepthList[t]) return false;
    seen[t] = true;
    taken[count++] = p->Index;
  }
  if (count != n) return false;
  for (size_t t = 0; t < n; ++t)
    if (std::isnan(tris[t].Depth)) return false;

  // order: the previous order (nearest first) sorted stably by depth, as the list ends:
  // by depth, and by place in the previous order where depths are equal.
  std::array<int16_t, n> previous;
  std::reverse_copy(taken.begin(), taken.end(), previous.begin());
  std::array<Keyed, n> keyed;
  for (size_t i = 0; i < n; ++i) keyed[i] = {depth_key(tris[previous[i] - 1].Depth), uint16_t(i)};
  sort_stably(keyed);
  std::array<int16_t, n> order;
  // rank[t]: how many triangles are strictly nearer than triangle t + 1.
  std::array<uint16_t, n> rank;
  for (size_t i = 0; i < n; ++i) {
    order[i] = previous[keyed[i].at];
    const auto t = size_t(order[i] - 1);
    rank[t] =
        i > 0 && keyed[i - 1].key == keyed[i].key ? rank[size_t(order[i - 1] - 1)] : uint16_t(i);
  }
  std::array<uint16_t, n + 1> tree{};  // Fenwick tree of taken triangles by rank
  for (size_t i = 0; i < n; ++i) {
    const auto t = size_t(taken[i] - 1);
    if (i > 0) {
      uint32_t nearer = 0;
      for (size_t k = rank[t]; k > 0; k &= k - 1) nearer += tree[k];
      charge((nearer + (nearer < i ? 1 : 0)) * Cmp);
    }
    for (size_t k = size_t(rank[t]) + 1; k <= n; k += k & (~k + 1)) ++tree[k];
  }

  DepthNode* prev = &s.ListHead;
  for (const int16_t t : order) {
    DepthNode* node = &s.DepthList[size_t(t - 1)];
    prev->Next = node;
    node->Prev = prev;
    prev = node;
  }
  prev->Next = &s.ListTail;
  s.ListTail.Prev = prev;
  return true;
}

}  // namespace

Vec3& ModelVert(int16_t k) {
  check_held(k >= 1 && k <= VertexCount, "model vertex", k);
  return block<Vec3>(surface3d().ModelVerts, "model vertex", k)[k - 1];
}

Vec3& WorldVert(int16_t k) {
  check_held(k >= 1 && k <= VertexCount, "world vertex", k);
  return block<Vec3>(surface3d().WorldVerts, "world vertex", k)[k - 1];
}

ScreenPoint& ScreenPt(int16_t k) {
  check_held(k >= 1 && k <= VertexCount, "screen point", k);
  return block<ScreenPoint>(surface3d().ScreenPts, "screen point", k)[k - 1];
}

SurfTriangle& Triangle(int16_t t) {
  check_held(t >= 1 && t <= TriangleCount, "triangle", t);
  return block<SurfTriangle>(surface3d().Triangles, "triangle", t)[t - 1];
}

DepthNode& DepthListNode(int16_t i) {
  check_held(i >= 1 && i <= TriangleCount, "depth node", i);
  return surface3d().DepthList[size_t(i - 1)];
}

void AllocSurface() {
  Surface3DState& s = surface3d();
  s.ModelVerts = take<Vec3>(VertexCount);
  s.Triangles = take<SurfTriangle>(TriangleCount);
  s.WorldVerts = take<Vec3>(VertexCount);
  s.ScreenPts = take<ScreenPoint>(VertexCount);
}

void FreeSurface() {
  Surface3DState& s = surface3d();
  // A second call finds the blocks gone and returns nothing twice.
  if (s.ModelVerts.is_nil()) return;
  pc::freemem(s.ModelVerts, ModelVertsBytes);
  pc::freemem(s.Triangles, TrianglesBytes);
  pc::freemem(s.WorldVerts, WorldVertsBytes);
  pc::freemem(s.ScreenPts, ScreenPtsBytes);
  s.ModelVerts = s.Triangles = s.WorldVerts = s.ScreenPts = {};
}

void BuildSurface() {
  for (int16_t i = 1; i <= GridSize; ++i) {
    for (int16_t j = 1; j <= GridSize; ++j) {
      const int16_t u = int16_t(j - 17), v = int16_t(i - 17);
      Vec3& m = ModelVert(int16_t((i - 1) * GridSize + j));
      m.Y = 25 * std::sin(std::sqrt(double(u * u + v * v)) / 2.7);
      m.X = double(u * 250) / 33;
      m.Z = double(v * 250) / 33;
      charge(kBuildVertexCost);
    }
  }
}

void BuildTriangles() {
  constexpr int16_t squares = GridSize - 1;
  for (int16_t i = 1; i <= squares; ++i) {
    for (int16_t j = 1; j <= squares; ++j) {
      const int16_t q = int16_t((i - 1) * squares + j);
      const int16_t b = int16_t((i - 1) * GridSize + j);
      Triangle(int16_t(2 * q - 1)) = {int16_t(b + GridSize), b, int16_t(b + 1), 0, 0};
      Triangle(int16_t(2 * q)) = {int16_t(b + 1), int16_t(b + GridSize), int16_t(b + GridSize + 1),
                                  0, 0};
    }
  }
}

void InitDepthList() {
  Surface3DState& s = surface3d();
  s.ListHead = {nullptr, &s.DepthList[0], 0};
  s.DepthList[0].Prev = &s.ListHead;
  for (size_t i = 0; i + 1 < s.DepthList.size(); ++i) {
    s.DepthList[i].Index = int16_t(i + 1);
    s.DepthList[i].Next = &s.DepthList[i + 1];
    s.DepthList[i + 1].Prev = &s.DepthList[i];
  }
  s.DepthList.back().Index = TriangleCount;
  s.DepthList.back().Next = &s.ListTail;
  s.ListTail = {&s.DepthList.back(), nullptr, 0};
}

void RotateSurface(int16_t Angle, int16_t DY, int16_t DX, int16_t DZ) {
  const double t = Angle * DegToRad;
  const double c = std::cos(t), s = std::sin(t);
  charge(kRotateSetupCost);
  const Vec3* model = block<Vec3>(surface3d().ModelVerts, "model vertex", 1);
  Vec3* world = block<Vec3>(surface3d().WorldVerts, "world vertex", 1);
  for (int16_t k = 0; k < VertexCount; ++k) {
    const Vec3& m = model[k];
    world[k].Y = DY + m.Y;
    world[k].Z = DZ + (m.Z * c - m.X * s);
    world[k].X = DX + (m.X * c + m.Z * s);
    charge(kRotateVertexCost);
  }
}

int16_t Perspective(double A, double Z) {
  charge(kPerspectiveCost);
  constexpr double E = EyePos.Z;
  if (E - Z == 0) pc::run_time_error(200, "Perspective");
  return round16(E * A / (E - Z));
}

void ToScreen(int16_t A, int16_t B, int16_t& x, int16_t& y) {
  charge(kToScreenCost);
  x = int16_t(B + 320);
  y = int16_t(75 - round16(A * 0.8));
}

void ProjectSurface() {
  const Vec3* world = block<Vec3>(surface3d().WorldVerts, "world vertex", 1);
  ScreenPoint* screen = block<ScreenPoint>(surface3d().ScreenPts, "screen point", 1);
  for (int16_t k = 0; k < VertexCount; ++k) {
    const int16_t a = Perspective(world[k].Y, world[k].Z);
    const int16_t b = Perspective(world[k].X, world[k].Z);
    ToScreen(a, b, screen[k].x, screen[k].y);
  }
}

void ComputeDepths() {
  for (int16_t t = 1; t <= TriangleCount; ++t) {
    SurfTriangle& tri = Triangle(t);
    const Vec3 &p1 = WorldVert(tri.V1), &p2 = WorldVert(tri.V2), &p3 = WorldVert(tri.V3);
    const double cy = (p1.Y + p2.Y + p3.Y) / 3;
    const double cx = (p1.X + p2.X + p3.X) / 3;
    const double cz = (p1.Z + p2.Z + p3.Z) / 3 - EyePos.Z;
    tri.Depth = (cy * cy + cx * cx) + cz * cz;
    charge(kDepthCost);
  }
}

void SortByDepth() {
  Surface3DState& s = surface3d();
  s.DepthSnapshot = s.DepthList;
  const SurfTriangle* tris = block<SurfTriangle>(s.Triangles, "triangle", 1);
  check_in_order(s.ListTail.Prev != nullptr, "SortByDepth");
  if (!sort_by_ranks(s, tris)) insertion_sort(s, tris);
}

void TrianglePlane(Plane3& P, const SurfTriangle& T) {
  const Vec3 &p1 = WorldVert(T.V1), &p2 = WorldVert(T.V2), &p3 = WorldVert(T.V3);
  const Vec3 e1{p2.Y - p1.Y, p2.X - p1.X, p2.Z - p1.Z};
  const Vec3 e2{p3.Y - p1.Y, p3.X - p1.X, p3.Z - p1.Z};
  P.N.Y = e1.X * e2.Z - e1.Z * e2.X;
  P.N.X = e1.Z * e2.Y - e1.Y * e2.Z;
  P.N.Z = e1.Y * e2.X - e1.X * e2.Y;
  P.D = -(P.N.Y * p1.Y) - P.N.X * p1.X - P.N.Z * p1.Z;
  charge(kPlaneCost);
}

void PlaneNormal(const Plane3& P, Vec3& N) {
  N = P.N;
}

void LightVector(const SurfTriangle& T, Vec3& R) {
  const Vec3& p1 = WorldVert(T.V1);
  R = {p1.Y - LightPos.Y, p1.X - LightPos.X, p1.Z - LightPos.Z};
  charge(kLightVectorCost);
}

int16_t PlaneSide(const Plane3& P, const Vec3& V) {
  charge(kPlaneSideCost);
  return ((P.N.Y * V.Y + P.N.X * V.X) + P.N.Z * V.Z) + P.D > 0 ? 1 : -1;
}

double CosAngle(const Vec3& A, const Vec3& B) {
  charge(kCosAngleCost);
  const double lengths = length(A) * length(B);
  // A zero vector has no direction: it counts as lying across the other, the middle
  // shade, rather than dividing by zero.
  if (lengths == 0) return 0;
  return ((A.Y * B.Y + A.X * B.X) + A.Z * B.Z) / lengths;
}

uint8_t ShadeLevel(double C, int16_t Flag) {
  charge(kShadeLevelCost);
  const double c = std::fabs(C);
  return uint8_t(Flag == 0 ? round16(8 - 8 * c) : round16(8 * c + 8));
}

void ShadeSurface() {
  for (int16_t t = 1; t <= TriangleCount; ++t) {
    SurfTriangle& tri = Triangle(t);
    Plane3 p;
    TrianglePlane(p, tri);
    Vec3 n, r;
    PlaneNormal(p, n);
    LightVector(tri, r);
    const int16_t flag = int16_t(PlaneSide(p, LightPos) - PlaneSide(p, EyePos));
    tri.Shade = ShadeLevel(CosAngle(n, r), flag);
  }
}

void DrawSurface() {
  Surface3DState& s = surface3d();
  check_in_order(s.ListTail.Prev != nullptr, "DrawSurface");
  for (const DepthNode* n = s.ListTail.Prev; n != &s.ListHead; n = n->Prev) {
    const SurfTriangle& tri = Triangle(n->Index);
    const ScreenPoint corners[3] = {ScreenPt(tri.V1), ScreenPt(tri.V2), ScreenPt(tri.V3)};
    // A shade outside the table (the record was overwritten) is drawn darkest.
    bgi::setfillpattern(ShadePatterns[std::min<uint8_t>(tri.Shade, ShadeLevels - 1)], 15);
    bgi::fillpoly(3, corners);
  }
}

}  // namespace ega
