// The entry map's particle emitters and the map itself.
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

// Writes the entry map: WriteEntryMap opens one map writer and passes it to helpers that each add
// their actors, then builds the paths and saves. The particle effects are made in two steps, an
// AEmitter actor placed in the map and emitter objects constructed in the level, which belong to
// the effect once they are appended to its Emitters list. The sample textures and the mesh package
// have to be loaded first, because the helpers look them up by name. Some calls depend on earlier
// ones, since oceans, lights and the zone are handed from one helper to the next.
UParticleEmitter* NewSampleEmitter(UObject* Outer, const char* Name,
                                   UClass* Class = UParticleEmitter::StaticClass())
{
    // The cast is unchecked, so Class has to derive from UParticleEmitter. Callers cast the result
    // back to the class they passed in.
    return (UParticleEmitter*)UObject::StaticConstructObject(Class, Outer, FName(Name));
}

// A fountain of sprites, sparks bouncing on the floor and a beam's points:
// three emitters of one effect in front of the player's view, warmed up so
// the first frames show it running. The sprites face the camera and step
// through the eight spots of their texture as they age, cross-fading; the
// sparks draw trails of three segments.
void AddSampleEmitter(FMapWriter& Map)
{
    AEmitter* Effect = (AEmitter*)Map.Add(AEmitter::StaticClass(), "SampleEmitter");
    Effect->Location = FVector(110, 40, -40);
    UTexture* Sparkle = FindObject<UTexture>(ANY_PACKAGE, "Sparkle");
    UTexture* SparkWhite = FindObject<UTexture>(ANY_PACKAGE, "SparkWhite");
    // FindObject gives null for a texture that is not loaded, so a wrong build order stops here
    // and no map is saved with untextured emitters.
    if (!Sparkle || !SparkWhite)
        appErrorf("Write the sample textures before the entry map");
    USpriteEmitter* Sprites = (USpriteEmitter*)NewSampleEmitter(Map.Level, "SampleSprites", USpriteEmitter::StaticClass());
    Sprites->MaxParticles = 40;
    Sprites->StartShape = PSS_Box;
    Sprites->StartBoxRange = {{-16, 16}, {-16, 16}, {0, 8}};
    // With both ends of the lifetime at 2 seconds, 20 sprites a second make 20 * 2 = 40 alive at
    // once, which is exactly MaxParticles. Change the three values together.
    Sprites->InitialSpawnRate = Sprites->SpawnRate = 20.0f;
    Sprites->Lifetime = {2.0f, 2.0f};
    Sprites->bRespawnDead = 1;
    Sprites->StartVelocityRange = {{-10, 10}, {-10, 10}, {40, 60}};
    // Over 2 seconds this takes 40 off the upward speed of 40 to 60, so the slowest sprites just
    // come to rest as they die, about 40 units up, and the fastest reach about 80.
    Sprites->Acceleration = FVector(0, 0, -20);
    Sprites->bColorScale = 1;
    Sprites->ColorScale.AddItem({0.5f, FColor(255, 160, 64, 255)});
    Sprites->ColorScale.AddItem({1.0f, FColor(64, 64, 64, 255)});
    Sprites->Facing = SF_Camera;
    Sprites->StartSizeRange = {{8, 12}, {8, 12}, {8, 12}};
    // Four columns by two rows; the grid has to match how the spots are laid out in "Sparkle".
    Sprites->USubdivisions = 4;
    Sprites->VSubdivisions = 2;
    Sprites->bBlendSubdivisions = 1;
    Sprites->DrawStyle = DS_AlphaBlend;
    Sprites->Texture = Sparkle;
    Sprites->WarmupRate = 10.0f;
    Sprites->WarmupLifetimes = 1.0f;
    USparkEmitter* Sparks = (USparkEmitter*)NewSampleEmitter(Map.Level, "SampleSparks", USparkEmitter::StaticClass());
    Sparks->MaxParticles = 16;
    Sparks->InitialSpawnRate = 16.0f;
    // After the quick start the pool has room to spare: 8 a second living at most 1.5 seconds is
    // 12 sparks, under the limit of 16.
    Sparks->SpawnRate = 8.0f;
    Sparks->Lifetime = {0.5f, 1.5f};
    Sparks->StartVelocityRange = {{-80, 80}, {-80, 80}, {100, 200}};
    Sparks->Acceleration = FVector(0, 0, -400);
    Sparks->bCollidePlanes = 1;
    // An upward normal with distance -64 is the horizontal plane Z = -64.
    Sparks->CollisionPlanes.AddItem(FPlane(0, 0, 1, -64));
    // Half the speed is left after a bounce: a spark landing at 200 leaves at 100, then 50, then
    // 25 on its third and last counted bounce.
    Sparks->BounceDamping = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    Sparks->bLimitBounces = 1;
    Sparks->MaxBounces = {3.0f, 3.0f};
    Sparks->SegmentCountRange = {3.0f, 3.0f};
    Sparks->SegmentIntervalRange = {0.03f, 0.03f};
    Sparks->DrawStyle = DS_Translucent;
    Sparks->Texture = SparkWhite;
    Sparks->WarmupRate = 10.0f;
    Sparks->WarmupLifetimes = 1.0f;
    // Beams across the view above them, each to a point about 160 units
    // along Y (pinned), in two sheets bent by coarse and fine noise; now and
    // then a fine point throws a spark.
    UTexture* BeamTexture = MapTexture(Map, "BeamTexture", TEXF_RGBA8, 8, 8, [](INT, INT Y, BYTE* Out) {
        // Brightest in the two middle rows and the same on both sides: rows 3 and 4 give 255, 2
        // and 5 give 195, 1 and 6 give 135, 0 and 7 give 75. It stays within a byte for the 8
        // rows; a taller texture would need a smaller step than 60.
        const INT Glow = 255 - 60 * (Y < 4 ? 3 - Y : Y - 4);
        Out[0] = (BYTE)Glow;
        Out[1] = (BYTE)(Glow * 4 / 5);
        Out[2] = (BYTE)(Glow * 3 / 5);
        Out[3] = 255;
    });
    UBeamEmitter* Beam = (UBeamEmitter*)NewSampleEmitter(Map.Level, "SampleBeam", UBeamEmitter::StaticClass());
    Beam->MaxParticles = 4;
    // At 40 a second the four beams are there within a tenth of a second; after that 4 a second,
    // each living 1 second, keeps the number at four.
    Beam->InitialSpawnRate = 40.0f;
    Beam->SpawnRate = 4.0f;
    Beam->Lifetime = {1.0f, 1.0f};
    Beam->StartOffset = FVector(-20, -66, 34);
    Beam->EndMode = BEM_RelativeOffset;
    // The empty braces initialize the whole struct, so the fields not set below hold no stray
    // values.
    FParticleBeamEndPoint End{};
    End.OffsetRange = {{-10, 10}, {150, 170}, {-10, 10}};
    End.Weight = 1.0f;
    Beam->EndPoints.AddItem(End);
    Beam->SheetCount = 2;
    Beam->CoarsePointCount = 5;
    Beam->FinePointCount = 16;
    Beam->CoarseNoise = {{-6, 6}, {-6, 6}, {-10, 10}};
    Beam->FineNoise = {{-2, 2}, {-2, 2}, {-2, 2}};
    Beam->bBranch = 1;
    // An index into the effect's Emitters list, where 1 is the sparks.
    Beam->BranchEmitter = 1;
    Beam->BranchChance = {0.05f, 0.05f};
    Beam->BranchCount = {1.0f, 1.0f};
    Beam->StartSizeRange = {{3, 3}, {3, 3}, {3, 3}};
    Beam->UTiling = 2.0f;
    Beam->VTiling = 1.0f;
    Beam->DrawStyle = DS_Translucent;
    Beam->Texture = BeamTexture;
    // The order matters: sprites are 0, sparks 1 and the beam 2, and BranchEmitter refers to the
    // sparks by that index. The casts give the braced list a single element type, which the loop
    // needs in order to compile.
    for (UParticleEmitter* E : {(UParticleEmitter*)Sprites, (UParticleEmitter*)Sparks, (UParticleEmitter*)Beam})
        Effect->Emitters.AddItem(E);
}

// Three small crates turning slowly on the floor in front of the view: a
// mesh emitter over the sample crate (two sections), with its materials.
void AddSampleCrateEmitter(FMapWriter& Map, UPackage* Meshes)
{
    AEmitter* Effect = (AEmitter*)Map.Add(AEmitter::StaticClass(), "SampleCrateEmitter");
    Effect->Location = FVector(150, 70, -40);
    UMeshEmitter* Crates = (UMeshEmitter*)NewSampleEmitter(Map.Level, "SampleCrates", UMeshEmitter::StaticClass());
    Crates->StaticMesh = FindObject<UStaticMesh>(Meshes, "Crate");
    Crates->bUseMeshMaterials = 1;
    Crates->MaxParticles = 3;
    // All three crates appear within a tenth of a second, and their lifetime of 1000 seconds keeps
    // the same ones in view.
    Crates->InitialSpawnRate = Crates->SpawnRate = 30.0f;
    Crates->Lifetime = {1000.0f, 1000.0f};
    Crates->bRespawnDead = 1;
    Crates->StartBoxRange = {{-8, 8}, {-24, 24}, {0, 0}};
    Crates->StartSizeRange = {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}};
    Crates->bUniformSize = 1;
    Crates->bSpin = 1;
    Crates->StartSpinRange = {{0, 1}, {0, 0}, {0, 0}};
    // In turns a second, so a crate takes 5 to 10 seconds to go round once.
    Crates->SpinRateRange = {{0.1f, 0.2f}, {0, 0}, {0, 0}};
    Effect->Emitters.AddItem(Crates);
}

// Meshes has to hold every mesh looked up here and in the helpers, among them "ChainMesh",
// "ChainMeshRaw", "Crate" and "StripFence"; the results are stored without a null check.
void WriteEntryMap(UPackage* Meshes)
{
    FMapWriter Map("Entry", nullptr, 1);
    AActor* Chain = Map.Add(AActor::StaticClass(), "SampleChain");
    Chain->DrawType = DT_Mesh;
    Chain->Mesh = FindObject<USkeletalMesh>(Meshes, "ChainMesh");
    AActor* RawChain = Map.Add(AActor::StaticClass(), "SampleRawChain");
    RawChain->DrawType = DT_Mesh;
    RawChain->Mesh = FindObject<USkeletalMesh>(Meshes, "ChainMeshRaw");
    RawChain->Location = FVector(-96, 96, 0);
    AStaticMeshActor* Crate = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleCrate");
    Crate->DrawType = DT_StaticMesh;
    Crate->StaticMesh = FindObject<UStaticMesh>(Meshes, "Crate");
    Crate->Location = FVector(128, 96, 0);
    // A full turn is 65536, so 4096 is a yaw of 22.5 degrees.
    Crate->Rotation = FRotator(0, 4096, 0);
    Crate->bStaticLit = 1;
    Crate->bCollideActors = Crate->bBlockActors = Crate->bBlockPlayers = 1;
    Crate->bAcceptsProjectors = 1;
    // A warm lamp just above the crate's glass lid, lighting actors.
    ALight* CrateLight = (ALight*)Map.Add(ALight::StaticClass(), "SampleCrateLight");
    // Taken from the crate's location, so the crate has to be placed first; this comes to (80, 96,
    // 120). The lamp is not in the list AddSampleLights returns, so it is not among the lights
    // given to the room's light-map bake.
    CrateLight->Location = Crate->Location + FVector(-48, 0, 120);
    CrateLight->LightType = 1;
    CrateLight->bActorLight = 1;
    CrateLight->LightHue = 28;
    CrateLight->LightSaturation = 80;
    CrateLight->LightBrightness = 255.0f;
    // Reaches 25 * (24 + 1) = 625 units, like "SamplePulseLight" with the same radius.
    CrateLight->LightRadius = 24.0f;
    // A static crate: the level pass keeps its render record from frame to
    // frame.
    AStaticMeshActor* StaticCrate = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleStaticCrate");
    StaticCrate->DrawType = DT_StaticMesh;
    StaticCrate->StaticMesh = Crate->StaticMesh;
    StaticCrate->Location = FVector(192, -64, 0);
    StaticCrate->bStatic = 1;
    StaticCrate->bStaticLit = 1;
    // A small crate on the chain's head, drawn by the chain at that bone.
    AStaticMeshActor* Tag = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleChainTag");
    Tag->DrawType = DT_StaticMesh;
    Tag->StaticMesh = Crate->StaticMesh;
    Tag->DrawScale = 0.25f;
    Tag->AttachmentBone = FName("Head");
    Tag->bDrawWithOwner = 1;
    Tag->bStaticLit = 1;
    // The link is kept on both sides, Base here and the chain's Attached list below, and the two
    // have to agree. The tag gets no location of its own.
    Tag->Base = Chain;
    Chain->Attached.AddItem(Tag);
    AStaticMeshActor* Fence = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleStripFence");
    Fence->DrawType = DT_StaticMesh;
    Fence->StaticMesh = FindObject<UStaticMesh>(Meshes, "StripFence");
    Fence->Location = FVector(-160, 160, 0);
    Fence->bStaticLit = 1;
    AddSampleTerrain(Map);
    AEOceanInfo* Ocean = AddSampleOcean(Map);
    // Shares the first ocean's texture, so the square ocean has to be made before it.
    AEOceanInfo* RoundOcean = AddSampleRoundOcean(Map, Ocean->OceanTexture);
    AddSampleDoor(Map);
    AddSoundSample(Map);
    AddSampleCoronaAndProjector(Map);
    AddSampleEmitter(Map);
    AddSampleCrateEmitter(Map, Meshes);
    AddSampleSoftBody(Map, Meshes);
    AddSampleRopes(Map, Meshes);
    AddSampleCloth(Map);
    AddSampleLightRow(Map, Crate->StaticMesh);
    // The lights are made first, as the argument, because AddSampleZones bakes them while it
    // replaces the level's model with the finished room. It returns "SampleZone", the terrain
    // zone.
    AZoneInfo* Zone = AddSampleZones(Map, Meshes, AddSampleLights(Map));
    // The oceans were made before their zone existed, so they are listed in it only now.
    Zone->Oceans.AddItem(Ocean);
    Zone->Oceans.AddItem(RoundOcean);
    AddSampleLightProjectors(Map, Zone);
    // Paths come after the room's geometry and the door with its path nodes are in place, and
    // saving comes last so that the file includes them.
    Map.BuildPaths();
    Map.Save();
}
