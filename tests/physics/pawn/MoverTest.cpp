// The moving brush: placement at keys (ray tracing, loading, the editor),
// its trace filter, the native that closes the paths through it and the
// key-frame movement.
#include <gtest/gtest.h>

#include "PhysicsTestPawn.h"
#include "physics/XnFPoly.h"
#include "physics/XnMover.h"
#include "tests/fixtures/BuilderRooms.h"
#include "tests/fixtures/CollisionHashList.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
INT GKeyFramesReached = 0;

void CountKeyFrame(UObject*, FFrame&, void*)
{
    GKeyFramesReached++;
}

// A hash that only records what is filed in and out of it, and where.
class FCountingHash : public FCollisionHashList
{
public:
    std::vector<std::pair<std::string, FVector>> Calls;
    void AddActor(AActor* Actor) override { Calls.push_back({"Add", Actor->Location}); }
    void RemoveActor(AActor* Actor) override { Calls.push_back({"Remove", Actor->Location}); }
};

struct FMoverFixture : FPlaneFixture
{
    AMover* Mover;

    FMoverFixture()
    {
        static const UBOOL Ready = [] {
            AddEventStandIn(AMover::StaticClass(), "KeyFrameReached", 0, &CountKeyFrame);
            return 1;
        }();
        (void)Ready;
        GKeyFramesReached = 0;
        Mover = Spawn<AMover>(FVector(100, 0, 500), nullptr);
        Mover->Rotation = Mover->BaseRot = FRotator(0, 1000, 0);
        for (INT i = 0; i < AMover::NUM_KEYS; i++)
        {
            Mover->KeyPos[i] = FVector(0, 0, 10.0f * i);
            Mover->KeyRot[i] = FRotator(0, i, 0);
        }
        Mover->CollisionRadius = 10;
        Mover->CollisionHeight = 10;
        Mover->bCollideWorld = 1;
        Mover->bMovable = 1;
    }
    FVector AtKey(INT Key) const { return FVector(100, 0, 500 + 10.0f * Key); }
};
} // namespace

TEST(Mover, SpawnTakesTheBaseAndOnlyMoverTracesSeeIt)
{
    FMoverFixture F;
    EXPECT_EQ(F.Mover->BasePos, FVector(100, 0, 500));
    for (DWORD Flags : {0u, 1u, 2u, 3u, 0xFDu, 0xFFu})
        EXPECT_EQ(F.Mover->ShouldTrace(nullptr, Flags), Flags & 2) << Flags;
}

TEST(Mover, RaytraceKeysPlaceTheMoverAndPostRaytraceReturnsIt)
{
    FMoverFixture F;
    AMover* M = F.Mover;
    M->KeyNum = 3;
    M->Location = F.AtKey(3);

    // No world key: the mover stays put, the memory of the script side is cleared.
    M->WorldRaytraceKey = AMover::NO_RAYTRACE_KEY;
    M->SavedPos = FVector(1, 2, 3);
    M->SavedRot = FRotator(1, 2, 3);
    M->PreRaytrace();
    EXPECT_EQ(M->Location, F.AtKey(3));
    EXPECT_EQ(M->SavedPos, FVector(0, 0, 0));
    EXPECT_EQ(M->SavedRot, FRotator(0, 0, 0));

    // A key past the last is stored and used as the last.
    M->WorldRaytraceKey = 40;
    M->PreRaytrace();
    EXPECT_EQ(M->WorldRaytraceKey, 31);
    EXPECT_EQ(M->Location, F.AtKey(31));
    EXPECT_EQ(M->Rotation, FRotator(0, 1031, 0));
    M->BrushRaytraceKey = 200;
    M->SetBrushRaytraceKey();
    EXPECT_EQ(M->BrushRaytraceKey, 31);

    M->SavedPos = FVector(1, 2, 3);
    M->PostRaytrace();
    EXPECT_EQ(M->Location, F.AtKey(3));
    EXPECT_EQ(M->Rotation, FRotator(0, 1003, 0));
    EXPECT_EQ(M->SavedPos, FVector(0, 0, 0));
}

TEST(Mover, PlacementRefilesOnlyAMoverInTheHash)
{
    FMoverFixture F;
    FCountingHash Hash;
    F.Level->Hash = &Hash;
    F.Mover->WorldRaytraceKey = 2;
    F.Mover->bCollideActors = 0;
    F.Mover->PreRaytrace();
    EXPECT_TRUE(Hash.Calls.empty());
    EXPECT_EQ(F.Mover->Location, F.AtKey(2));

    // Out where it stood, back in where it stands.
    F.Mover->bCollideActors = 1;
    F.Mover->PostRaytrace();
    const std::vector<std::pair<std::string, FVector>> Expected = {{"Remove", F.AtKey(2)}, {"Add", F.AtKey(0)}};
    EXPECT_EQ(Hash.Calls, Expected);
    F.Level->Hash = nullptr;
}

TEST(Mover, PostLoadMarksTheMemoryUnsetAndLinksEachPolygonToItself)
{
    FMoverFixture F;
    F.Mover->Brush = BoxBrush();
    ASSERT_EQ(F.Mover->Brush->Polys->Element.Num(), 6);
    for (FPoly& Poly : F.Mover->Brush->Polys->Element)
        Poly.iLink = 0;
    F.Mover->PostLoad();
    EXPECT_EQ(F.Mover->SavedPos, FVector(-12345, -12345, -12345));
    EXPECT_EQ(F.Mover->SavedRot, FRotator(123, 456, 789));
    for (INT i = 0; i < 6; i++)
        EXPECT_EQ(F.Mover->Brush->Polys->Element(i).iLink, i);

    // Without a brush only the memory is set.
    F.Mover->Brush = nullptr;
    F.Mover->SavedPos = FVector(0, 0, 0);
    F.Mover->PostLoad();
    EXPECT_EQ(F.Mover->SavedPos, FVector(-12345, -12345, -12345));
}

TEST(Mover, EditorMovesRebaseAtKeyZeroAndRewriteOtherKeys)
{
    FMoverFixture F;
    AMover* M = F.Mover;
    // At key 0 a move carries the base along.
    M->Location = FVector(200, 0, 500);
    M->PostEditMove();
    EXPECT_EQ(M->BasePos, FVector(200, 0, 500));
    EXPECT_EQ(M->Location, FVector(200, 0, 500));

    // At key 2 the move rewrites that key, relative to key 0.
    M->KeyNum = 2;
    M->Location = FVector(200, 50, 600);
    M->Rotation = FRotator(0, 1500, 0);
    M->PostEditMove();
    EXPECT_EQ(M->KeyPos[2], FVector(0, 50, 100));
    EXPECT_EQ(M->KeyRot[2], FRotator(0, 500, 0));
    EXPECT_EQ(M->CurrentKeyPos, FVector(0, 50, 100));
    EXPECT_EQ(M->BasePos, FVector(200, 0, 500));

    // A changed key number past the last takes the last key's place.
    M->KeyNum = 99;
    M->PostEditChange();
    EXPECT_EQ(M->KeyNum, 31);
    EXPECT_EQ(M->CurrentKeyPos, M->KeyPos[31]);
    EXPECT_EQ(M->Location, M->BasePos + M->KeyPos[31]);
}

TEST(Mover, UpdateMoverPathMarksTheSpecsBetweenItsNodes)
{
    FMoverFixture F;
    APathNode* A = F.Spawn<APathNode>(FVector(0, 0, 100));
    APathNode* B = F.Spawn<APathNode>(FVector(300, 0, 100));
    APathNode* C = F.Spawn<APathNode>(FVector(0, 300, 100));
    auto Path = [](ANavigationPoint* From, ANavigationPoint* To, DWORD Flags) {
        UReachSpec* Spec = (UReachSpec*)UObject::StaticConstructObject(UReachSpec::StaticClass());
        Spec->Start = From;
        Spec->End = To;
        Spec->ReachFlags = Flags;
        From->ReachSpecs.AddItem(Spec);
        return Spec;
    };
    UReachSpec* AC = Path(A, C, REACH_Walk);
    UReachSpec* AB = Path(A, B, REACH_Walk | REACH_Jump);
    auto Run = [&](UBOOL bOmitted, UBOOL bBlock) {
        FScriptAssembler Code;
        if (bOmitted)
            Code.Nothing();
        else
            Code.Token(bBlock ? EX_True : EX_False);
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(F.Mover);
        Stack.Code = Code.Code.data();
        F.Mover->execUpdateMoverPath(Stack, nullptr);
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
    };
    // Without both nodes nothing happens.
    F.Mover->PathNodeA = A;
    Run(0, 1);
    EXPECT_EQ(AB->ReachFlags, (DWORD)(REACH_Walk | REACH_Jump));

    // A path in one direction only: that one is closed and opened.
    F.Mover->PathNodeB = B;
    Run(0, 1);
    EXPECT_EQ(AB->ReachFlags, (DWORD)(REACH_Walk | REACH_Jump | REACH_Blocked));
    EXPECT_EQ(AC->ReachFlags, (DWORD)REACH_Walk);
    Run(0, 0);
    EXPECT_EQ(AB->ReachFlags, (DWORD)(REACH_Walk | REACH_Jump));

    // Left out, the argument is the mover's bBlocksPath; both ways.
    UReachSpec* BA = Path(B, A, REACH_Walk);
    F.Mover->bBlocksPath = 1;
    Run(1, 0);
    EXPECT_EQ(AB->ReachFlags & REACH_Blocked, (DWORD)REACH_Blocked);
    EXPECT_EQ(BA->ReachFlags, (DWORD)(REACH_Walk | REACH_Blocked));
}

TEST(Mover, KeyFrameMovementArrivesOnceAndDropsTheRestOfTheTick)
{
    struct FCase
    {
        BYTE Glide;
        BYTE KeyNum;
        FLOAT Alpha, Rate, Delta;
        FLOAT NewAlpha;  // PhysAlpha afterwards
        FLOAT Eased;     // the share of the way from OldPos to the key
        INT Reached;     // "KeyFrameReached" events
    };
    const FCase Cases[] = {
        {0, 4, 0.9f, 2.0f, 0.1f, 1.0f, 1.0f, 1},    // arrives after 0.05 s; the rest is unused
        {0, 4, 0.0f, 2.0f, 0.1f, 0.2f, 0.2f, 0},
        {1, 4, 0.0f, 2.5f, 0.1f, 0.25f, 0.15625f, 0},
        {1, 4, 0.0f, 5.0f, 0.1f, 0.5f, 0.5f, 0},
        {0, 40, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0},   // a key past the last is the last
        {0, 4, 1.5f, 0.0f, 0.1f, 1.0f, 1.0f, 1},    // past the key without a rate: arrives, no division by zero
    };
    for (const FCase& C : Cases)
    {
        FMoverFixture F;
        AMover* M = F.Mover;
        M->Physics = PHYS_MovingBrush;
        M->bInterpolating = 1;
        M->GlideType = C.Glide;
        M->KeyNum = C.KeyNum;
        M->PhysAlpha = C.Alpha;
        M->PhysRate = C.Rate;
        M->OldPos = M->Location;
        M->OldRot = M->Rotation;
        const INT Key = C.KeyNum < 32 ? C.KeyNum : 31;
        const FVector Start = M->Location;
        M->performPhysics(C.Delta);
        EXPECT_FLOAT_EQ(M->PhysAlpha, C.NewAlpha) << (INT)C.KeyNum << " " << C.Alpha;
        EXPECT_NEAR(M->Location.Z, Start.Z + 10.0f * Key * C.Eased, 1e-3f) << C.Alpha;
        EXPECT_EQ(M->Rotation.Yaw, 1000 + (INT)(Key * C.Eased)) << C.Alpha;
        EXPECT_EQ(GKeyFramesReached, C.Reached) << C.Alpha;
        EXPECT_EQ(M->bInterpolating, C.Reached ? 0u : 1u) << C.Alpha;
        EXPECT_NEAR(M->Velocity.Z, (M->Location.Z - Start.Z) / C.Delta, 1e-2f);
        EXPECT_EQ(F.Planes->CallsOf("MoveActor").size(), 1u);
    }
}

TEST(Mover, ABlockedMoverTriesOncePerTickAndKeepsItsProgress)
{
    FMoverFixture F;
    AMover* M = F.Mover;
    // A ceiling on the mover's top: every move up is refused at once.
    F.Planes->AddBox(FBox(FVector(0, -100, 510), FVector(200, 100, 600)));
    M->Physics = PHYS_MovingBrush;
    M->bInterpolating = 1;
    M->KeyNum = 10;
    M->OldPos = M->Location;
    M->OldRot = M->Rotation;
    M->Velocity = FVector(1, 2, 3);
    const std::pair<FLOAT, FLOAT> Cases[] = {{0.5f, 100.0f}, {0.999999f, 1.0f}, {0.999f, 0.001f}, {2.0f, 0.0f},
                                             {1.5f, 3.0f}};
    for (const auto& [Alpha, Rate] : Cases)
    {
        M->PhysAlpha = Alpha;
        M->PhysRate = Rate;
        F.Planes->Calls.clear();
        M->performPhysics(0.1f);
        EXPECT_EQ(F.Planes->CallsOf("MoveActor").size(), 1u) << Alpha << " " << Rate;
        EXPECT_EQ(M->PhysAlpha, Alpha);
        EXPECT_EQ(M->Location, FVector(100, 0, 500));
        EXPECT_EQ(M->Velocity, FVector(0, 0, 0));
        EXPECT_TRUE(M->bInterpolating);
        EXPECT_EQ(GKeyFramesReached, 0);
    }
}
