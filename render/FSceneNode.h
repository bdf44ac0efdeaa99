// Scene nodes in the least form the interactions need: a pinhole camera
// that projects world points to the screen and back, and the canvas
// utility's transforms between canvas pixels and screen space. The scene
// renderer replaces them.
#pragma once

#include "core/XnColor.h"
#include "core/XnGeometry.h"

class UViewport;
class AActor;
class FRenderInterface;

class FSceneNode
{
public:
    UViewport* Viewport;

    explicit FSceneNode(UViewport* InViewport) : Viewport(InViewport) {}
    virtual ~FSceneNode() = default;

    // Screen point of a world point: X and Y in -1..1 across the view (Y
    // up), the depth along the view direction in Z and W.
    virtual FPlane Project(FVector Point) const = 0;
    // The world point at screen X, Y and depth Z (W ignored).
    virtual FVector Deproject(FPlane Screen) const = 0;
};

class FCameraSceneNode : public FSceneNode
{
public:
    AActor* ViewActor;
    FVector ViewOrigin;
    FRotator ViewRotation;
    FLOAT FieldOfView;

    FCameraSceneNode(UViewport* InViewport, AActor* InViewActor, FVector Location, FRotator Rotation,
                     FLOAT InFieldOfView, INT Flags = 0);

    FPlane Project(FVector Point) const override;
    FVector Deproject(FPlane Screen) const override;

private:
    FVector AxisX, AxisY, AxisZ;
    FLOAT TanX, TanY;
};

class FSceneNode;
class UModel;

// The scene node of a level view. Least form: a camera (the viewport, where it
// looks from and its field of view), the node it was opened from (null for a
// top-level view) and the level's BSP model.
class FLevelSceneNode : public FCameraSceneNode
{
public:
    FSceneNode* Parent;
    UModel* Model;

    explicit FLevelSceneNode(UViewport* InViewport, AActor* InViewActor = nullptr, FVector Location = FVector(0, 0, 0),
                             FRotator Rotation = FRotator(0, 0, 0), FLOAT InFieldOfView = 90.0f,
                             FSceneNode* InParent = nullptr, UModel* InModel = nullptr)
        : FCameraSceneNode(InViewport, InViewActor, Location, Rotation, InFieldOfView), Parent(InParent), Model(InModel)
    {
    }
};

class UMaterial;

// One call on the 2D batcher, as the least batcher records it.
struct FCanvasUtilCall
{
    enum EKind
    {
        Tile,
        TileRotated,
        Line,
        Flush,
    };
    EKind Kind;
    FLOAT X1, Y1, X2, Y2;
    FLOAT U1, V1, U2, V2;
    FLOAT Z;
    UMaterial* Material;
    FColor Color;
    FLOAT Rotation, ScaleX, ScaleY;
};

// The 2D batcher of a viewport: canvas pixels (0..SizeX, 0..SizeY, Y down)
// to screen space (-1..1, Y up) and back, depth unchanged. Least form until
// the batcher's packets are built: its drawing calls are recorded into
// GCanvasUtilRecord when a test sets it, and otherwise dropped.
class FCanvasUtil
{
public:
    FMatrix CanvasToScreen;
    FMatrix ScreenToCanvas;
    FRenderInterface* RI;

    FCanvasUtil(UViewport* Viewport, FRenderInterface* RI, INT SizeX = 0, INT SizeY = 0);
    ~FCanvasUtil() { Flush(); }

    void DrawTile(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT Z,
                  UMaterial* Material, FColor Color);
    void DrawTileRotated(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT Z,
                         UMaterial* Material, FColor Color, FLOAT Rotation, FLOAT ScaleX, FLOAT ScaleY);
    void DrawLine(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FColor Color);
    // Hands the batch on; an empty batch makes no call.
    void Flush();

private:
    INT Pending = 0;
};

// Where the least batcher records its calls; null: nowhere.
extern TArray<FCanvasUtilCall>* GCanvasUtilRecord;
