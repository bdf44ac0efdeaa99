#include "render/FSceneNode.h"

#include <cmath>

#include "engine/XnViewport.h"

namespace
{
// Viewport size, never zero.
void ViewSize(const UViewport* Viewport, FLOAT& SizeX, FLOAT& SizeY)
{
    SizeX = Viewport && Viewport->SizeX > 0 ? (FLOAT)Viewport->SizeX : 1.0f;
    SizeY = Viewport && Viewport->SizeY > 0 ? (FLOAT)Viewport->SizeY : 1.0f;
}
} // namespace

FCameraSceneNode::FCameraSceneNode(UViewport* InViewport, AActor* InViewActor, FVector Location, FRotator Rotation,
                                   FLOAT InFieldOfView, INT)
    : FSceneNode(InViewport), ViewActor(InViewActor), ViewOrigin(Location), ViewRotation(Rotation),
      FieldOfView(InFieldOfView)
{
    const FRotationMatrix R(Rotation);
    AxisX = FVector(R.M[0][0], R.M[0][1], R.M[0][2]);
    AxisY = FVector(R.M[1][0], R.M[1][1], R.M[1][2]);
    AxisZ = FVector(R.M[2][0], R.M[2][1], R.M[2][2]);
    FLOAT SizeX, SizeY;
    ViewSize(InViewport, SizeX, SizeY);
    // A field of view outside (0, 180) degrees falls back to 90.
    const FLOAT Fov = InFieldOfView > 0.0f && InFieldOfView < 180.0f ? InFieldOfView : 90.0f;
    TanX = (FLOAT)std::tan(Fov * 0.5f * 3.14159265f / 180.0f);
    TanY = TanX * SizeY / SizeX;
}

FPlane FCameraSceneNode::Project(FVector Point) const
{
    const FVector V = Point - ViewOrigin;
    FLOAT Depth = V | AxisX;
    // A point in the camera's plane projects as one just in front of it.
    const FLOAT Div = std::fabs(Depth) < 1e-4f ? 1e-4f : Depth;
    return FPlane((V | AxisY) / (Div * TanX), (V | AxisZ) / (Div * TanY), Depth, Depth);
}

FVector FCameraSceneNode::Deproject(FPlane Screen) const
{
    const FLOAT Depth = Screen.Z;
    return ViewOrigin + AxisX * Depth + AxisY * (Screen.X * Depth * TanX) + AxisZ * (Screen.Y * Depth * TanY);
}

FCanvasUtil::FCanvasUtil(UViewport* Viewport, FRenderInterface* InRI, INT, INT) : RI(InRI)
{
    FLOAT SizeX, SizeY;
    ViewSize(Viewport, SizeX, SizeY);
    // Screen = canvas * M: x' = 2x/SizeX - 1, y' = 1 - 2y/SizeY.
    CanvasToScreen = FMatrix(FPlane(2.0f / SizeX, 0, 0, 0), FPlane(0, -2.0f / SizeY, 0, 0), FPlane(0, 0, 1, 0),
                             FPlane(-1.0f, 1.0f, 0, 1));
    ScreenToCanvas = FMatrix(FPlane(SizeX * 0.5f, 0, 0, 0), FPlane(0, -SizeY * 0.5f, 0, 0), FPlane(0, 0, 1, 0),
                             FPlane(SizeX * 0.5f, SizeY * 0.5f, 0, 1));
}

TArray<FCanvasUtilCall>* GCanvasUtilRecord = nullptr;

namespace
{
void RecordCanvasCall(const FCanvasUtilCall& Call)
{
    if (GCanvasUtilRecord)
        GCanvasUtilRecord->AddItem(Call);
}
} // namespace

void FCanvasUtil::DrawTile(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT Z,
                           UMaterial* Material, FColor Color)
{
    Pending++;
    RecordCanvasCall({FCanvasUtilCall::Tile, X1, Y1, X2, Y2, U1, V1, U2, V2, Z, Material, Color, 0.0f, 1.0f, 1.0f});
}

void FCanvasUtil::DrawTileRotated(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2,
                                  FLOAT Z, UMaterial* Material, FColor Color, FLOAT Rotation, FLOAT ScaleX,
                                  FLOAT ScaleY)
{
    Pending++;
    RecordCanvasCall(
        {FCanvasUtilCall::TileRotated, X1, Y1, X2, Y2, U1, V1, U2, V2, Z, Material, Color, Rotation, ScaleX, ScaleY});
}

void FCanvasUtil::DrawLine(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FColor Color)
{
    Pending++;
    RecordCanvasCall({FCanvasUtilCall::Line, X1, Y1, X2, Y2, 0, 0, 0, 0, 0, nullptr, Color, 0.0f, 1.0f, 1.0f});
}

void FCanvasUtil::Flush()
{
    if (!Pending)
        return;
    Pending = 0;
    RecordCanvasCall({FCanvasUtilCall::Flush, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, FColor(0, 0, 0, 0), 0, 1, 1});
}
