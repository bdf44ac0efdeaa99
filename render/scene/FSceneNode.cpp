#include "render/scene/FSceneNode.h"

#include <cmath>
#include <cstring>

#include "core/XnLazyArray.h"
#include "core/XnMem.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "engine/KvTimers.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMeshActor.h"
#include "physics/XnModel.h"
#include "physics/XnPawn.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/FRenderInterface.h"
#include "render/util/XnStatGraph.h"
#include "render/XnSceneHooks.h"
#include "render/scene/FCoronaRender.h"
#include "render/scene/RenderLevel.h"
#include "render/util/FCanvasUtil.h"
#include "render/util/FLineBatcher.h"
#include "render/util/FSolidColorTexture.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

INT GEdShowFogInViewports = 1;
INT GDontUseWBuffer = 0;

namespace
{
// The scene memory's chunks are 32 KB; set up at start-up.
const bool GSceneMemReady = [] {
    GSceneMem.Init(32768);
    return true;
}();

// Render modes the camera tests.
enum
{
    RENDMAP_Overdraw = 8,
    RENDMAP_OrthoTop = 13,
    RENDMAP_OrthoFront = 14,
    RENDMAP_OrthoSide = 15,
};
// Bit 0 of GUglyHackFlags: the first-person weapon is being drawn.
constexpr INT HACK_FirstPersonWeapon = 1;
// A dashed line of more pieces than this (or of a count that is no number)
// is drawn solid.
constexpr FLOAT MaxDashes = 65535.0f;

APlayerController* ViewerOf(const UViewport* Viewport)
{
    return Viewport ? Viewport->Actor : nullptr;
}

INT RendMapOf(const UViewport* Viewport)
{
    const APlayerController* Viewer = ViewerOf(Viewport);
    return Viewer ? Viewer->RenderMode : 0;
}

DWORD ShowFlagsOf(const UViewport* Viewport)
{
    const APlayerController* Viewer = ViewerOf(Viewport);
    return Viewer ? Viewer->ShowFlags : 0;
}

UBOOL IsOrthographic(INT RendMap)
{
    return RendMap == RENDMAP_OrthoTop || RendMap == RENDMAP_OrthoFront || RendMap == RENDMAP_OrthoSide;
}

// The zone actor of a zone number of the node's model, or the level info
// when the zone has none.
AZoneInfo* ZoneActorOf(const FLevelSceneNode* Node, INT Zone)
{
    if (Node->Model && Zone >= 0 && Zone < UModel::MAX_ZONES && Node->Model->Zones[Zone].ZoneActor)
        return Node->Model->Zones[Zone].ZoneActor;
    return Node->Level ? Node->Level->GetLevelInfo() : nullptr;
}

// The overdraw display's materials: white through a proxy, and the blend
// over it without depth test. Both go at every collection.
UProxyBitmapMaterial* OverdrawHackMaterial = nullptr;
UFinalBlend* OverdrawBlend = nullptr;

UFinalBlend* DepthComplexityBlend()
{
    static FSolidColorTexture WhiteTexture(FColor(255, 255, 255, 255));
    if (!OverdrawHackMaterial)
    {
        OverdrawHackMaterial = ConstructObject<UProxyBitmapMaterial>(UProxyBitmapMaterial::StaticClass());
        KeepUntilCollected((UObject**)&OverdrawHackMaterial);
        OverdrawHackMaterial->bRunTime = 1;
        OverdrawHackMaterial->SetTextureInterface(&WhiteTexture);
    }
    if (!OverdrawBlend)
    {
        OverdrawBlend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
        KeepUntilCollected((UObject**)&OverdrawBlend);
        OverdrawBlend->bRunTime = 1;
        OverdrawBlend->Material = OverdrawHackMaterial;
        OverdrawBlend->bZTest = 0;
    }
    return OverdrawBlend;
}

// The colour of the pixels drawn n times (1 to 16): green to yellow, then
// orange to red.
FColor OverdrawColor(INT n)
{
    return n <= 4 ? FColor((BYTE)(64 * (n - 1)), 255, 0, 255) : FColor(255, (BYTE)(231 - 21 * (n - 5)), 0, 255);
}
} // namespace

UBOOL IsLitView(const UViewport* Viewport)
{
    const APlayerController* Viewer = ViewerOf(Viewport);
    if (!Viewer)
        return 0;
    const INT Mode = Viewer->RenderMode;
    return Mode == 5 || Mode == 7 || Mode == 8 || (Mode == 16 && Viewer->ViewMisc1 != 0);
}

FMatrix ApplyInverseViewRotation(const FMatrix& M, const FRotator& Rotation)
{
    const FLOAT SY = GMath.SinLookup(-Rotation.Yaw), CY = GMath.CosLookup(-Rotation.Yaw);
    const FLOAT SP = GMath.SinLookup(-Rotation.Pitch), CP = GMath.CosLookup(-Rotation.Pitch);
    const FLOAT SR = GMath.SinLookup(-Rotation.Roll), CR = GMath.CosLookup(-Rotation.Roll);
    const FMatrix Ry(FPlane(CY, SY, 0, 0), FPlane(-SY, CY, 0, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 1));
    const FMatrix Rp(FPlane(CP, 0, SP, 0), FPlane(0, 1, 0, 0), FPlane(-SP, 0, CP, 0), FPlane(0, 0, 0, 1));
    const FMatrix Rr(FPlane(1, 0, 0, 0), FPlane(0, CR, -SR, 0), FPlane(0, SR, CR, 0), FPlane(0, 0, 0, 1));
    return M * Ry * Rp * Rr;
}

/*-----------------------------------------------------------------------------
	FSceneNode.
-----------------------------------------------------------------------------*/

FSceneNode::FSceneNode(UViewport* InViewport)
    : Viewport(InViewport), Parent(nullptr), Recursion(0), WorldToCamera(FMatrix::Identity),
      CameraToWorld(FMatrix::Identity), CameraToScreen(FMatrix::Identity), ScreenToCamera(FMatrix::Identity),
      WorldToScreen(FMatrix::Identity), ScreenToWorld(FMatrix::Identity), ViewOrigin(0, 0, 0), CameraX(0, 0, 0),
      CameraY(0, 0, 0), Determinant(1.0f), OverflowFrustumStamp(-1)
{
}

FSceneNode::FSceneNode(FSceneNode* InParent)
    : Viewport(InParent->Viewport), Parent(InParent), Recursion(InParent->Recursion + 1),
      WorldToCamera(InParent->WorldToCamera), CameraToWorld(InParent->CameraToWorld),
      CameraToScreen(InParent->CameraToScreen), ScreenToCamera(InParent->ScreenToCamera),
      WorldToScreen(InParent->WorldToScreen), ScreenToWorld(InParent->ScreenToWorld),
      ViewOrigin(InParent->ViewOrigin), CameraX(InParent->CameraX), CameraY(InParent->CameraY),
      Determinant(WorldToScreen.Determinant()), OverflowFrustumStamp(-1)
{
}

FPlane FSceneNode::Project(const FMatrix& WorldToScreen, FVector Point)
{
    const FPlane R = WorldToScreen.TransformFPlane(FPlane(Point, 1.0f));
    return FPlane(R.X / R.W, R.Y / R.W, R.Z / R.W, R.W);
}

FVector FSceneNode::Deproject(FPlane Screen) const
{
    const FPlane R =
        ScreenToWorld.TransformFPlane(FPlane(Screen.X * Screen.W, Screen.Y * Screen.W, Screen.Z * Screen.W, Screen.W));
    return FVector(R.X, R.Y, R.Z);
}

void FSceneNode::UpdatePixelAxes()
{
    const FLOAT SizeX = Viewport ? (FLOAT)Viewport->SizeX : 0.0f;
    const FLOAT SizeY = Viewport ? (FLOAT)Viewport->SizeY : 0.0f;
    CameraX = ScreenToWorld.TransformNormal(FVector(2.0f / SizeX, 0, 0));
    CameraY = ScreenToWorld.TransformNormal(FVector(0, 2.0f / SizeY, 0));
}

/*-----------------------------------------------------------------------------
	FLevelSceneNode.
-----------------------------------------------------------------------------*/

FLevelSceneNode::FLevelSceneNode(UViewport* InViewport)
    : FSceneNode(InViewport), Level(ViewerOf(InViewport) ? ViewerOf(InViewport)->XLevel : nullptr),
      Model(Level ? Level->Model : nullptr), ViewActor(nullptr), ViewZone(-1), InvisibleZone(-1), StencilBit(0)
{
}

FLevelSceneNode::FLevelSceneNode(FLevelSceneNode* InParent, INT InZone, const FMatrix& LocalToParent)
    : FSceneNode(InParent), Level(InParent->Level), Model(InParent->Model), ViewActor(nullptr), ViewZone(InZone),
      InvisibleZone(-1), StencilBit(0)
{
    // Each child view takes the viewport's next bit; after 0x80 there is none.
    if (Viewport)
    {
        StencilBit = Viewport->NextStencilBit;
        Viewport->NextStencilBit = (BYTE)(Viewport->NextStencilBit << 1);
    }
    const FMatrix ParentToLocal = LocalToParent.Inverse();
    WorldToCamera = LocalToParent * InParent->WorldToCamera;
    CameraToWorld = InParent->CameraToWorld * ParentToLocal;
    WorldToScreen = WorldToCamera * CameraToScreen;
    ScreenToWorld = ScreenToCamera * CameraToWorld;
    Determinant = WorldToScreen.Determinant();
    ViewOrigin = ParentToLocal.TransformFVector(InParent->ViewOrigin);
    UpdatePixelAxes();
}

/*-----------------------------------------------------------------------------
	The view and overflow frustums.
-----------------------------------------------------------------------------*/

namespace
{
// The far end of a view outside fog: 12800 units ahead.
constexpr FLOAT DefaultFarDistance = 12800.0f;
// The perspective overflow frustum passes through a screen rectangle this
// much wider and higher than the real one.
constexpr FLOAT OverflowWidening = 1.4f;

// The screen point (X, Y, Z) in world space: (X, Y, Z, 1) through
// ScreenToWorld, with no division by the resulting W.
FVector ScreenPointToWorld(const FSceneNode& Node, FLOAT X, FLOAT Y, FLOAT Z)
{
    const FPlane P = Node.ScreenToWorld.TransformFPlane(FPlane(X, Y, Z, 1.0f));
    return FVector(P.X, P.Y, P.Z);
}

// The plane through A, B and C, or through A, C and B in a mirrored view, so
// that every normal points out of the seen region.
FPlane FrustumPlane(const FVector& A, const FVector& B, const FVector& C, UBOOL bMirrored)
{
    return bMirrored ? FPlane(A, C, B) : FPlane(A, B, C);
}

// The four side planes: through the eye and the edges of the screen
// rectangle Bounds in a perspective view, through the clip box's edges
// there in an orthographic one.
FConvexVolume SidePlanes(const FLevelSceneNode& Node, const FScreenRect& Bounds)
{
    FConvexVolume Volume;
    const UBOOL bMirrored = Node.WorldToScreen.Determinant() < 0.0f;
    const FLOAT X[2] = {Bounds.MinX, Bounds.MaxX}, Y[2] = {Bounds.MinY, Bounds.MaxY};
    FVector A[4], B[4], C[4];
    if (IsOrthographic(RendMapOf(Node.Viewport)))
    {
        const auto K = [&](INT i, INT j, FLOAT Z) { return ScreenPointToWorld(Node, X[i], Y[j], Z); };
        A[0] = K(0, 0, -1), B[0] = K(1, 0, 1), C[0] = K(0, 0, 1);
        A[1] = K(1, 0, -1), B[1] = K(1, 1, 1), C[1] = K(1, 0, 1);
        A[2] = K(1, 1, -1), B[2] = K(0, 1, 1), C[2] = K(1, 1, 1);
        A[3] = K(0, 1, -1), B[3] = K(0, 0, 1), C[3] = K(0, 1, 1);
    }
    else
    {
        const auto Q = [&](INT i, INT j) { return ScreenPointToWorld(Node, X[i], Y[j], 0.0f); };
        const FVector O = Node.ViewOrigin;
        A[0] = A[1] = A[2] = A[3] = O;
        B[0] = Q(0, 0), C[0] = Q(0, 1);
        B[1] = Q(1, 0), C[1] = Q(0, 0);
        B[2] = Q(1, 1), C[2] = Q(1, 0);
        B[3] = Q(0, 1), C[3] = Q(1, 1);
    }
    for (INT i = 0; i < 4; i++)
        Volume.Planes[i] = FrustumPlane(A[i], B[i], C[i], bMirrored);
    Volume.NumPlanes = 4;
    return Volume;
}
} // namespace

FConvexVolume FLevelSceneNode::GetViewFrustum()
{
    return ViewFrustumWithin(FScreenRect());
}

FConvexVolume FLevelSceneNode::ViewFrustumWithin(const FScreenRect& Bounds)
{
    FConvexVolume Volume = SidePlanes(*this, Bounds);
    if (IsOrthographic(RendMapOf(Viewport)) || (Viewport && Viewport->IsWire()))
        return Volume;
    // The far plane: where the view zone's fog ends when fog is shown and
    // neither vision mode is on, else 12800 units ahead.
    FLOAT Far = DefaultFarDistance;
    const AZoneInfo* Zone = ZoneActorOf(this, ViewZone);
    const FRenderInterface* ViewportRI = Viewport ? Viewport->RI : nullptr;
    if (Zone && Zone->bDistanceFog && (ShowFlagsOf(Viewport) & SHOW_DistanceFog) &&
        !(ViewportRI && (ViewportRI->bHeatVision || ViewportRI->bNightVision)))
        Far = Zone->DistanceFogEnd;
    const FVector O = ViewOrigin;
    const FVector N = (ScreenPointToWorld(*this, 0, 0, 0) - O).SafeNormal();
    Volume.Planes[Volume.NumPlanes++] = FPlane(N, N | (O + N * Far));
    return Volume;
}

FConvexVolume FLevelSceneNode::GetOverflowFrustum()
{
    // Built once per node and frame; later calls get the same volume.
    if (OverflowFrustumStamp == g_frameTick)
        return OverflowFrustum;
    const FLOAT S = IsOrthographic(RendMapOf(Viewport)) ? 1.0f : OverflowWidening;
    OverflowFrustum = SidePlanes(*this, FScreenRect{-S, -S, S, S});
    OverflowFrustumStamp = g_frameTick;
    return OverflowFrustum;
}

UBOOL FLevelSceneNode::FilterActor(AActor* Actor)
{
    const DWORD ShowFlags = ShowFlagsOf(Viewport);
    if (Actor->DrawType == 0 && !Actor->bCorona)
        return 0;
    if (!(ShowFlags & SHOW_Actors) && !Actor->IsA(ABrush::StaticClass()) &&
        !Actor->IsA(AStaticMeshActor::StaticClass()))
        return 0;
    if (Actor->StaticMesh && !(ShowFlags & SHOW_StaticMeshes))
        return 0;
    if (Actor->bCorona)
    {
        // Collected for the corona pass; it draws no sprite from now on.
        Actor->DrawType = 0;
        return 1;
    }
    if (Actor->bHidden || Actor->bDrawWithOwner)
        return 0;
    if (Actor->Base && Actor->AttachmentBone != NAME_None)
        return 0;
    // Owned: the actor or one up its owner chain is the view actor (a chain
    // that loops is walked once).
    const AActor* View = ViewActor;
    const UBOOL bOwned =
        View && WalkActorChain(
                    Actor, [](const AActor* A) { return (const AActor*)A->Owner; },
                    [View](const AActor* A) { return A == View; });
    if (Actor->bVisibleToOwnerOnly && !bOwned)
        return 0;
    if (!Actor->bHiddenFromOwner || !bOwned)
        return 1;
    const APlayerController* Viewer = ViewerOf(Viewport);
    return Viewer && Viewer->bBehindView;
}

void FLevelSceneNode::Render(FRenderInterface* RI)
{
    RI->PushState();
    // Fog: the view target's physics volume when it has fog of its own, else
    // the view zone's.
    APlayerController* Viewer = ViewerOf(Viewport);
    AActor* Target = !Parent && Viewer ? Viewer->GetViewTarget() : nullptr;
    APhysicsVolume* Volume = Target ? Target->PhysicsVolume : nullptr;
    if (Volume && Volume->bDistanceFog)
        RI->SetDistanceFog(GEdShowFogInViewports != 0 && !Viewport->IsWire(), Volume->DistanceFogStart,
                           Volume->DistanceFogEnd, Volume->DistanceFogColor);
    else if (AZoneInfo* Zone = ZoneActorOf(this, ViewZone))
        RI->SetDistanceFog(Zone->bDistanceFog && (ShowFlagsOf(Viewport) & SHOW_DistanceFog), Zone->DistanceFogStart,
                           Zone->DistanceFogEnd, Zone->DistanceFogColor);
    RenderLevel(this, RI);
    if (!Parent && GTempLineBatcher)
    {
        RI->PushState();
        RI->SetTransform(TT_WorldToCamera, WorldToCamera);
        RI->SetTransform(TT_CameraToScreen, CameraToScreen);
        GTempLineBatcher->Render(RI, 1);
        RI->PopState();
    }
    if (GStatGraph)
        GStatGraph->Render(Viewport, RI);
    RI->PopState();
}

/*-----------------------------------------------------------------------------
	FCameraSceneNode.
-----------------------------------------------------------------------------*/

FCameraSceneNode::FCameraSceneNode(UViewport* InViewport, AActor* InViewActor, FVector InViewOrigin,
                                   FRotator InViewRotation, FLOAT InFOV, INT bCompressDepth)
    : FLevelSceneNode(InViewport), ViewRotation(InViewRotation), ViewFOV(InFOV)
{
    ViewOrigin = InViewOrigin;
    ViewActor = InViewActor;
    ViewZone = 0;
    // The eye's zone, unless the viewport precaches (every zone is drawn).
    if (Viewport && !Viewport->bPrecachePass && Model && InViewActor && ViewerOf(Viewport))
    {
        FPointRegion Region;
        Model->PointRegion(Region, InViewActor->Level, ViewOrigin);
        ViewZone = Region.ZoneNumber;
    }
    FCameraSceneNode::UpdateMatrices(bCompressDepth);
}

FCameraView::FCameraView(const UViewport* Viewport, FVector InOrigin, FRotator InRotation, FLOAT InFOV,
                         INT bInCompressDepth)
    : Origin(InOrigin), Rotation(InRotation), FOV(InFOV), bCompressDepth(bInCompressDepth),
      RendMap(RendMapOf(Viewport)), ScaleX(Viewport ? Viewport->ScaleX : 1.0f),
      ScaleY(Viewport ? Viewport->ScaleY : 1.0f), SizeX(Viewport ? (FLOAT)Viewport->SizeX : 0.0f),
      SizeY(Viewport ? (FLOAT)Viewport->SizeY : 0.0f)
{
    Origin.W = 0.0f;
    const APlayerController* Viewer = ViewerOf(Viewport);
    if (IsOrthographic(RendMap) && Viewer)
        ViewZoom = Viewer->ViewZoom;
}

bool FCameraView::SameAs(const FCameraView& Other) const
{
    const auto Same = [](const void* A, const void* B, size_t Size) { return std::memcmp(A, B, Size) == 0; };
    return Same(&Origin.X, &Other.Origin.X, 3 * sizeof(FLOAT)) && Same(&Rotation, &Other.Rotation, sizeof(FRotator)) &&
           Same(&FOV, &Other.FOV, sizeof(FLOAT)) && bCompressDepth == Other.bCompressDepth &&
           RendMap == Other.RendMap && Same(&ScaleX, &Other.ScaleX, sizeof(FLOAT)) &&
           Same(&ScaleY, &Other.ScaleY, sizeof(FLOAT)) && Same(&SizeX, &Other.SizeX, sizeof(FLOAT)) &&
           Same(&SizeY, &Other.SizeY, sizeof(FLOAT)) && Same(&ViewZoom, &Other.ViewZoom, sizeof(FLOAT));
}

void FCameraView::Matrices(FMatrix& WorldToCamera, FMatrix& CameraToScreen) const
{
    const FLOAT Sx = ScaleX, Sy = ScaleY;
    const FVector& O = Origin;

    WorldToCamera = FTranslationMatrix(-O);
    if (!IsOrthographic(RendMap))
        WorldToCamera = ApplyInverseViewRotation(WorldToCamera, Rotation);
    // World forward becomes camera Z, right camera X, up camera Y; the
    // orthographic modes look down -Z, along -Y and along +X, their depth
    // the plain world coordinate along the view axis.
    FMatrix Axes;
    switch (RendMap)
    {
    case RENDMAP_OrthoTop:
        Axes = FMatrix(FPlane(Sx, 0, 0, 0), FPlane(0, -Sy, 0, 0), FPlane(0, 0, -1, 0), FPlane(0, 0, -O.Z, 1));
        break;
    case RENDMAP_OrthoFront:
        Axes = FMatrix(FPlane(Sx, 0, 0, 0), FPlane(0, 0, -1, 0), FPlane(0, Sy, 0, 0), FPlane(0, 0, -O.Y, 1));
        break;
    case RENDMAP_OrthoSide:
        Axes = FMatrix(FPlane(0, 0, 1, 0), FPlane(Sx, 0, 0, 0), FPlane(0, Sy, 0, 0), FPlane(0, 0, O.X, 1));
        break;
    default:
        Axes = FMatrix(FPlane(0, 0, 1, 0), FPlane(Sx, 0, 0, 0), FPlane(0, Sy, 0, 0), FPlane(0, 0, 0, 1));
        break;
    }
    WorldToCamera = WorldToCamera * Axes;

    if (IsOrthographic(RendMap))
    {
        const FLOAT Zoom = ViewZoom / (15.0f * SizeX);
        // 2^-19: bits 0x36000000.
        CameraToScreen = FMatrix(FPlane(1.0f / (Zoom * SizeX / 2.0f), 0, 0, 0),
                                 FPlane(0, 1.0f / (Zoom * SizeY / 2.0f), 0, 0), FPlane(0, 0, 1.9073486e-06f, 0),
                                 FPlane(0, 0, 0.5f, 1));
    }
    else
    {
        // Half the horizontal field of view: 1.5707964 is the float of bits
        // 0x3FC90FDB. The far depth is 1.0000781 (bits 0x3F80028F), not 1.
        // A field of view outside (0, 180) degrees has no projection and
        // counts as 90, as on the device.
        const FLOAT Fov = FOV > 0.0f && FOV < 180.0f ? FOV : 90.0f;
        const FLOAT T = appTan(Fov * 1.5707964f / 180.0f);
        constexpr FLOAT Z = 1.0000781f;
        CameraToScreen = FMatrix(FPlane(1.0f / T, 0, 0, 0), FPlane(0, SizeX / (T * SizeY), 0, 0),
                                 FPlane(0, 0, Z, 1), FPlane(0, 0, -Z, 0));
    }
    if (bCompressDepth)
    {
        CameraToScreen.M[2][2] /= 1200.0f;
        CameraToScreen.M[3][2] /= 1200.0f;
    }
}

void FCameraSceneNode::UpdateMatrices(INT bCompressDepth)
{
    FCameraView(Viewport, ViewOrigin, ViewRotation, ViewFOV, bCompressDepth).Matrices(WorldToCamera, CameraToScreen);
    CameraToWorld = WorldToCamera.Inverse();
    ScreenToCamera = CameraToScreen.Inverse();
    WorldToScreen = WorldToCamera * CameraToScreen;
    ScreenToWorld = ScreenToCamera * CameraToWorld;
    Determinant = WorldToScreen.Determinant();
    UpdatePixelAxes();
}

void FCameraSceneNode::Render(FRenderInterface* RI)
{
    // A node built without a viewport actor or a view actor draws nothing.
    APlayerController* Viewer = ViewerOf(Viewport);
    if (!Viewer || !ViewActor)
        return;
    FRenderInterface* ViewportRI = Viewport->RI ? Viewport->RI : RI;
    const INT RendMap = Viewer->RenderMode;
    RI->PushState();
    if (RendMap == RENDMAP_Overdraw)
        RI->SetStencilOp((ECompareFunction)8, 0, 0, (EStencilOp)1, (EStencilOp)1, (EStencilOp)7, 15);
    if (Viewport->IsWire())
        RI->Clear(1, FColor(0, 0, 0, 255), 1, 1.0f, 1, 0);
    if (Viewport->Canvas)
    {
        Viewport->Canvas->Update();
        if (Viewport->InteractionMaster)
            Viewport->InteractionMaster->MasterProcessPreRender(Viewport->Canvas);
    }

    const INT SizeX = Viewport->SizeX, SizeY = Viewport->SizeY;
    const UBOOL bLetterbox = Viewport->bLetterbox != 0;
    if (bLetterbox)
    {
        const FLOAT Ratio = Viewport->LetterboxRatio;
        RI->Clear(1, FColor(0, 0, 0, 255), 0, 0.0f, 0, 0);
        Viewport->ScaleY = Ratio;
        UpdateMatrices(0);
        RI->SetViewport(0, (INT)(((FLOAT)SizeY - (FLOAT)SizeY / Ratio) / 2.0f), SizeX, (INT)((FLOAT)SizeY / Ratio));
    }
    ALevelInfo* Info = Level ? Level->GetLevelInfo() : nullptr;
    if (Info && Info->bAllowPostRender && !GUsingZolvaTexturesInShadowBuffer)
        FLevelSceneNode::Render(RI);
    if (bLetterbox)
    {
        Viewport->ScaleY = 1.0f;
        UpdateMatrices(0);
        RI->SetViewport(0, 0, SizeX, SizeY);
    }

    ViewportRI->SetTransform(TT_WorldToCamera, WorldToCamera);
    ViewportRI->SetTransform(TT_CameraToScreen, CameraToScreen);
    if (Viewport->Canvas)
        Viewport->Canvas->DrawColor = FColor(255, 255, 255, 255);
    RenderQueuedTexts(ViewportRI);
    RenderQueuedLines(ViewportRI);
    ViewportRI->SetDistanceFog(0, 0.0f, 0.0f, FColor(0, 0, 0, 255));
    if (Viewer->ShowFlags & SHOW_Actors)
    {
        FKvTimerScope Timer(stKvProfStats[KVPROF_FirstPersonGunDraw]);
        GUglyHackFlags |= HACK_FirstPersonWeapon;
        if (Info && Info->bAllowPostRender)
            RenderFirstPersonWeapon();
        GUglyHackFlags &= ~HACK_FirstPersonWeapon;
    }
    if (Viewer->ShowFlags & SHOW_Coronas)
        GCoronaRender.RenderLensflares(this, ViewportRI);
    if (RendMap == RENDMAP_Overdraw)
        RenderOverdraw(RI);
    RI->PopState();
}

void FCameraSceneNode::RenderQueuedTexts(FRenderInterface* ViewportRI)
{
    UCanvas* Canvas = Viewport->Canvas;
    for (DrawTextBuffer* Record : aDrawTextBuffer)
    {
        if (Canvas)
        {
            FCanvasUtil CanvasUtil(Viewport, ViewportRI, 1, 0);
            const FPlane S = Project(Record->Location);
            const FVector C = CanvasUtil.ClipToPixel.TransformFVector(FVector(S.X, S.Y, S.Z));
            if (C.Z > 0.0f && C.Z < 1.0f)
            {
                Canvas->PosX = C.X;
                Canvas->PosY = C.Y;
                // Printed as it stands, never read as a format.
                Canvas->WrappedPrintf(Canvas->Font, 0, "%s", *Record->Text);
            }
        }
        delete Record;
    }
    aDrawTextBuffer.Empty();
}

void FCameraSceneNode::RenderQueuedLines(FRenderInterface* ViewportRI)
{
    FLineBatcher Batcher(ViewportRI, 0, 0);
    FMatrix Identity = FMatrix::Identity;
    ViewportRI->SetTransform(TT_LocalToWorld, Identity);
    for (DrawLineBuffer* Record : aDrawLineBuffer)
    {
        const FVector Delta = Record->End - Record->Start;
        const FLOAT Pieces = Record->DashLength != 0.0f ? Delta.Size() / Record->DashLength : 0.0f;
        if (Record->DashLength == 0.0f || !std::isfinite(Pieces) || std::fabs(Pieces) > MaxDashes)
            Batcher.DrawLine(Record->Start, Record->End, Record->Color);
        else
        {
            // From the start: a gap, a dash, a gap ... each one dash long,
            // the last piece cut at the end.
            const INT Whole = (INT)Pieces;
            const FVector Step = Delta / Pieces;
            FVector P = Record->Start;
            for (INT i = 0; i < Whole; i++)
            {
                const FVector Q = P;
                P = P + Step;
                if (i & 1)
                    Batcher.DrawLine(Q, P, Record->Color);
            }
            if (Whole & 1)
                Batcher.DrawLine(P, P + Step * (Pieces - (FLOAT)Whole), Record->Color);
        }
        delete Record;
    }
    aDrawLineBuffer.Empty();
    Batcher.Flush(0);
}

void FCameraSceneNode::RenderFirstPersonWeapon()
{
    APlayerController* Viewer = ViewerOf(Viewport);
    AHUD* HUD = Viewer->PlayerHUD;
    APlayerController* Owner = HUD ? Cast<APlayerController>(HUD->Owner) : nullptr;
    if (!Owner || Owner->bBehindView || Owner->bHideWeapon)
        return;
    APawn* Pawn = Cast<APawn>(Owner->GetViewTarget());
    AKvEngineWeapon* Weapon = Pawn ? Cast<AKvEngineWeapon>(Pawn->EngineWeapon) : nullptr;
    if (!Weapon)
        return;
    if (PSX2RenderInterface)
        PSX2RenderInterface->bWeaponPass = 1;
    Weapon->DrawFirstPerson(Viewport->Canvas);
    if (PSX2RenderInterface)
        PSX2RenderInterface->bWeaponPass = 0;
}

void FCameraSceneNode::RenderOverdraw(FRenderInterface* RI)
{
    UFinalBlend* Blend = DepthComplexityBlend();
    const FLOAT SizeX = (FLOAT)Viewport->SizeX, SizeY = (FLOAT)Viewport->SizeY;
    const FLOAT H = SizeY / 16.0f;
    for (INT n = 1; n <= 16; n++)
    {
        const FColor K = OverdrawColor(n);
        // The pixels whose low four stencil bits count n take K; then the
        // legend's box in the 32-pixel strip at the right.
        RI->SetStencilOp((ECompareFunction)3, (DWORD)n | ~15u, 15, (EStencilOp)1, (EStencilOp)1, (EStencilOp)1, 0);
        {
            FCanvasUtil CanvasUtil(Viewport, RI);
            CanvasUtil.DrawTile(0, 0, SizeX - 32, SizeY, 0, 0, 0, 0, 0, Blend, K);
        }
        RI->SetStencilOp((ECompareFunction)8, 0, 0, (EStencilOp)1, (EStencilOp)1, (EStencilOp)1, 0);
        {
            FCanvasUtil CanvasUtil(Viewport, RI);
            CanvasUtil.DrawTile(SizeX - 32, (FLOAT)(n - 1) * H, SizeX, (FLOAT)n * H, 0, 0, 0, 0, 0, Blend, K);
        }
    }
}
