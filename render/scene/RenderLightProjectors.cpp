// The light-projector pass of the level pass, and the BSP node lists it
// draws through the device's shadow-buffer path.
#include "render/scene/RenderLevel.h"

#include "core/XnMem.h"
#include "engine/XnEngine.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "engine/KvTimers.h"
#include "ps2render/XnPS2FrameState.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/effects/XnPS2ShadowBuffer.h"
#include "render/lighting/FDynamicLight.h"
#include "render/lighting/XnStaticMeshRender.h"
#include "render/projectors/AKvLightProjector.h"
#include "render/projectors/XnLightProjectorPass.h"
#include "render/scene/FBspDrawList.h"
#include "render/scene/FChildSceneNodes.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

/*-----------------------------------------------------------------------------
	The light projector's node lists.
-----------------------------------------------------------------------------*/

FBspLightProjectorDrawList* FBspLightProjectorDrawList::Create(UModel* Model, INT SectionIndex,
                                                               AKvLightProjector* LightProjector)
{
    // The zeroed memory makes the node and triangle counts start at 0. The list lives on
    // GSceneMem, so it is gone once the level pass releases its mark and must not be kept across
    // frames.
    FBspLightProjectorDrawList* List = NewZeroed<FBspLightProjectorDrawList>(GSceneMem, 1, 16);
    List->Model = Model;
    List->SectionIndex = SectionIndex;
    // The array is sized once and does not grow, so AddNode has to respect this same count. A
    // section with no nodes still gets one slot.
    const INT Room = Model->Sections(SectionIndex).NumNodes;
    List->Nodes = New<INT>(GSceneMem, Room > 0 ? Room : 1, 16);
    List->LightProjector = LightProjector;
    List->ClippedVertices = (LightProjector->ProjectorFlags & AProjector::bTrimBspToVolume) ? 1 : 0;
    return List;
}

void FBspLightProjectorDrawList::AddNode(INT iNode)
{
    if (!ClippedVertices)
    {
        FBspNodeList::AddNode(iNode);
        return;
    }
    // A node recorded twice in LitNodes takes two slots, so the room test is what keeps repeats
    // from writing past the array made in Create.
    if (iNode < 0 || iNode >= Model->Nodes.Num() || Model->Nodes(iNode).iSection != SectionIndex ||
        NumNodes >= Model->Sections(SectionIndex).NumNodes)
        return;
    Nodes[NumNodes++] = iNode;
    // The first record of the node decides its triangles: vertices 10 up to 16 count 16 - 10 - 2 =
    // 4. A range of two vertices or fewer adds nothing, so an empty record cannot lower the total
    // of the other nodes.
    for (const FLightProjectorNodeInfo& Info : LightProjector->LitNodes)
        if (Info.iNode == iNode)
        {
            const INT Triangles = Info.EndVertex - Info.FirstVertex - 2;
            if (Triangles > 0)
                NumTriangles += Triangles;
            break;
        }
}

void FBspLightProjectorDrawList::Render(FLevelSceneNode*, FRenderInterface*)
{
    // Nodes may be listed while none of them has a triangle; the draw is then skipped before the
    // projector or the texture matrix is set.
    if (NumTriangles <= 0)
        return;
    SavedProjector = LightProjector;
    PSX2Render_SetTextureMatrix(LightProjector->LightTextureMatrix);
    PSX2Render_RenderBspNodesShadow(Model, Nodes, NumNodes);
    SavedProjector = nullptr;
}

/*-----------------------------------------------------------------------------
	The pass.
-----------------------------------------------------------------------------*/

namespace
{
constexpr INT RENDMAP_LitByProjectors = 5;
constexpr INT RENDMAP_ProjectorPass = 16;
constexpr DWORD SHOW_PassProjections = 0x20000000;
// Degrees to radians: the float of bits 0x40490FDA over 180.
constexpr FLOAT PassPi = 3.1415925f;

// The level info stands in when the node has no model, the zone number is out of range or the zone
// has no actor. The answer is null only when that fallback gives none, which the caller checks.
AZoneInfo* ViewerZoneActor(const FLevelSceneNode* Node)
{
    const INT Zone = Node->ViewZone;
    if (Node->Model && Zone >= 0 && Zone < UModel::MAX_ZONES && Node->Model->Zones[Zone].ZoneActor)
        return Node->Model->Zones[Zone].ZoneActor;
    return Node->Level ? Node->Level->GetLevelInfo() : nullptr;
}

// Takes the screen rectangle R to the whole screen: a view bounded to R (a
// mirror's) through WorldToScreen x this matrix is the volume it shows.
FMatrix ScreenRectToScreen(const FScreenRect& R)
{
    // Row vectors are scaled by 1/Half and shifted by -Mid/Half. A rectangle with X from 0 to 1
    // has half 0.5 and middle 0.5, so X becomes 2X - 1: 0 goes to -1 and 1 goes to 1. The shift
    // sits in the last row, so it is multiplied by W and still holds after the perspective divide.
    // An empty or inverted rectangle gives the identity, which avoids a division by zero.
    const FLOAT HalfX = 0.5f * (R.MaxX - R.MinX), HalfY = 0.5f * (R.MaxY - R.MinY);
    if (!(HalfX > 0.0f && HalfY > 0.0f))
        return FMatrix::Identity;
    const FLOAT MidX = 0.5f * (R.MaxX + R.MinX), MidY = 0.5f * (R.MaxY + R.MinY);
    return FMatrix(FPlane(1.0f / HalfX, 0, 0, 0), FPlane(0, 1.0f / HalfY, 0, 0), FPlane(0, 0, 1, 0),
                   FPlane(-MidX / HalfX, -MidY / HalfY, 0, 1));
}

// The flicker of a flickering light this frame: whether it is off.
UBOOL FlickersOff(AKvLightProjector* Light, FLOAT DeltaSeconds)
{
    // The clock runs at a random share of the frame time. With a period of 0.5 the light is on up
    // to 0.5 and off above it; the frame that passes 1.0 resets the clock but is itself still off.
    if (Light->LightFlags & AKvLightProjector::LIGHT_Flicker)
        Light->FlickerClock += DeltaSeconds * appFrand();
    if (!(Light->FlickerClock > Light->FlickerPeriod))
        return 0;
    if (Light->FlickerClock > 2.0f * Light->FlickerPeriod)
        Light->FlickerClock = 0.0f;
    return 1;
}

// Draws one light projector's view and lights what it reaches once more.
void RenderOneLightProjector(FRenderState& State, AKvLightProjector* Light, UKvLightBitmapMaterial* LightView,
                             const FFrustum& View)
{
    FLevelSceneNode* Node = State.SceneNode;
    FRenderInterface* RI = State.RI;
    UViewport* Viewport = Node->Viewport;
    APlayerController* Viewer = Viewport->Actor;
    // The eye is set back along the light's X axis until the field of view spans LightSize at
    // Location. For 90 degrees and a size of 200, T is about 1 and the eye stands 100 units
    // behind.
    const FLOAT T = appTan(0.5f * (FLOAT)Light->ProjectionFov * PassPi / 180.0f);
    const FVector X = (GMath.IdentityCoords / Light->Rotation).XAxis;
    const FVector Eye = Light->Location - X * (0.5f * Light->LightSize / T);

    FLightProjectorSceneNode LightNode(Viewport, Light, Viewer, Eye, Light->Rotation, (FLOAT)Light->ProjectionFov);
    FFrustum LightFrustum;
    LightFrustum.Build(LightNode.WorldToCamera * LightNode.CameraToScreen);
    // This return comes before any render or viewer state is changed, so nothing needs restoring.
    if (!IntersectFrustumWithFrustum(LightFrustum, View))
        return;
    // One LightView material serves each light in turn. It must be marked dirty and pointed at
    // this light before Get, or the image of the previous light could be used again.
    LightView->SetDirty();
    LightView->LightProjector = Light;
    {
        FKvTimerScope ViewTimer(stKvProfStats[KVPROF_RenderShadowBuffer]);
        LightView->Get(FTime(appSeconds()), Viewport);
    }

    // The light's additive pass: its BSP nodes and actors lit once more.
    FKvTimerScope PassTimer(stKvProfStats[KVPROF_AdditivePass]);
    FLightProjectorPassRenderInterface Pass(RI, Light, LightView);
    FDynamicLight PassLight(Light);
    RI->PushState();
    const FColor& C = Light->LightColor;
    constexpr FLOAT FourSevenths = 0.5714286f;
    RI->EnableLighting(1, 0, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
    RI->SetAmbientLight(FColor(0, 0, 0, 255));
    // The effect is replaced only around the SetLight calls and put back right after, so the actor
    // keeps its own value. PassLight was built before the swap.
    const BYTE SavedEffect = Light->LightEffect;
    Light->LightEffect = 20;
    // Byte channels become 0 to 1 and are then scaled by 4/7, so 255 gives about 0.571.
    PassLight.Color = FPlane(C.R / 255.0f * FourSevenths, C.G / 255.0f * FourSevenths, C.B / 255.0f * FourSevenths,
                             C.A / 255.0f * FourSevenths);
    PassLight.Position = Eye;
    PassLight.Direction = X;
    PassLight.Radius = 3.4028235e38f;
    PassLight.Dynamic = 1;
    RI->SetLight(0, &PassLight);
    // Slots 1 to 7 are emptied so that lights left from earlier draws add nothing to this pass.
    for (INT i = 1; i < 8; i++)
        RI->SetLight(i, nullptr);
    Light->LightEffect = SavedEffect;

    // These viewer and viewport settings are shared with the rest of the frame. They are restored
    // at the end of the function, so a return added in between must restore them too.
    const INT SavedLetterbox = Viewport->bLetterbox;
    const DWORD SavedShowFlags = Viewer->ShowFlags;
    const BYTE SavedRendMap = Viewer->RenderMode;
    Viewer->RenderMode = RENDMAP_ProjectorPass;
    Viewport->bLetterbox = 0;
    Viewer->ShowFlags &= ~SHOW_PassProjections;
    RI->IncrementZBias();

    // The lit nodes by section, the newest section first; records naming no
    // node of the model, or a node without a section, are left out.
    if (FKvTimerScope BspTimer(stKvProfStats[KVPROF_AdditivePassBSP]); UModel* Model = Node->Model)
    {
        const INT NumSections = Model->Sections.Num();
        // A null entry means that the section has no list yet. Used records each section once,
        // when its list is made, so the draw loop need not scan them all.
        FBspLightProjectorDrawList** Lists =
            NewZeroed<FBspLightProjectorDrawList*>(GSceneMem, NumSections > 0 ? NumSections : 1);
        TList<INT>* Used = nullptr;
        for (const FLightProjectorNodeInfo& Info : Light->LitNodes)
        {
            if (Info.iNode < 0 || Info.iNode >= Model->Nodes.Num())
                continue;
            const INT Section = Model->Nodes(Info.iNode).iSection;
            if (Section < 0 || Section >= NumSections)
                continue;
            if (!Lists[Section])
            {
                Lists[Section] = FBspLightProjectorDrawList::Create(Model, Section, Light);
                Used = new (New<TList<INT>>(GSceneMem)) TList<INT>(Section, Used);
            }
            Lists[Section]->AddNode(Info.iNode);
        }
        FMatrix Identity = FMatrix::Identity;
        RI->SetTransform(TT_LocalToWorld, Identity);
        for (TList<INT>* S = Used; S; S = S->Next)
            Lists[S->Element]->Render(Node, &Pass);
    }

    {
        FKvTimerScope ActorsTimer(stKvProfStats[KVPROF_AdditivePassActors]);
        // The BSP lists leave SavedProjector null after drawing, so it is set again here, after
        // them. The three globals must be in place before the first actor is drawn.
        SavedProjector = Light;
        g_LightProjectorProcess = 1;
        g_LightProjectorTextureMatrix = Light->LightTextureMatrix;
        for (AActor* Actor : Light->PassActors)
            if (Actor)
            {
                // Each actor gets a fresh record on the stack; the records in State.ActorRecords
                // are not touched.
                FDynamicActor Record(Actor);
                Record.Render(Node, nullptr, &Pass);
            }
        g_LightProjectorProcess = 0;
        SavedProjector = nullptr;
    }

    Viewer->RenderMode = SavedRendMap;
    Viewport->bLetterbox = SavedLetterbox;
    Viewer->ShowFlags = SavedShowFlags;
}
} // namespace

void RenderLightProjectorPass(FRenderState& State)
{
    static UKvLightBitmapMaterial* LightView = nullptr;
    static INT bDynLightEnabled = 1;
    // The pointer is cleared when a collection takes the material, so the test makes a new one on
    // the next call, not just on the first.
    if (!LightView)
    {
        LightView = ConstructObject<UKvLightBitmapMaterial>(UKvLightBitmapMaterial::StaticClass(),
                                                            (UObject*)UObject::GetTransientPackage());
        LightView->bRunTime = 1;
        KeepUntilCollected((UObject**)&LightView);
    }
    // Counted whether or not the pass runs.
    FKvTimerScope Timer(stKvProfStats[KVPROF_DynamicLightProjector]);
    FLevelSceneNode* Node = State.SceneNode;
    UViewport* Viewport = Node ? Node->Viewport : nullptr;
    APlayerController* Viewer = Viewport ? Viewport->Actor : nullptr;
    if (!bDynLightEnabled || State.RI->bHeatVision || !Viewer || Viewer->RenderMode != RENDMAP_LitByProjectors)
        return;
    // The shadow buffer is locked only when the viewer's zone has a light
    // projector to draw.
    AZoneInfo* Zone = ViewerZoneActor(Node);
    if (!Zone)
        return;
    // The zone's list can hold null entries, so its length alone does not show that there is a
    // light. Flicker and size are not looked at here.
    UBOOL bAny = 0;
    for (AKvLightProjector* Light : Zone->LightProjectors)
        bAny = bAny || Light;
    if (!bAny)
        return;

    // The test is kept in a variable so that the unlock matches the lock. Without a device the
    // loop still runs.
    const UBOOL bDevice = PSX2RenderInterface != nullptr;
    if (bDevice)
        PSX2Render_LockShadowBuffer();
    // What the view shows: within a mirror's bounds for a mirror's view, so
    // that only the lights reaching the mirror's image are drawn again.
    FFrustum View;
    View.Build(Node->WorldToScreen * ScreenRectToScreen(ClipRectOf(Node)));
    State.RI->PushState();
    // Without a level or engine the step is 0 and the flicker clocks stand still.
    const FLOAT DeltaSeconds = State.Level && State.Level->Engine ? State.Level->Engine->LastDeltaSeconds : 0.0f;
    for (INT i = 0; i < Zone->LightProjectors.Num(); i++)
    {
        AKvLightProjector* Light = Zone->LightProjectors(i);
        // The flicker test comes before the size test, so the clock of a light without a size
        // advances too.
        if (!Light || FlickersOff(Light, DeltaSeconds))
            continue;
        // A light without a size has no defined projection.
        if (!(Light->LightSize > 0.0f))
            continue;
        RenderOneLightProjector(State, Light, LightView, View);
    }
    State.RI->PopState();
    if (bDevice)
        PSX2Render_UnlockShadowBuffer();
}
