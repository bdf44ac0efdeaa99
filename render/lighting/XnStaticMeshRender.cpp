#include "render/lighting/XnStaticMeshRender.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/XnCacheID.h"
#include "core/XnMem.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "ps2render/effects/XnPS2ShadowBuffer.h"
#include "ps2render/XnPS2FrameState.h"
#include "ps2render/XnPS2HandOver.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "render/FRenderInterface.h"
#include "render/lighting/FDynamicLight.h"
#include "render/projectors/AProjector.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "world/XnController.h"

BYTE g_LightProjectorProcess = 0;
FMatrix g_LightProjectorTextureMatrix = FMatrix::Identity;

namespace
{
// Show flag: projections are drawn.
constexpr DWORD SHOW_MeshProjectors = 0x20000000;
// Show flag: selected actors are highlighted.
constexpr DWORD SHOW_SelectedHighlight = 0x20000;
// Sections whose sphere centre lies within 8192 units are sorted.
constexpr FLOAT SortDistanceSquared = 67108864.0f;
// Lights an actor lit from its owner takes at most.
constexpr INT MaxLightsFromOwner = 4;

void MeshStencilOp(FRenderInterface* RI, DWORD Ref, INT PassOp)
{
    RI->SetStencilOp((ECompareFunction)8, Ref, 128, (EStencilOp)1, (EStencilOp)1, (EStencilOp)PassOp, 128);
}

// The stencil mark of a draw with Material: only in the top-level view.
void StencilMark(FLevelSceneNode* SceneNode, FRenderInterface* RI, UMaterial* Material)
{
    if (!SceneNode->Parent)
        MeshStencilOp(RI, Material && Material->bStencilWriter ? 128 : 0, 3);
}

// The mark of a projection draw: the projector's projected material's, else
// one that keeps the stencil.
void ProjectionStencilMark(FLevelSceneNode* SceneNode, FRenderInterface* RI, FProjectorRenderInfo* Record)
{
    if (SceneNode->Parent)
        return;
    AProjector* Projector = Cast<AProjector>(Record->Projector);
    if (Projector && Projector->ProjectedMaterial)
        StencilMark(SceneNode, RI, Projector->ProjectedMaterial);
    else
        MeshStencilOp(RI, 0, 1);
}

// Whether the innermost material of Material's modifier chain is hidden in
// heat vision.
UBOOL HiddenInHeat(UMaterial* Material)
{
    UMaterial* Inner = Material;
    for (INT Depth = 0; Inner && Inner->IsA(UModifier::StaticClass()) && Depth < 64; Depth++)
        Inner = ((UModifier*)Inner)->Material;
    return Inner && Inner->bHiddenInThermal;
}

UBOOL ValidSection(UStaticMesh* Mesh, INT i)
{
    return Mesh && i >= 0 && i < Mesh->Sections.Num() && Mesh->Sections(i).NumPrimitives != 0;
}

APlayerController* ViewerOfNode(FLevelSceneNode* SceneNode)
{
    UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
    return Viewport ? Cast<APlayerController>(Viewport->Actor) : nullptr;
}

// Whether the projections of a draw are shown: not in wireframe, with the
// viewer's projection flag.
UBOOL ProjectionsShown(FLevelSceneNode* SceneNode)
{
    APlayerController* Viewer = ViewerOfNode(SceneNode);
    UViewport* Viewport = SceneNode->Viewport;
    return Viewer && (Viewer->ShowFlags & SHOW_MeshProjectors) && !(Viewport && Viewport->IsWire());
}

const FSphere ZeroSphere(FVector(0, 0, 0), 0.0f);

// M6: the projections of the projectors attached to the projector base.
// The glow pass marks no stencil, keeps the instance and names no current
// projector.
void RenderAttachedProjections(FDynamicActor* DA, FLevelSceneNode* SceneNode, FRenderInterface* RI,
                               UStaticMeshInstance* Baked, UStaticMeshInstance* Saved, UBOOL bGlow = 0)
{
    AActor* Actor = DA->Actor;
    UStaticMesh* Mesh = Actor->StaticMesh;
    AActor* Base = Actor->GetProjectorBase();
    if (!Base || !Base->Projectors.Num() || !ProjectionsShown(SceneNode))
        return;
    for (INT j = 0; j < Base->Projectors.Num();)
    {
        const FProjectorRelativeRenderInfo Entry = Base->Projectors(j);
        FProjectorRenderInfo* Record = Entry.RenderInfo;
        if (!Record)
        {
            j++;
            continue;
        }
        if (!Record->IsActive())
        {
            ReleaseProjectorRenderInfo(Record);
            Base->Projectors.Remove(j);
            continue;
        }
        Record->LastRenderTime = (FLOAT)appSeconds();
        Record->PreRender(Actor, Entry.RelativeLocation, Entry.RelativeRotation);
        RI->EnableLighting(0, 0, 0, nullptr, 0, ZeroSphere);
        if (bGlow)
            RI->SetCurrentMeshModifier(Actor->MeshModifier);
        else
        {
            ProjectionStencilMark(SceneNode, RI, Record);
            Actor->StaticMeshInstance = Baked;
            SavedProjector = Cast<AProjector>(Record->Projector);
        }
        for (INT i = 0; i < Mesh->Sections.Num(); i++)
            if (Mesh->Sections(i).NumPrimitives)
                DrawSection(Mesh, DA, i, Record->GetMaterial(SceneNode, StaticMeshSectionMaterial(Actor, i)), RI, 1);
        if (bGlow)
            RI->SetCurrentMeshModifier(nullptr);
        else
        {
            Actor->StaticMeshInstance = Saved;
            SavedProjector = nullptr;
        }
        j++;
    }
    RI->SetLight(0, nullptr);
}

// M7: the projections clipped to the actor's instance.
void RenderClippedProjections(FDynamicActor* DA, FLevelSceneNode* SceneNode, FRenderInterface* RI,
                              UBOOL bGlow = 0)
{
    AActor* Actor = DA->Actor;
    UStaticMeshInstance* Instance = Actor->StaticMeshInstance;
    UViewport* Viewport = SceneNode->Viewport;
    if (!Instance || !Instance->ClippedProjectors.Num() || !ProjectionsShown(SceneNode) ||
        (Viewport && (Viewport->RenderFlags & 1)))
        return;
    RI->EnableLighting(0, 0, 0, nullptr, 0, ZeroSphere);
    for (INT j = 0; j < Instance->ClippedProjectors.Num();)
    {
        FProjectorRenderInfoClipped& Entry = Instance->ClippedProjectors(j);
        FProjectorRenderInfo* Record = Entry.RenderInfo;
        if (!Record)
        {
            j++;
            continue;
        }
        if (!Record->IsActive())
        {
            delete Entry.IndexBuffer;
            ReleaseProjectorRenderInfo(Record);
            Instance->ClippedProjectors.Remove(j);
            continue;
        }
        Record->LastRenderTime = (FLOAT)appSeconds();
        if (!bGlow)
            ProjectionStencilMark(SceneNode, RI, Record);
        Record->PreRender(Actor, Entry.RelativeLocation, Entry.RelativeRotation);
        UMaterial* Material = Record->GetMaterial(SceneNode, nullptr);
        const INT Count = Entry.IndexBuffer ? Entry.IndexBuffer->Indices.Num() : 0;
        RI->SetIndexBuffer(Entry.IndexBuffer, 0);
        RI->SetMaterial(Material, nullptr, nullptr);
        RI->IncrementZBias();
        RI->DrawPrimitive(PT_TriangleList, 0, Count / 3, Entry.MinVertexIndex, Entry.MaxVertexIndex);
        j++;
    }
}

// The sort's key: the squared distance in whole units. A plain difference
// truncated (equal within 1.0) would call a and b equal and b and c equal
// with a and c 1.5 apart, and a partition could then put c before a; whole
// units keep the order transitive, so records 1.0 or more apart always come
// farther first. Truncation is the floor for the squares, and every float
// from 2^23 up is whole already (a NaN stays itself).
inline FLOAT WholeUnits(FLOAT D)
{
    return D >= 0.0f && D < 8388608.0f ? (FLOAT)(INT)D : D;
}

// The keys are compared in whole units without being rewritten. Against a
// key P already in whole units, a key's whole units are at least P exactly
// when the key is (D >= P), and at most P exactly when the key is at most
// the last float below the next whole unit up (P itself from 2^23 up, or
// when negative, infinite or not a number).
inline FLOAT LastOfWholeUnit(FLOAT P)
{
    return P >= 0.0f && P < 8388608.0f ? std::nextafter(P + 1.0f, 0.0f) : P;
}

// Partitions First[Min + 1 .. Max] around Pivot, the key at Min in whole
// units, as the scanning loop at the end does by itself: its left scan stops
// at a key not at least the pivot, its right scan at a key not at most the
// pivot (in whole units), and the two stops are swapped until the scans
// cross. Large ranges first find the stops a block at a time, without
// branching, and swap them pair by pair in the order the scans would meet
// them; the loop then goes on from the last pair swapped, so every swap and
// the crossing point are the loop's own.
// Returns the crossing: A the left scan's stop, Z the right scan's.
using FSortInfo = FSortedIndexBuffer::FTriangleSortInfo;

void PartitionFarthestFirst(FSortInfo* First, INT Min, INT Max, FLOAT Pivot, INT& OutA, INT& OutZ)
{
    const FLOAT PivotLast = LastOfWholeUnit(Pivot);
    constexpr INT Block = 64;
    INT A = Min, Z = Max + 1;
    INT Left = Min + 1, Right = Max; // not scanned yet
    BYTE StopsL[Block], StopsR[Block];
    INT NumL = 0, NumR = 0, NextL = 0, NextR = 0, BaseL = 0, BaseR = 0;
    for (;;)
    {
        const INT Needed = (NumL == 0 ? Block : 0) + (NumR == 0 ? Block : 0);
        if (Right - Left + 1 < Needed)
            break;
        if (NumL == 0)
        {
            NextL = 0;
            BaseL = Left;
            for (INT j = 0; j < Block; j++)
            {
                StopsL[NumL] = (BYTE)j;
                NumL += !(First[Left + j].DistanceSquared >= Pivot);
            }
            Left += Block;
        }
        if (NumR == 0)
        {
            NextR = 0;
            BaseR = Right;
            for (INT j = 0; j < Block; j++)
            {
                StopsR[NumR] = (BYTE)j;
                NumR += !(First[Right - j].DistanceSquared <= PivotLast);
            }
            Right -= Block;
        }
        const INT Pairs = std::min(NumL, NumR);
        for (INT k = 0; k < Pairs; k++)
        {
            A = BaseL + StopsL[NextL + k];
            Z = BaseR - StopsR[NextR + k];
            std::swap(First[A], First[Z]);
        }
        NumL -= Pairs;
        NumR -= Pairs;
        NextL += Pairs;
        NextR += Pairs;
    }
    for (;;)
    {
        while (++A <= Max && First[A].DistanceSquared >= Pivot)
            ;
        while (--Z > Min && First[Z].DistanceSquared <= PivotLast)
            ;
        if (A > Z)
            break;
        std::swap(First[A], First[Z]);
    }
    OutA = A;
    OutZ = Z;
}

// Sorts by decreasing key in whole units without recursion or heap memory:
// quicksort on the middle element, the larger part of each range waiting on
// a stack of 32, ranges of up to 8 by selection. The keys stay as they are.
void SortFarthestFirst(FSortInfo* First, INT Count)
{
    if (Count < 2)
        return;
    struct FRange
    {
        INT Min, Max;
    } Stack[32];
    INT Top = 0;
    Stack[Top++] = {0, Count - 1};
    while (Top > 0)
    {
        FRange R = Stack[--Top];
        for (;;)
        {
            const INT Size = R.Max - R.Min + 1;
            if (Size <= 8)
            {
                // Selection: the nearest to the end, one by one (the first
                // of equal ones kept), on the range's keys in whole units.
                FLOAT Keys[8];
                for (INT j = 0; j < Size; j++)
                    Keys[j] = WholeUnits(First[R.Min + j].DistanceSquared);
                for (INT Max = Size - 1; Max > 0; Max--)
                {
                    INT Best = 0;
                    FLOAT Least = Keys[0];
                    for (INT j = 1; j <= Max; j++)
                    {
                        const FLOAT D = Keys[j];
                        const bool bNearer = D < Least;
                        Best = bNearer ? j : Best;
                        Least = bNearer ? D : Least;
                    }
                    std::swap(First[R.Min + Best], First[R.Min + Max]);
                    std::swap(Keys[Best], Keys[Max]);
                }
                break;
            }
            std::swap(First[R.Min + Size / 2], First[R.Min]);
            INT A, Z;
            PartitionFarthestFirst(First, R.Min, R.Max, WholeUnits(First[R.Min].DistanceSquared), A, Z);
            std::swap(First[R.Min], First[Z]);
            // The larger part waits on the stack; the smaller goes on.
            if (Z - 1 - R.Min >= R.Max - A)
            {
                if (R.Min + 1 < Z)
                    Stack[Top++] = {R.Min, Z - 1};
                if (R.Max > A)
                    R.Min = A;
                else
                    break;
            }
            else
            {
                if (R.Max > A)
                    Stack[Top++] = {A, R.Max};
                if (R.Min + 1 < Z)
                    R.Max = Z - 1;
                else
                    break;
            }
        }
    }
}
} // namespace

UMaterial* StaticMeshSectionMaterial(AActor* Actor, INT i)
{
    if (UMaterial* Skin = Actor->GetSkin(i))
        return Skin;
    UStaticMesh* Mesh = Actor->StaticMesh;
    if (Mesh && i >= 0 && i < Mesh->Materials.Num() && Mesh->Materials(i).Material)
        return Mesh->Materials(i).Material;
    BYTE* Defaults = (BYTE*)UMaterial::StaticClass()->GetDefaultObject();
    return Defaults ? *(UMaterial**)(Defaults + STRUCT_OFFSET(UMaterial, DefaultMaterial)) : nullptr;
}

void RenderStaticMesh(FDynamicActor* DA, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      FRenderInterface* RI)
{
    AActor* Actor = DA ? DA->Actor : nullptr;
    UStaticMesh* Mesh = Actor ? Actor->StaticMesh : nullptr;
    if (!Mesh || !SceneNode || !RI)
        return;
    APlayerController* Viewer = ViewerOfNode(SceneNode);
    const INT LightingOnly = Viewer && Viewer->RenderMode == 7;

    // M1: lighting.
    AActor* LightingActor = Actor->GetAmbientLightingActor();
    UStaticMeshInstance* Baked = nullptr;
    INT NumLights = 0;
    if (LightingActor->bUnlit || !IsLitView(SceneNode->Viewport))
    {
        RI->EnableLighting(1, 1, 0, nullptr, LightingOnly, DA->BoundingSphere);
        RI->SetAmbientLight(FColor(255, 255, 255, 255));
    }
    else
    {
        UStaticMeshInstance* Instance = Actor->StaticMeshInstance;
        if (Instance && !Actor->bLightingDirty &&
            Instance->ColorStream.Colors.Num() == Mesh->VertexStream.Vertices.Num())
            Baked = Instance;
        RI->EnableLighting(1, 1, 1, nullptr, LightingOnly, DA->BoundingSphere);
        RI->SetAmbientLight(DA->AmbientColor);
        for (TList<FDynamicLight*>* Link = Lights; Link; Link = Link->Next)
        {
            if (Actor->bLightingFromOwner && NumLights >= MaxLightsFromOwner)
                break;
            FDynamicLight* Light = Link->Element;
            if (!Light || (Baked && !Light->Dynamic && !Light->Changed) ||
                (Light->Actor && Light->Actor->bExcludeGeometry))
                continue;
            RI->SetLight(NumLights++, Light);
        }
    }

    // M2, M3.
    RI->SetTransform(TT_LocalToWorld, DA->LocalToWorld);
    AActor* ProjectorBase = Actor->GetProjectorBase();
    const UBOOL bPushed = ProjectorBase && ProjectorBase->Projectors.Num() > 0;
    if (bPushed)
        RI->PushState();
    UStaticMeshInstance* const Saved = Actor->StaticMeshInstance;
    Actor->StaticMeshInstance = Baked;
    RI->SetCurrentMeshModifier(Actor->MeshModifier);

    // M4: opaque and far sections, then near translucent ones sorted.
    const UBOOL bNear = (FVector(DA->BoundingSphere) - SceneNode->ViewOrigin).SizeSquared() < SortDistanceSquared;
    for (INT Pass = 0; Pass < 2; Pass++)
        for (INT i = 0; i < Mesh->Sections.Num(); i++)
        {
            UMaterial* Material = StaticMeshSectionMaterial(Actor, i);
            const UBOOL bSorted = bNear && Material && Material->RequiresSorting();
            if (Pass == 0 && !bSorted)
            {
                StencilMark(SceneNode, RI, Material);
                DrawSection(Mesh, DA, i, Material, RI, 0);
            }
            else if (Pass == 1 && bSorted)
            {
                StencilMark(SceneNode, RI, Material);
                DrawSortedSection(SceneNode, DA, Mesh, i, Material, RI);
            }
        }

    // M5.
    RI->SetCurrentMeshModifier(nullptr);
    Actor->StaticMeshInstance = Saved;
    if (bPushed)
        RI->PopState();
    for (INT k = 0; k < NumLights; k++)
        RI->SetLight(k, nullptr);

    // M6, M7.
    RenderAttachedProjections(DA, SceneNode, RI, Baked, Saved);
    RenderClippedProjections(DA, SceneNode, RI);

    // M8.
    MeshStencilOp(RI, 0, 1);
    for (INT k = 0; k < NumLights; k++)
        RI->SetLight(k, nullptr);
}

void RenderStaticMeshGlow(FDynamicActor* DA, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                          FRenderInterface* RI)
{
    AActor* Actor = DA ? DA->Actor : nullptr;
    UStaticMesh* Mesh = Actor ? Actor->StaticMesh : nullptr;
    if (!Mesh || !SceneNode || !RI)
        return;
    APlayerController* Viewer = ViewerOfNode(SceneNode);
    const INT LightingOnly = Viewer && Viewer->RenderMode == 7;
    const UBOOL bHighlighted = Actor->bSelected && Viewer && (Viewer->ShowFlags & SHOW_SelectedHighlight);
    const UBOOL bWire = SceneNode->Viewport && SceneNode->Viewport->IsWire();

    // Lighting: the selection highlight, unlit, or ambient with the lights
    // (only dynamic or changed ones over baked colours).
    AActor* LightingActor = Actor->GetAmbientLightingActor();
    INT NumLights = 0;
    if (bHighlighted)
    {
        RI->EnableLighting(1, 1, 0, nullptr, LightingOnly, DA->BoundingSphere);
        RI->SetAmbientLight(FColor(102, 255, 102, 255));
    }
    else if (LightingActor->bUnlit || !IsLitView(SceneNode->Viewport))
    {
        RI->EnableLighting(1, 1, 0, nullptr, LightingOnly, DA->BoundingSphere);
        RI->SetAmbientLight(FColor(255, 255, 255, 255));
    }
    else if (!bWire)
    {
        UStaticMeshInstance* Instance = Actor->StaticMeshInstance;
        const UBOOL bBaked = Instance && !Actor->bLightingDirty &&
                             Instance->ColorStream.Colors.Num() == Mesh->VertexStream.Vertices.Num();
        RI->EnableLighting(1, 1, 1, nullptr, LightingOnly, DA->BoundingSphere);
        RI->SetAmbientLight(DA->AmbientColor);
        for (TList<FDynamicLight*>* Link = Lights; Link; Link = Link->Next)
        {
            FDynamicLight* Light = Link->Element;
            if (!Light || (bBaked && !Light->Dynamic && !Light->Changed) ||
                (Light->Actor && Light->Actor->bExcludeGeometry))
                continue;
            RI->SetLight(NumLights++, Light);
        }
    }
    RI->SetTransform(TT_LocalToWorld, DA->LocalToWorld);

    if (!bWire)
    {
        AActor* ProjectorBase = Actor->GetProjectorBase();
        const UBOOL bPushed = ProjectorBase && ProjectorBase->Projectors.Num() > 0;
        if (bPushed)
            RI->PushState();
        // Only the sections whose material carries a glow modifier with a
        // glow material, drawn with it under the modifier's colour.
        const UBOOL bNear = (FVector(DA->BoundingSphere) - SceneNode->ViewOrigin).SizeSquared() < SortDistanceSquared;
        for (INT Pass = 0; Pass < 2; Pass++)
            for (INT i = 0; i < Mesh->Sections.Num(); i++)
            {
                UMaterial* Material = StaticMeshSectionMaterial(Actor, i);
                UEGlow* Glow = Material ? UEGlow::RetreiveGlowModifier(Material) : nullptr;
                if (!Glow || !Glow->GlowMaterial)
                    continue;
                const UBOOL bSorted = bNear && Material->RequiresSorting();
                if (Pass == 0 && !bSorted)
                {
                    RI->SetAmbientLight(Glow->GlowColor);
                    DrawSection(Mesh, DA, i, Glow->GlowMaterial, RI, 0);
                }
                else if (Pass == 1 && bSorted)
                {
                    RI->SetAmbientLight(Glow->GlowColor);
                    DrawSortedSection(SceneNode, DA, Mesh, i, Glow->GlowMaterial, RI);
                }
            }
        if (bPushed)
            RI->PopState();
        RenderAttachedProjections(DA, SceneNode, RI, nullptr, nullptr, 1);
        RenderClippedProjections(DA, SceneNode, RI, 1);
    }
    for (INT k = 0; k < NumLights; k++)
        RI->SetLight(k, nullptr);
}

void DrawSection(UStaticMesh* Mesh, FDynamicActor* DA, INT SectionIndex, UMaterial* Material, FRenderInterface* RI,
                 INT ZBias)
{
    if (!ValidSection(Mesh, SectionIndex))
        return;
    RI->SetMaterial(Material, nullptr, nullptr);
    if (ZBias)
        RI->IncrementZBias();
    if (RI->bHeatVision && HiddenInHeat(Material))
        return;
    if (SavedProjector && g_LightProjectorProcess)
        PSX2Render_SetTextureMatrix(g_LightProjectorTextureMatrix);
    UStaticMeshInstance* Instance = DA->Actor->StaticMeshInstance;
    if (PSX2RenderInterface)
        PSX2Render_RenderStaticMesh(Mesh, Instance, SectionIndex, SavedProjector ? 1 : 0, Material);
    if (SavedProjector || RI->bHeatVision)
        return;
    UEBumpmap* Bump = Material ? UEBumpmap::RetreiveBumpmapModifier(Material) : nullptr;
    if (!Bump || !Bump->BumpMaterial || !RI->StartBumpProcessing(Bump->BumpScale))
        return;
    for (INT Pass = 1; Pass <= 2; Pass++)
    {
        RI->SetBumpProcessingPass(Pass);
        RI->SetMaterial(Bump->BumpMaterial, nullptr, nullptr);
        if (PSX2RenderInterface)
            PSX2Render_RenderStaticMesh(Mesh, Instance, SectionIndex, 0);
    }
    RI->EndBumpProcessing();
}

void DrawSortedSection(FLevelSceneNode* SceneNode, FDynamicActor* DA, UStaticMesh* Mesh, INT SectionIndex,
                       UMaterial* Material, FRenderInterface* RI)
{
    if (!ValidSection(Mesh, SectionIndex))
        return;
    RI->SetMaterial(Material, nullptr, nullptr);
    const FVector ViewOrigin = DA->LocalToWorld.Inverse().TransformFVector(SceneNode->ViewOrigin);
    FSortedIndexBuffer Sorted(Mesh, SectionIndex, ViewOrigin);
    RI->SetDynamicIndexBuffer(&Sorted, 0);
    if (!(RI->bHeatVision && HiddenInHeat(Material)) && PSX2RenderInterface)
        PSX2Render_RenderStaticMesh(Mesh, DA->Actor->StaticMeshInstance, SectionIndex, 0, Material);
    // The buffer ends here: the interface keeps no pointer to it.
    RI->SetIndexBuffer(nullptr, 0);
}

/*-----------------------------------------------------------------------------
	FSortedIndexBuffer.
-----------------------------------------------------------------------------*/

FSortedIndexBuffer::FSortedIndexBuffer(UStaticMesh* InMesh, INT InSection, FVector InViewOrigin)
    : StaticMesh(InMesh), SectionIndex(InSection), ViewOrigin(InViewOrigin), CacheId(MakeCacheID(CID_RenderIndices))
{
}

INT FSortedIndexBuffer::GetSize()
{
    return StaticMesh->Sections(SectionIndex).NumTriangles * 3 * 2;
}

void FSortedIndexBuffer::GetContents(void* Dest)
{
    FStaticMeshSection& Section = StaticMesh->Sections(SectionIndex);
    // What GetSize gave the consumer: never more is written.
    const INT Room = Section.NumTriangles;
    const TArray<_WORD>& Indices = StaticMesh->IndexBuffer.Indices;
    const TArray<FStaticMeshVertex>& Vertices = StaticMesh->VertexStream.Vertices;
    const INT NumVertices = Vertices.Num();
    const INT Step = Section.IsStrip ? 1 : 3;

    FMemStackMark Mark(GSceneMem);
    FTriangleSortInfo* Records = New<FTriangleSortInfo>(GSceneMem, std::max<INT>(Section.NumPrimitives, 1), 16);
    INT Count = 0;
    for (INT p = 0; p < Section.NumPrimitives; p++)
    {
        const INT First = Section.FirstIndex + p * Step;
        if (First + 2 >= Indices.Num())
            break;
        INT a = Indices(First), b = Indices(First + 1);
        const INT c = Indices(First + 2);
        if (a == b || b == c || a == c || a >= NumVertices || b >= NumVertices || c >= NumVertices)
            continue;
        if (Section.IsStrip && (p & 1))
            std::swap(a, b);
        FTriangleSortInfo& R = Records[Count++];
        R.Index0 = a;
        R.Index1 = b;
        R.Index2 = c;
        R.DistanceSquared = std::max({(Vertices(a).Position - ViewOrigin).SizeSquared(),
                                      (Vertices(b).Position - ViewOrigin).SizeSquared(),
                                      (Vertices(c).Position - ViewOrigin).SizeSquared()});
    }
    if (Count > Section.NumTriangles)
        Section.NumTriangles = (_WORD)Count;
    Sort(Records, Count);

    _WORD* Out = (_WORD*)Dest;
    const INT Written = std::min(Count, Room);
    for (INT t = 0; t < Written; t++)
    {
        *Out++ = (_WORD)Records[t].Index0;
        *Out++ = (_WORD)Records[t].Index1;
        *Out++ = (_WORD)Records[t].Index2;
    }
    // A section with fewer triangles than it claims: the rest degenerate.
    for (INT t = Written; t < Room; t++)
        *Out++ = 0, *Out++ = 0, *Out++ = 0;
    Mark.Pop();
}

void FSortedIndexBuffer::Sort(FTriangleSortInfo* First, INT Count)
{
    SortFarthestFirst(First, Count);
}

/*-----------------------------------------------------------------------------
	CalculateLighting.
-----------------------------------------------------------------------------*/

void CalculateLighting(UStaticMesh* StaticMesh, UStaticMeshInstance* Instance, AActor* Owner)
{
    if (!StaticMesh || !Instance)
        return;
    if (AStaticMeshActor* MeshActor = Cast<AStaticMeshActor>(Owner); MeshActor && !MeshActor->bStaticLit)
        return;
    TArray<FColor>& Colors = Instance->ColorStream.Colors;
    for (FColor& C : Colors)
        C = FColor(0, 0, 0, 0);
    NextRevision(Instance->ColorStream.Revision);

    // Each vertex placed once, when the first light is applied; every light
    // samples the same points.
    const TArray<FStaticMeshVertex>& Vertices = StaticMesh->VertexStream.Vertices;
    const INT Lit = std::min(Colors.Num(), Vertices.Num());
    FMemStackMark Mark(GSceneMem);
    FVector* Placed = nullptr;
    const auto Place = [&] {
        const FMatrix M = Owner ? Owner->LocalToWorld() : FMatrix::Identity;
        Placed = New<FVector>(GSceneMem, std::max(Lit, 1) * 2, 16);
        for (INT v = 0; v < Lit; v++)
        {
            Placed[2 * v] = M.TransformFVector(Vertices(v).Position);
            Placed[2 * v + 1] = M.TransformNormal(Vertices(v).Normal).SafeNormal();
        }
    };

    for (INT l = 0; l < Instance->LightInfos.Num();)
    {
        FStaticMeshLightInfo& Info = Instance->LightInfos(l);
        if (!Info.LightActor)
        {
            Instance->LightInfos.Remove(l);
            continue;
        }
        const FDynamicLight* D = Info.LightActor->DynamicLight;
        if (!D || D->Dynamic || D->Changed)
        {
            Info.Applied = 0;
            l++;
            continue;
        }
        if (!Placed)
            Place();
        const INT Count = std::min(Lit, Info.VisibilityBits.Num() * 8);
        const BYTE* Bits = (const BYTE*)Info.VisibilityBits.GetData();
        const FLOAT Scale = 255.0f * 0.5f;
        const FLOAT CR = Scale * D->Color.X, CG = Scale * D->Color.Y, CB = Scale * D->Color.Z;
        for (INT v = 0; v < Count; v++)
        {
            if (!(Bits[v >> 3] & (1 << (v & 7))))
                continue;
            const FLOAT I = D->SampleIntensity(Placed[2 * v], Placed[2 * v + 1]);
            FColor& C = Colors(v);
            const auto Add = [I](BYTE& Channel, FLOAT Colour) {
                const FLOAT Amount = std::clamp(I * Colour, 0.0f, 255.0f);
                Channel = (BYTE)std::min(255, Channel + (INT)Amount);
            };
            Add(C.R, CR);
            Add(C.G, CG);
            Add(C.B, CB);
        }
        Info.Applied = 1;
        l++;
    }
    Mark.Pop();

    const TArray<FColor>& MeshColors = StaticMesh->ColorStream.Colors;
    const INT Modulated = std::min(Colors.Num(), MeshColors.Num());
    for (INT v = 0; v < Modulated; v++)
    {
        FColor& C = Colors(v);
        const FColor& Mesh = MeshColors(v);
        if (StaticMesh->UseVertexColor)
        {
            C.R = (BYTE)((C.R * Mesh.R) >> 8);
            C.G = (BYTE)((C.G * Mesh.G) >> 8);
            C.B = (BYTE)((C.B * Mesh.B) >> 8);
        }
        C.A = Mesh.A;
    }
}

void UStaticMesh::Build()
{
}
