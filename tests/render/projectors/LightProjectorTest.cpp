// The light projector: its volume without a material, what it lights on the
// BSP and among the actors (through the zones' light lists) and how its lists
// keep player pawns and null entries.
#include <gtest/gtest.h>

#include <cmath>

#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "render/projectors/AKvLightProjector.h"
#include "softbody/XnSoftBodyActor.h"
#include "tests/fixtures/LevelFixture.h"
#include "world/XnEngineClasses.h"

// An actor that stands for a player pawn.
class ALightTestPlayer : public AActor
{
    DECLARE_ENGINE_CLASS(ALightTestPlayer, AActor, 0, LightProjectorTest)
public:
    ALightTestPlayer() {}
    APawn* GetPlayerPawn() const override { return (APawn*)this; }
};
IMPLEMENT_CLASS(ALightTestPlayer)

namespace
{
bool NearLight(const FVector& A, const FVector& B, FLOAT Tolerance)
{
    return std::fabs(A.X - B.X) <= Tolerance && std::fabs(A.Y - B.Y) <= Tolerance && std::fabs(A.Z - B.Z) <= Tolerance;
}

// A floor (its top at Z 0) under a light 200 above the origin looking
// down, 128 wide, lighting the BSP and actors.
struct FLightLevel : FCollisionFixture
{
    AKvLightProjector* Light;

    FLightLevel()
    {
        AddSolid(FBox(FVector(-512, -512, -64), FVector(512, 512, 0)));
        Light = Spawn<AKvLightProjector>(FVector(0, 0, 200));
        Light->Rotation = FRotator(-16384, 0, 0);
        Light->LightSize = 128.0f;
        Light->ProjectionFov = 60;
        Light->ProjectionRange = 1000;
        Light->ProjectorFlags = AProjector::bOntoBsp | AProjector::bOntoActors;
    }

    // A colliding actor accepting projections on the floor, its zone
    // listing the light.
    template <class T = AActor>
    T* Receiver(FVector Location, UBOOL bMesh)
    {
        T* A = Collider<T>(Location, 10.0f, 10.0f);
        A->bAcceptsProjectors = 1;
        if (bMesh)
            A->StaticMesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), Package);
        if (A->Region.Zone)
            A->Region.Zone->LightProjectors.AddUniqueItem(Light);
        return A;
    }
};
} // namespace

TEST(LightProjector, TheVolumeIsALightSizeSquareWithItsLocalBox)
{
    AKvLightProjector* L = ConstructObject<AKvLightProjector>(AKvLightProjector::StaticClass());
    L->Location = FVector(100, 0, 0);
    L->LightSize = 64.0f;
    L->ProjectionRange = 500;
    L->ProjectionAspect = 3.0f; // not read
    L->CalcMatrix();
    // Box: the near corners on the diagonals of a 64-square, the far ones
    // straight ahead; locally the box spans the range and the square.
    for (INT i = 0; i < 4; i++)
        EXPECT_NEAR((L->VolumeCorners[i] - L->Location).Size(), 45.254834f, 1e-3f);
    EXPECT_TRUE(NearLight(L->LocalBox.Min, FVector(0, -32, -32), 1e-3f));
    EXPECT_TRUE(NearLight(L->LocalBox.Max, FVector(500, 32, 32), 1e-3f));
    EXPECT_EQ(L->ProjectionAspect, 3.0f);

    // Perspective: the apex 0.5 * 64 / tan(45) behind.
    L->ProjectionFov = 90;
    L->CalcMatrix();
    for (INT i = 1; i <= 4; i++)
        EXPECT_NEAR(L->VolumePlanes[i].PlaneDot(FVector(68, 0, 0)), 0.0f, 1e-2f);

    // Size 0: every near corner at the location, nothing undefined.
    L->LightSize = 0.0f;
    L->CalcMatrix();
    EXPECT_TRUE(NearLight(L->VolumeCorners[2], L->Location, 1e-4f));
}

TEST(LightProjector, LightsBspNodesWhoseZoneListsIt)
{
    FLightLevel F;
    F.Light->Attach();
    ASSERT_GT(F.Light->LitNodes.Num(), 0);
    const FLightProjectorNodeInfo Node = F.Light->LitNodes(0);
    EXPECT_GT(F.Model->Nodes(Node.iNode).Plane.Z, 0.9f);
    EXPECT_EQ(Node.FirstVertex, -1) << "not trimmed";

    // The node's zone gets a zone info listing another light: unlit; listing
    // this one too: lit again.
    AZoneInfo* Zone = ConstructObject<AZoneInfo>(AZoneInfo::StaticClass(), F.Package);
    AKvLightProjector* Other = F.Spawn<AKvLightProjector>(FVector(0, 0, 0));
    Zone->LightProjectors.AddItem(Other);
    FZoneProperties& Entry = F.Model->Zones[F.Model->Nodes(Node.iNode).iZone[1]];
    AZoneInfo* const Before = Entry.ZoneActor;
    Entry.ZoneActor = Zone;
    F.Light->Attach();
    for (const FLightProjectorNodeInfo& N : F.Light->LitNodes)
        EXPECT_NE(N.iNode, Node.iNode);
    Zone->LightProjectors.AddItem(F.Light);
    F.Light->Attach();
    EXPECT_GT(F.Light->LitNodes.Num(), 0);
    Entry.ZoneActor = Before;

    // Surfaces never lit.
    for (DWORD Flags : {0x04000000u, 0x08000000u})
    {
        F.Model->Surfs(F.Model->Nodes(Node.iNode).iSurf).PolyFlags |= Flags;
        F.Light->Attach();
        for (const FLightProjectorNodeInfo& N : F.Light->LitNodes)
            EXPECT_NE(N.iNode, Node.iNode) << Flags;
        F.Model->Surfs(F.Model->Nodes(Node.iNode).iSurf).PolyFlags &= ~Flags;
    }
}

TEST(LightProjector, LightsMeshesAndSoftBodiesAndKeepsPlayerPawns)
{
    FLightLevel F;
    AActor* Mesh = F.Receiver(FVector(0, 0, 10), 1);
    AActor* Bare = F.Receiver(FVector(20, 0, 10), 0);
    AKvSoftBodyActor* Soft = F.Receiver<AKvSoftBodyActor>(FVector(-20, 0, 10), 0);
    AActor* Far = F.Receiver(FVector(2000, 0, 10), 1); // beyond the volume's box
    ALightTestPlayer* Player = F.Spawn<ALightTestPlayer>(FVector(1000, 0, 0));
    AActor* Gone = F.Spawn<AActor>(FVector(1000, 0, 0));
    F.Light->LitActors.AddItem(Player);
    F.Light->LitActors.AddItem(Gone);
    F.Light->AttachActor(nullptr);
    F.Light->AttachActor(nullptr);
    EXPECT_EQ(F.Light->LitActors.Num(), 3) << "null once";

    F.Light->Attach();
    auto Has = [&](AActor* A) { return F.Light->LitActors.FindItem(A) != INDEX_NONE; };
    EXPECT_TRUE(Has(Mesh));
    EXPECT_TRUE(Has(Soft)) << "a soft body needs no mesh";
    EXPECT_FALSE(Has(Bare));
    EXPECT_FALSE(Has(Far));
    EXPECT_TRUE(Has(Player));
    EXPECT_TRUE(Has(nullptr));
    EXPECT_FALSE(Has(Gone));
    F.Light->Attach();
    EXPECT_EQ(F.Light->LitActors.Num(), 4) << "each once";

    // A zone not listing the light keeps its actors unlit.
    Mesh->Region.Zone->LightProjectors.RemoveItem(F.Light);
    F.Light->Attach();
    EXPECT_FALSE(Has(Mesh));
    EXPECT_TRUE(Has(Player));

    F.Light->DetachActor(nullptr);
    F.Light->DetachActor(Player);
    EXPECT_FALSE(Has(nullptr));
    EXPECT_FALSE(Has(Player));
    F.Light->Detach(0);
    EXPECT_EQ(F.Light->LitNodes.Num(), 0);
}

TEST(LightProjector, AttachingGivesBackTheScratchMemoryItTook)
{
    // Outside a level tick nothing would release what the receivers' search
    // takes from GMem: both projectors hand it back themselves.
    FLightLevel F;
    F.Receiver(FVector(0, 0, 10), 1);
    AProjector* Plain = F.Spawn<AProjector>(FVector(0, 0, 200));
    Plain->Rotation = FRotator(-16384, 0, 0);
    Plain->ProjectionFov = 60;
    Plain->ProjectionRange = 1000;
    Plain->ProjectorFlags = AProjector::bOntoActors;
    Plain->DrawScale = 1.0f;
    Plain->DrawScale3D = FVector(1, 1, 1);
    UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package);
    Texture->USize = Texture->VSize = 64;
    Plain->ProjectedMaterial = Texture;
    ASSERT_TRUE(F.Level->Hash);
    for (AProjector* P : {Plain, (AProjector*)F.Light})
    {
        const BYTE* const Top = GMem.Cursor;
        const FMemStack::FTaggedMemory* const Chunk = GMem.Chunks;
        P->Attach();
        EXPECT_EQ(GMem.Cursor, Top) << P->GetName();
        EXPECT_EQ(GMem.Chunks, Chunk) << P->GetName();
        P->Detach(1);
    }
}
