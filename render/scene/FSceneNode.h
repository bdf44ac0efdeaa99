// Scene nodes: one view of the world each (the viewport drawn into, the
// eye, the transforms, the level and zone drawn). The engine's draw builds a
// camera node per viewport and frame and renders it; the level pass builds
// child level nodes for sky zones, mirrors and warp zones; the canvas and
// the interactions build camera nodes to convert between world and screen.
//
// Matrices take row vectors on the left (p' = p x M). Camera space looks
// along +Z with X right and Y up; screen X and Y run from -1 to +1 across
// the viewport (+Y up), a perspective depth from 0 at the near plane, one
// unit ahead, towards 1.0000781 at infinity.
#pragma once

#include "core/XnCoords.h"
#include "core/XnGeometry.h"
#include "render/scene/FCameraView.h"
#include "render/util/FConvexVolume.h"

class UViewport;
class AActor;
class APlayerController;
class ULevel;
class UModel;
class FRenderInterface;
class FLevelSceneNode;
class FCameraSceneNode;
class FActorSceneNode;
class FSkySceneNode;
class FMirrorSceneNode;
class FWarpZoneSceneNode;

// The bits of the viewport actor's ShowFlags the scene renderer reads.
enum EShowFlags : DWORD
{
    SHOW_SkyZones = 0x4,
    SHOW_Actors = 0x8,
    SHOW_InvisibleSurfaces = 0x800,
    SHOW_LeafCoronas = 0x4000,
    SHOW_StaticMeshes = 0x8000,
    SHOW_Terrain = 0x40000,
    SHOW_DistanceFog = 0x80000,
    SHOW_Coronas = 0x400000,
    SHOW_Bsp = 0x2000000,
};

// The fog switch of the level views (1 at start).
extern INT GEdShowFogInViewports;

// Set while a pass draws over the level with squeezed depths (the canvas's
// actor glow, the see-through pawns of heat vision); 0 otherwise.
extern INT GDontUseWBuffer;

// The lit view: the viewport's actor has render mode 5, 7 or 8, or 16 with
// its render-mode option word set. Dynamic lights are gathered only then.
UBOOL IsLitView(const UViewport* Viewport);

// M followed by the turn undoing Rotation: yaw, then pitch, then roll, each
// by its negated angle, from the engine's sine table (the camera's view and
// the sky zone's placement).
FMatrix ApplyInverseViewRotation(const FMatrix& M, const FRotator& Rotation);

class FSceneNode
{
public:
    UViewport* Viewport;
    FSceneNode* Parent; // null for a top-level node
    INT Recursion;      // 0 top-level, else the parent's + 1
    FMatrix WorldToCamera;
    FMatrix CameraToWorld;
    FMatrix CameraToScreen;
    FMatrix ScreenToCamera;
    FMatrix WorldToScreen; // WorldToCamera x CameraToScreen
    FMatrix ScreenToWorld; // ScreenToCamera x CameraToWorld
    FVector ViewOrigin;
    // The world vectors of one pixel step along screen X and Y (Y up).
    FVector CameraX;
    FVector CameraY;
    // Of the whole WorldToScreen: negative for a mirrored view.
    FLOAT Determinant;
    // The frame stamp of the cached overflow frustum (-1: none).
    INT OverflowFrustumStamp;
    FConvexVolume OverflowFrustum;

    // A top-level node: the matrices are the derived class's.
    explicit FSceneNode(UViewport* InViewport);
    // A node derived from Parent: its matrices, eye and pixel axes copied.
    explicit FSceneNode(FSceneNode* InParent);
    virtual ~FSceneNode() = default;

    // Draws the node's view.
    virtual void Render(FRenderInterface* RI) = 0;
    virtual void RenderGlow(FRenderInterface*) {}
    // Kind queries: the node itself in the class named, else null.
    virtual FLevelSceneNode* GetLevelSceneNode() { return nullptr; }
    virtual FCameraSceneNode* GetCameraSceneNode() { return nullptr; }
    virtual FActorSceneNode* GetActorSceneNode() { return nullptr; }
    virtual FSkySceneNode* GetSkySceneNode() { return nullptr; }
    virtual FMirrorSceneNode* GetMirrorSceneNode() { return nullptr; }
    virtual FWarpZoneSceneNode* GetWarpZoneSceneNode() { return nullptr; }

    // (P, 1) x WorldToScreen divided by its W: screen X, Y and depth, and
    // W (the camera depth of a perspective view). A point in the eye's
    // plane has W 0 and no meaningful X, Y, depth.
    FPlane Project(FVector Point) const { return Project(WorldToScreen, Point); }
    // The same through a world-to-screen matrix of the caller's.
    static FPlane Project(const FMatrix& WorldToScreen, FVector Point);
    // (S.X S.W, S.Y S.W, S.Z S.W, S.W) x ScreenToWorld: the inverse of
    // Project for the same W.
    FVector Deproject(FPlane Screen) const;

protected:
    // CameraX and CameraY from ScreenToWorld and the viewport's size.
    void UpdatePixelAxes();
};

// A rectangle of the screen: X and Y from -1 to +1 across the viewport, +Y
// up. Empty when a minimum is not below its maximum.
struct FScreenRect
{
    FLOAT MinX = -1.0f, MinY = -1.0f, MaxX = 1.0f, MaxY = 1.0f;

    UBOOL IsEmpty() const { return !(MinX < MaxX && MinY < MaxY); }
};

class FLevelSceneNode : public FSceneNode
{
public:
    ULevel* Level;
    UModel* Model;
    AActor* ViewActor; // null in a node made from a parent
    // The zone the view starts in: 0 is the whole level without zone
    // culling, -1 until set.
    INT ViewZone;
    INT InvisibleZone; // not drawn by the walk; -1 for none
    INT StencilBit;    // the stencil bit reserved for this view; 0 top-level

    // A child view of the parent's level through LocalToParent; takes the
    // viewport's next stencil bit (0 once 0x80 is given out).
    FLevelSceneNode(FLevelSceneNode* InParent, INT InZone, const FMatrix& LocalToParent);

    // Fog, the level pass, the frame's temporary lines, the stat graph.
    void Render(FRenderInterface* RI) override;
    FLevelSceneNode* GetLevelSceneNode() override { return this; }
    // The world volume the view shows: the four screen edges and, in a
    // perspective view outside the wireframe modes, a far plane where the
    // view zone's shown fog ends (12800 units ahead without fog or in a
    // vision mode).
    virtual FConvexVolume GetViewFrustum();
    // A wider volume without a far plane (a perspective screen 1.4 times as
    // wide and high): what lies wholly inside it needs no clipping. Built by
    // the node's first call in a frame; later calls return that volume.
    virtual FConvexVolume GetOverflowFrustum();
    // Whether the level walk may draw the actor from this node; clears the
    // draw type of a corona light, which passes for the corona pass.
    virtual UBOOL FilterActor(AActor* Actor);
    // The view frustum narrowed to the screen rectangle Bounds: its side
    // planes pass through Bounds' edges.
    FConvexVolume ViewFrustumWithin(const FScreenRect& Bounds);

protected:
    // The level part of a viewport-based node: the level and model of the
    // viewport actor's level, no view actor, zones unset.
    explicit FLevelSceneNode(UViewport* InViewport);
};

class FCameraSceneNode : public FLevelSceneNode
{
public:
    FRotator ViewRotation;
    FLOAT ViewFOV; // horizontal, degrees

    // The view of InViewActor from InViewOrigin along InViewRotation. The
    // view zone is the eye's BSP zone, or 0 while the viewport precaches.
    // bCompressDepth makes every screen depth 1200 times smaller. A
    // viewport without an actor, or no view actor, gives a node of zone 0
    // that renders nothing.
    FCameraSceneNode(UViewport* InViewport, AActor* InViewActor, FVector InViewOrigin, FRotator InViewRotation,
                     FLOAT InFOV, INT bCompressDepth = 0);

    // Prepares the viewport, draws the level (letterboxed when the viewport
    // asks), then the queued debug texts and lines, the first-person weapon,
    // the lens flares and, in render mode 8, the overdraw display.
    void Render(FRenderInterface* RI) override;
    FCameraSceneNode* GetCameraSceneNode() override { return this; }
    // Every matrix, the determinant and the pixel axes from the eye, the
    // rotation, the field of view and the viewport.
    virtual void UpdateMatrices(INT bCompressDepth);

private:
    // Render's steps: the queued texts and lines are drawn on the viewport's
    // render interface, freed and emptied.
    void RenderQueuedTexts(FRenderInterface* ViewportRI);
    void RenderQueuedLines(FRenderInterface* ViewportRI);
    void RenderFirstPersonWeapon();
    void RenderOverdraw(FRenderInterface* RI);
};
