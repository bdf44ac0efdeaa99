#include "render/util/XnRenderEditorActor.h"

#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/XnTexture.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnPawn.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "render/scene/FSpriteVertexStream.h"
#include "render/util/FCanvasUtil.h"
#include "render/util/FLineBatcher.h"
#include "world/XnController.h"
#include "world/XnEditorDraw.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "world/XnPlayer.h"

namespace
{
// The viewport actor's ShowFlags bits the overlays read.
constexpr DWORD SHOWED_Collision = 0x2;
constexpr DWORD SHOWED_ActorIcons = 0x20;
constexpr DWORD SHOWED_HideAntiPortals = 0x800;
constexpr DWORD SHOWED_Links = 0x10000;
constexpr DWORD SHOWED_SpriteLabels = 0x04000000;

const FColor OutlineSelected(255, 128, 0, 255);
const FColor OutlineUnselected(128, 64, 0, 255);
const FColor LabelSelected(128, 230, 128, 255);
const FColor LabelUnselected(255, 255, 255, 255);
const FColor LinkColor(0, 0, 255, 255);

APlayerController* ViewActorOf(const FLevelSceneNode* SceneNode)
{
    return SceneNode->Viewport ? SceneNode->Viewport->Actor : nullptr;
}

// The viewport actor's show flags; a viewport without one (an editor's own
// view) takes those of the player controller the node views from.
DWORD ShowFlagsOf(const FLevelSceneNode* SceneNode)
{
    const APlayerController* Viewer = ViewActorOf(SceneNode);
    if (!Viewer)
        Viewer = Cast<APlayerController>(SceneNode->ViewActor);
    return Viewer ? Viewer->ShowFlags : 0;
}

// The orthographic views: the viewport actor's render mode 13, 14 or 15.
UBOOL IsOrthographic(const FLevelSceneNode* SceneNode)
{
    const APlayerController* Viewer = ViewActorOf(SceneNode);
    return Viewer && Viewer->RenderMode >= 13 && Viewer->RenderMode <= 15;
}

FColor ArrowColor()
{
    return g_pEngine ? g_pEngine->ArrowColor : FColor(0, 0, 0, 0);
}

FColor CollisionColor()
{
    return g_pEngine ? g_pEngine->CollisionColor : FColor(0, 0, 0, 0);
}

void SetLocalToWorld(FRenderInterface* RI, const FMatrix& Matrix)
{
    FMatrix M = Matrix;
    RI->SetTransform(TT_LocalToWorld, M);
}

FVector MatrixRow(const FMatrix& M, INT Row)
{
    return FVector(M.M[Row][0], M.M[Row][1], M.M[Row][2]);
}

// A texture looked up once by its path, kept (also when not found) for the
// rest of the run.
struct FEditorIcon
{
    const char* Path;
    UTexture* Texture;
    UBOOL bLookedUp;

    UTexture* Get()
    {
        if (!bLookedUp)
        {
            Texture = Cast<UTexture>(UObject::StaticFindObject(UTexture::StaticClass(), ANY_PACKAGE, Path, 0));
            bLookedUp = 1;
        }
        return Texture;
    }
};

// The pixel of a world point: projected, then through the 2D drawer's clip
// to pixel matrix.
FVector PixelOf(FLevelSceneNode* SceneNode, const FCanvasUtil& Util, FVector Point)
{
    const FPlane P = SceneNode->Project(Point);
    return Util.ClipToPixel.TransformFVector(FVector(P.X, P.Y, P.Z));
}

// E2: the anti-portal's faces as closed rings, not depth-tested.
void DrawAntiPortalOutline(AActor* Actor, FRenderInterface* RI, FDynamicActor* FDA)
{
    FLineBatcher Lines(RI, 0, 0);
    SetLocalToWorld(RI, FDA->LocalToWorld);
    const FColor Color = Actor->bSelected ? OutlineSelected : OutlineUnselected;
    for (const FConvexVolumeFace& Face : Actor->AntiPortal->Faces)
    {
        const INT Count = Face.Vertices.Num();
        for (INT j = 0; j < Count; j++)
            Lines.DrawLine(Face.Vertices(j), Face.Vertices((j + 1) % Count), Color);
    }
}

// E3: the class name at the sprite's corner and the two label numbers a
// line of the small font below it. Actor data is printed as it stands.
void DrawSpriteLabel(AActor* Actor, FLevelSceneNode* SceneNode)
{
    UViewport* Viewport = SceneNode->Viewport;
    UCanvas* Canvas = Viewport->Canvas;
    FCanvasUtil Util(Viewport, Viewport->RI, 1, 0);
    if (!Canvas)
        return;
    const FLOAT U = (FLOAT)Actor->Texture->MaterialUSize();
    const FVector& S = Actor->DrawScale3D;
    const FLOAT Half = Actor->DrawScale * U / 2.0f;
    const FVector Anchor(Actor->Location.X + S.X * Half, Actor->Location.Y - S.Y * Half,
                         Actor->Location.Z + S.Z * Half);
    const FVector Pixel = PixelOf(SceneNode, Util, Anchor);
    INT XL = 0, YL = 0;
    Canvas->WrappedStrLenf(Canvas->SystemFont, XL, YL, "M");
    Canvas->DrawColor = Actor->bSelected ? LabelSelected : LabelUnselected;
    Canvas->SetClip((INT)Pixel.X, (INT)Pixel.Y, (INT)(Viewport->SizeX - Pixel.X), (INT)(Viewport->SizeY - Pixel.Y));
    Canvas->WrappedPrintf(Canvas->SystemFont, 0, "%s", Actor->GetClass()->GetName());
    Canvas->SetClip((INT)Pixel.X, (INT)(Pixel.Y + YL), (INT)(Viewport->SizeX - Pixel.X),
                    (INT)(Viewport->SizeY - Pixel.Y));
    Canvas->WrappedPrintf(Canvas->SystemFont, 0, "%s",
                          *FString::Printf("F0:%i F1:%i", Actor->EditorLabel[0], Actor->EditorLabel[1]));
}

// E4: the actor icon centred on the actor; none while the icon is not
// loaded.
void DrawActorIcon(AActor* Actor, FLevelSceneNode* SceneNode, UTexture* Icon)
{
    if (!Icon)
        return;
    UViewport* Viewport = SceneNode->Viewport;
    FCanvasUtil Util(Viewport, Viewport->RI, 1, 0);
    const FVector Pixel = PixelOf(SceneNode, Util, Actor->Location);
    const FLOAT W = (FLOAT)(Icon->USize / 2), H = (FLOAT)(Icon->VSize / 2);
    Util.DrawTile(Pixel.X - W, Pixel.Y - H, Pixel.X + W, Pixel.Y + H, 0.0f, 0.0f, (FLOAT)Icon->UClamp,
                  (FLOAT)Icon->VClamp, Pixel.Z, Icon, Actor->bSelected ? LabelSelected : LabelUnselected);
}

// E5: the lock and terrain icons at the sprite's corners, facing the view.
void DrawSpriteIcons(AActor* Actor, FLevelSceneNode* SceneNode, FRenderInterface* RI, FEditorIcon& Lock,
                     FEditorIcon& Terrain)
{
    const FLOAT U = (FLOAT)Actor->Texture->MaterialUSize();
    const FVector A = SceneNode->CameraX.SafeNormal() * Actor->DrawScale * Actor->DrawScale3D.X * U * 0.5f;
    const FVector B = -SceneNode->CameraY.SafeNormal() * Actor->DrawScale * Actor->DrawScale3D.Y * U * 0.5f;
    FVector C = A ^ B;
    const FLOAT Length = C.Size();
    if (Length >= 1e-7f)
        C = C / Length;
    if (Actor->bLockLocation)
        DrawSprite(Actor, Actor->Location + A - B + C, Lock.Get(), SceneNode, RI);
    if (Actor->bAutoAlignToTerrain)
        DrawSprite(Actor, Actor->Location + A + B + C, Terrain.Get(), SceneNode, RI);
}

void RenderInfo(AActor* Actor, FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    static FEditorIcon SActor{"Engine.S_Actor", nullptr, 0};
    static FEditorIcon SLockLocation{"Engine.S_LockLocation", nullptr, 0};
    static FEditorIcon SAutoAlignToTerrain{"Engine.S_AutoAlignToTerrain", nullptr, 0};

    if (Actor->bSelected)
        Actor->RenderEditorSelected(SceneNode, RI, FDA);
    const DWORD Show = ShowFlagsOf(SceneNode);
    if (Actor->DrawType == DT_AntiPortal && Actor->AntiPortal && FDA && !(Show & SHOWED_HideAntiPortals))
        DrawAntiPortalOutline(Actor, RI, FDA);
    if ((Show & SHOWED_SpriteLabels) && Actor->DrawType == DT_Sprite && Actor->Texture)
        DrawSpriteLabel(Actor, SceneNode);
    if (Show & SHOWED_ActorIcons)
        DrawActorIcon(Actor, SceneNode, SActor.Get());
    if (Actor->DrawType == DT_Sprite && Actor->Texture)
        DrawSpriteIcons(Actor, SceneNode, RI, SLockLocation, SAutoAlignToTerrain);
}

// S2: the collision shape (a moving brush's box instead), then the sound
// and light radii.
void DrawCollisionAndRadii(AActor* Actor, FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA,
                           FLineBatcher& Lines)
{
    SetLocalToWorld(RI, FMatrix::Identity);
    const FVector X = MatrixRow(SceneNode->CameraToWorld, 0), Y = MatrixRow(SceneNode->CameraToWorld, 1);
    if (Actor->IsMovingBrush())
    {
        if (FDA)
            Lines.DrawBox(FDA->BoundingBox, ArrowColor());
    }
    else if (!(Actor->Brush && Actor->IsA(ABrush::StaticClass())) && Actor->bCollideActors)
    {
        const FLOAT R = Actor->CollisionRadius, H = Actor->CollisionHeight;
        if (!IsOrthographic(SceneNode))
            Lines.DrawCylinder(RI, Actor->Location, FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1),
                               CollisionColor(), R, H, 16);
        else if (ViewActorOf(SceneNode)->RenderMode == 13)
            Lines.DrawCircle(Actor->Location, X, Y, CollisionColor(), R, 16);
        else
            Lines.DrawBox(FBox(Actor->Location - FVector(R, R, H), Actor->Location + FVector(R, R, H)),
                          CollisionColor());
    }
    if (Actor->AmbientSound)
        Lines.DrawCircle(Actor->Location, X, Y, ArrowColor(), Actor->AmbientSoundRadius, 16);
    if (Actor->LightType != 0 && Actor->LightBrightness > 0.0f && Actor->LightRadius > 0.0f)
        Lines.DrawCircle(Actor->Location, X, Y, ArrowColor(), Actor->WorldLightRadius(), 16);
}

// Lines from From to every actor of the level tagged Tag.
void DrawLinesToTagged(AActor* Actor, FName Tag, FColor Color, FLineBatcher& Lines)
{
    if (!Actor->XLevel)
        return;
    for (AActor* Other : Actor->XLevel->Actors)
        if (Other && Other->Tag == Tag)
            Lines.DrawLine(Actor->Location, Other->Location, Color);
}

UBOOL IsHiddenInEditor(const AActor* Actor)
{
    return Actor->bHiddenEd || Actor->bHiddenEdGroup;
}

void RenderSelected(AActor* Actor, FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    FLineBatcher Lines(RI, 1, 0);
    if (Actor->bDirectional)
    {
        SetLocalToWorld(RI, FMatrix::Identity);
        Lines.DrawDirectionalArrow(Actor->Location, Actor->Rotation, ArrowColor(), Actor->DrawScale);
    }
    const DWORD Show = ShowFlagsOf(SceneNode);
    if (Show & SHOWED_Collision)
        DrawCollisionAndRadii(Actor, SceneNode, RI, FDA, Lines);
    if ((Show & SHOWED_Links) && Actor->TargetTag != NAME_None && !IsHiddenInEditor(Actor))
        DrawLinesToTagged(Actor, Actor->TargetTag, ArrowColor(), Lines);
}

// P1: a pawn's lines to the actors its LinkTag names, not depth-tested.
void RenderPawnLinks(AActor* Actor, FLevelSceneNode*, FRenderInterface* RI, FDynamicActor*)
{
    APawn* Pawn = (APawn*)Actor;
    if (Pawn->LinkTag == NAME_None || IsHiddenInEditor(Pawn))
        return;
    FLineBatcher Lines(RI, 0, 0);
    DrawLinesToTagged(Pawn, Pawn->LinkTag, LinkColor, Lines);
}

// C1: a camera's arrow, in orthographic views whether selected or not.
void RenderCameraArrow(AActor* Camera, FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor*)
{
    if (!IsOrthographic(SceneNode))
        return;
    SetLocalToWorld(RI, FMatrix::Identity);
    FLineBatcher Lines(RI, 1, 0);
    Lines.DrawDirectionalArrow(Camera->Location, Camera->Rotation, ArrowColor(), Camera->DrawScale);
}

// L1: a ladder volume's arrow from its centre the way climbers face, in
// every view.
void RenderLadderArrow(AActor* Actor, FLevelSceneNode*, FRenderInterface* RI, FDynamicActor*)
{
    ALadderVolume* Ladder = (ALadderVolume*)Actor;
    FLineBatcher Lines(RI, 1, 0);
    Lines.DrawDirectionalArrow(Ladder->FindCenter(), Ladder->FaceDir.Rotation(), ArrowColor(), Ladder->DrawScale);
}

// M1: an emitter's sprite.
void RenderEmitterSprite(AActor* Emitter, FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor*)
{
    if (Emitter->Texture)
        DrawSprite(Emitter, Emitter->Location, Emitter->Texture, SceneNode, RI);
}
} // namespace

void InstallActorEditorDraw()
{
    GActorEditorDraw = FActorEditorDraw{&RenderInfo,       &RenderSelected,    &RenderPawnLinks,
                                        &RenderCameraArrow, &RenderLadderArrow, &RenderEmitterSprite};
}
