// The editable convex polygon and the named coordinate frame stored beside
// it, with their stored forms.
#pragma once

#include "core/XnClass.h"
#include "core/XnMathArchive.h"
#include "core/XnName.h"
#include "core/XnString.h"

inline constexpr INT FPOLY_MAX_VERTICES = 16;

// Polygon flag bits (of polygons and BSP surfaces) that the engine reads.
enum EPolyFlags : DWORD
{
    PF_Invisible = 0x00000001,
    PF_FakeBackdrop = 0x00000080, // shows the zone's sky
    PF_TwoSided = 0x00000100,
    PF_Reflective = 0x00080000, // the surface gets reflection polygons after loading
    PF_Portal = 0x04000000,     // a zone portal: the zone behind is seen through it
    PF_AntiPortal = 0x08000000, // hides what lies behind it
    PF_Mirrored = 0x20000000,
};

// Answers of FPoly::SplitWithPlaneFastPrecise.
enum ESplitType
{
    SP_Coplanar = 0, // every vertex within 0.01 of the plane
    SP_Front = 1,
    SP_Back = 2,
    SP_Split = 3,
};

struct FPoly
{
    FVector Base{0, 0, 0};
    FVector Normal{0, 0, 0};
    FVector TextureU{0, 0, 0};
    FVector TextureV{0, 0, 0};
    FVector Vertex[FPOLY_MAX_VERTICES];
    DWORD PolyFlags = 0;
    UObject* Actor = nullptr;
    UObject* Material = nullptr;
    FName ItemName;
    INT NumVertices = 0;
    INT iLink = -1;
    INT iBrushPoly = -1;
    FLOAT LightMapScale = 32.0f;
    SBYTE FloorIndexDown = -1;
    SBYTE FloorIndexUp = -1;
    BYTE CircumstantialType = 0;
    BYTE bCircumstantial = 0;

    // Classifies the polygon against Plane: a part lies in front when a
    // vertex is more than 0.01 in front, behind likewise. A straddling
    // polygon is written as its two pieces when FrontPoly is given (each
    // with Base, Normal and PolyFlags of this one; a vertex on the plane
    // counts as front); a piece that would exceed 16 vertices writes
    // nothing, the answer staying SP_Split.
    INT SplitWithPlaneFastPrecise(const FPlane& Plane, FPoly* FrontPoly, FPoly* BackPoly) const;
    // Keeps the part in front of the plane through Base with normal Normal
    // and answers its vertex count, 0 when nothing is left. A polygon that
    // would split into a piece of over 16 vertices is kept whole, as it is
    // from 14 vertices on when NoOverflow is set.
    INT SplitPrecise(const FVector& Normal, const FVector& Base, INT NoOverflow);
    // Turns the polygon around: the normal negated, the vertices reversed.
    void Reverse();
};

// A named coordinate frame of a static mesh.
struct FTags
{
    FCoords Coords;
    FString Name;
};

// A stored vertex count outside 0 to 16 fails the load (both error flags)
// and leaves the polygon's vertices untouched.
FArchive& operator<<(FArchive& Ar, FPoly& Poly);
FArchive& operator<<(FArchive& Ar, FTags& Tags);

template <> struct TArchiveTag<FPoly> { static constexpr const char* Name = "FPoly"; };
// Vertex count, four vectors, flags and two indices at the least (names and
// references may take nothing).
template <> constexpr INT ArchiveStoredSize<FPoly>() { return 55; }
template <> constexpr INT ArchiveStoredSize<FTags>() { return 49; }
template <> struct TArchiveTag<FTags> { static constexpr const char* Name = "FTags"; };

// A list of polygons: a brush model's source polygons. Tags are never
// stored.
class UPolys : public UObject
{
    DECLARE_ENGINE_CLASS(UPolys, UObject, CLASS_Native, Engine)

public:
    TArrayNoInit<FPoly> Element;
    TArrayNoInit<FTags> Tags;

    UPolys() {}
    ~UPolys() override { ConditionalDestroy(); }

    // The object part, then (not for a transaction archive) a raw count, a
    // raw capacity written equal to it and ignored on loading, and the
    // polygons, each read into a cleared record.
    void Serialize(FArchive& Ar) override;
};
