// Static meshes built in code for the device's tests, and readers of the
// patches and colour chains the device makes of them.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "mesh/XnStaticMesh.h"
#include "ps2render/geometry/XnPS2StaticMesh.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"

// A mesh of Vertices vertices (vertex i at (i, 2i, 3i), normal up, UV
// (i / 8, 1 - i / 8), colour (i, 2i, 3i)) with one strip section over Strip
// and an empty material slot.
inline UStaticMesh* MakeStripMesh(INT Vertices, const std::vector<_WORD>& Strip, const char* Name = nullptr)
{
    UStaticMesh* Mesh = (UStaticMesh*)UObject::StaticConstructObject(
        UStaticMesh::StaticClass(), (UObject*)UObject::GetTransientPackage(), Name ? FName(Name) : NAME_None);
    FStaticMeshUVStream* UVs = new (Mesh->UVStreams) FStaticMeshUVStream;
    for (INT i = 0; i < Vertices; i++)
    {
        FStaticMeshVertex& V = *new (Mesh->VertexStream.Vertices) FStaticMeshVertex;
        V.Position = FVector((FLOAT)i, 2.0f * i, 3.0f * i);
        V.Normal = FVector(0, 0, 1);
        UVs->Vertices.AddItem(FStaticMeshUV{i / 8.0f, 1.0f - i / 8.0f});
        Mesh->ColorStream.Colors.AddItem(FColor((BYTE)i, (BYTE)(2 * i), (BYTE)(3 * i), 255));
    }
    for (const _WORD Index : Strip)
        Mesh->IndexBuffer.Indices.AddItem(Index);
    FStaticMeshSection* Section = new (Mesh->Sections) FStaticMeshSection;
    Section->IsStrip = 1;
    Section->NumTriangles = Section->NumPrimitives = (_WORD)(Strip.size() - 2);
    new (Mesh->Materials) FStaticMeshMaterial;
    return Mesh;
}

// Word i (0-3) of qword q of a block.
inline DWORD QwordWord(const void* Block, INT q, INT i)
{
    DWORD W;
    std::memcpy(&W, static_cast<const BYTE*>(Block) + 16 * q + 4 * i, 4);
    return W;
}
inline FLOAT QwordFloat(const void* Block, INT q, INT i)
{
    FLOAT F;
    std::memcpy(&F, static_cast<const BYTE*>(Block) + 16 * q + 4 * i, 4);
    return F;
}

// The patches of a section's block, in order.
inline std::vector<FVU1StaticMeshPatch*> SectionPatches(const FStaticMeshSection& Section)
{
    std::vector<FVU1StaticMeshPatch*> Out;
    if (!Section.PS2Data)
        return Out;
    FVU1StaticMeshPatch* P = SectionFirstPatch(Section.PS2Data);
    for (INT i = 0; i < SectionPatchCount(Section.PS2Data); i++, P = P->Next())
        Out.push_back(P);
    return Out;
}

// A patch read back: its counts and its strip as (vertex index, drawn).
struct FPatchStrip
{
    INT N, Used, Entries;
    std::vector<std::pair<INT, bool>> Strip;
};
inline FPatchStrip ReadPatchStrip(FVU1StaticMeshPatch* P)
{
    FPatchStrip R;
    R.N = P->GetVertexCount();
    R.Used = (INT)QwordWord(P, 3, 2);
    R.Entries = (INT)(QwordWord(P, 5, 2) & 0x7FFF);
    for (INT k = 0; k < R.Entries; k++)
    {
        _WORD Entry;
        std::memcpy(&Entry, P->GetStripEntries() + 2 * k, 2);
        const INT Slot = ((Entry & 0x7FFF) - VU1_OUTPUT_VERTICES) / VU1_OUTPUT_STRIDE;
        FLOAT W;
        std::memcpy(&W, P->GetPositions() + 16 * Slot + 12, 4);
        R.Strip.push_back({(INT)W, (Entry & 0x8000) == 0});
    }
    return R;
}
