// The decal pools: the manager's groups by type and detail, the ring of a
// group, the thinning of type-1 decals behind the camera, (de)activation,
// resets, and a group without its decal class.
#include <gtest/gtest.h>

#include "engine/XnClient.h"
#include "engine/XnViewport.h"
#include "engine/UKvGameOptions.h"
#include "game/objects/XnKvDecal.h"
#include "materials/XnTexture.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"

namespace
{
// The level's events on the classes this test spawns, once.
void AddDecalEvents()
{
    static const UBOOL Ready = [] {
        for (UClass* Class : {AKvDecalManager::StaticClass(), AKvDecalGroup::StaticClass(), AKvDecal::StaticClass()})
        {
            AddLevelEvents(Class);
            ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
        }
        return 1;
    }();
    (void)Ready;
}

// A level with an engine whose client has one viewport, its camera at the
// origin looking along +X with a 90-degree view; the game options' decal
// detail as given.
struct FDecalFixture : FLevelFixture
{
    UKvGameOptions* KeptOptions = GGameOptions;
    UKvGameOptions* Options = NewBareObject<UKvGameOptions>("DecalOptions");
    UNullEngine* Engine = NewBareObject<UNullEngine>("DecalEngine");
    UNullClient* Client = NewBareObject<UNullClient>("DecalClient");
    UNullViewport* Viewport = NewBareObject<UNullViewport>("DecalViewport");
    UTexture* Print = NewBareObject<UTexture>("DecalPrint");

    explicit FDecalFixture(UBOOL bLowDetail = 0)
    {
        AddDecalEvents();
        GGameOptions = Options;
        Options->SetFlag(GOFLAG_FewerDecals, bLowDetail);
        Engine->Client = Client;
        Client->Viewports.AddItem(Viewport);
        Viewport->CameraLocation = FVector(0, 0, 0);
        Viewport->CameraRotation = FRotator(0, 0, 0);
        Viewport->CameraCosHalfFOV = 0.7071f;
        Level->Engine = Engine;
    }
    ~FDecalFixture()
    {
        Level->Engine = nullptr;
        Client->Viewports.Empty();
        GGameOptions = KeptOptions;
    }
    AKvDecalManager* Manager() { return Spawn<AKvDecalManager>(); }
    UBOOL Add(AKvDecalManager* M, BYTE Type, FVector Where, FLOAT Duration = 0.0f, FLOAT Elapsed = 0.0f)
    {
        return M->AddDecal(Where, FRotator(-16384, 0, 0), Print, Type, 0, Duration, Elapsed, 25.0f);
    }
};
} // namespace

TEST(Decals, TheManagerMakesOneGroupPerTypeByDetail)
{
    struct FCase
    {
        UBOOL bLowDetail;
        INT Sizes[DECAL_TypeCount]; // 0: no group
    } Cases[] = {{0, {32, 32, 16, 8, 8}}, {1, {32, 32, 0, 0, 8}}};
    for (const FCase& C : Cases)
    {
        FDecalFixture F(C.bLowDetail);
        AKvDecalManager* M = F.Manager();
        ASSERT_NE(M, nullptr);
        for (INT Type = 0; Type < DECAL_TypeCount; Type++)
        {
            AKvDecalGroup* G = M->m_DecalGroups[Type];
            if (!C.Sizes[Type])
            {
                EXPECT_EQ(G, nullptr) << Type;
                EXPECT_FALSE(F.Add(M, (BYTE)Type, FVector(100, 0, 0))) << Type;
                continue;
            }
            ASSERT_NE(G, nullptr) << Type;
            EXPECT_EQ(G->m_eDecalType, Type);
            EXPECT_EQ(G->m_Decals.Num(), C.Sizes[Type]);
            EXPECT_TRUE(G->m_bActive);
            // Every decal idle until used.
            for (AKvDecal* D : G->m_Decals)
                EXPECT_FALSE(D->m_bDecalInUse);
        }
        // Past the last type: no group.
        EXPECT_FALSE(F.Add(M, 5, FVector(100, 0, 0)));
    }
}

TEST(Decals, EachTypeProjectsItsOwnWay)
{
    FDecalFixture F;
    AKvDecalManager* M = F.Manager();
    const AKvDecal* D[DECAL_TypeCount];
    for (INT Type = 0; Type < DECAL_TypeCount; Type++)
        D[Type] = M->m_DecalGroups[Type]->m_Decals(0);
    EXPECT_EQ(D[0]->FrameBlendOp, 5);
    EXPECT_EQ(D[1]->FrameBlendOp, 3);
    EXPECT_EQ(D[4]->FrameBlendOp, 1);
    EXPECT_EQ(D[1]->DrawScale, 1.0f);
    EXPECT_EQ(D[2]->DrawScale, 0.4f);
    EXPECT_EQ(D[4]->DrawScale, 8.0f);
    EXPECT_EQ(D[2]->ReceiverAngleLimit, -15.0f);
    EXPECT_TRUE(D[0]->ProjectorFlags & AProjector::bOnlyUpFacing);
    EXPECT_FALSE(D[0]->ProjectorFlags & AProjector::bOntoTranslucent);
    EXPECT_TRUE(D[1]->ProjectorFlags & AProjector::bOntoTranslucent);
    EXPECT_FALSE(D[3]->ProjectorFlags & AProjector::bTrimBspToVolume);
    EXPECT_TRUE(D[4]->ProjectorFlags & AProjector::bOnlyMarkedActors);
    EXPECT_FALSE(D[4]->ProjectorFlags & (AProjector::bOntoTerrain | AProjector::bUseGradient));
}

TEST(Decals, TheRingRecyclesTheOldest)
{
    FDecalFixture F;
    AKvDecalManager* M = F.Manager();
    AKvDecalGroup* G = M->m_DecalGroups[DECAL_Footprint];
    for (INT i = 0; i < 32; i++)
        ASSERT_TRUE(F.Add(M, DECAL_Footprint, FVector(100 + i, 0, 0), 5.0f, 1.0f));
    EXPECT_EQ(G->m_iNextDecal, 0);
    AKvDecal* First = G->m_Decals(0);
    EXPECT_TRUE(First->m_bDecalInUse);
    EXPECT_FALSE(First->bHidden);
    EXPECT_EQ(First->ProjectedMaterial, F.Print);
    EXPECT_EQ(First->ProjectionRange, 25);
    // With a duration: the gradient blend, and a record that fades out.
    EXPECT_EQ(First->FrameBlendOp, 5);
    EXPECT_TRUE(First->ProjectorFlags & AProjector::bUseGradient);
    // The 33rd moves the first, permanent (no gradient, blend 2).
    ASSERT_TRUE(F.Add(M, DECAL_Footprint, FVector(500, 0, 0)));
    EXPECT_EQ(First->Location, FVector(500, 0, 0));
    EXPECT_EQ(G->m_iNextDecal, 1);
    EXPECT_EQ(First->FrameBlendOp, 2);
    EXPECT_FALSE(First->ProjectorFlags & AProjector::bUseGradient);
    EXPECT_EQ(G->m_Decals(1)->Location, FVector(101, 0, 0));
    // No texture: nothing moves (the manager answers true all the same:
    // it does not look at its group's answer).
    EXPECT_FALSE(G->AddDecal(FVector(900, 0, 0), FRotator(0, 0, 0), nullptr, 0, 0, 0, 25));
    EXPECT_TRUE(M->AddDecal(FVector(900, 0, 0), FRotator(0, 0, 0), nullptr, DECAL_Footprint, 0, 0, 0, 25));
    EXPECT_EQ(G->m_iNextDecal, 1);

    // A reset hides the decals in use and keeps the ring's place.
    M->ResetDecals();
    EXPECT_TRUE(First->bHidden);
    EXPECT_TRUE(First->m_bDecalInUse);
    EXPECT_EQ(G->m_iNextDecal, 1);
}

TEST(Decals, BehindTheCameraOnlyEverySixteenthIsPlacedAndAnswersFalse)
{
    FDecalFixture F;
    AKvDecalManager* M = F.Manager();
    AKvDecalGroup* G = M->m_DecalGroups[DECAL_Thinned];
    // In front of the camera beyond the cosine: placed, true.
    EXPECT_TRUE(F.Add(M, DECAL_Thinned, FVector(100, 0, 0)));
    EXPECT_EQ(G->m_iNextDecal, 1);
    // Behind it: of sixteen, fifteen are dropped and one placed; all false.
    INT Placed = 0;
    for (INT i = 0; i < 16; i++)
    {
        const INT Before = G->m_iNextDecal;
        EXPECT_FALSE(F.Add(M, DECAL_Thinned, FVector(-100, 0, 0)));
        Placed += G->m_iNextDecal != Before;
    }
    EXPECT_EQ(Placed, 1);
    // Other types are never thinned.
    EXPECT_TRUE(F.Add(M, DECAL_Footprint, FVector(-100, 0, 0)));
}

TEST(Decals, AnInactiveGroupTakesNothingAndReactivatesWithoutNewDecals)
{
    FDecalFixture F;
    AKvDecalManager* M = F.Manager();
    AKvDecalGroup* G = M->m_DecalGroups[DECAL_GrenadeMark];
    AKvDecal* First = G->m_Decals(0);
    G->DeActivateGroup();
    EXPECT_FALSE(G->AddDecal(FVector(1, 2, 3), FRotator(0, 0, 0), F.Print, 1, 0, 0, 50));
    EXPECT_FALSE(First->m_bDecalInUse);
    G->ActivateGroup();
    EXPECT_EQ(G->m_Decals.Num(), 8);
    EXPECT_EQ(G->m_Decals(0), First);
    EXPECT_TRUE(G->AddDecal(FVector(1, 2, 3), FRotator(0, 0, 0), F.Print, 1, 0, 0, 50));

    // Destroying the group destroys its decals.
    G->PostScriptDestroyed();
    EXPECT_EQ(G->m_Decals.Num(), 0);
    EXPECT_TRUE(First->bDeleteMe);
}

TEST(Decals, AGroupWithoutDecalsTakesNothing)
{
    FDecalFixture F;
    // A group whose decal class could not be loaded holds no decals.
    AKvDecalGroup* G = F.Spawn<AKvDecalGroup>();
    G->m_eDecalType = DECAL_Footprint;
    G->m_iNbDecals = 4;
    G->m_bActive = 1;
    EXPECT_FALSE(G->AddDecal(FVector(1, 2, 3), FRotator(0, 0, 0), F.Print, 0, 0, 0, 25));
    EXPECT_EQ(G->m_iNextDecal, 0);
}
