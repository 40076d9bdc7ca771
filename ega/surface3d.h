// Surface3D: a rippled surface drawn as a shaded, depth-sorted mesh of triangles.
// A 33 x 33 grid of vertices, whose height is a sine of the distance from the centre,
// is split into 2048 triangles; each frame turns the mesh about the vertical axis,
// projects it in perspective onto the 640 x 350 screen, gives every triangle one of
// 17 dither levels from a point light and the eye, sorts the triangles by distance
// from the eye and paints them from the farthest to the nearest with 8 x 8 user fill
// patterns through the BGI's filled polygon, outlined in the caller's colour and
// line style, on whatever page the BGI draws on.
//
// Reals are doubles; values become integers only in the projection, rounded to the
// nearest with halves away from zero. Every real operation is charged to virtual time
// at the cost a software real library had on the machine profile, so a frame takes
// seconds on the default 386, and the charged computation is an interrupt point: the
// mouse event routine and the host's presentations run during it.
//
// The four arrays live in the modelled heap, in blocks that AllocSurface takes
// without the package's memory guard (a heap that cannot supply one ends the program
// with run-time error 203) and FreeSurface returns. The depth list and its snapshot
// are the module's static storage.
//
// Calling order: AllocSurface; BuildSurface, BuildTriangles, InitDepthList once;
// then per frame RotateSurface, ProjectSurface, ComputeDepths, SortByDepth,
// ShadeSurface, DrawSurface; FreeSurface.
#pragma once

#include <array>
#include <cstdint>

#include "bgi/graphics.h"
#include "machine/api.h"

namespace ega {

inline constexpr int16_t GridSize = 33;         // vertices per grid row and column
inline constexpr int16_t VertexCount = 1089;    // vertices 1 .. VertexCount
inline constexpr int16_t TriangleCount = 2048;  // triangles 1 .. TriangleCount
inline constexpr uint8_t ShadeLevels = 17;      // shade 0 (brightest) .. 16 (darkest)

// A point or direction in storage order: vertical (up positive), horizontal (right
// positive), depth (away from the viewer positive).
struct Vec3 {
  double Y;
  double X;
  double Z;
};

// The plane of the points P with N . P + D = 0.
struct Plane3 {
  Vec3 N;
  double D;
};

struct SurfTriangle {
  int16_t V1, V2, V3;  // vertex numbers 1 .. VertexCount
  uint8_t Shade;       // index into ShadePatterns
  double Depth;        // squared distance of the centroid from the eye
};

// A link of the depth list. Node i of DepthList belongs to triangle i for good; only
// the links change. Null is "none".
struct DepthNode {
  DepthNode* Prev;
  DepthNode* Next;
  int16_t Index;
};

// A screen point: x then y, so three of them in a row are a polygon's point list.
using ScreenPoint = bgi::pointtype;
static_assert(sizeof(ScreenPoint) == 4);

// Bytes of the four heap blocks.
inline constexpr uint32_t ModelVertsBytes = VertexCount * sizeof(Vec3);
inline constexpr uint32_t WorldVertsBytes = VertexCount * sizeof(Vec3);
inline constexpr uint32_t ScreenPtsBytes = VertexCount * sizeof(ScreenPoint);
inline constexpr uint32_t TrianglesBytes = TriangleCount * sizeof(SurfTriangle);

inline constexpr double DegToRad = 3.1416 / 180;
inline constexpr Vec3 EyePos{0, 0, -350};
inline constexpr Vec3 LightPos{50, 200, -20};

// Level k has 64 - 4k set bits: level 0 is fully set, level 16 fully clear.
inline constexpr std::array<bgi::FillPattern, ShadeLevels> ShadePatterns{{
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF, 0xEE},
    {0xFF, 0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF, 0xEE},
    {0xFF, 0xAA, 0xFF, 0xEE, 0xFF, 0xAA, 0xFF, 0xEE},
    {0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA},
    {0xFF, 0xAA, 0xDD, 0xAA, 0xFF, 0xAA, 0xDD, 0xAA},
    {0xDD, 0xAA, 0xDD, 0xAA, 0xDD, 0xAA, 0xDD, 0xAA},
    {0x55, 0xAA, 0xDD, 0xAA, 0x55, 0xAA, 0xDD, 0xAA},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
    {0xAA, 0x55, 0x22, 0x55, 0xAA, 0x55, 0x22, 0x55},
    {0x22, 0x55, 0x22, 0x55, 0x22, 0x55, 0x22, 0x55},
    {0x00, 0x55, 0x22, 0x55, 0x00, 0x55, 0x22, 0x55},
    {0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55},
    {0x00, 0x55, 0x00, 0x11, 0x00, 0x55, 0x00, 0x11},
    {0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00, 0x11},
    {0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x11},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
}};

struct Surface3DState {
  // The heap blocks; nil while the surface is not allocated.
  pc::FarPtr ModelVerts;  // VertexCount Vec3: the mesh before rotation
  pc::FarPtr Triangles;   // TriangleCount SurfTriangle
  pc::FarPtr WorldVerts;  // VertexCount Vec3: the mesh after rotation and shift
  pc::FarPtr ScreenPts;   // VertexCount ScreenPoint
  std::array<DepthNode, TriangleCount> DepthList{};      // node i is DepthList[i - 1]
  std::array<DepthNode, TriangleCount> DepthSnapshot{};  // DepthList at the sort's start
  DepthNode ListHead{};      // before the nearest triangle; its Prev is always null
  DepthNode ListTail{};      // after the farthest triangle; its Next is always null
  int16_t SurfaceAngle = 0;  // degrees, kept and advanced by the caller
  uint32_t CostCarry = 0;    // hundredths of a real addition not yet charged
};

inline Surface3DState& surface3d() {
  return pc::module<Surface3DState>();
}

// The arrays' elements by their 1-based numbers, in the heap blocks. A number out of
// range, or an array not allocated, is a programming error and stops the program.
Vec3& ModelVert(int16_t k);
Vec3& WorldVert(int16_t k);
ScreenPoint& ScreenPt(int16_t k);
SurfTriangle& Triangle(int16_t t);
// Node i of DepthList (i = 1 .. TriangleCount).
DepthNode& DepthListNode(int16_t i);

void AllocSurface();
void FreeSurface();

void BuildSurface();
void BuildTriangles();
void InitDepthList();

// Turns the mesh by Angle degrees about the vertical axis and shifts it by DY, DX, DZ.
void RotateSurface(int16_t Angle, int16_t DY, int16_t DX, int16_t DZ);
void ProjectSurface();
void ComputeDepths();
// Stable insertion sort of the depth list by ascending Depth, taking the triangles
// from the far end of the previous order: nearest first afterwards.
void SortByDepth();
void ShadeSurface();
// Paints every triangle from the farthest to the nearest.
void DrawSurface();

// E * A / (E - Z), rounded, with E the eye's depth.
int16_t Perspective(double A, double Z);
void ToScreen(int16_t A, int16_t B, int16_t& x, int16_t& y);
void TrianglePlane(Plane3& P, const SurfTriangle& T);
void PlaneNormal(const Plane3& P, Vec3& N);
// From the light to the triangle's first corner.
void LightVector(const SurfTriangle& T, Vec3& R);
// +1 when V lies on the side the normal points to, -1 otherwise (on the plane too).
int16_t PlaneSide(const Plane3& P, const Vec3& V);
double CosAngle(const Vec3& A, const Vec3& B);
// Flag 0 (eye and light on one side): 8 - 8|C|, else 8|C| + 8; rounded.
uint8_t ShadeLevel(double C, int16_t Flag);

}  // namespace ega
