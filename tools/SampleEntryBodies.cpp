// The entry map's cloth and strip door, and the soft bodies' shapes.
#include "tools/SampleDiscMaps.h"

#include "tools/SampleDisc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "core/XnPackage.h"
#include "materials/XnTexture.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnTerrainInfo.h"
#include "tools/GamePackages.h"
#include "tools/MovieClip.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"
#include "game/objects/XnKvLadder.h"
#include "game/objects/XnKvWallHit.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "render/projectors/AKvLightProjector.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvWeapons.h"
#include "game/XnKvGameInfo.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSBPatch.h"
#include "softbody/XnSBRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnSound.h"
#include "tools/BspBuilder.h"
#include "tools/HudPackages.h"
#include "tools/PathBuilder.h"
#include "world/XnLevel.h"

// The cloth turned 45 degrees: its middle column crosses the ball's path
// (X 160, Z -8) at Y -40, where the ball meets it in its first frames; the
// door faces the view behind it.
constexpr FLOAT SampleClothX = 126.0f, SampleClothY = -74.0f, SampleClothZ = 16.0f;
constexpr INT SampleClothYaw = 8192;
constexpr FLOAT SampleDoorX = 220.0f, SampleDoorY = -190.0f, SampleDoorZ = 24.0f;
constexpr INT SampleDoorYaw = 16384;

// "SampleCloth" across "SampleBall"'s path, turned toward the view, and
// "SampleStripDoor" behind it, both textured with "ClothTexture".
void AddSampleCloth(FMapWriter& Map)
{
    UTexture* Texture = MapTexture(Map, "ClothTexture", TEXF_RGBA8, 16, 16, [](INT X, INT Y, BYTE* Out) {
        const bool Stripe = ((X / 4) + (Y / 4)) % 2 == 0;
        Out[0] = Stripe ? 220 : 160;
        Out[1] = Stripe ? 200 : 40;
        Out[2] = Stripe ? 60 : 40;
        Out[3] = 255;
    });
    AKvSBPatchActor* Cloth = (AKvSBPatchActor*)Map.Add(AKvSBPatchActor::StaticClass(), "SampleCloth");
    Cloth->Location = FVector(SampleClothX, SampleClothY, SampleClothZ);
    Cloth->Rotation = FRotator(0, SampleClothYaw, 0);
    Cloth->DrawType = DT_Sprite;
    Cloth->Texture = Texture;
    BuildSampleCloth(Cloth);

    AKvSBStripDoorActor* Door = (AKvSBStripDoorActor*)Map.Add(AKvSBStripDoorActor::StaticClass(), "SampleStripDoor");
    Door->Location = FVector(SampleDoorX, SampleDoorY, SampleDoorZ);
    Door->Rotation = FRotator(0, SampleDoorYaw, 0);
    Door->DrawType = DT_Sprite;
    Door->Texture = Texture;
    BuildSampleStripDoor(Door);
}

// Gravity, a light wind along X and Y, and the bounds the first step will
// find (the vertices' box grown by the owner's radius).
void HangSampleBody(UKvSoftBody* Body)
{
    Body->Gravity = FVector(0, 0, -950);
    Body->WindMin = FVector(-30, -15, 0);
    Body->WindMax = FVector(60, 15, 0);
    Body->WindScaleU = 0.3f;
    Body->WindScaleV = 0.5f;
    Body->WindSpeedU = 2.0f;
    Body->WindSpeedV = 1.0f;
    FBox Box(0);
    for (const FSBVertex& V : Body->Vertices)
        Box += V.Position;
    const FLOAT R = Body->Actor ? Body->Actor->CollisionRadius : 0.0f;
    Body->Bounds = FBox(Box.Min - FVector(R, R, R), Box.Max + FVector(R, R, R));
    Body->BoundingBox = Body->Bounds;
    Body->BoundingSphere = FSphere((Box.Min + Box.Max) * 0.5f, ((Box.Max - Box.Min) * 0.5f).Size() + R);
}

// A soft-body actor that collides (traces find it in the collision hash).
void PlaceSampleBodyActor(AKvSoftBodyActor* Owner)
{
    Owner->CollisionRadius = 4.0f;
    Owner->CollisionHeight = 4.0f;
    Owner->bCollideActors = 1;
}

void BuildSampleCloth(AKvSBPatchActor* Cloth)
{
    PlaceSampleBodyActor(Cloth);
    Cloth->NumColumns = 8;
    Cloth->NumRows = 6;
    Cloth->ColumnSpacing = Cloth->RowSpacing = 12.0f;
    Cloth->bPinTopRow = 1;
    Cloth->TexUScale = 2.0f;
    Cloth->TexVScale = 1.5f;
    Cloth->Build();
    HangSampleBody(Cloth->SoftBody);
    Cloth->SoftBody->bCollideWithActors = 1;
}

void BuildSampleStripDoor(AKvSBStripDoorActor* Door)
{
    PlaceSampleBodyActor(Door);
    Door->NumColumns = 4;
    Door->NumRows = 6;
    Door->ColumnSpacing = 24.0f;
    Door->RowSpacing = 16.0f;
    Door->TexUScale = 1.0f;
    Door->TexVScale = 1.0f;
    Door->Build();
    HangSampleBody(Door->SoftBody);
    Door->SoftBody->bCollideWithActors = 1;
}

void BuildSampleRope(AKvSBRopeActor* Rope)
{
    PlaceSampleBodyActor(Rope);
    Rope->NumSegments = 12;
    Rope->SegmentLength = 12.0f;
    Rope->RopeRadius = 2.0f;
    Rope->TexUScale = 1.0f;
    Rope->TexVLength = 64.0f;
    Rope->Build();
    HangSampleBody(Rope->SoftBody);
}

void BuildSampleHangingChain(AKvSBChainActor* Chain)
{
    PlaceSampleBodyActor(Chain);
    Chain->NumSegments = 10;
    Chain->SegmentLength = 8.0f;
    Chain->RopeRadius = 1.0f;
    Chain->TexUScale = 1.0f;
    Chain->TexVLength = 64.0f;
    Chain->Build();
    HangSampleBody(Chain->SoftBody);
}

void BuildSampleStaticRope(AKvRopeActor* Rope)
{
    constexpr INT Segments = 8;
    Rope->NumSegments = Segments;
    Rope->RopeRadius = 2.0f;
    Rope->TexUScale = 1.0f;
    Rope->TexVLength = 64.0f;
    UKvRope* Primitive = new (Rope->XLevel) UKvRope(Segments);
    // Sagging 24 in the middle of its 96 along Y.
    FBox Box(0);
    for (INT i = 0; i <= Segments; i++)
    {
        Primitive->Points[i] = FVector(0, 12.0f * i, -24.0f * std::sin(3.14159265f * i / Segments));
        Box += Primitive->Points[i];
    }
    const FVector R(Rope->RopeRadius, Rope->RopeRadius, Rope->RopeRadius);
    Primitive->BoundingBox = FBox(Box.Min - R, Box.Max + R);
    Primitive->BoundingSphere = FSphere((Box.Min + Box.Max) * 0.5f, ((Box.Max - Box.Min) * 0.5f).Size() + R.X);
    Rope->Rope = Primitive;
}

void BuildSampleSoftBody(UKvSoftBody* Body)
{
    constexpr INT Count = 9;
    constexpr FLOAT Spacing = 16.0f;
    for (INT i = 0; i < Count; i++)
        Body->AddVertex(i ? VERTEXFLAG(0) : VERTEXFLAG_Fixed, FVector(0, 0, -Spacing * i), 0.0f, (FLOAT)i);
    for (INT i = 1; i < Count; i++)
        Body->AddRod(i - 1, i, Spacing);
    Body->Gravity = FVector(0, 0, -950);
    Body->Iterations = 2;
    Body->RodIterations = 4;
    Body->CollSpheres.AddItem(FSBCollSphere{14, 0, -100, 10});
    Body->CollPlanes.AddItem(FSBCollPlane{0, 0, 1, -150});
    Body->bCollideWithActors = 1;
    Body->Friction = 0.3f;
    Body->PushFactor = 0.5f;
    // The bounds as the first step will find them: the vertices' box grown by
    // the owner's radius.
    const FLOAT R = Body->Actor ? Body->Actor->CollisionRadius : 0.0f;
    Body->Bounds = FBox(FVector(-R, -R, -Spacing * (Count - 1) - R), FVector(R, R, R));
    Body->BoundingBox = Body->Bounds;
}

// A particle emitter of Class in Outer with the package's defaults.
