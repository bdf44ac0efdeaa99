// Bounding boxes, capped cylinders, view frustums and the free geometric
// tests used by collision, rendering and the soft bodies.
#pragma once

#include "core/XnCoords.h"

// An axis-aligned box. With IsValid 0 the box is empty, whatever Min and Max
// hold.
struct alignas(16) FBox
{
    FVector Min;
    FVector Max;
    BYTE IsValid;

    FBox() = default;
    // An empty box (the argument is ignored), Min and Max zero.
    explicit constexpr FBox(INT) : Min(0, 0, 0), Max(0, 0, 0), IsValid(0) {}
    constexpr FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), IsValid(1) {}
    // The bounds of the points; Count 0 gives the empty box.
    FBox(const FVector* Points, INT Count);

    // An empty box becomes the point; a valid one widens to hold it.
    FBox& operator+=(const FVector& Other);
    // The union. An empty Other leaves this box as it is; an empty box
    // becomes a copy of Other.
    FBox& operator+=(const FBox& Other);
    FBox operator+(const FVector& Other) const { return FBox(*this) += Other; }
    FBox operator+(const FBox& Other) const { return FBox(*this) += Other; }

    // The box of the eight corners transformed by M (x outermost, z innermost).
    FBox TransformBy(const FMatrix& M) const;
};

static_assert(sizeof(FBox) == 48 && alignof(FBox) == 16);

// A cylinder closed by flat caps, HalfHeight along the unit Axis on either
// side of Origin. Only an in-memory working record.
struct alignas(16) FCylinder
{
    FVector Origin;
    FVector Axis;
    FLOAT HalfHeight;
    FLOAT Radius;

    // The parameters along the unit direction Dir at which the line through
    // LineOrigin crosses the cylinder's surface: returns their count (0 to 2)
    // and writes them to T[0] and T[1].
    INT LineIntersection(const FVector& LineOrigin, const FVector& Dir, FLOAT* T) const;
    // 1 when the segment Start-End meets the cylinder, with the first crossing
    // (in the order LineIntersection gives them) that lies on the segment in
    // HitLocation. A segment of zero length never hits.
    UBOOL LineCheck(const FVector& Start, const FVector& End, FVector& HitLocation) const;
};

static_assert(sizeof(FCylinder) == 48);

// A view volume: eight corners numbered as in frustumVertices, and six planes
// whose positive side is the inside (a point on a plane is outside).
struct alignas(16) FFrustum
{
    FVector Corners[8];
    FPlane Planes[6];

    // The volume a world-to-screen projection M shows: the clip box (X and Y
    // from -1 to 1, depth 0 to 1) taken back to world space, and its planes
    // x' <= w', -w' <= x', -w' <= y', y' <= w', z' <= w', 0 <= z' of
    // (P, 1) x M, each scaled to a unit normal.
    void Build(const FMatrix& M);
};

// The corners of the canonical clip volume as homogeneous points, in the
// order of FFrustum::Corners; read by the frustum builder.
inline constexpr FPlane frustumVertices[8] = {
    FPlane(1, 1, 0, 1),   FPlane(1, 1, 1, 1),   FPlane(-1, 1, 0, 1), FPlane(-1, 1, 1, 1),
    FPlane(-1, -1, 0, 1), FPlane(-1, -1, 1, 1), FPlane(1, -1, 0, 1), FPlane(1, -1, 1, 1),
};

// The six faces of a frustum as quads of corner numbers: y = +1, z = 0,
// x = +1, y = -1, x = -1, z = 1 of the clip volume.
inline constexpr INT quadIndices[6][4] = {
    {0, 1, 3, 2}, {6, 0, 2, 4}, {6, 7, 1, 0}, {5, 7, 6, 4}, {5, 4, 2, 3}, {5, 3, 1, 7},
};

// 1 when the two volumes overlap.
UBOOL IntersectFrustumWithFrustum(const FFrustum& F1, const FFrustum& F2);
// 1 when two planar convex quads (corners in order) overlap.
UBOOL IntersectQuadWithQuad(const FVector* A, const FVector* B);
// The range of the four points' dot products with Axis (not normalised).
void Projection4(const FVector& Axis, const FVector* P, FLOAT& Min, FLOAT& Max);
// 1 when the ray Start + T*Dir, T >= 0, hits the triangle V0 V1 V2 (of plane
// normal Normal); the hit point is V0 + U*(V1 - V0) + V*(V2 - V0). Edges and
// corners count as inside.
UBOOL IntersectRayWithTriangle(const FVector& Start, const FVector& Dir, const FVector& V0, const FVector& V1,
                               const FVector& V2, const FVector& Normal, FLOAT& T, FLOAT& U, FLOAT& V);
// The least distance between the segments A0-A1 and B0-B1.
FLOAT DistanceLineToLine(const FVector& A0, const FVector& A1, const FVector& B0, const FVector& B1);
// The distance of Point from the segment Start-End; T (0 to 1) is the
// parameter of the nearest point.
FLOAT DistancePointToLine(const FVector& Start, const FVector& End, const FVector& Point, FLOAT& T);
