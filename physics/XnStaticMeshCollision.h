// The collision data of a static mesh: its triangles with their edge planes
// and the tree over them.
#pragma once

#include "core/XnCache.h"
#include "core/XnMathArchive.h"

struct FStaticMeshCollisionTriangle
{
    // The triangle's plane (front: positive side) and one plane through each
    // edge facing away from the triangle, all in mesh space.
    FPlane Plane{0, 0, 0, 0};
    FPlane EdgePlanes[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    _WORD VertexIndices[3] = {0, 0, 0};
    BYTE MaterialIndex = 0;
};

// A node of the kd-tree over the triangles: its triangle's plane splits it;
// 0xFFFF links to nothing.
struct FStaticMeshCollisionNode
{
    _WORD TriangleIndex = 0;
    _WORD CoplanarIndex = 0;
    _WORD ChildIndices[2] = {0, 0};
    FBox BoundingBox{0};
};

// The indices are stored as compact indices; values too wide for their
// fields keep their low bits (material index 256 loads as 0).
FArchive& operator<<(FArchive& Ar, FStaticMeshCollisionTriangle& T);
FArchive& operator<<(FArchive& Ar, FStaticMeshCollisionNode& N);

template <> struct TArchiveTag<FStaticMeshCollisionTriangle> { static constexpr const char* Name = "FStaticMeshCollisionTriangle"; };
template <> struct TArchiveTag<FStaticMeshCollisionNode> { static constexpr const char* Name = "FStaticMeshCollisionNode"; };

class AActor;
class UStaticMesh;
struct FCheckResult;

// 0: line checks never use a mesh's simplified collision model.
extern INT GUseStaticMeshSimpleCollision;

// The world-space copy of a mesh's collision data for one actor: one block
// of the memory cache holding this header, a face record per collision
// triangle and a vertex record per mesh vertex, filled as checks reach them.
// Records of a static owner are kept once computed; those of a moving owner
// are computed at every use.
struct FCachedCollisionFace
{
    INT bValid;
    FPlane Plane;
    INT LastCheck; // CheckCount of the last swept-box check that clipped it
};

struct FCachedCollisionVertex
{
    INT bValid;
    FVector Position;
};

struct FCachedCollisionData
{
    AActor* Owner;
    UStaticMesh* StaticMesh;
    FMatrix WorldToLocal;
    FLOAT Determinant; // of the owner's local-to-world matrix; negative mirrors
    FCachedCollisionFace* CachedFaces;
    FCachedCollisionVertex* CachedVertices;
    INT CheckCount;

    // Bytes the cache block takes: header, faces, vertices.
    static constexpr INT HeaderBytes = 160;
    static constexpr INT FaceBytes = 48;
    static constexpr INT VertexBytes = 32;

    FCachedCollisionData(AActor* InOwner, UStaticMesh* InStaticMesh);
    // Takes the placement (matrices) from the owner again.
    void TakePlacement();
    FVector* GetCachedVertex(INT VertexIndex);
};

static_assert(sizeof(FCachedCollisionFace) == FCachedCollisionData::FaceBytes);
static_assert(sizeof(FCachedCollisionVertex) == FCachedCollisionData::VertexBytes);
static_assert(sizeof(FCachedCollisionData) <= FCachedCollisionData::HeaderBytes);

// A box at rest clipped against separating planes: the smallest push-out
// found so far and its plane.
struct FClippedBox
{
    FVector Center;
    FVector Extent;
    FPlane HitNormal;
    FLOAT HitDist;

    FClippedBox(FVector InCenter, FVector InExtent, FLOAT InHitDist, FVector InHitNormal)
        : Center(InCenter), Extent(InExtent), HitNormal(InHitNormal, InHitNormal.W), HitDist(InHitDist)
    {
    }
    // One plane; 0 when it separates the box from the shape.
    UBOOL ClipTo(const FPlane& P);
};

// A box swept from Start to End clipped against separating planes: the
// latest entry and earliest exit times so far.
struct FClippedLine
{
    FVector Start;
    FVector End;
    FVector Extent;
    FPlane HitNormal;
    FLOAT T0;
    FLOAT T1;
    INT bEntered;

    FClippedLine(FVector InStart, FVector InEnd, FVector InExtent, FLOAT InT1)
        : Start(InStart), End(InEnd), Extent(InExtent), HitNormal(0, 0, 0, 0), T0(-1.0f), T1(InT1), bEntered(0)
    {
    }
    UBOOL ClipTo(const FPlane& P);
};

// The separating axes of a box and a triangle, offered to either clip; each
// answers 0 at the first plane that separates.
template <class T> UBOOL ClipWithBox(FBox Box, T& Clip);
template <class T> UBOOL ClipWithEdge(FVector Point, FVector Edge, FVector EdgeNormal, FVector Axis, T& Clip);
template <class T>
UBOOL ClipWithTriangle(FCachedCollisionData* Data, const FStaticMeshCollisionTriangle* Triangle, _WORD TriangleIndex,
                       T& Clip);

// Whether the segment from Start along Direction (time 0 to 1) reaches the
// box (0.1 of slack on the exit point); End is not read.
UBOOL FLineBoxIntersection(const FBox& Box, const FVector& Start, const FVector& End, const FVector& Direction,
                           const FVector& OneOverDirection);

// A box at rest against a mesh's triangles, through the tree in mesh space
// and the cache entry in world space. The entry stays locked while the check
// lives; Check answers whether the walk recorded a hit.
class FBoxCollisionCheck
{
public:
    FCheckResult* Hit;
    AActor* Owner;
    UStaticMesh* StaticMesh;
    FVector Location;
    FVector Extent;
    FVector LocalLocation;
    FVector LocalExtent;
    FLOAT BestDist;
    FMemCache::FCacheItem* CacheItem; // holds the entry, locked; null without an entry
    FCachedCollisionData* CachedData;

    FBoxCollisionCheck(FCheckResult* InHit, AActor* InOwner, UStaticMesh* InStaticMesh, FVector InLocation,
                       FVector InExtent);
    ~FBoxCollisionCheck();
    FBoxCollisionCheck(const FBoxCollisionCheck&) = delete;
    FBoxCollisionCheck& operator=(const FBoxCollisionCheck&) = delete;

    UBOOL Check(INT NodeIndex);
};

// A zero-extent line against a mesh's triangles, wholly in mesh space.
class FLineCollisionCheck
{
public:
    FCheckResult* Hit;
    AActor* Owner;
    UStaticMesh* StaticMesh;
    FVector Start;
    FVector End;
    FVector LocalStart;
    FVector LocalEnd;
    FVector LocalDir;
    FVector LocalOneOverDir;
    FMatrix WorldToLocal;

    FLineCollisionCheck(FCheckResult* InHit, AActor* InOwner, UStaticMesh* InStaticMesh, FVector InStart,
                        FVector InEnd);
    UBOOL Check(INT NodeIndex);
};

// A box swept against a mesh's triangles: the earliest entry.
class FSweptBoxCollisionCheck : public FBoxCollisionCheck
{
public:
    FVector Start;
    FVector End;
    FVector LocalStart;
    FVector LocalEnd;
    FVector LocalDir;
    FVector LocalOneOverDir;

    FSweptBoxCollisionCheck(FCheckResult* InHit, AActor* InOwner, UStaticMesh* InStaticMesh, FVector InStart,
                            FVector InEnd, FVector InExtent);
    UBOOL Check(INT NodeIndex);
};

// Checks a mesh's collision data once (indices in range, no node reached
// twice from node 0); a mesh that fails is logged once by name and gets no
// triangle collision. Answers whether the data are usable.
UBOOL StaticMeshCollisionIsSound(UStaticMesh* StaticMesh);
