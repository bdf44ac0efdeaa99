// Static-mesh drawing: one actor's lighting, its opaque sections, its near
// translucent sections sorted back to front, the projections of the
// projectors attached to it and those clipped to its instance; and the
// instance's lit vertex colours.
#pragma once

#include "core/XnCoords.h"
#include "render/XnRenderInterface.h"

class UStaticMesh;
class UStaticMeshInstance;
class UMaterial;
class AActor;
class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
template <class T>
class TList;

// The light projector being applied and its texture matrix (written by the
// level pass's light-projector pass; a section draw hands the matrix on).
extern BYTE g_LightProjectorProcess;
extern FMatrix g_LightProjectorTextureMatrix;

// The material section i of the actor's mesh is drawn with: its skin, else
// the mesh's material, else the materials' default; never null while the
// material class has defaults.
UMaterial* StaticMeshSectionMaterial(AActor* Actor, INT i);

// Draws a static-mesh actor: lighting (unlit, or ambient with the lights,
// only dynamic or changed ones over baked colours), opaque and far
// translucent sections, then near translucent sections sorted, the
// projections of the attached projectors and of the instance's clipped
// ones. Lights may be null.
void RenderStaticMesh(FDynamicActor* Actor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      FRenderInterface* RI);
// Draws a static-mesh actor's glow: with the same lighting, only the sections
// whose material carries a glow modifier with a glow material, drawn with
// that material and the modifier's colour as ambient light (near translucent
// ones sorted), then the projections, without stencil marks. Nothing in
// wireframe but the lighting. Lights may be null.
void RenderStaticMeshGlow(FDynamicActor* Actor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                          FRenderInterface* RI);
// One section with Material (nothing for a section without primitives or
// hidden in heat vision), its light-projector texture matrix and bump
// passes; ZBias raises the depth bias first.
void DrawSection(UStaticMesh* Mesh, FDynamicActor* Actor, INT SectionIndex, UMaterial* Material,
                 FRenderInterface* RI, INT ZBias);
// One section with its triangles farthest first from the viewer.
void DrawSortedSection(FLevelSceneNode* SceneNode, FDynamicActor* Actor, UStaticMesh* Mesh, INT SectionIndex,
                       UMaterial* Material, FRenderInterface* RI);

// A section's triangles ordered from the farthest to the nearest to
// ViewOrigin (in the mesh's space), made afresh whenever the device reads
// them. It owns no memory.
class FSortedIndexBuffer : public FIndexBuffer
{
public:
    // One triangle: its farthest corner's squared distance, its corners.
    struct FTriangleSortInfo
    {
        FLOAT DistanceSquared;
        INT Index0, Index1, Index2;
    };

    UStaticMesh* StaticMesh;
    INT SectionIndex;
    FVector ViewOrigin;
    QWORD CacheId;

    // Each buffer takes an index-buffer id no cached buffer shares.
    FSortedIndexBuffer(UStaticMesh* InMesh, INT InSection, FVector InViewOrigin);

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    // The section's NumTriangles × 3 indices of 2 bytes.
    INT GetSize() override;
    // Writes the section's non-degenerate triangles (odd strip triangles
    // turned to keep the winding), farthest first; never more than GetSize
    // bytes. Triangles that name indices or vertices past the mesh's give
    // no record.
    void GetContents(void* Dest) override;
    INT GetIndexSize() override { return 2; }

    // Sorts in place by decreasing distance, without recursion or heap
    // memory: distances compare in whole units, and keep their values.
    static void Sort(FTriangleSortInfo* First, INT Count);
};

// Recomputes the instance's lit colours from the static lights it lists
// (lights gone are dropped); nothing for a static-mesh actor kept out of
// static lighting. Only the vertices the colours, the mesh colours and
// each light's bits all hold are walked.
void CalculateLighting(UStaticMesh* StaticMesh, UStaticMeshInstance* Instance, AActor* Owner);
