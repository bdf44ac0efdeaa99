// Meshes: UMesh, the shared resource an actor draws, animates and collides
// through its own instance; and the plain records of the mesh base classes
// and of the skeletal raw mesh: packed vertices and normals, faces, wedges,
// old triangles, materials, influences and triangles.
#pragma once

#include "core/XnMathArchive.h"
#include "mesh/XnPrimitive.h"

class UMeshInstance;

// The memory-debug categories of mesh and animation serialisation.
inline constexpr int MEMDEBUG_Mesh = 12;
inline constexpr int MEMDEBUG_Animation = 4;

class UMesh : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UMesh, UPrimitive, 0, Engine)

public:
    // Serves a missing or dying actor; made on first need. Only in-memory
    // archives carry it.
    UMeshInstance* SharedInstance;

    UMesh() {}
    ~UMesh() override { ConditionalDestroy(); }

    void Serialize(FArchive& Ar) override;

    // The class of instance this mesh makes; null for a plain mesh (which
    // gets a UMeshInstance).
    virtual UClass* MeshGetInstanceClass() { return nullptr; }
    // The actor's instance of this mesh, never null. A null or dying actor
    // gets SharedInstance. Otherwise the actor's MeshInstance, when it
    // serves this actor and mesh; an instance of another actor or mesh is
    // freed at once, or, while its animation update runs, marked to free
    // itself when the update returns, and a new one is made.
    virtual UMeshInstance* MeshGetInstance(const AActor* Actor);
};

// A packed 32-bit position of the vertex-animation format, stored unchanged.
struct FMeshVert
{
    DWORD Packed = 0;
};

// A packed unit normal: X in bits 0 to 9, Y in 10 to 19, Z in 20 to 29, each
// component c as the integer part of 511.5 + 511 * c, masked to 10 bits.
struct FMeshNorm
{
    DWORD Packed = 0;

    static DWORD PackComponent(FLOAT C) { return (DWORD)appTrunc(511.5f + 511.0f * C) & 0x3FFu; }
    void Set(const FVector& N)
    {
        Packed = PackComponent(N.X) | (PackComponent(N.Y) << 10) | (PackComponent(N.Z) << 20);
    }
    // Component Axis (0 to 2) as stored, 0 to 1023.
    DWORD Component(INT Axis) const { return (Packed >> (10 * Axis)) & 0x3FFu; }
};

struct FMeshFace
{
    _WORD WedgeIndex[3] = {0, 0, 0};
    _WORD MaterialIndex = 0;
};

struct FMeshWedge
{
    _WORD PointIndex = 0;
    FLOAT U = 0.0f, V = 0.0f;
};

// An old triangle, read only to be dropped: three 16-bit words and eight
// 32-bit values.
struct FMeshTri
{
    _WORD Words[3] = {0, 0, 0};
    DWORD Values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

struct FMeshMaterial
{
    DWORD Word = 0;
    INT MaterialIndex = 0;
};

struct FVertInfluence
{
    FLOAT Weight = 0.0f;
    _WORD PointIndex = 0;
    _WORD BoneIndex = 0;
};

struct VTriangle
{
    _WORD WedgeIndex[3] = {0, 0, 0};
    BYTE MaterialIndex = 0;
    BYTE AuxMaterialIndex = 0;
    DWORD SmoothingMask = 0;
};

FArchive& operator<<(FArchive& Ar, FMeshVert& V);
FArchive& operator<<(FArchive& Ar, FMeshNorm& N);
FArchive& operator<<(FArchive& Ar, FMeshFace& F);
FArchive& operator<<(FArchive& Ar, FMeshWedge& W);
FArchive& operator<<(FArchive& Ar, FMeshTri& T);
FArchive& operator<<(FArchive& Ar, FMeshMaterial& M);
FArchive& operator<<(FArchive& Ar, FVertInfluence& I);
FArchive& operator<<(FArchive& Ar, VTriangle& T);

template <> struct TArchiveTag<FMeshVert> { static constexpr const char* Name = "FMeshVert"; };
template <> struct TArchiveTag<FMeshNorm> { static constexpr const char* Name = "FMeshNorm"; };
template <> struct TArchiveTag<FMeshFace> { static constexpr const char* Name = "FMeshFace"; };
template <> struct TArchiveTag<FMeshWedge> { static constexpr const char* Name = "FMeshWedge"; };
template <> struct TArchiveTag<FMeshTri> { static constexpr const char* Name = "FMeshTri"; };
template <> struct TArchiveTag<FMeshMaterial> { static constexpr const char* Name = "FMeshMaterial"; };
template <> struct TArchiveTag<FVertInfluence> { static constexpr const char* Name = "FVertInfluence"; };
template <> struct TArchiveTag<VTriangle> { static constexpr const char* Name = "VTriangle"; };
