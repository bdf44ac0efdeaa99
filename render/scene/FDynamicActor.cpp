/*
 * Turns one actor into something the scene can draw. Making a record captures the actor's
 * placement, bounds, ambient colour and need for sorting; Render and RenderGlow then draw it by
 * draw type and recurse by building a temporary record for an attachment. Attachments come by two
 * routes, on the bones of a skeletal mesh or flagged to be drawn with their owner, and both
 * briefly change flags on the attached actor so that the scene node's filter accepts it. Drawing
 * works on the live actor: it moves attachments, stamps render times and can destroy a pawn. The
 * order of stamping matters, because several tests compare the current tick with that of the
 * previous draw.
 */
#include "render/scene/FDynamicActor.h"

#include <algorithm>
#include <cmath>

#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "physics/XnModel.h"
#include "physics/XnPawn.h"
#include "platform/FMemFileManagerPSX2.h"
#include "render/FRenderInterface.h"
#include "render/lighting/XnStaticMeshRender.h"
#include "render/PSX2RenderHeat.h"
#include "render/scene/FCoronaRender.h"
#include "render/scene/FSceneNode.h"
#include "render/scene/FSpriteVertexStream.h"
#include "render/util/FCanvasUtil.h"
#include "render/util/FLineBatcher.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSoftBody.h"
#include "softbody/XnSoftBodyActor.h"
#include "world/XnActor.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

INT FDynamicActor::bCylinderDisplay = 0;

namespace
{
// Show-flag bits of the debug overlays.
constexpr DWORD SHOW_CollisionCylinders = 0x2;
constexpr DWORD SHOW_PathNetwork = 0x1000;
constexpr DWORD SHOW_ActorNames = 0x04000000;
// A zone's ambient light is taken from at most this many zones.
constexpr INT MaxAmbientZones = 4;
// A fade-out static mesh is gone once out of view this many ticks, or this
// many seconds after its time stamp; an unseen body after as many ticks.
constexpr QWORD FadeOutTicks = 61;
constexpr FLOAT FadeOutSeconds = 20.0f;
constexpr QWORD RemoveUnseenTicks = 61;
// A mesh instance at this level of detail or coarser draws only emitters and
// bDrawAtLowDetail actors of its bone attachments.
constexpr INT CoarseDetail = 2;
// In heat vision an actor glows only this hot or hotter.
constexpr BYTE HeatGlowThreshold = 128;

void RenderBoneAttachments(FDynamicActor* Record, USkeletalMeshInstance* Skeletal, FLevelSceneNode* SceneNode,
                           TList<FDynamicLight*>* Lights, FRenderInterface* RI, UBOOL bGlow);

// Both tests are needed before the unchecked casts to AEmitter* below: the draw type alone does
// not prove the class, and an emitter with another draw type is not drawn as one.
UBOOL IsEmitter(const AActor* Actor)
{
    return Actor->DrawType == DT_Particle && Actor->IsA(AEmitter::StaticClass());
}

// The largest squared length of the matrix's three axis rows: a sphere
// scaled by its root is never shrunk by a non-uniform scale.
FLOAT LargestAxisScaleSquared(const FMatrix& M)
{
    FLOAT Scale = 0.0f;
    // Axes scaled by 1, 2 and 3 give 1, 4 and 9, so the result is 9; the caller takes the root, 3,
    // and a sphere of radius 10 becomes one of 30.
    for (INT Axis = 0; Axis < 3; Axis++)
        Scale = std::max(Scale, FVector(M.M[Axis][0], M.M[Axis][1], M.M[Axis][2]).SizeSquared());
    return Scale;
}

// A float colour channel as a byte: min(255, 255 c), where a negative (or
// undefined) product also gives 255.
BYTE ChannelByte(FLOAT c)
{
    const FLOAT Product = 255.0f * c;
    // The product is truncated, not rounded: 0.5 gives 127.5 and stores 127, while 1.2 gives 306
    // and stores 255. A NaN fails the first comparison and so also ends as 255.
    return Product >= 0.0f && Product < 255.0f ? (BYTE)Product : (BYTE)255;
}

// The low 8 bits of the integer conversion of b x Scale + Offset: no clamp.
BYTE ScaledChannel(BYTE b, FLOAT Scale, BYTE Offset)
{
    const FLOAT Value = b * Scale + Offset;
    // Out of range of a 64-bit integer (or undefined): none of its low bits
    // is meaningful; 0 keeps the conversion defined.
    if (!(Value > -9.0e18f && Value < 9.0e18f))
        return 0;
    // Going through the signed 64-bit type first keeps negative values defined. 200 x 1.5 + 10 =
    // 310 stores 54, and a value of -10 stores 246.
    return (BYTE)(QWORD)(SQWORD)Value;
}

ALevelInfo* LevelInfoOf(const AActor* Actor)
{
    // The result can still be null when the actor has neither, so callers must test it.
    return Actor->XLevel ? Actor->XLevel->GetLevelInfo() : Actor->Level;
}

FLOAT LevelTimeOf(const AActor* Actor)
{
    const ALevelInfo* Info = Actor->Level;
    return Info ? Info->TimeSeconds : 0.0f;
}

// The zones, glow, scale and offset come from the actor that GetAmbientLightingActor returns,
// while bNoAmbient and the clock of the pulsing glow come from the actor passed in.
FColor AmbientOf(AActor* Actor)
{
    if (Actor->bNoAmbient)
        return FColor(0, 0, 0, 0);
    AActor* L = Actor->GetAmbientLightingActor();
    UModel* Model = L->XLevel ? L->XLevel->Model : nullptr;
    INT Zones[MaxAmbientZones];
    INT NumZones = 0;
    // Gathers the distinct zones of the leaves the actor lies in: three leaves in zones 1, 1 and 2
    // fill two places. Leaf and zone numbers outside the model's arrays are skipped, not indexed.
    // Without a model or a valid leaf the list stays empty, and only glow, scale and offset make
    // the colour.
    if (Model)
        for (INT i = 0; i < L->Leaves.Num() && NumZones < MaxAmbientZones; i++)
        {
            const INT Leaf = L->Leaves(i);
            if (Leaf < 0 || Leaf >= Model->Leaves.Num())
                continue;
            const INT Zone = Model->Leaves(Leaf).iZone;
            if (Zone >= 0 && Zone < UModel::MAX_ZONES && std::find(Zones, Zones + NumZones, Zone) == Zones + NumZones)
                Zones[NumZones++] = Zone;
        }
    const UBOOL bPawn = L->GetPlayerPawn() != nullptr;
    const AZoneInfo* OwnZone = L->Region.Zone;
    FLOAT R = 0.0f, G = 0.0f, B = 0.0f;
    for (INT i = 0; i < NumZones; i++)
    {
        AZoneInfo* ZoneActor = Model->Zones[Zones[i]].ZoneActor;
        if (!ZoneActor)
            ZoneActor = LevelInfoOf(L);
        if (!ZoneActor)
            continue;
        // A pawn takes light only from zones with the same bZoneGroup as the zone it stands in,
        // even when its leaves reach into others. Actors that are not pawns, or that have no zone
        // of their own, use every zone collected.
        if (bPawn && OwnZone && ZoneActor->bZoneGroup != OwnZone->bZoneGroup)
            continue;
        const FPlane C = FGetHSV(ZoneActor->AmbientHue, ZoneActor->AmbientSaturation, ZoneActor->AmbientBrightness);
        // The largest value is kept per channel, not the sum, so the order of the zones does not
        // matter: (0.2, 0.5, 0.1) and (0.4, 0.1, 0.1) give (0.4, 0.5, 0.1).
        R = std::max(R, C.X);
        G = std::max(G, C.Y);
        B = std::max(B, C.Z);
    }
    // A glow of 255 is not a brightness but selects a pulse between 0.05 and 0.45 driven by the
    // level clock. Lower values are a steady fraction, 128 adding about 0.5 to each channel.
    const FLOAT Glow =
        L->AmbientGlow == 255 ? 0.25f + 0.2f * appSin(8.0f * LevelTimeOf(Actor)) : L->AmbientGlow / 255.0f;
    FColor Result(ChannelByte(R + Glow), ChannelByte(G + Glow), ChannelByte(B + Glow), 0);
    // Scaling works on the byte that was already clamped. A channel of 0.8 with glow 0.4 is held
    // at 255 first, so a scale of 0.5 gives 127 and not the 153 that scaling 1.2 directly would
    // give.
    Result.R = ScaledChannel(Result.R, L->AmbientScale, L->AmbientOffset.R);
    Result.G = ScaledChannel(Result.G, L->AmbientScale, L->AmbientOffset.G);
    Result.B = ScaledChannel(Result.B, L->AmbientScale, L->AmbientOffset.B);
    return Result;
}

UBOOL RequiresSortingOf(AActor* Actor, INT Depth);

// Calls RequiresSortingOf back for each attachment; Depth counts the links from the actor first
// asked, and the limit checked there is what ends the recursion when attachments form a loop.
UBOOL AttachmentRequiresSorting(AActor* Actor, INT Depth)
{
    for (AActor* Other : Actor->Attached)
        if (Other && RequiresSortingOf(Other, Depth + 1))
            return 1;
    return 0;
}

// Attachment chains deeper than this are taken as a loop (a damaged map)
// and end the search.
constexpr INT MaxAttachmentDepth = 64;

UBOOL RequiresSortingOf(AActor* Actor, INT Depth)
{
    if (!Actor || Depth > MaxAttachmentDepth)
        return 0;
    // A static mesh that has material slots is decided here by its materials alone. One with no
    // slots falls through, so the later tests and its attachments can still answer yes.
    if (Actor->DrawType == DT_StaticMesh && Actor->StaticMesh && Actor->StaticMesh->Materials.Num())
    {
        for (INT i = 0; i < Actor->StaticMesh->Materials.Num(); i++)
            if (UMaterial* Material = StaticMeshSectionMaterial(Actor, i); Material && Material->RequiresSorting())
                return 1;
        return 0;
    }
    if (Actor->DrawType == DT_Mesh)
        return 0;
    // A soft body whose texture does not sort is not finished: its draw type and its attachments
    // are still asked.
    if (Actor->bHasSoftBody && Actor->Texture && Actor->Texture->RequiresSorting())
        return 1;
    if (Actor->DrawType == DT_Brush || Actor->DrawType == DT_AntiPortal || Actor->DrawType == DT_Particle)
        return 1;
    return AttachmentRequiresSorting(Actor, Depth);
}

DWORD ShowFlagsOf(const FLevelSceneNode* SceneNode)
{
    const UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
    return Viewport && Viewport->Actor ? Viewport->Actor->ShowFlags : 0;
}

FRenderInterface* ViewportRI(const FLevelSceneNode* SceneNode, FRenderInterface* RI)
{
    // SceneNode must not be null. The overlays that call this run only when a show flag is set,
    // and ShowFlagsOf gives 0 without a scene node.
    return SceneNode->Viewport && SceneNode->Viewport->RI ? SceneNode->Viewport->RI : RI;
}

void SetWorldIdentity(FRenderInterface* RI)
{
    // The overlays pass world coordinates, so the transform left by whatever was drawn before must
    // be replaced or the lines would be moved by it.
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
}

// Step D4: a mesh actor through its instance, then the static meshes and
// emitters on its bones. False when the actor is not drawn (a body removed).
UBOOL RenderMesh(FDynamicActor* Record, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                 FRenderInterface* RI)
{
    AActor* Actor = Record->Actor;
    // Kept because the location may be swapped for a smoothed one further down. The early returns
    // come before that swap and so have nothing to restore.
    const FVector SavedLocation = Actor->Location;
    APawn* Pawn = Actor->GetPlayerPawn();
    if (Pawn && Pawn->bRemoveWhenUnseen && Pawn->PawnType != 1)
    {
        if (Pawn->bRemoved)
            return 0;
        // LastRenderTick holds the low 32 bits of the tick, and the cast through DWORD keeps a
        // large value from being sign-extended. A pawn last drawn at tick 100 is still drawn at
        // 160, a gap of 60, and removed at 161.
        if (Pawn->bRemoveNow || GTicks - (QWORD)(DWORD)Pawn->LastRenderTick >= RemoveUnseenTicks)
        {
            // Marked before it is destroyed, so that a later RenderMesh or RenderGlow call on the
            // same pawn draws nothing. Returning 0 then makes Render leave without touching the
            // actor again.
            Pawn->bRemoved = 1;
            if (Pawn->XLevel)
                Pawn->XLevel->DestroyActor(Pawn, 0);
            return 0;
        }
    }
    // In this net mode a pawn of type 1 steered by anyone but a local player is drawn at its
    // smoothed location. The actor's own Location is overwritten, so code that reads it during the
    // draw sees the smoothed place.
    if (Pawn && Pawn->Level && Pawn->Level->NetMode == 2 && Pawn->Controller &&
        !Pawn->Controller->LocalPlayerController() && Pawn->PawnType == 1)
        Actor->Location = Actor->SmoothedLocation;

    UMeshInstance* Instance = Actor->Mesh->MeshGetInstance(Actor);
    USkeletalMeshInstance* Skeletal = Cast<USkeletalMeshInstance>(Instance);
    // Happens only on the first draw in a tick, since Render stamps LastRenderTick after the mesh
    // is drawn. Further draws in that tick keep the current LodIndex, which RenderBoneAttachments
    // uses to leave out attachments.
    if (Skeletal && Actor->LastRenderTick != (INT)(DWORD)GTicks)
        Skeletal->LodIndex = Skeletal->LastRenderedLod;
    if (Instance)
        Instance->Render(Record, SceneNode, Lights, RI);

    RenderBoneAttachments(Record, Skeletal, SceneNode, Lights, RI, 0);
    if (FDynamicActor::bCylinderDisplay && Skeletal && !Actor->IsA(ABrush::StaticClass()) && Actor->bCollideActors)
        Skeletal->DrawCollisionCylinders(SceneNode);
    // The smoothed location must not outlive the draw, or the rest of the program would take it
    // for the actor's real position.
    Actor->Location = SavedLocation;
    return 1;
}

// The static meshes and emitters on the bones of a skeletal mesh actor, the
// ones the viewer's filter accepts, placed at their sockets; a coarse mesh
// draws only the attachments meant for low detail, except in the glow pass.
void RenderBoneAttachments(FDynamicActor* Record, USkeletalMeshInstance* Skeletal, FLevelSceneNode* SceneNode,
                           TList<FDynamicLight*>* Lights, FRenderInterface* RI, UBOOL bGlow)
{
    AActor* Actor = Record->Actor;
    USkeletalMesh* Mesh = Cast<USkeletalMesh>(Actor->Mesh);
    if (Mesh)
        for (INT i = 0; i < Actor->Attached.Num(); i++)
        {
            AActor* A = Actor->Attached(i);
            if (!A || A->bDeleteMe || A->AttachmentBone == NAME_None)
                continue;
            if (!bGlow && Skeletal && Skeletal->LodIndex >= CoarseDetail && A->DrawType != DT_Particle &&
                !A->bDrawAtLowDetail)
                continue;
            // FilterActor turns away an actor that is drawn with its owner or that has a base and
            // an attachment bone. Both fields are therefore cleared for that one call and put back
            // straight after it, so the bone name is in place again when SetAttachmentLocation
            // runs.
            const FName Bone = A->AttachmentBone;
            const DWORD bWithOwner = A->bDrawWithOwner, bFromOwner = A->bLightingFromOwner;
            A->AttachmentBone = NAME_None;
            A->bDrawWithOwner = 0;
            A->bLightingFromOwner = 1;
            const UBOOL bAccepted = SceneNode->FilterActor(A);
            A->bDrawWithOwner = bWithOwner;
            A->AttachmentBone = Bone;
            if (bAccepted && Mesh->SetAttachmentLocation(Actor, A))
            {
                // Built only after SetAttachmentLocation, because the record captures the
                // placement when it is constructed.
                FDynamicActor Attachment(A);
                if (bGlow)
                    Attachment.RenderGlow(SceneNode, Lights, RI);
                else
                    Attachment.Render(SceneNode, Lights, RI);
            }
            // Unlike the other two fields this one stays changed until the attachment is drawn, so
            // that its record and its drawing both see it. It is restored outside the test, which
            // covers rejected attachments too.
            A->bLightingFromOwner = bFromOwner;
        }
}

// Step D5: the attachments drawn with their owner, placed relative to it.
// The glow pass draws each one's glow and knows no corona.
void RenderAttachedWithOwner(FDynamicActor* Record, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                             FRenderInterface* RI, UBOOL bGlow)
{
    AActor* Owner = Record->Actor;
    FCoords OwnerCoords;
    FMatrix OwnerMatrix;
    UBOOL bPlaced = 0;
    for (INT i = 0; i < Owner->Attached.Num(); i++)
    {
        AActor* A = Owner->Attached(i);
        if (!A || A->bDeleteMe || !A->bDrawWithOwner)
            continue;
        // The owner's placement is worked out once, at the first attachment that needs it, so an
        // owner without such attachments pays nothing.
        if (!bPlaced)
        {
            OwnerCoords = Owner->ToWorld();
            OwnerMatrix = FRotationMatrix(Owner->Rotation) * FTranslationMatrix(Owner->Location);
            bPlaced = 1;
        }
        // The filter rejects any actor with this flag set. Restoring it to 1 is right because the
        // test above let only flagged attachments through.
        A->bDrawWithOwner = 0;
        const UBOOL bAccepted = SceneNode->FilterActor(A);
        A->bDrawWithOwner = 1;
        if (!bAccepted)
            continue;
        // Rotation comes first, then the offset in the owner's space, then the owner's own
        // placement. With an unrotated owner at (100, 0, 0), a relative location of (10, 0, 0)
        // ends at (110, 0, 0).
        FCoords C = GMath.IdentityCoords / A->RelativeRotation;
        C.Origin += A->RelativeLocation;
        C *= OwnerCoords;
        FVector NewLocation;
        FRotator NewRotation;
        if (A->bUseAttachMatrix)
        {
            // The attachment's matrix is applied before the owner's. Row 3 of the product holds
            // the translation, and each axis of K gathers one column, since multiplying a row
            // vector by a matrix takes its dot product with each column.
            const FMatrix M = A->AttachMatrix * OwnerMatrix;
            NewLocation = FVector(M.M[3][0], M.M[3][1], M.M[3][2]);
            const FCoords K(NewLocation, FVector(M.M[0][0], M.M[1][0], M.M[2][0]),
                            FVector(M.M[0][1], M.M[1][1], M.M[2][1]), FVector(M.M[0][2], M.M[1][2], M.M[2][2]));
            FCoords Unit = GMath.IdentityCoords;
            Unit *= K;
            NewRotation = Unit.OrthoRotation();
        }
        else
        {
            NewLocation = C.Origin;
            NewRotation = C.OrthoRotation();
        }
        // The collision hash files actors by where they are, so a colliding attachment is taken
        // out at its old place and put back at the new one. Changing Location in between without
        // this pair would leave it filed in the wrong place.
        FCollisionHashBase* Hash = A->bCollideActors && A->XLevel ? A->XLevel->Hash : nullptr;
        if (Hash)
            Hash->RemoveActor(A);
        A->Location = NewLocation;
        A->Rotation = NewRotation;
        if (Hash)
            Hash->AddActor(A);

        // An attached particle actor is only placed here and handed to the level's RenderActors
        // list; it is not drawn in this call.
        if (A->DrawType == DT_Particle)
        {
            if (A->XLevel)
                A->XLevel->RenderActors.AddItem(A);
        }
        else if (A->bCorona && !bGlow)
            GCoronaRender.AddVisibleLight(A);
        else
        {
            // Made after the move above so that the record holds the new placement. Its own
            // attachments follow through the recursive Render or RenderGlow.
            FDynamicActor Attachment(A);
            if (bGlow)
                Attachment.RenderGlow(SceneNode, Lights, RI);
            else
                Attachment.Render(SceneNode, Lights, RI);
        }
    }
}

// Step D6: the path network around the viewer's pawn.
void RenderPathNetwork(FLevelSceneNode* SceneNode, FRenderInterface* RI)
{
    UViewport* Viewport = SceneNode->Viewport;
    APlayerController* Viewer = Viewport->Actor;
    FLineBatcher Lines(ViewportRI(SceneNode, RI));
    SetWorldIdentity(ViewportRI(SceneNode, RI));
    ALevelInfo* Info = Viewer->XLevel ? Viewer->XLevel->GetLevelInfo() : Viewer->Level;
    if (!Info || !Viewer->Pawn)
        return;
    const FLOAT Radius = Info->PathDisplayRadius;
    auto Colour = [](const UReachSpec* Spec) {
        const FPlane C = Spec->PathColor();
        return FColor(ChannelByte(C.X), ChannelByte(C.Y), ChannelByte(C.Z), ChannelByte(C.W));
    };
    for (ANavigationPoint* N = Info->NavigationPointList; N; N = N->NextNavigationPoint)
    {
        // Only the node that owns the paths is tested against the radius, so a path that starts
        // inside it is drawn in full even when it ends outside.
        if ((N->Location - Viewer->Pawn->Location).Size() > Radius)
            continue;
        for (UReachSpec* S : N->ReachSpecs)
        {
            if (!S || !S->Start || !S->End)
                continue;
            // Raising just the start by 8 units keeps the lines of a path from A to B and of one
            // from B to A from lying on each other.
            const FVector Start = S->Start->Location + FVector(0, 0, 8);
            const FVector End = S->End->Location;
            Lines.DrawLine(Start, End, Colour(S));
            // D is the unit direction for the arrow head, left as it is when the two ends all but
            // coincide, because such a length cannot be normalised. For a line from (0, 0, 8) to
            // (100, 0, 8) the base is (88, 0, 8) and its corners are (88, 3, 11) and (88, -3, 5).
            FVector D = End - Start;
            if (D.Size() >= 1.0e-7f)
                D = D.SafeNormal();
            const FVector Base = End - D * 12.0f;
            const FVector Side(0, 3, 3);
            Lines.DrawLine(Base + Side, End, Colour(S));
            Lines.DrawLine(Base - Side, End, Colour(S));
            Lines.DrawLine(Base + Side, Base - Side, Colour(S));
        }
    }
}

// Step D7: the collision cylinders.
void RenderCollisionCylinder(AActor* Actor, FLevelSceneNode* SceneNode, FRenderInterface* RI)
{
    UEngine* Engine = g_pEngine;
    const FColor Collision = Engine ? Engine->CollisionColor : FColor(0, 0, 0, 0);
    FColor Color = Collision;
    if (Actor->Physics == 2)
        Color = FColor(0, 0, 255, 255);
    else if (Actor->Physics == 10)
        Color = Engine ? Engine->EmitterCollisionColor : FColor(0, 0, 0, 0);
    SetWorldIdentity(ViewportRI(SceneNode, RI));
    FLineBatcher Lines(RI);
    const FVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    Lines.DrawCylinder(RI, Actor->Location, X, Y, Z, Color, Actor->CollisionRadius, Actor->CollisionHeight, 16);
    // A second cylinder for an enabled collision box, in the plain collision colour whatever
    // colour the actor's physics chose.
    AKvColBox* Box = Cast<AKvColBox>(Actor->ColBox);
    if (Box && Box->m_bColBoxEnabled)
        Lines.DrawCylinder(RI, Box->Location, X, Y, Z, Collision, Box->CollisionRadius, Box->CollisionHeight, 16);
}

// Step D8: the actor's name at its place on the screen.
void RenderActorName(AActor* Actor, FLevelSceneNode* SceneNode)
{
    UViewport* Viewport = SceneNode->Viewport;
    UCanvas* Canvas = Viewport->Canvas;
    FCanvasUtil Util(Viewport, Viewport->RI, 1, 0);
    FPlane P = SceneNode->WorldToScreen.TransformFPlane(FPlane(Actor->Location, 1.0f));
    // The perspective division, skipped for a W of 0. ClipToPixel below expects the divided
    // coordinates.
    if (P.W != 0.0f)
        P = FPlane(P.X / P.W, P.Y / P.W, P.Z / P.W, P.W);
    const FVector Pixel = Util.ClipToPixel.TransformFVector(P);
    const INT X = (INT)Pixel.X, Y = (INT)Pixel.Y;
    if (!Canvas)
        return;
    Canvas->DrawColor = Actor->bSelected ? FColor(128, 230, 128, 255) : FColor(255, 255, 255, 255);
    // The text area starts at the actor's point and runs to the right and bottom edges: in a 640
    // by 448 viewport a point at (600, 20) leaves 40 by 428 pixels.
    Canvas->SetClip(X, Y, Viewport->SizeX - X, Viewport->SizeY - Y);
    // The name goes in as an argument, so a percent sign in it is printed and not read as a
    // format.
    Canvas->WrappedPrintf(Canvas->SystemFont, 0, "%s", Actor->GetName());
}

// Step D9: the render box (and the collision box) of the actor.
void RenderBounds(AActor* Actor, FRenderInterface* RI)
{
    FBox Box(0);
    UPrimitive* Primitive = Actor->GetPrimitive();
    if (Actor->DrawType == DT_Mesh && Actor->Mesh)
    {
        // Uses the instance's matrix when there is one, as the constructor does, so that the box
        // shown follows the placement the mesh is drawn with.
        UMeshInstance* Instance = Actor->Mesh->MeshGetInstance(Actor);
        Box = Actor->Mesh->GetRenderBoundingBox(Actor).TransformBy(Instance ? Instance->MeshToWorld()
                                                                             : Actor->LocalToWorld());
    }
    else if (IsEmitter(Actor))
        Box = ((AEmitter*)Actor)->BoundingBox;
    else if (Primitive)
        Box = Primitive->GetRenderBoundingBox(Actor).TransformBy(Actor->LocalToWorld());
    else
        Box = FBox(Actor->Location, Actor->Location);
    SetWorldIdentity(RI);
    FLineBatcher Lines(RI);
    Lines.DrawBox(Box, FColor(0, 0, 120, 255));
    // Drawn just as it is returned, whereas the render box above had to be brought into the world
    // by a matrix first.
    if (Actor->bCollideActors && Primitive)
        Lines.DrawBox(Primitive->GetCollisionBoundingBox(Actor), FColor(120, 120, 0, 255));
}
} // namespace

// The record is a snapshot: moving the actor afterwards does not update it, so anything that
// places an actor must do so first. A null actor leaves the defaults, and both draw methods then
// do nothing.
FDynamicActor::FDynamicActor(AActor* InActor)
    : Actor(InActor), LocalToWorld(FMatrix::Identity), Determinant(1.0f), BoundingBox(0),
      BoundingSphere(FVector(0, 0, 0), 0.0f), AmbientColor(0, 0, 0, 0), Visible(0), Translucent(0)
{
    if (!Actor)
        return;
    UMeshInstance* Instance = Actor->DrawType == DT_Mesh && Actor->Mesh ? Actor->Mesh->MeshGetInstance(Actor) : nullptr;
    LocalToWorld = Instance ? Instance->MeshToWorld() : Actor->LocalToWorld();
    Determinant = LocalToWorld.Determinant();
    if (IsEmitter(Actor))
    {
        // An emitter's box is already in world space and is taken without a transform; the sphere
        // is fitted to its two opposite corners.
        BoundingBox = ((AEmitter*)Actor)->BoundingBox;
        const FVector Corners[2] = {BoundingBox.Min, BoundingBox.Max};
        BoundingSphere = FSphere(Corners, 2);
    }
    else if (UPrimitive* Primitive = Actor->GetPrimitive())
    {
        BoundingBox = Primitive->GetRenderBoundingBox(Actor).TransformBy(LocalToWorld);
        const FSphere Local = Primitive->GetRenderBoundingSphere(Actor);
        BoundingSphere = FSphere(LocalToWorld.TransformFVector(Local), Local.W * appSqrt(LargestAxisScaleSquared(LocalToWorld)));
        // Static meshes on the bones of a skeletal mesh are placed at their
        // sockets and widen the box.
        if (USkeletalMesh* Skeletal = Actor->DrawType == DT_Mesh ? Cast<USkeletalMesh>(Actor->Mesh) : nullptr)
            for (AActor* A : Actor->Attached)
                if (A && !A->bHidden && A->DrawType == DT_StaticMesh && A->AttachmentBone != NAME_None &&
                    Skeletal->SetAttachmentLocation(Actor, A))
                    if (UPrimitive* Attached = A->GetPrimitive())
                    {
                        // SetAttachmentLocation has just moved the attachment, so its matrix is
                        // current. This means that making a record for a skeletal mesh also moves
                        // its visible static mesh attachments. Only the box grows; BoundingSphere
                        // remains that of the mesh itself.
                        const FBox Box = Attached->GetRenderBoundingBox(nullptr).TransformBy(A->LocalToWorld());
                        BoundingBox = BoundingBox.IsValid && Box.IsValid ? BoundingBox + Box : Box;
                    }
    }
    // An actor without a primitive, or without bounds, is the point at its
    // location.
    if (!BoundingBox.IsValid && !IsEmitter(Actor))
    {
        BoundingBox = FBox(Actor->Location, Actor->Location);
        BoundingSphere = FSphere(Actor->Location, 0.0f);
    }
    Translucent = RequiresSorting(Actor);
    AmbientColor = AmbientOf(Actor);
}

void FDynamicActor::Render(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, FRenderInterface* RI)
{
    if (!Actor)
        return;
    RI->HeatIntensity = Actor->HeatValue;
    PSX2Render_SetHeatIntensity(Actor->HeatValue);
    // In heat vision an actor with no heat is not drawn and neither its render time nor its tick
    // is stamped; for an emitter the unseen flag is still cleared on each of its particle
    // emitters.
    if (RI->bHeatVision && Actor->HeatValue == 0)
    {
        if (IsEmitter(Actor))
            for (UParticleEmitter* Emitter : ((AEmitter*)Actor)->Emitters)
                if (Emitter)
                    Emitter->EmitterFlags &= ~EF_Unseen;
        return;
    }
    // The time is stamped here, but the tick only at the very end, because the tests in between
    // need the tick of the previous draw.
    Actor->LastRenderTime = LevelTimeOf(Actor);

    if (Actor->DrawType == DT_StaticMesh && Actor->StaticMesh)
    {
        if (Actor->bHiddenForGood)
            return;
        if (Actor->bFadeOut)
        {
            const FLOAT Now = g_pEngine ? g_pEngine->EngineTime : 0.0f;
            // Passing either limit is enough. With a time stamp of 5 a mesh that never left the
            // view still goes at engine time 25. The decision is final here, since bHiddenForGood
            // is tested before all this on later draws.
            if (!(GTicks - (QWORD)(DWORD)Actor->LastRenderTick < FadeOutTicks && Now - Actor->TimeStamp < FadeOutSeconds))
            {
                Actor->bHiddenForGood = 1;
                return;
            }
        }
        Actor->StaticMesh->Render(this, SceneNode, Lights, RI);
        RenderAttachedWithOwner(this, SceneNode, Lights, RI, 0);
    }
    else if (Actor->DrawType == DT_Mesh && Actor->Mesh)
    {
        // A result of 0 means the pawn was removed and may be gone, so nothing below may use the
        // actor. Attachments of a mesh were drawn by bone inside RenderMesh; it does not take the
        // drawn-with-owner route of the other branches.
        if (!RenderMesh(this, SceneNode, Lights, RI))
            return;
    }
    else
    {
        // The soft body and rope flags win over the draw type: an actor with either flag draws
        // nothing of its own when the cast fails or the body is missing, but its attachments are
        // still drawn.
        if (Actor->bHasSoftBody)
        {
            AKvSoftBodyActor* Body = Cast<AKvSoftBodyActor>(Actor);
            if (Body && Body->SoftBody)
                Body->SoftBody->Render(this, SceneNode, Lights, RI);
        }
        else if (Actor->bHasRope)
        {
            AKvRopeActor* Rope = Cast<AKvRopeActor>(Actor);
            if (Rope && Rope->Rope)
                Rope->Rope->Render(this, SceneNode, Lights, RI);
        }
        else if (Actor->DrawType == DT_Brush && Actor->IsA(ABrush::StaticClass()) && Actor->Brush)
            Actor->Brush->Render(this, SceneNode, RI);
        else if (Actor->DrawType == DT_Sprite && Actor->Texture)
            DrawSprite(Actor, Actor->Location, Actor->Texture, SceneNode, RI);
        else if (IsEmitter(Actor))
            ((AEmitter*)Actor)->Render(this, SceneNode, Lights, RI, 0);
        RenderAttachedWithOwner(this, SceneNode, Lights, RI, 0);
    }

    // The debug overlays of the viewer's show flags and the viewport's bounds
    // switch.
    UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
    const DWORD ShowFlags = ShowFlagsOf(SceneNode);
    if ((ShowFlags & SHOW_PathNetwork) && Viewport)
        RenderPathNetwork(SceneNode, RI);
    if ((ShowFlags & SHOW_CollisionCylinders) && !(Actor->IsA(ABrush::StaticClass()) && Actor->Brush) &&
        Actor->bCollideActors)
        RenderCollisionCylinder(Actor, SceneNode, RI);
    if ((ShowFlags & SHOW_ActorNames) && Viewport)
        RenderActorName(Actor, SceneNode);
    if (Viewport && Viewport->bShowBounds)
        RenderBounds(Actor, RI);
    // Stamped last so that the fade-out, unseen pawn and level of detail tests compare against an
    // earlier draw. The early returns above leave the old tick standing.
    Actor->LastRenderTick = (INT)(DWORD)GTicks;
}

void FDynamicActor::RenderGlow(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, FRenderInterface* RI)
{
    if (!Actor)
        return;
    // The device's heat intensity is left as it is: only the interface's
    // byte is set.
    RI->HeatIntensity = Actor->HeatValue;
    if (RI->bHeatVision && Actor->HeatValue < HeatGlowThreshold)
        return;
    // Only the time is stamped. The tick stays, so a glow draw alone does not count as being seen
    // in the tests that remove unseen pawns and fade-out meshes.
    Actor->LastRenderTime = LevelTimeOf(Actor);
    if (Actor->DrawType == DT_StaticMesh && Actor->StaticMesh)
        RenderStaticMeshGlow(this, SceneNode, Lights, RI);
    else if (Actor->DrawType == DT_Mesh && Actor->Mesh)
    {
        APawn* Pawn = Cast<APawn>(Actor);
        // RenderMesh may already have removed this pawn, and a removed body must not go on
        // glowing.
        if (Pawn && Pawn->bRemoveWhenUnseen && Pawn->bRemoved)
            return;
        UMeshInstance* Instance = Actor->Mesh->MeshGetInstance(Actor);
        if (Instance)
            Instance->RenderGlow(this, SceneNode, Lights, RI);
        RenderBoneAttachments(this, Cast<USkeletalMeshInstance>(Instance), SceneNode, Lights, RI, 1);
        return;
    }
    else if (Actor->DrawType == DT_Particle && IsEmitter(Actor))
        ((AEmitter*)Actor)->Render(this, SceneNode, Lights, RI, 1);
    else if (Actor->bHasSoftBody)
    {
        // There is no separate glow call for a soft body: the same Render serves both passes.
        AKvSoftBodyActor* Body = Cast<AKvSoftBodyActor>(Actor);
        if (Body && Body->SoftBody)
            Body->SoftBody->Render(this, SceneNode, Lights, RI);
    }
    RenderAttachedWithOwner(this, SceneNode, Lights, RI, 1);
}

UBOOL RequiresSorting(AActor* Actor)
{
    return RequiresSortingOf(Actor, 0);
}
