// Feeds damaged soft bodies to their loader, then runs what a loaded body
// goes through in a level: ten drawn ticks among a cylinder actor and a
// skeletal actor (a chain of 40 bones), an explosion, a hit on an attached
// actor and the bounds queries. The first byte picks the sample's stored
// form (bits 0 and 1: the sample disc's body, the same at version 11, a body
// with every array), the level's network mode (bits 2 and 3) and bone
// capsules (bit 4); then come edits (offset high and low byte, value) up to
// a zero count byte. Object references are one byte each, indexing a small
// table (none, the owner, the two actors, a texture).
#include <cstddef>
#include <cstdint>

#include "engine/XnEngineNames.h"
#include "fuzz/support/FuzzArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "materials/XnTexture.h"
#include "platform/FMemFileManagerPSX2.h"
#include "softbody/XnSoftBodyActor.h"
#include "tests/fixtures/EventHandlers.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/SkinnedMeshBuilder.h"
#include "tools/SampleDisc.h"

namespace
{
constexpr INT NUM_OBJECTS = 5;
UObject* Objects[NUM_OBJECTS];
const FFuzzTables Tables{nullptr, 0, Objects, NUM_OBJECTS};

FCollisionFixture* Level;
AKvSoftBodyActor* Owner;
AActor* Cylinder;
AActor* Skeletal;
UKvSoftBody* Body;
TArray<BYTE> Stored[3];

TArray<BYTE> Saved(UKvSoftBody* Sample)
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
    for (UClass* Placed : {Class, ALevelTestActor::StaticClass()})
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
}

struct FInput
{
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    BYTE Next() { return At < Size ? Data[At++] : 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 4096)
        return 0;
    StartOnce();
    FInput In{Data, Size};
    const BYTE Form = In.Next();
    TArray<BYTE> Bytes = Stored[Form % 3];
    for (INT Edits = In.Next(); Edits > 0 && Bytes.Num(); Edits--)
    {
        const INT Offset = ((In.Next() << 8) | In.Next()) % Bytes.Num();
        Bytes(Offset) = In.Next();
    }
    // The rest is appended: a stored form may run on past the sample's.
    while (In.At < In.Size)
        Bytes.AddItem(In.Next());

    // The actors stand where they started.
    Level->Level->FarMoveActor(Cylinder, FVector(0, 0, 120), 0, 1);
    Level->Level->FarMoveActor(Skeletal, FVector(-20, 0, 100), 0, 1);
    Skeletal->Velocity = FVector(0, 0, 0);
    Level->Info->NetMode = (Form >> 2) & 3;

    FFuzzReader Reader(Tables, Bytes.GetTypedData(), Bytes.Num());
    Body->Serialize(Reader);
    if (Form & 0x10)
        Body->bUseBonePills = 1;
    Owner->Attachments = Body->Attachments;

    const QWORD SavedTicks = GTicks;
    for (INT Tick = 0; Tick < 10; Tick++)
    {
        GTicks = 2 + Tick;
        Level->Info->TimeSeconds += 0.05f;
        Body->Render(nullptr, nullptr, nullptr, nullptr);
        Body->Actor = Owner;
        Body->Tick();
        Skeletal->Velocity = FVector(Tick & 1 ? 20.0f : 0.0f, 0, 0);
    }
    GTicks = SavedTicks;
    Body->ExplosionHit(FVector(0, 0, 150), FVector(0, 0, 1000));
    Body->AttachedHit(Cylinder, FVector(100, 0, 0));
    Body->UpdateBounds();
    Body->GetRenderBoundingBox(Owner);
    Body->GetRenderBoundingSphere(Owner);
    Body->GetCollisionBoundingBox(Owner);
    Body->GetEncroachExtent(Owner);
    Owner->Attachments.Empty();
    return 0;
}
