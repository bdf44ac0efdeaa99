#include "render/scene/FBspDrawList.h"

#include <cstdint>
#include <new>

#include "core/XnCacheID.h"
#include "core/XnMem.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "physics/XnModel.h"
#include "physics/XnModelLight.h"
#include "ps2render/XnPS2FrameState.h"
#include "ps2render/XnPS2HandOver.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/lighting/FDynamicLight.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "render/FRenderInterface.h"
#include "render/projectors/AProjector.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FSolidColorTexture.h"
#include "world/XnController.h"

namespace
{
// Section flags the lists read.
constexpr DWORD SECTION_TwoSided = 0x100;
constexpr DWORD SECTION_TwoSidedAlt = 0x04000000;
constexpr DWORD SECTION_Unlit = 0x00400000;
// Surface flag: a directional light behind the node still lights it.
constexpr DWORD SURF_LitFromBehind = 0x100;
// A light actor's light effect that makes it directional.
constexpr BYTE LE_DirectionalSun = 20;
// The show flag that draws projections.
constexpr DWORD SHOW_Projectors = 0x20000000;

template <class T>
void PushCell(TList<T>*& List, T Element)
{
    List = new (New<TList<T>>(GSceneMem)) TList<T>(Element, List);
}

// A zeroed list record of the section with room for its nodes.
template <class T>
T* NewNodeList(UModel* Model, INT SectionIndex)
{
    T* List = NewZeroed<T>(GSceneMem, 1, 16);
    List->Model = Model;
    List->SectionIndex = SectionIndex;
    const INT Room = Model->Sections(SectionIndex).NumNodes;
    List->Nodes = New<INT>(GSceneMem, Room > 0 ? Room : 1, 16);
    return List;
}

// Whether the node may go into List: inside the model, of the list's
// section, with room left.
bool NodeFits(const FBspNodeList& List, INT iNode)
{
    const UModel* Model = List.Model;
    if (iNode < 0 || iNode >= Model->Nodes.Num() || Model->Nodes(iNode).iSection != List.SectionIndex)
        return false;
    return List.NumNodes < Model->Sections(List.SectionIndex).NumNodes;
}

// The node has a polygon (the loader keeps a node's vertex run inside its
// section's stream).
bool HasPolygon(const FBspNode& Node)
{
    return Node.iFirstVertex != INDEX_NONE;
}

// A directional light lights a node that faces it, or one it lies behind
// when the node's surface asks for that; edge-on is unlit.
bool DirectionalLightReachesNode(const FDynamicLight* Light, const FBspNode& Node, const UModel* Model)
{
    const FLOAT D = (-Light->Direction) | FVector(Node.Plane.X, Node.Plane.Y, Node.Plane.Z);
    if (D > 0.0f)
        return true;
    const DWORD SurfFlags = Node.iSurf >= 0 && Node.iSurf < Model->Surfs.Num() ? Model->Surfs(Node.iSurf).PolyFlags : 0;
    return D < 0.0f && (SurfFlags & SURF_LitFromBehind);
}

// Where a light's list is looked for first in a draw list's table of known
// lights: three bits of the light's address, well mixed.
INT KnownLightSlot(const FDynamicLight* Light)
{
    static_assert(FBspDrawList::KNOWN_LIGHTS == 8, "three bits name a slot");
    return (INT)(((uintptr_t)Light * 0x9E3779B97F4A7C15ull) >> 61);
}

UMaterial* SectionMaterial(const FBspNodeList& List)
{
    return Cast<UMaterial>(List.Model->Sections(List.SectionIndex).Material);
}

APlayerController* ViewActorOf(const FLevelSceneNode* SceneNode)
{
    return SceneNode->Viewport ? SceneNode->Viewport->Actor : nullptr;
}

void StencilOp(FRenderInterface* RI, INT Test, DWORD Ref, DWORD Mask, INT PassOp, DWORD WriteMask)
{
    RI->SetStencilOp(ECompareFunction(Test), Ref, Mask, EStencilOp(1), EStencilOp(1), EStencilOp(PassOp), WriteMask);
}

const FSphere NoSphere(FVector(0, 0, 0), 0.0f);

// The mirror marks' material: mid grey through a proxy, under a blend that
// writes depth but no colour and draws both faces. Both go at every collection and are
// made again by the next marks drawn.
UProxyBitmapMaterial* StencilTextureMaterial = nullptr;
UFinalBlend* StencilFinalBlend = nullptr;

UFinalBlend* StencilMarkMaterial()
{
    static FSolidColorTexture StencilTexture(FColor(128, 128, 128, 255));
    if (!StencilTextureMaterial)
    {
        StencilTextureMaterial = ConstructObject<UProxyBitmapMaterial>(UProxyBitmapMaterial::StaticClass());
        KeepUntilCollected((UObject**)&StencilTextureMaterial);
        StencilTextureMaterial->bRunTime = 1;
        StencilTextureMaterial->SetTextureInterface(&StencilTexture);
    }
    if (!StencilFinalBlend)
    {
        StencilFinalBlend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
        KeepUntilCollected((UObject**)&StencilFinalBlend);
        StencilFinalBlend->bRunTime = 1;
        StencilFinalBlend->Material = StencilTextureMaterial;
        // The device has no stencil: a mark's colour would only paint over
        // the mirror's view.
        StencilFinalBlend->FrameBufferBlending = 7;
        StencilFinalBlend->bZWrite = 1;
        StencilFinalBlend->bTwoSided = 1;
    }
    return StencilFinalBlend;
}

// The device draws the nodes in one call; without a device (a bare render
// interface) nothing reaches the screen.
void DrawNodes(UModel* Model, INT* Nodes, INT NumNodes, INT ProjectorPass, UMaterial* Material)
{
    if (PSX2RenderInterface)
        PSX2Render_RenderBspNodes(Model, Nodes, NumNodes, ProjectorPass, Material);
}
} // namespace

/*-----------------------------------------------------------------------------
	Adding nodes.
-----------------------------------------------------------------------------*/

void FBspNodeList::AddNode(INT iNode)
{
    if (!NodeFits(*this, iNode))
        return;
    const FBspNode& Node = Model->Nodes(iNode);
    if (!HasPolygon(Node))
        return;
    Nodes[NumNodes++] = iNode;
    NumTriangles += Node.NumVertices - 2;
}

FBspDrawList* FBspDrawList::Create(UModel* Model, INT SectionIndex)
{
    return NewNodeList<FBspDrawList>(Model, SectionIndex);
}

FBspStencilDrawList* FBspStencilDrawList::Create(UModel* Model, INT SectionIndex)
{
    return NewNodeList<FBspStencilDrawList>(Model, SectionIndex);
}

void FBspDrawList::AddNode(INT iNode, TList<FDynamicLight*>* Lights)
{
    if (!NodeFits(*this, iNode))
        return;
    FBspNode& Node = Model->Nodes(iNode);
    const FBspSection& Section = Model->Sections(SectionIndex);
    const bool bUnlit = (Section.PolyFlags & SECTION_Unlit) != 0;
    if (HasPolygon(Node))
    {
        const INT Triangles = Node.NumVertices - 2;
        Nodes[NumNodes++] = iNode;
        NumTriangles += Triangles;
        if (!bUnlit && Section.iLightMapTexture != INDEX_NONE)
        {
            const FSphere& Sphere = Node.ExclusiveSphereBound;
            const FVector Centre(Sphere.X, Sphere.Y, Sphere.Z);
            const FLOAT SphereRadius = Sphere.W;
            for (TList<FDynamicLight*>* Cell = Lights; Cell; Cell = Cell->Next)
            {
                FDynamicLight* Light = Cell->Element;
                if (!Light)
                    continue;
                // Most lights miss most nodes: one test, on the reach and
                // the effect, turns those away; the light's flags are read
                // for the others only.
                const FLOAT Reach = Light->Radius + SphereRadius;
                const bool bNear = (Light->Position - Centre).SizeSquared() <= Reach * Reach;
                const AActor* LightActor = Light->Actor;
                const bool bDirectional = LightActor && LightActor->LightEffect == LE_DirectionalSun;
                if (!bNear && !bDirectional)
                    continue;
                if (!Light->Dynamic || (LightActor && LightActor->bExcludeGeometry))
                    continue;
                if (bDirectional && !DirectionalLightReachesNode(Light, Node, Model))
                    continue;
                const INT Slot = KnownLightSlot(Light);
                FBspLightDrawList* LightList =
                    KnownLights[Slot] == Light ? KnownLightLists[Slot] : LightListOf(Light);
                // A light list only takes nodes this list took, so it has
                // room for this one.
                LightList->Nodes[LightList->NumNodes++] = iNode;
                LightList->NumTriangles += Triangles;
            }
        }
    }
    if (Node.Projectors.Num > 0)
        AddNodeProjections(iNode, Node, bUnlit);
}

FBspLightDrawList* FBspDrawList::LightListOf(FDynamicLight* Light)
{
    INT Slot = KnownLightSlot(Light);
    for (INT Probe = 0; Probe < KNOWN_LIGHTS && KnownLights[Slot]; Probe++, Slot = (Slot + 1) % KNOWN_LIGHTS)
        if (KnownLights[Slot] == Light)
            return KnownLightLists[Slot];
    if (NumKnownLights == KNOWN_LIGHTS)
        for (TList<FBspLightDrawList*>* L = DynamicLights; L; L = L->Next)
            if (L->Element->Light == Light)
                return L->Element;
    FBspLightDrawList* LightList = NewNodeList<FBspLightDrawList>(Model, SectionIndex);
    LightList->Light = Light;
    PushCell(DynamicLights, LightList);
    if (NumKnownLights < KNOWN_LIGHTS)
    {
        // The probe above stopped at a free slot.
        KnownLights[Slot] = Light;
        KnownLightLists[Slot] = LightList;
        NumKnownLights++;
    }
    return LightList;
}

void FBspDrawList::AddNodeProjections(INT iNode, FBspNode& Node, bool bUnlit)
{
    const FBspSection& Section = Model->Sections(SectionIndex);
    // Expired projections leave the node; live ones are placed for
    // world-space BSP.
    for (INT i = 0; i < Node.Projectors.Num;)
    {
        FBspNodeProjectorInfo& Entry = Node.Projectors(i);
        FProjectorRenderInfo* Info = Entry.RenderInfo;
        const DOUBLE Now = appSeconds();
        if (Info && (Info->Expires == 0.0f || (DOUBLE)Info->Expires > Now))
        {
            Info->LastRenderTime = (FLOAT)Now;
            Info->PreRender(nullptr, FVector::FVector0, FRotator(0, 0, 0));
            i++;
            continue;
        }
        ReleaseProjectorRenderInfo(Info);
        Entry.Vertices.Empty();
        Node.Projectors.Remove(i);
    }

    for (INT i = 0; i < Node.Projectors.Num; i++)
    {
        FBspNodeProjectorInfo& Entry = Node.Projectors(i);
        FProjectorRenderInfo* Info = Entry.RenderInfo;
        if (bUnlit && !(Info->Flags & PROJ_OnUnlit))
            continue;
        FBspProjectorDrawList* List = nullptr;
        for (TList<FBspProjectorDrawList*>* L = Projectors; L && !List; L = L->Next)
            if (L->Element->RenderInfo == Info)
                List = L->Element;
        if (!List)
        {
            List = NewNodeList<FBspProjectorDrawList>(Model, SectionIndex);
            List->RenderInfo = Info;
            List->NodeProjectorInfos =
                New<FBspNodeProjectorInfo*>(GSceneMem, Section.NumNodes > 0 ? Section.NumNodes : 1, 16);
            List->ClippedVertices = Entry.Vertices.Num > 0;
            // Ahead of the first list whose material is not below this one.
            TList<FBspProjectorDrawList*>** Link = &Projectors;
            while (*Link && (uintptr_t)(*Link)->Element->RenderInfo->Material < (uintptr_t)Info->Material)
                Link = &(*Link)->Next;
            *Link = new (New<TList<FBspProjectorDrawList*>>(GSceneMem)) TList<FBspProjectorDrawList*>(List, *Link);
        }
        if (List->NumNodes >= Section.NumNodes)
            continue;
        List->Nodes[List->NumNodes] = iNode;
        List->NodeProjectorInfos[List->NumNodes] = &Entry;
        List->NumNodes++;
        List->NumTriangles += (List->ClippedVertices ? Entry.Vertices.Num : (INT)Node.NumVertices) - 2;
    }
}

/*-----------------------------------------------------------------------------
	Rendering.
-----------------------------------------------------------------------------*/

void FBspDrawList::Render(FLevelSceneNode* SceneNode, FRenderInterface* RI)
{
    if (NumTriangles <= 0)
        return;
    RI->PushState();
    RI->HeatIntensity = 16;

    UViewport* Viewport = SceneNode->Viewport;
    APlayerController* ViewActor = ViewActorOf(SceneNode);
    const FBspSection& Section = Model->Sections(SectionIndex);
    const bool bLit = IsLitView(Viewport) != 0;
    const bool bUnlit = (Section.PolyFlags & SECTION_Unlit) != 0;
    UMaterial* Material = SectionMaterial(*this);

    FBaseTexture* LightMap = nullptr;
    if (bLit && !bUnlit && Section.iLightMapTexture >= 0 && Section.iLightMapTexture < Model->LightMapTextures.Num())
        LightMap = &Model->LightMapTextures(Section.iLightMapTexture);
    RI->EnableLighting(0, 0, 1, LightMap, ViewActor && ViewActor->RenderMode == 7, NoSphere);

    StencilOp(RI, 8, !SceneNode->Parent && Material && Material->bStencilWriter ? 128 : 0, 128, 3, 128);
    if (Section.PolyFlags & (SECTION_TwoSided | SECTION_TwoSidedAlt))
        RI->SetCullMode(CM_BothFaces);

    const bool bHitTesting = Viewport && Viewport->HitTesting;
    if (!bHitTesting)
    {
        bool bHidden = false;
        if (RI->bHeatVision)
        {
            UMaterial* Inner = Material;
            for (INT Depth = 0; Inner && Inner->IsA(UModifier::StaticClass()) && Depth < 64; Depth++)
                Inner = ((UModifier*)Inner)->Material;
            bHidden = Inner && Inner->bHiddenInThermal;
        }
        if (!bHidden)
        {
            UEBumpmap* Bump = Material ? UEBumpmap::RetreiveBumpmapModifier(Material) : nullptr;
            if (!RI->bHeatVision && Bump && Bump->BumpMaterial)
            {
                if (RI->StartBumpProcessing(Bump->BumpScale))
                {
                    UMaterial* Passes[3] = {Material, Bump->BumpMaterial, Bump->BumpMaterial};
                    for (INT Pass = 0; Pass < 3; Pass++)
                    {
                        RI->SetBumpProcessingPass(Pass);
                        RI->SetMaterial(Passes[Pass], nullptr, nullptr);
                        DrawNodes(Model, Nodes, NumNodes, 0, Passes[Pass]);
                    }
                }
                RI->EndBumpProcessing();
            }
            else
            {
                RI->SetMaterial(Material, nullptr, nullptr);
                DrawNodes(Model, Nodes, NumNodes, 0, Material);
            }
            UEFur* Fur = Material ? UEFur::RetreiveFurModifier(Material) : nullptr;
            if (!RI->bHeatVision && Fur && Fur->FurMaterial && RI->StartFurProcessing(Fur))
            {
                RI->SetMaterial(Fur->FurMaterial, nullptr, nullptr);
                for (INT Pass = 0; Pass < Fur->PassCount; Pass++)
                {
                    RI->SetFurPass(Pass);
                    DrawNodes(Model, Nodes, NumNodes, 0, Fur->FurMaterial);
                }
                RI->EndFurProcessing();
            }
        }

        if (bLit && !bUnlit)
            for (TList<FBspLightDrawList*>* L = DynamicLights; L; L = L->Next)
                L->Element->Render(SceneNode, RI);
        const bool bTwoPass = Viewport && (Viewport->RenderFlags & 1);
        const bool bPrecaching = Viewport && Viewport->bPrecachePass;
        if (!bTwoPass && !bPrecaching && !(Viewport && Viewport->IsWire()) && ViewActor &&
            (ViewActor->ShowFlags & SHOW_Projectors))
            for (INT Round = 0; Round < 2; Round++)
                for (TList<FBspProjectorDrawList*>* L = Projectors; L; L = L->Next)
                {
                    FProjectorRenderInfo* Info = L->Element->RenderInfo;
                    if (Info && ((Info->Flags & PROJ_Detached) != 0) == (Round == 0))
                        L->Element->Render(SceneNode, RI);
                }
    }
    RI->PopState();
}

void FBspProjectorDrawList::Render(FLevelSceneNode* SceneNode, FRenderInterface* RI)
{
    if (NumTriangles <= 0)
        return;
    RI->PushState();
    RI->EnableLighting(0, 0, 0, nullptr, 0, NoSphere);
    RI->SetMaterial(RenderInfo->GetMaterial(SceneNode, SectionMaterial(*this)), nullptr, nullptr);
    if (!SceneNode->Parent)
    {
        AProjector* Projector = Cast<AProjector>(RenderInfo->Projector);
        UMaterial* Projected = Projector ? Projector->ProjectedMaterial : nullptr;
        if (Projected)
            StencilOp(RI, 8, Projected->bStencilWriter ? 128 : 0, 128, 3, 128);
        else
            StencilOp(RI, 8, 0, 128, 1, 128);
    }
    SavedProjector = Cast<AProjector>(RenderInfo->Projector);
    DrawNodes(Model, Nodes, NumNodes, 1, nullptr);
    SavedProjector = nullptr;
    RI->SetLight(0, nullptr);
    StencilOp(RI, 8, 0, 128, 3, 128);
    RI->SetZBias(0);
    RI->PopState();
}

void FBspStencilDrawList::Render(FLevelSceneNode* SceneNode, FRenderInterface* RI)
{
    if (NumTriangles <= 0)
        return;
    RI->PushState();
    UFinalBlend* Material = StencilMarkMaterial();
    RI->EnableLighting(0, 0, 0, nullptr, 0, NoSphere);
    RI->SetMaterial(Material, nullptr, nullptr);
    if (SceneNode->StencilBit)
    {
        const DWORD S = (DWORD)SceneNode->StencilBit;
        StencilOp(RI, 6, S, S, 3, StencilMask);
    }
    else
    {
        const APlayerController* ViewActor = ViewActorOf(SceneNode);
        const DWORD M = ViewActor && ViewActor->RenderMode == 8 ? 15 : 0;
        const DWORD V = ~StencilMask & ~M;
        StencilOp(RI, 3, V, V, 3, StencilMask);
    }
    // The device keeps the sections' vertices in its own node packets: the
    // marks go to it as the draw lists' nodes do.
    if (PSX2RenderInterface)
        DrawNodes(Model, Nodes, NumNodes, 0, Material);
    else
    {
        FVertexStream* Streams[1] = {&Model->Sections(SectionIndex).Vertices};
        RI->SetVertexStreams(EVertexShader(0), Streams, 1);
        FBspIndexBuffer IndexBuffer(this);
        const INT Base = RI->SetDynamicIndexBuffer(&IndexBuffer, 0);
        RI->DrawPrimitive(PT_TriangleList, Base, NumTriangles, IndexBuffer.MinIndex, IndexBuffer.MaxIndex);
    }
    RI->PopState();
}

/*-----------------------------------------------------------------------------
	FBspIndexBuffer.
-----------------------------------------------------------------------------*/

FBspIndexBuffer::FBspIndexBuffer(FBspNodeList* InNodeList)
    : NodeList(InNodeList), CacheId(MakeCacheID(CID_RenderIndices)), MinIndex(0x7FFF), MaxIndex(0)
{
}

void FBspIndexBuffer::GetContents(void* Dest)
{
    _WORD* Out = (_WORD*)Dest;
    const UModel* Model = NodeList->Model;
    for (INT n = 0; n < NodeList->NumNodes; n++)
    {
        const FBspNode& Node = Model->Nodes(NodeList->Nodes[n]);
        const _WORD First = (_WORD)Node.iFirstVertex;
        const INT Count = Node.NumVertices;
        if (Count <= 0)
            continue;
        for (INT i = 2; i < Count; i++)
        {
            *Out++ = First;
            *Out++ = (_WORD)(First + i);
            *Out++ = (_WORD)(First + i - 1);
        }
        if (First < MinIndex)
            MinIndex = First;
        const _WORD Last = (_WORD)(First + Count - 1);
        if (Last > MaxIndex)
            MaxIndex = Last;
    }
}
