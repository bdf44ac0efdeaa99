// Feeds damaged soft bodies, ropes, chains and static ropes to their
// loaders, then runs what a loaded body goes through in a level: ten drawn
// ticks among a cylinder actor and a skeletal actor (a chain of 40 bones),
// an explosion, a hit on an attached actor and the bounds queries; a rope
// or chain also takes traces, bullet hits and replayed hits on fuzzed
// vertices; a static rope builds and draws its tube and answers its bounds;
// a cloth patch or strip door, whose actor's sizes the input may change
// after the load, also takes traces, bullet hits and replayed hits.
// The first byte picks the class (0 the soft body, 1 the rope, 2 the chain,
// 3 the static rope, 4 the patch, 5 the strip door); the second the sample's stored form (bits 0 and 1,
// soft bodies only: the sample disc's body, the same at version 11, a body
// with every array), the level's network mode (bits 2 and 3) and bone
// capsules (bit 4); then come edits (offset high and low byte, value) up to
// a zero count byte, then the rest is appended. Object references are one
// byte each, indexing a small table (none, the owner, the two actors, a
// texture, the rope, the chain, the static rope, the patch, the door). A
// patch or door takes two more bytes after the rope's two: signed changes
// of its actor's column and row counts.
#include <cstddef>
#include <cstdint>

#include "engine/XnEngineNames.h"
#include "fuzz/support/FuzzArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "platform/FMemFileManagerPSX2.h"
#include "render/scene/FDynamicActor.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSBPatch.h"
#include "softbody/XnSBRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "tests/fixtures/EventHandlers.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/SkinnedMeshBuilder.h"
#include "tools/SampleDisc.h"

namespace
{
constexpr INT NUM_OBJECTS = 10;
UObject* Objects[NUM_OBJECTS];
const FFuzzTables Tables{nullptr, 0, Objects, NUM_OBJECTS};

FCollisionFixture* Level;
AKvSoftBodyActor* Owner;
AActor* Cylinder;
AActor* Skeletal;
UKvSoftBody* Body;
TArray<BYTE> Stored[3];
// The sample rope, chain and static rope, stored; their owners and the
// bodies they load into.
AKvSBRopeActor* RopeOwner;
AKvSBChainActor* ChainOwner;
AKvRopeActor* StaticOwner;
UKvSBRope* RopeBody;
UKvSBChain* ChainBody;
UKvRope* StaticBody;
TArray<BYTE> StoredRope, StoredChain, StoredStatic;
// The sample cloth and strip door, stored; their owners and bodies.
AKvSBPatchActor* PatchOwner;
AKvSBStripDoorActor* DoorOwner;
UKvSBPatch* PatchBody;
UKvSBStripDoor* DoorBody;
TArray<BYTE> StoredPatch, StoredDoor;

TArray<BYTE> Saved(UObject* Sample)
{
    FFuzzWriter Writer(Tables);
    Writer.Persistent = 1;
    Sample->Serialize(Writer);
    return Writer.Bytes;
}

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    g_UseNamePool = 0;
    ENGINE_CollidedBy = FName("CollidedBy");
    ENGINE_ReplicateExplosionHit = FName("ReplicateExplosionHit");
    UClass* Class = AKvSoftBodyActor::StaticClass();
    FEventBuilder(Class, "CollidedBy").Object("Other").Done([](UObject*, FFrame&, void*) {});
    FEventBuilder(Class, "ReplicateExplosionHit").Vector("Location").Vector("Momentum").Done([](UObject*, FFrame&, void*) {});
    FEventBuilder(AKvSBRopeActor::StaticClass(), "ReplicateBulletHit")
        .Vector("Impulse")
        .Int("A")
        .Int("B")
        .Done([](UObject*, FFrame&, void*) {});
    for (UClass* Cloth : {AKvSBPatchActor::StaticClass(), AKvSBStripDoorActor::StaticClass()})
        FEventBuilder(Cloth, "ReplicateBulletHit")
            .Vector("Impulse")
            .Int("Count")
            .Int("A")
            .Int("B")
            .Int("C")
            .Int("D")
            .Done([](UObject*, FFrame&, void*) {});
    for (UClass* Placed : {Class, AKvSBRopeActor::StaticClass(), AKvSBChainActor::StaticClass(),
                           AKvRopeActor::StaticClass(), AKvSBPatchActor::StaticClass(),
                           AKvSBStripDoorActor::StaticClass(), ALevelTestActor::StaticClass()})
    {
        AddLevelEvents(Placed);
        AActor* Defaults = (AActor*)Placed->GetDefaultObject();
        Defaults->DrawScale = 1.0f;
        Defaults->DrawScale3D = FVector(1, 1, 1);
        Defaults->bMovable = 1;
        Defaults->Role = ROLE_Authority;
    }
    Level = new FCollisionFixture;
    Level->Package->AddToRoot();
    Owner = Level->Spawn<AKvSoftBodyActor>(FVector(0, 0, 200));
    Owner->SetCollisionSize(8, 8);
    Owner->SetCollision(1, 0, 0);
    Cylinder = Level->Collider(FVector(0, 0, 120), 20, 40);
    Cylinder->bProjTarget = 1;
    Skeletal = Level->Collider(FVector(-20, 0, 100), 30, 60);
    Skeletal->bProjTarget = 1;
    Skeletal->DrawType = DT_Mesh;
    Skeletal->Mesh = FSkinnedMeshBuilder(40).Mesh;
    Skeletal->Mesh->AddToRoot();
    UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass(), Level->Package);
    Objects[0] = nullptr;
    Objects[1] = Owner;
    Objects[2] = Cylinder;
    Objects[3] = Skeletal;
    Objects[4] = Texture;

    // The sample disc's body; the same at version 11; every array.
    UKvSoftBody* Sample = new (Level->Package) UKvSoftBody(Owner);
    BuildSampleSoftBody(Sample);
    Sample->Attachments.AddItem(FSBAttachment{Cylinder, 8, -7, 3});
    Stored[0] = Saved(Sample);
    Sample->Version = 11;
    Stored[1] = Saved(Sample);
    Sample->Version = 12;
    new (Sample->CollBoxes) FSBCollBox();
    Sample->CollBoxes(0).Box = FBox(FVector(-10, -10, -100), FVector(10, 10, -90));
    Sample->bRodCollision = 1;
    Sample->WindMin = FVector(-50, -20, 0);
    Sample->WindMax = FVector(50, 20, 10);
    Sample->WindScaleU = Sample->WindScaleV = 0.5f;
    Sample->bLocalGravity = 1;
    Sample->Attachments.AddItem(FSBAttachment{Skeletal, 4, 2, -1});
    Stored[2] = Saved(Sample);
    Body = ConstructObject<UKvSoftBody>(UKvSoftBody::StaticClass(), Level->Package);
    Owner->SoftBody = Body;

    // The sample disc's ropes, built by their actors.
    RopeOwner = Level->Spawn<AKvSBRopeActor>(FVector(100, 0, 200));
    ChainOwner = Level->Spawn<AKvSBChainActor>(FVector(-100, 0, 200));
    StaticOwner = Level->Spawn<AKvRopeActor>(FVector(0, 100, 200));
    BuildSampleRope(RopeOwner);
    BuildSampleHangingChain(ChainOwner);
    BuildSampleStaticRope(StaticOwner);
    Objects[5] = RopeOwner;
    Objects[6] = ChainOwner;
    Objects[7] = StaticOwner;
    RopeOwner->Attachments.AddItem(FSBAttachment{Cylinder, 12, 0, 0});
    RopeOwner->SoftBody->Attachments = RopeOwner->Attachments;
    StoredRope = Saved(RopeOwner->SoftBody);
    StoredChain = Saved(ChainOwner->SoftBody);
    StoredStatic = Saved(StaticOwner->Rope);
    RopeOwner->Attachments.Empty();
    RopeBody = ConstructObject<UKvSBRope>(UKvSBRope::StaticClass(), Level->Package);
    ChainBody = ConstructObject<UKvSBChain>(UKvSBChain::StaticClass(), Level->Package);
    StaticBody = ConstructObject<UKvRope>(UKvRope::StaticClass(), Level->Package);
    RopeOwner->SoftBody = RopeBody;
    ChainOwner->SoftBody = ChainBody;
    StaticOwner->Rope = StaticBody;
    ChainOwner->LinkMesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), Level->Package);
    for (AActor* Drawn : {(AActor*)RopeOwner, (AActor*)StaticOwner})
        Drawn->Texture = Texture;

    // The sample disc's cloth and strip door, built by their actors.
    PatchOwner = Level->Spawn<AKvSBPatchActor>(FVector(0, -100, 200));
    DoorOwner = Level->Spawn<AKvSBStripDoorActor>(FVector(0, 100, 100));
    BuildSampleCloth(PatchOwner);
    BuildSampleStripDoor(DoorOwner);
    Objects[8] = PatchOwner;
    Objects[9] = DoorOwner;
    StoredPatch = Saved(PatchOwner->SoftBody);
    StoredDoor = Saved(DoorOwner->SoftBody);
    PatchBody = ConstructObject<UKvSBPatch>(UKvSBPatch::StaticClass(), Level->Package);
    DoorBody = ConstructObject<UKvSBStripDoor>(UKvSBStripDoor::StaticClass(), Level->Package);
    PatchOwner->SoftBody = PatchBody;
    DoorOwner->SoftBody = DoorBody;
    for (AActor* Drawn : {(AActor*)PatchOwner, (AActor*)DoorOwner})
        Drawn->Texture = Texture;
}

struct FInput
{
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    BYTE Next() { return At < Size ? Data[At++] : 0; }
};
} // namespace

namespace
{
// A static rope's load (which may refuse the stored form), tube, draws and
// bounds.
void RunStaticRope(FFuzzReader& Reader)
{
    try
    {
        StaticBody->Serialize(Reader);
    }
    catch (const char*)
    {
        return;
    }
    FDynamicActor Record(StaticOwner);
    FRecordingRenderInterface RI;
    for (INT Draw = 0; Draw < 2; Draw++)
    {
        StaticBody->Render(&Record, nullptr, nullptr, &RI);
        RI.Calls.clear();
    }
    StaticBody->GetRenderBoundingBox(StaticOwner);
    StaticBody->GetRenderBoundingSphere(StaticOwner);
    StaticBody->GetCollisionBoundingBox(StaticOwner);
}

// A rope's or chain's traces (down its length, across it, of no length)
// and hits on vertices the input names.
void HitRope(UKvSBRope* Rope, AKvSBRopeActor* RopeActor, FInput& In)
{
    const FVector At = RopeActor->Location;
    const FVector Traces[3][2] = {{At + FVector(1, 0, 20), At - FVector(-1, 0, 200)},
                                  {At + FVector(0, -100, -60), At + FVector(0, 100, -60)},
                                  {At - FVector(0, 0, 30), At - FVector(0, 0, 30)}};
    for (const auto& Trace : Traces)
    {
        FCheckResult Hit;
        Rope->LineCheck(Hit, nullptr, Trace[1], Trace[0], FVector(2, 2, 2), 0, 0x400000);
        Rope->BulletHit(FVector(0, 1, 0));
    }
    const INT A = (signed char)In.Next(), B = (signed char)In.Next();
    Rope->HitVertices[0] = A;
    Rope->HitVertices[1] = B;
    Rope->BulletHit(FVector(1, 0, 0));
    Rope->BulletHitReplicated(FVector(0, 0, 50), B, A);
    RopeActor->PreNetReceive();
    RopeActor->BulletHitID++;
    RopeActor->BulletHitVertices[0] = A;
    RopeActor->BulletHitVertices[1] = B;
    RopeActor->PostNetReceive();
}

// A patch's or door's traces (across it, along it, of no length) and hits
// on vertices the input names.
void HitPatch(UKvSBPatch* Patch, AKvSBPatchActor* PatchActor, FInput& In)
{
    const FVector At = PatchActor->Location;
    const FVector Traces[3][2] = {{At + FVector(30, -100, -30), At + FVector(30, 100, -30)},
                                  {At + FVector(-10, 0, -20), At + FVector(200, 0, -20)},
                                  {At + FVector(20, 0, -20), At + FVector(20, 0, -20)}};
    for (const auto& Trace : Traces)
    {
        FCheckResult Hit;
        Patch->LineCheck(Hit, nullptr, Trace[1], Trace[0], FVector(0, 0, 0), 0, 0x400000);
        Patch->BulletHit(FVector(0, 1, 0));
    }
    const INT A = (signed char)In.Next(), B = (signed char)In.Next();
    Patch->HitVertices[0] = A;
    Patch->HitVertices[3] = B;
    Patch->BulletHit(FVector(1, 0, 0));
    Patch->BulletHitReplicated(FVector(0, 0, 50), B, A, -1, A);
    PatchActor->PreNetReceive();
    PatchActor->BulletHitID++;
    PatchActor->BulletHitVertices[0] = A;
    PatchActor->BulletHitVertices[1] = B;
    PatchActor->PostNetReceive();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 4096)
        return 0;
    StartOnce();
    FInput In{Data, Size};
    const BYTE Kind = In.Next() % 6;
    const BYTE Form = In.Next();
    const TArray<BYTE>* Sample[6] = {&Stored[Form % 3], &StoredRope,  &StoredChain,
                                     &StoredStatic,     &StoredPatch, &StoredDoor};
    TArray<BYTE> Bytes = *Sample[Kind];
    for (INT Edits = In.Next(); Edits > 0 && Bytes.Num(); Edits--)
    {
        const INT Offset = ((In.Next() << 8) | In.Next()) % Bytes.Num();
        Bytes(Offset) = In.Next();
    }
    // Two bytes name the vertices a rope's or patch's hits push; two more
    // change a patch's or door's sizes.
    FInput Vertices{In.Data, In.Size, In.At};
    In.At = In.At + 2 < In.Size ? In.At + 2 : In.Size;
    const INT ColumnChange = (signed char)In.Next(), RowChange = (signed char)In.Next();
    // The rest is appended: a stored form may run on past the sample's.
    while (In.At < In.Size)
        Bytes.AddItem(In.Next());

    // The actors stand where they started.
    Level->Level->FarMoveActor(Cylinder, FVector(0, 0, 120), 0, 1);
    Level->Level->FarMoveActor(Skeletal, FVector(-20, 0, 100), 0, 1);
    Skeletal->Velocity = FVector(0, 0, 0);
    Level->Info->NetMode = (Form >> 2) & 3;

    FFuzzReader Reader(Tables, Bytes.GetTypedData(), Bytes.Num());
    if (Kind == 3)
    {
        RunStaticRope(Reader);
        return 0;
    }
    UKvSoftBody* Bodies[6] = {Body, RopeBody, ChainBody, nullptr, PatchBody, DoorBody};
    AKvSoftBodyActor* Owners[6] = {Owner, RopeOwner, ChainOwner, nullptr, PatchOwner, DoorOwner};
    UKvSoftBody* Loaded = Bodies[Kind];
    AKvSoftBodyActor* Actor = Owners[Kind];
    Loaded->Serialize(Reader);
    if (Kind >= 4)
    {
        // The sample's sizes, changed as the input says.
        AKvSBPatchActor* Cloth = (AKvSBPatchActor*)Actor;
        Cloth->NumColumns = (Kind == 4 ? 8 : 4) + ColumnChange;
        Cloth->NumRows = 6 + RowChange;
        // A fresh mesh for each run, as a loaded body gets: the strip is
        // built once per mesh.
        if (UStaticMesh* Old = Loaded->PseudoMesh)
        {
            Loaded->PseudoMesh = nullptr;
            Old->ConditionalDestroy();
            delete Old;
        }
        Loaded->PseudoMesh = new (Loaded, FName("FuzzPseudo"), 0x00080004) UStaticMesh();
    }
    if (Form & 0x10)
        Loaded->bUseBonePills = 1;
    Actor->Attachments = Loaded->Attachments;

    FDynamicActor Record(Actor);
    FRecordingRenderInterface RI;
    const QWORD SavedTicks = GTicks;
    for (INT Tick = 0; Tick < 10; Tick++)
    {
        GTicks = 2 + Tick;
        Level->Info->TimeSeconds += 0.05f;
        Loaded->Render(&Record, nullptr, nullptr, &RI);
        RI.Calls.clear();
        Loaded->Actor = Actor;
        Loaded->Tick();
        Skeletal->Velocity = FVector(Tick & 1 ? 20.0f : 0.0f, 0, 0);
    }
    GTicks = SavedTicks;
    Loaded->ExplosionHit(FVector(0, 0, 150), FVector(0, 0, 1000));
    Loaded->AttachedHit(Cylinder, FVector(100, 0, 0));
    if (Kind == 1 || Kind == 2)
        HitRope((UKvSBRope*)Loaded, (AKvSBRopeActor*)Actor, Vertices);
    else if (Kind >= 4)
        HitPatch((UKvSBPatch*)Loaded, (AKvSBPatchActor*)Actor, Vertices);
    Loaded->UpdateBounds();
    Loaded->GetRenderBoundingBox(Actor);
    Loaded->GetRenderBoundingSphere(Actor);
    Loaded->GetCollisionBoundingBox(Actor);
    Loaded->GetEncroachExtent(Actor);
    Actor->Attachments.Empty();
    return 0;
}
