// The actor's core operations: the event gate, the state-code pump,
// serialisation, transforms, availability and render leaves.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldTestActor.h"
#include "WorldTestSupport.h"
#include "core/XnLazyArray.h"
#include "engine/UKvGameOptions.h"
#include "render/scene/FDynamicActor.h"
#include "tests/fixtures/NameArchive.h"
#include "tests/fixtures/ThrowingError.h"
#include "tools/BspBuilder.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

namespace
{
// The recorders the tests read are globals that outlive a single test, so each test starts through
// this fixture with them emptied. The tests can then expect plain totals instead of differences.
class ActorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterWorldTestNatives();
        GRecordedEvents.clear();
        GGotoStateCalls = 0;
        GPollCalls = 0;
    }
};

// Compares element by element with EXPECT, so one failing call lists each wrong cell with its row
// and column. A tolerance of 0 demands exact equality.
void ExpectMatrixNear(const FMatrix& A, const FMatrix& B, FLOAT Tolerance)
{
    for (INT r = 0; r < 4; r++)
        for (INT c = 0; c < 4; c++)
            EXPECT_NEAR(A.M[r][c], B.M[r][c], Tolerance) << "row " << r << " column " << c;
}

void ExpectVectorNear(const FVector& A, const FVector& B)
{
    EXPECT_NEAR(A.X, B.X, 1e-4f);
    EXPECT_NEAR(A.Y, B.Y, 1e-4f);
    EXPECT_NEAR(A.Z, B.Z, 1e-4f);
}
} // namespace

/*-----------------------------------------------------------------------------
	Events.
-----------------------------------------------------------------------------*/

TEST_F(ActorTest, EventsGoOutOnlyWhileTheLevelPlaysAndNoCollectionRuns)
{
    UFunction* Event = NewRecordedEvent("Ping");
    ALevelInfo* Playing = NewLevelInfo(1);
    ALevelInfo* Loading = NewLevelInfo(0);
    AWorldTestActor* Actor = NewTestActor(nullptr);

    Actor->ProcessEvent(Event, nullptr); // no level: a class default, say
    Actor->Level = Loading;
    Actor->ProcessEvent(Event, nullptr);
    Actor->Level = Playing;
    // The flag is global, so it goes back to 0 straight after the one call it should block; left
    // set, it would also block the call further down that must get through.
    GIsGarbageCollecting = 1;
    Actor->ProcessEvent(Event, nullptr);
    GIsGarbageCollecting = 0;
    EXPECT_TRUE(GRecordedEvents.empty());

    // The same actor and event now get through, which shows that the three silent calls above were
    // stopped by their conditions and not by an event that could not be recorded.
    Actor->ProcessEvent(Event, nullptr);
    EXPECT_EQ(GRecordedEvents, (std::vector<std::string>{"Ping"}));
}

TEST_F(ActorTest, NamedEventsOfTheActor)
{
    // The extra argument 1 goes with the recorded text carrying the parameter: 3 passed to
    // NotifyAnimEnd comes back as "AnimEnd(3)", while PostLoadGame is recorded by name alone.
    NewRecordedEvent("AnimEnd", 1);
    NewRecordedEvent("PostLoadGame");
    AWorldTestActor* Actor = NewTestActor(NewLevelInfo(1));
    Actor->NotifyAnimEnd(3);
    Actor->PostLoadGame();
    EXPECT_EQ(GRecordedEvents, (std::vector<std::string>{"AnimEnd(3)", "PostLoadGame"}));
}

/*-----------------------------------------------------------------------------
	State code.
-----------------------------------------------------------------------------*/

namespace
{
// State code that goes to Other at once.
FScriptAssembler GotoCode(const char* Other)
{
    // The name constant is the native's argument and EndParms closes the argument list. EX_Stop
    // ends the code for a run that gets past the call. GGotoStateCalls counts the calls, so it
    // tells whether this code ran.
    FScriptAssembler A;
    A.Native(WORLD_NATIVE_GOTOSTATE).Token(EX_NameConst).Name(FName(Other)).EndParms();
    A.Token(EX_Stop);
    return A;
}
} // namespace

TEST_F(ActorTest, StateCodeStopsAfterFiveChangesAndResumesNextTick)
{
    // Each state leads straight to the other, so without a limit on changes a single ProcessState
    // call would not return.
    NewActorState("Ping", GotoCode("Pong"));
    NewActorState("Pong", GotoCode("Ping"));
    AWorldTestActor* Actor = NewTestActor(NewLevelInfo(1));
    Actor->InitExecution();
    ASSERT_EQ(EnterState(Actor, FName("Ping")), 1);

    Actor->ProcessState(0.1f);
    EXPECT_EQ(GGotoStateCalls, 5);
    // Code still being set means the pump paused and did not finish. The next tick picks up from
    // there and makes five more changes, taking the total from 5 to 10.
    EXPECT_NE(Actor->GetStateFrame()->Code, nullptr);
    Actor->ProcessState(0.1f);
    EXPECT_EQ(GGotoStateCalls, 10);
}

TEST_F(ActorTest, StateCodeRunsOnlyWhereItMay)
{
    NewActorState("Plain", GotoCode("Plain2"));
    NewActorState("Plain2", FScriptAssembler().Token(EX_Stop));
    // Apart from its name, this state differs from Plain only in the flag 0x4. A simulated proxy
    // leaves Plain's code alone (count 0) but runs this one (count 1).
    NewActorState("Simulated", GotoCode("Plain2"), 0x4);
    AWorldTestActor* Actor = NewTestActor(NewLevelInfo(1));
    Actor->InitExecution();

    Actor->Role = ROLE_SimulatedProxy;
    EnterState(Actor, FName("Plain"));
    Actor->ProcessState(0.1f);
    EXPECT_EQ(GGotoStateCalls, 0);
    EnterState(Actor, FName("Simulated"));
    Actor->ProcessState(0.1f);
    EXPECT_EQ(GGotoStateCalls, 1);

    Actor->Role = ROLE_Authority;
    EnterState(Actor, FName("Plain"));
    // The state is entered before the actor is marked deleted, so code is waiting while the mark
    // is set. ProcessState leaves it in place, and once the mark is cleared the same code runs
    // without entering the state again, taking the count from 1 to 2.
    Actor->bDeleteMe = 1;
    Actor->ProcessState(0.1f);
    EXPECT_EQ(GGotoStateCalls, 1);
    Actor->bDeleteMe = 0;
    Actor->ProcessState(0.1f);
    EXPECT_EQ(GGotoStateCalls, 2);
}

TEST_F(ActorTest, LatentActionIsPolledAndAStrayNumberCleared)
{
    NewActorState("Waiting", GotoCode("Done"));
    NewActorState("Done", FScriptAssembler().Token(EX_Stop));
    AWorldTestActor* Actor = NewTestActor(NewLevelInfo(1));
    Actor->InitExecution();
    FStateFrame* Frame = Actor->GetStateFrame();

    // The stray numbers are a large one, a negative one and the largest INT, so both ends of the
    // range are tried. An unchecked lookup with such an index would read outside the table of
    // natives.
    for (INT Stray : {5000, -3, 0x7FFFFFFF})
    {
        EnterState(Actor, FName("Waiting"));
        Frame->LatentAction = Stray;
        Actor->ProcessState(0.1f);
        EXPECT_EQ(Frame->LatentAction, 0) << Stray;
        ASSERT_FALSE(GWarnings.empty());
        EXPECT_NE(GWarnings.back().find(std::to_string(Stray)), std::string::npos) << GWarnings.back();
    }
    // One state change for each of the three strays: after the number is cleared with a warning,
    // the state's code still runs within the same ProcessState call.
    EXPECT_EQ(GGotoStateCalls, 3);

    EnterState(Actor, FName("Waiting"));
    // A valid latent number is polled once, and the state code goes on in that same tick, which is
    // why the change count also moves from 3 to 4.
    Frame->LatentAction = WORLD_NATIVE_POLL;
    Actor->ProcessState(0.1f);
    EXPECT_EQ(GPollCalls, 1);
    EXPECT_EQ(GGotoStateCalls, 4);
}

/*-----------------------------------------------------------------------------
	Serialisation.
-----------------------------------------------------------------------------*/

TEST_F(ActorTest, OnlyVersions12To16ReadTheOldList)
{
    AWorldTestActor* Actor = NewTestActor(nullptr);
    FNameWriter Writer;
    Actor->Serialize(Writer);
    // Base is the length of what Serialize writes by itself. The list is appended by hand right
    // behind it, so a reader that wants the old list finds it there, and one that doesn't stops at
    // Base.
    const INT Base = Writer.Bytes.Num();
    TArray<INT> Old;
    Old.AddItem(7);
    Old.AddItem(9);
    Writer << Old;
    const INT WithList = Writer.Bytes.Num();

    // 11 and 17 lie just outside the range, 12 and 16 are its ends and 14 is inside. All five read
    // the same bytes, so the final offset alone shows whether the list was consumed.
    for (INT Version : {11, 12, 14, 16, 17})
    {
        FNameReader Reader(Writer.Bytes);
        Reader.PackageVersion = Version;
        Actor->Serialize(Reader);
        EXPECT_EQ(Reader.Offset, Version >= 12 && Version <= 16 ? WithList : Base) << Version;
        EXPECT_FALSE(Reader.CriticalErrorFlag);
    }
}

/*-----------------------------------------------------------------------------
	Transforms.
-----------------------------------------------------------------------------*/

TEST_F(ActorTest, LocalToWorldIsTheFourTransformsInOne)
{
    struct FPose
    {
        FVector Location, PrePivot, Scale3D;
        FRotator Rotation;
        FLOAT Scale;
    };
    // The poses go from the identity, through a quarter yaw turn (16384 of 65536 units) with
    // uneven scale, to negative angles and 65535, one unit short of a full turn. The uneven scales
    // matter because scaling and rotating in the wrong order would then give a different matrix.
    const FPose Poses[] = {
        {FVector(0, 0, 0), FVector(0, 0, 0), FVector(1, 1, 1), FRotator(0, 0, 0), 1.0f},
        {FVector(100, -20, 5), FVector(10, 0, 0), FVector(1, 2, 3), FRotator(0, 16384, 0), 1.5f},
        {FVector(-7, 3, 900), FVector(1, -2, 3), FVector(0.5f, 1, 4), FRotator(4000, -12000, 30000), 2.0f},
        {FVector(1, 2, 3), FVector(-5, 6, -7), FVector(1, 1, 1), FRotator(-16384, 65535, -100), 0.25f},
    };
    AWorldTestActor* Actor = NewTestActor(nullptr);
    for (const FPose& P : Poses)
    {
        Actor->Location = P.Location;
        Actor->PrePivot = P.PrePivot;
        Actor->DrawScale3D = P.Scale3D;
        Actor->Rotation = P.Rotation;
        Actor->DrawScale = P.Scale;
        // With row vectors the leftmost matrix applies first: move the pre-pivot to the origin,
        // scale, rotate, then move to Location. In the second pose the point (10, 0, 0) is the
        // pre-pivot itself, so it becomes the origin, stays there through scale and rotation, and
        // lands on (100, -20, 5).
        const FMatrix Product = FTranslationMatrix(-P.PrePivot) * FScaleMatrix(P.Scale3D * P.Scale) *
                                FRotationMatrix(P.Rotation) * FTranslationMatrix(P.Location);
        ExpectMatrixNear(Actor->LocalToWorld(), Product, 1e-3f);
        // And WorldToLocal undoes it.
        ExpectMatrixNear(Actor->LocalToWorld() * Actor->WorldToLocal(), FMatrix::Identity, 1e-3f);
    }
}

TEST_F(ActorTest, ZeroScaleFlattensWorldToLocalWithoutInfinities)
{
    AWorldTestActor* Actor = NewTestActor(nullptr);
    Actor->Location = FVector(1, 2, 3);
    Actor->DrawScale3D = FVector(0, 1, 2);
    // Taking Location off (5, 6, 7) leaves (4, 4, 4). Dividing by the scale gives 4 / 1 = 4 for Y
    // and 4 / 2 = 2 for Z, while X, whose scale is 0, comes out as 0 instead of a division by
    // zero.
    const FVector Local = Actor->WorldToLocal().TransformFVector(FVector(5, 6, 7));
    EXPECT_EQ(Local.X, 0.0f);
    EXPECT_NEAR(Local.Y, 4.0f, 1e-4f);
    EXPECT_NEAR(Local.Z, 2.0f, 1e-4f);
    // DrawScale multiplies all three axes, so now none of them can be inverted, and the whole
    // matrix must still be finite.
    Actor->DrawScale = 0.0f;
    const FMatrix M = Actor->WorldToLocal();
    for (INT r = 0; r < 4; r++)
        for (INT c = 0; c < 4; c++)
            EXPECT_TRUE(std::isfinite(M.M[r][c]));
}

TEST_F(ActorTest, BrushTransformsUsePrePivotAndRotationOnly)
{
    ABrush* Brush = NewTestObject<ABrush>();
    Brush->PrePivot = FVector(10, 0, 0);
    Brush->Location = FVector(100, 0, 0);
    // The scale, shear and DrawScale are set to values that would show in the results below if
    // either transform used them.
    Brush->PrimaryScale = FScale(FVector(3, 4, 5), 0.5f, 2);
    Brush->DrawScale = 7.0f;
    // The origin of a coordinate system is subtracted from a point. The brush's local zero belongs
    // at -10 + 100 = 90 in the world, so ToWorld's origin is -90 and ToLocal's is the opposite.
    ExpectVectorNear(Brush->ToWorld().Origin, FVector(-90, 0, 0));
    ExpectVectorNear(Brush->ToLocal().Origin, FVector(90, 0, 0));
    ExpectVectorNear(Brush->ToWorld().XAxis, FVector(1, 0, 0));
    ExpectVectorNear(Brush->ToLocal().ZAxis, FVector(0, 0, 1));

    Brush->PrePivot = FVector(0, 0, 0);
    Brush->Location = FVector(0, 0, 0);
    Brush->Rotation = FRotator(0, 16384, 0);
    ExpectVectorNear(Brush->ToWorld().Origin, FVector(0, 0, 0));
    // Each world component is the dot product with one axis. Local (1, 0, 0) gives 0 against XAxis
    // and 1 against YAxis, so the quarter turn carries local X onto world Y.
    ExpectVectorNear(Brush->ToWorld().XAxis, FVector(0, -1, 0));
    ExpectVectorNear(Brush->ToWorld().YAxis, FVector(1, 0, 0));
}

TEST_F(ActorTest, BrushPlacementCopiesAndResets)
{
    ABrush* A = NewTestObject<ABrush>();
    ABrush* B = NewTestObject<ABrush>();
    B->Location = FVector(1, 2, 3);
    B->Rotation = FRotator(4, 5, 6);
    B->PrePivot = FVector(7, 8, 9);
    B->PrimaryScale = FScale(FVector(2, 2, 2), 1.0f, 1);
    B->SecondaryScale = FScale(FVector(3, 3, 3), 0.0f, 0);
    // DrawScale is not part of the placement: it keeps its 4 when the placement is copied from B.
    A->DrawScale = 4.0f;
    A->CopyPosRotScaleFrom(B);
    EXPECT_EQ(A->Rotation, B->Rotation);
    EXPECT_EQ(A->PrimaryScale.ShearAxis, 1);
    EXPECT_EQ(A->SecondaryScale.Scale.X, 3.0f);
    EXPECT_EQ(A->DrawScale, 4.0f);
    A->InitPosRotScale();
    EXPECT_EQ(A->Location, FVector(0, 0, 0));
    EXPECT_EQ(A->Rotation, FRotator(0, 0, 0));
    EXPECT_EQ(A->PrePivot, FVector(0, 0, 0));
    EXPECT_EQ(A->PrimaryScale.Scale, FVector(1, 1, 1));
    EXPECT_EQ(A->SecondaryScale.ShearRate, 0.0f);
}

/*-----------------------------------------------------------------------------
	Availability and small defaults.
-----------------------------------------------------------------------------*/

TEST_F(ActorTest, AvailabilityByGameType)
{
    AWorldTestActor* Actor = NewTestActor(nullptr);
    // Each type's byte (-1: none).
    const INT ByteOf[] = {-1, 0, 0, 1, 2, 3, 4, 5, 6, 6, 2, 0, 0};
    // Several types share a byte: 1, 2, 11 and 12 use byte 0, 4 and 10 use byte 2, and 8 and 9 use
    // byte 6. Type 0 has no byte.
    for (INT Type = 0; Type < 13; Type++)
        EXPECT_EQ(Actor->GetKvAvailabilityPtr(Type),
                  ByteOf[Type] < 0 ? nullptr : &Actor->GameTypeExclusion[ByteOf[Type]])
            << Type;
    // A null pointer does not settle the answer by itself. Type 0 also yields null but counts as
    // available, while types outside 0 to 12 yield null and are unavailable.
    for (INT Out : {13, 14, -1, -100000})
    {
        EXPECT_EQ(Actor->GetKvAvailabilityPtr(Out), nullptr) << Out;
        EXPECT_FALSE(Actor->IsAvailableInGameType(Out)) << Out;
    }

    EXPECT_TRUE(Actor->IsAvailableInGameType(0));
    EXPECT_TRUE(Actor->IsAvailableInGameType(4));
    // One byte answers for both types that share it, so setting byte 2 closes types 4 and 10 and
    // leaves type 0 open.
    Actor->GameTypeExclusion[2] = 1;
    EXPECT_FALSE(Actor->IsAvailableInGameType(4));
    EXPECT_FALSE(Actor->IsAvailableInGameType(10));
    EXPECT_TRUE(Actor->IsAvailableInGameType(0));

    // The game options' exclusion switch (byte 22) excludes flagged actors
    // everywhere.
    UKvGameOptions* Saved = GGameOptions;
    GGameOptions = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
    GGameOptions->m_eActorGameType = 1;
    // Both the switch and the actor's flag are needed. With both set even type 0, which has no
    // exclusion byte, is refused; with the switch back at 0 the flag alone has no effect.
    Actor->bOptionExcluded = 1;
    EXPECT_FALSE(Actor->IsAvailableInGameType(0));
    GGameOptions->m_eActorGameType = 0;
    EXPECT_TRUE(Actor->IsAvailableInGameType(0));
    // The options object is global, so the earlier one is put back for the tests that follow.
    GGameOptions = Saved;
}

TEST_F(ActorTest, CopyAvailabilityCopiesTheSevenBytesOnly)
{
    AWorldTestActor* From = NewTestActor(nullptr);
    AWorldTestActor* To = NewTestActor(nullptr);
    for (INT i = 0; i < 7; i++)
        From->GameTypeExclusion[i] = (BYTE)(i + 1);
    // The source's other fields are given nonzero values so that a copy reaching beyond the seven
    // bytes would show up in the target, where they must remain 0. The bytes themselves differ
    // from each other, so a wrong order would show too.
    From->bStaticTraceable = 9;
    From->MaxSkippedTicks = 8;
    To->CopyKvAvailability(From);
    for (INT i = 0; i < 7; i++)
        EXPECT_EQ(To->GameTypeExclusion[i], i + 1);
    EXPECT_EQ(To->bStaticTraceable, 0);
    EXPECT_EQ(To->MaxSkippedTicks, 0);
}

TEST_F(ActorTest, SmallDefaults)
{
    AWorldTestActor* Actor = NewTestActor(nullptr);
    EXPECT_EQ(Actor->GetSkin(0), nullptr);
    EXPECT_EQ(Actor->GetSkin(-1), nullptr);
    Actor->Skins.AddItem((UMaterial*)Actor);
    EXPECT_EQ(Actor->GetSkin(0), (UMaterial*)Actor);
    EXPECT_EQ(Actor->GetSkin(1), nullptr);
    Actor->LightRadius = 3.0f;
    EXPECT_EQ(Actor->WorldLightRadius(), 100.0f);
    EXPECT_EQ(Actor->GetPrimitive(), nullptr); // no level, no engine
    EXPECT_FALSE(Actor->IsMovingBrush());
    auto* Query = NewTestObject<AKvAbstractCircumstantialActionQuery>();
    // Set beforehand so that the actor's own answer is visible: the query has to clear it, not
    // just leave it alone.
    Query->m_bHasAction = 1;
    Actor->KvQueryCircumstantialAction(10.0f, Query, nullptr);
    EXPECT_FALSE(Query->m_bHasAction);

    // A pawn's controller gives the view rotation.
    APawn* Pawn = NewTestObject<APawn>();
    Pawn->Rotation = FRotator(1, 2, 3);
    EXPECT_EQ(Pawn->GetViewRotation(), FRotator(1, 2, 3));
    AController* Controller = NewTestObject<AController>();
    Controller->Rotation = FRotator(4, 5, 6);
    Pawn->Controller = Controller;
    EXPECT_EQ(Pawn->GetViewRotation(), FRotator(4, 5, 6));
    EXPECT_TRUE(Actor->IsPendingKill() == 0 && !Actor->IsPendingDelete());
    // Pending delete and pending kill are separate conditions; setting the first must not make the
    // second true.
    Actor->bPendingDelete = 1;
    EXPECT_TRUE(Actor->IsPendingDelete());
    EXPECT_FALSE(Actor->IsPendingKill());
}

TEST_F(ActorTest, TickThisFrameSkipsUnseenActorsUpToTheirLimit)
{
    ALevelInfo* Level = NewLevelInfo(1);
    Level->TimeSeconds = 10.0f;
    AWorldTestActor* Actor = NewTestActor(Level);
    // Last drawn 5 seconds ago, the actor counts as unseen. With a limit of 2 it skips two ticks,
    // saving up 0.5 + 0.5 = 1.0 seconds, and the third call ticks and returns the count to 0.
    Actor->LastRenderTime = 5.0f;
    Actor->MaxSkippedTicks = 2;
    EXPECT_FALSE(Actor->TickThisFrame(0.5f));
    EXPECT_FALSE(Actor->TickThisFrame(0.5f));
    EXPECT_EQ(Actor->SkippedTickTime, 1.0f);
    EXPECT_TRUE(Actor->TickThisFrame(0.5f)); // the limit reached
    EXPECT_EQ(Actor->SkippedTickCount, 0);
    // With this flag the skip limit no longer forces a tick: a count already at 2 is skipped
    // again. Only being drawn recently, here 0.05 seconds ago, lets the actor tick.
    Actor->bTickOnlyWhenSeen = 1;
    Actor->SkippedTickCount = 2;
    EXPECT_FALSE(Actor->TickThisFrame(0.5f));
    Actor->LastRenderTime = 9.95f;
    EXPECT_TRUE(Actor->TickThisFrame(0.0f));
    // At the byte's top the count is reseeded, never wrapped to 0.
    Actor->LastRenderTime = 0.0f;
    // One more skip on a byte holding 255 would wrap to 0 and look like a fresh start. The check
    // accepts any reseeded value from 1 to 3.
    Actor->SkippedTickCount = 255;
    EXPECT_FALSE(Actor->TickThisFrame(0.1f));
    EXPECT_LE(Actor->SkippedTickCount, 3);
    EXPECT_GE(Actor->SkippedTickCount, 1);
    // The actor is still unseen and still flagged to tick only when seen, yet in this net mode it
    // ticks.
    Level->NetMode = 3;
    EXPECT_TRUE(Actor->TickThisFrame(0.1f));
    // Without a level it ticks.
    Actor->Level = nullptr;
    EXPECT_TRUE(Actor->TickThisFrame(0.1f));
}

/*-----------------------------------------------------------------------------
	Render leaves.
-----------------------------------------------------------------------------*/

namespace
{
// A room of two zones split at X = 0: zone 2 below, zone 3 above.
UModel* TwoZoneRoom(FBspBuilder& Builder)
{
    // The two zone boxes meet at X = 0 and together fill the room. The builder belongs to the
    // caller, so its record of leaf cells can still be read after the model is built.
    Builder.Room = FBox(FVector(-100, -100, -100), FVector(100, 100, 100));
    Builder.Zones.push_back({FBox(FVector(-100, -100, -100), FVector(0, 100, 100)), 2});
    Builder.Zones.push_back({FBox(FVector(0, -100, -100), FVector(100, 100, 100)), 3});
    return Builder.Build();
}
} // namespace

TEST_F(ActorTest, MeshLeavesAreFilteredByTheOwnZonesMask)
{
    ULevel* Level = NewTestObject<ULevel>();
    FBspBuilder Builder;
    UModel* Model = TwoZoneRoom(Builder);
    Level->Model = Model;
    // Zone 5 is the actor's own zone, and its mask says which zones can be seen from it. Zone 3 is
    // left out so that its leaf gets dropped; bit 70 matches no leaf in this room.
    Model->Zones[5].Connectivity.Set(2);
    Model->Zones[5].Connectivity.Set(70);

    UTestMesh* Mesh = NewTestObject<UTestMesh>();
    Mesh->Instance = NewTestObject<UMeshInstance>();

    AWorldTestActor* Actor = NewTestActor(nullptr);
    Actor->XLevel = Level;
    Actor->DrawType = DT_Mesh;
    Actor->Mesh = Mesh;
    Actor->Region.ZoneNumber = 5;
    // The update must let go of the old render data as well as collect leaves; the null check
    // after it shows that it did.
    Actor->RenderData = new FDynamicActor(Actor);
    Actor->UpdateRenderData();
    EXPECT_EQ(Actor->RenderData, nullptr);
    // The mesh's box (the unit cube about the origin) reaches one leaf of
    // each zone; only zone 2 is seen from zone 5.
    ASSERT_EQ(Actor->Leaves.Num(), 1);
    EXPECT_EQ(Model->Leaves(Actor->Leaves(0)).iZone, 2);

    // An own zone number past the model's records filters nothing; nor does
    // a leaf in a zone past them.
    Actor->Region.ZoneNumber = 200;
    Actor->UpdateRenderData();
    ASSERT_EQ(Actor->Leaves.Num(), 2);
    // The order in which leaves are collected is not relied on, so the leaf of zone 3 is looked up
    // by its zone.
    const INT ZoneThreeLeaf = Model->Leaves(Actor->Leaves(0)).iZone == 3 ? Actor->Leaves(0) : Actor->Leaves(1);
    Model->Leaves(ZoneThreeLeaf).iZone = 200;
    Actor->Region.ZoneNumber = 5;
    Actor->UpdateRenderData();
    // Both leaves remain for different reasons: one is in zone 2, which the mask allows, and the
    // other now has zone number 200, which has no record to check against.
    EXPECT_EQ(Actor->Leaves.Num(), 2);

    // Without a model or a level nothing is collected or filtered: the
    // leaves stay as they are.
    Model->Zones[5].Connectivity = FZoneBits();
    // The mask has just been emptied, so if filtering still ran it would drop the zone 2 leaf. A
    // count that stays at 2 shows that it did not.
    Level->Model = nullptr;
    Actor->UpdateRenderData();
    EXPECT_EQ(Actor->Leaves.Num(), 2);
    Actor->XLevel = nullptr;
    Actor->UpdateRenderData();
    EXPECT_EQ(Actor->Leaves.Num(), 2);
    Mesh->Instance->ConditionalDestroy();
}

TEST_F(ActorTest, LeavesOfAPointAndNothingForADestroyedActor)
{
    ULevel* Level = NewTestObject<ULevel>();
    FBspBuilder Builder;
    Level->Model = TwoZoneRoom(Builder);
    AWorldTestActor* Actor = NewTestActor(nullptr);
    Actor->XLevel = Level;
    Actor->Location = FVector(3, 4, 5);
    Actor->UpdateRenderData();
    // The one leaf holding the point.
    ASSERT_EQ(Actor->Leaves.Num(), 1);
    // Leaf cells are indexed by the same number as the model's leaves, so the cell found here is
    // the one the actor was put in, and it must contain the point (3, 4, 5).
    const FBox& Cell = Builder.LeafCells[Actor->Leaves(0)];
    EXPECT_TRUE(Cell.Min.X <= 3 && Cell.Max.X >= 3 && Cell.Min.Y <= 4 && Cell.Max.Y >= 4);
    EXPECT_EQ(Level->Model->Leaves(Actor->Leaves(0)).iZone, 3);

    Actor->bDeleteMe = 1;
    // Crossing to X = -3 would put a live actor in zone 2. The leaf still being in zone 3 shows
    // that the update did nothing once bDeleteMe was set.
    Actor->Location = FVector(-3, 4, 5);
    Actor->UpdateRenderData();
    EXPECT_EQ(Level->Model->Leaves(Actor->Leaves(0)).iZone, 3) << "a destroyed actor's leaves stay";
}

TEST_F(ActorTest, MeshInstanceBaseAnswersNeutrally)
{
    UMeshInstance* Instance = NewTestObject<UMeshInstance>();
    EXPECT_EQ(Instance->AnimGetRate(nullptr), 15.0f);
    EXPECT_EQ(Instance->AnimGetFrameCount(nullptr), 0.0f);
    EXPECT_FALSE(Instance->IsAnimating(0));
    EXPECT_EQ(Instance->GetMesh(), nullptr);
    EXPECT_EQ(Instance->AnimGetName(nullptr), FName(NAME_None));
    EXPECT_STREQ(Instance->AnimGetNotifyText(nullptr, 0), "");
    ExpectMatrixNear(Instance->MeshToWorld(), FMatrix::Identity, 0.0f);
    // Without a mesh the forwarding operations stop with a message rather
    // than follow a null mesh.
    EXPECT_NE(FatalMessage([&] { Instance->GetRenderBoundingBox(nullptr); }), "");
    EXPECT_NE(FatalMessage([&] { Instance->GetCollisionBoundingBox(nullptr); }), "");
    // The const form is the primitive's own: without an owner, the stored box.
    const UMeshInstance* Const = Instance;
    // Calling through a pointer to const picks the other overload, which needs no mesh and so
    // returns an invalid box instead of stopping.
    EXPECT_FALSE(Const->GetCollisionBoundingBox(nullptr).IsValid);
}
