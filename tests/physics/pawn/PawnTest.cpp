// The pawn: team relations and abilities, its trace filter, crouching and
// standing up, possession, its animation hooks and its natives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XnStandIns.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/XnPawn.h"
#include "script/XnStack.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnActCol.h"

namespace
{
// Hooks and event recorders both append here, so the order of entries is the order of the calls.
// It is a global because the recorders are plain functions that get no fixture. Tests clear it
// between steps to look at one call alone.
std::vector<std::string> GPawnCalls;

// A pawn standing 60 high and 20 wide by default, recording its animation
// hooks and its crouch events.
class ACrouchPawn : public APawn
{
    DECLARE_ENGINE_CLASS(ACrouchPawn, APawn, 0, PawnTest)
public:
    ACrouchPawn() {}
    void PlayWaiting() override { GPawnCalls.push_back("PlayWaiting"); }
    void PlayMoving() override { GPawnCalls.push_back("PlayMoving"); }
};
IMPLEMENT_CLASS(ACrouchPawn)


void RecordFloatEvent(UObject* Context, FFrame& Stack, void*)
{
    // Locals is read as a raw FLOAT, so this recorder fits only events whose first parameter is a
    // float. std::to_string writes six decimals and the cut keeps four characters: 30 becomes
    // "30.000000", then "30.0". A one-digit value would come out as "5.00".
    GPawnCalls.push_back(std::string(Context->GetName()) + "." + Stack.Node->GetName() + "(" +
                         std::to_string(*(FLOAT*)Stack.Locals).substr(0, 4) + ")");
}

void RecordIntEvent(UObject* Context, FFrame& Stack, void*)
{
    // The same raw read, but as an INT. Nothing is cut, so 2 is logged as "AnimEnd(2)".
    GPawnCalls.push_back(std::string(Context->GetName()) + "." + Stack.Node->GetName() + "(" +
                         std::to_string(*(INT*)Stack.Locals) + ")");
}

struct FPawnFixture : FCollisionFixture
{
    ACrouchPawn* Pawn;

    FPawnFixture()
    {
        // Runs once per process, since classes and their default objects outlive a fixture. The
        // defaults must be in place before the first pawn is spawned. They are also what later
        // tests expect back: height 60 after standing up and ROLE_SimulatedProxy after possession
        // by nothing.
        static const UBOOL Ready = [] {
            ACrouchPawn* Default = (ACrouchPawn*)ACrouchPawn::StaticClass()->GetDefaultObject();
            Default->CollisionRadius = 20;
            Default->CollisionHeight = 60;
            Default->RemoteRole = ROLE_SimulatedProxy;
            Default->bMovable = 1;
            AddLevelEvents(ACrouchPawn::StaticClass());
            AddEventStandIn(ACrouchPawn::StaticClass(), "StartCrouch", 4, &RecordFloatEvent);
            AddEventStandIn(ACrouchPawn::StaticClass(), "EndCrouch", 4, &RecordFloatEvent);
            // AnimEnd goes on both base classes, so the pawn and its controller are each recorded.
            // The object name in front of the entry tells which of them heard it.
            AddEventStandIn(APawn::StaticClass(), "AnimEnd", 4, &RecordIntEvent);
            AddEventStandIn(AController::StaticClass(), "AnimEnd", 4, &RecordIntEvent);
            return 1;
        }();
        (void)Ready;
        GPawnCalls.clear();
        Pawn = Spawn<ACrouchPawn>(FVector(0, 0, 100));
        Pawn->SetCollision(1, 1, 1);
        Pawn->bCollideWorld = 1;
        // The crouch radius equals the standing one, so crouching changes only the height, by 60 -
        // 40 = 20.
        Pawn->CrouchRadius = 20;
        Pawn->CrouchHeight = 40;
        Pawn->StandPrePivotZ = 10;
        // X and Y start away from zero so that a test can see Crouch write the whole vector and
        // not just Z.
        Pawn->PrePivot = FVector(3, 4, 10);
        // Drops whatever spawning and the setup above recorded, so a test sees only the calls it
        // causes itself.
        GPawnCalls.clear();
    }

    // Runs the native handler over the arguments the assembler wrote.
    template <class F>
    void Call(UObject* Context, const FScriptAssembler& Args, F Handler, void* Result = nullptr)
    {
        // The native reads its parameters from Stack.Code, which points straight into the
        // assembler's buffer, so Args must stay alive and unchanged during the call. A caller that
        // passes no Result gets a zeroed scratch buffer for the native to write to.
        FFrame Stack(Context);
        Stack.Code = (BYTE*)Args.Code.data();
        alignas(16) BYTE Ignored[16] = {};
        Handler(Stack, Result ? Result : Ignored);
    }
};

// Builds the parameter list for a native that takes one object. Null needs its own token,
// EX_NoObject, and the list must be closed with EndParms in both cases.
FScriptAssembler ObjectArg(const UObject* Object)
{
    FScriptAssembler A;
    if (Object)
        A.Token(EX_ObjectConst).Object(Object);
    else
        A.Token(EX_NoObject);
    A.EndParms().Token(EX_Nothing);
    return A;
}
} // namespace

TEST(Pawn, HealthTeamsAndAbilities)
{
    FPawnFixture F;
    APawn* P = F.Pawn;
    // States 0 to 3 are alive and 1 to 3 wounded, so 0 is alive and unhurt, while 4 to 6 are
    // neither alive nor wounded.
    for (BYTE State = 0; State < 7; State++)
    {
        P->HealthState = State;
        EXPECT_EQ(P->IsAlive() != 0, State <= 3) << (INT)State;
        EXPECT_EQ(P->IsWounded() != 0, State >= 1 && State <= 3) << (INT)State;
    }

    APawn* Other = F.Spawn<ACrouchPawn>(FVector(500, 0, 100));
    P->Team = Other->Team = 5;
    // With both masks empty, only the equal team number can make the two friends.
    P->FriendTeamMask = P->EnemyTeamMask = 0;
    EXPECT_TRUE(P->IsFriend(Other));
    EXPECT_FALSE(P->IsEnemy(Other));
    P->EnemyTeamMask = 1u << 5;
    EXPECT_TRUE(P->IsFriend(Other));
    // The result is the masked bit, 1 << 5 = 32, and not 1, so callers must test it against zero.
    // The pawns still share a team, so they are friend and enemy at once.
    EXPECT_EQ(P->IsEnemy(Other), 32u);
    EXPECT_FALSE(P->IsNeutral(Other));
    // Team 37 is bit 5; a negative team its low five bits too.
    Other->Team = 37;
    P->FriendTeamMask = 0;
    // Friendship by equal team compares the whole number, and 37 is not 5. The mask lookup uses 37
    // & 31 = 5, so the enemy bit still matches.
    EXPECT_FALSE(P->IsFriend(Other));
    EXPECT_EQ(P->IsEnemy(Other), 32u);
    P->FriendTeamMask = 1u << 5;
    EXPECT_TRUE(P->IsFriend(Other));
    // In two's complement the low five bits of -27 are 00101, which is 5 again.
    Other->Team = -27;
    EXPECT_TRUE(P->IsFriend(Other));
    P->FriendTeamMask = P->EnemyTeamMask = 0;
    Other->Team = 6;
    EXPECT_TRUE(P->IsNeutral(Other));

    // The natives: None is false; IsEnemy writes the masked bit.
    Other->Team = 5;
    P->EnemyTeamMask = 1u << 5;
    // Starts at a value no native here should return, so one that fails to write its result is
    // noticed.
    DWORD Result = 7;
    F.Call(P, ObjectArg(Other), [&](FFrame& S, void* R) { P->execIsEnemy(S, R); }, &Result);
    EXPECT_EQ(Result, 32u);
    for (auto Native : {&APawn::execIsEnemy, &APawn::execIsFriend, &APawn::execIsNeutral})
    {
        Result = 7;
        F.Call(P, ObjectArg(nullptr), [&](FFrame& S, void* R) { (P->*Native)(S, R); }, &Result);
        EXPECT_EQ(Result, 0u);
    }

    // Abilities: every one gives 891, none 256; without a controller the
    // controller's abilities are left out.
    P->bCanWalk = P->bCanFly = P->bCanJump = P->bCanClimbLadders = 1;
    // The sum is 331. The 256 in it belongs to no ability: it remains below when every flag is
    // cleared.
    EXPECT_EQ(P->calcMoveFlags(), 1 + 2 + 8 + 64 + 256);
    APlayerController* C = F.Spawn<APlayerController>();
    C->bCanOpenDoors = C->bCanDoSpecial = C->bIsPlayer = 1;
    P->Controller = C;
    // The three controller flags together add 891 - 331 = 560.
    EXPECT_EQ(P->calcMoveFlags(), 891);
    P->bCanWalk = P->bCanFly = P->bCanJump = P->bCanClimbLadders = 0;
    C->bCanOpenDoors = C->bCanDoSpecial = C->bIsPlayer = 0;
    EXPECT_EQ(P->calcMoveFlags(), 256);
}

TEST(Pawn, TraceFilter)
{
    FPawnFixture F;
    APawn* P = F.Pawn;
    struct FCase
    {
        DWORD Flags;
        BYTE PawnType, HealthState;
        UBOOL bSpecial, bStaticMesh;
        UBOOL Expected;
    };
    // The rows also show which rule comes first. A dead pawn is refused under TRACE_NoTriggers
    // even with TRACE_Pawns set, yet passes with TRACE_Pawns alone. TRACE_Projectors likewise
    // ignores the pawn bit and looks at bBlockSpecialTraces.
    const FCase Cases[] = {
        {TRACE_NoTriggers, 0, 0, 0, 0, 1},                       // a live pawn without bit 0
        {TRACE_NoTriggers | TRACE_Pawns, 1, 0, 0, 0, 0},         // never kind 1
        {TRACE_NoTriggers | TRACE_Pawns, 0, 4, 0, 0, 0},         // never the dead
        {TRACE_Projectors | TRACE_Pawns, 0, 0, 0, 0, 0},         // only bBlockSpecialTraces
        {TRACE_Projectors, 0, 0, 1, 0, 1},
        {TRACE_AllHits, 0, 0, 0, 1, 1},                          // a static-mesh pawn
        {TRACE_AllHits, 0, 0, 0, 0, 0},
        {TRACE_AllHits | TRACE_Pawns, 0, 0, 0, 0, 1},
        {TRACE_Pawns, 0, 4, 0, 0, 1},                            // else bit 0
        {TRACE_Others, 0, 0, 0, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        P->PawnType = Case.PawnType;
        P->HealthState = Case.HealthState;
        P->bBlockSpecialTraces = Case.bSpecial;
        // Mesh and DrawType are set together for each row, so nothing is left over from the row
        // before.
        P->StaticMesh = Case.bStaticMesh ? (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass())
                                         : nullptr;
        P->DrawType = Case.bStaticMesh ? DT_StaticMesh : DT_Mesh;
        EXPECT_EQ(P->ShouldTrace(nullptr, Case.Flags) != 0, Case.Expected != 0) << std::hex << Case.Flags;
    }
    P->StaticMesh = nullptr;
    // Only pawns' traces see a bOnlyAffectPawns pawn.
    P->bOnlyAffectPawns = 1;
    // The last row left the pawn alive and of kind 0, so TRACE_Pawns alone would let it through
    // and only the source decides. A null source is not held back by the flag either.
    ALevelTestActor* Source = F.Spawn();
    EXPECT_FALSE(P->ShouldTrace(Source, TRACE_Pawns));
    EXPECT_TRUE(P->ShouldTrace(F.Spawn<ACrouchPawn>(FVector(500, 0, 0)), TRACE_Pawns));
    EXPECT_TRUE(P->ShouldTrace(nullptr, TRACE_Pawns));
}

TEST(Pawn, CrouchAndStandUp)
{
    FPawnFixture F;
    ACrouchPawn* P = F.Pawn;
    // The height drops by 20 and the centre with it, from 100 to 80, so the bottom stays at 100 -
    // 60 = 80 - 40 = 40. PrePivot Z rises by the same 20, from 10 to 30, which keeps location plus
    // pivot at 110.
    P->Crouch(0);
    EXPECT_EQ(P->CollisionHeight, 40.0f);
    EXPECT_EQ(P->Location, FVector(0, 0, 80));
    EXPECT_EQ(P->PrePivot, FVector(0, 0, 30));
    EXPECT_TRUE(P->bIsCrouched);
    EXPECT_TRUE(P->bCollisionChanged);
    EXPECT_TRUE(P->IsCrouched());
    EXPECT_EQ(GPawnCalls, std::vector<std::string>{std::string(P->GetName()) + ".StartCrouch(30.0)"});
    // Already at the crouch size: nothing.
    GPawnCalls.clear();
    P->Crouch(0);
    EXPECT_TRUE(GPawnCalls.empty());
    EXPECT_EQ(P->Location, FVector(0, 0, 80));

    // The reverse step: the centre goes up by 20 and PrePivot Z returns to StandPrePivotZ. X and Y
    // stay 0, as the 3 and 4 from before the crouch are not kept. EndCrouch gets the height
    // difference, 20, while StartCrouch got 30.
    P->UnCrouch(0);
    EXPECT_EQ(P->CollisionHeight, 60.0f);
    EXPECT_EQ(P->Location, FVector(0, 0, 100));
    EXPECT_EQ(P->PrePivot, FVector(0, 0, 10));
    EXPECT_FALSE(P->bIsCrouched);
    EXPECT_FALSE(P->IsCrouched());
    EXPECT_EQ(GPawnCalls, std::vector<std::string>{std::string(P->GetName()) + ".EndCrouch(20.0)"});
}

TEST(Pawn, StandingUpGivesBackTheScratchMemoryOfItsRoomTest)
{
    // Outside a level tick nothing else would release it.
    FPawnFixture F;
    F.Pawn->Crouch(0);
    // Puts an actor near the pawn for the room test to meet. It is not made blocking, so the pawn
    // can still stand up.
    F.Collider(FVector(40, 0, 100), 30, 20);
    // Position and chunk list are both compared, because an allocation may move the cursor or add
    // a chunk.
    const BYTE* const Top = GMem.Cursor;
    const FMemStack::FTaggedMemory* const Chunk = GMem.Chunks;
    F.Pawn->UnCrouch(0);
    EXPECT_FALSE(F.Pawn->bIsCrouched);
    EXPECT_EQ(GMem.Cursor, Top);
    EXPECT_EQ(GMem.Chunks, Chunk);
}

TEST(Pawn, StandingUpUnderACeilingStaysCrouched)
{
    FPawnFixture F;
    ACrouchPawn* P = F.Pawn;
    APlayerController* C = F.Spawn<APlayerController>();
    P->Controller = C;
    P->Crouch(0);
    // A blocking actor just above the crouched head, in the way standing.
    ALevelTestActor* Ceiling = F.Collider(FVector(0, 0, 150), 30, 20);
    Ceiling->SetCollision(1, 1, 1);
    GPawnCalls.clear();
    // Both wishes are cleared first, so finding them set afterwards shows that the failed attempt
    // turned them back on. Size, place and pivot must also be as they were before the attempt.
    P->bWantsToCrouch = 0;
    C->bDuckInput = 0;
    P->UnCrouch(0);
    EXPECT_EQ(P->CollisionHeight, 40.0f);
    EXPECT_EQ(P->CollisionRadius, 20.0f);
    EXPECT_EQ(P->Location, FVector(0, 0, 80));
    EXPECT_EQ(P->PrePivot, FVector(0, 0, 30));
    EXPECT_TRUE(P->bIsCrouched);
    EXPECT_TRUE(P->bWantsToCrouch);
    EXPECT_EQ(C->bDuckInput, 1);
    EXPECT_TRUE(GPawnCalls.empty());

    // An AI's pawn sets nothing.
    P->Controller = F.Spawn<ALevelTestAI>();
    P->bWantsToCrouch = 0;
    P->UnCrouch(0);
    EXPECT_TRUE(P->bIsCrouched);
    EXPECT_FALSE(P->bWantsToCrouch);

    // Client simulation: no room test, no flag, no event.
    P->UnCrouch(1);
    EXPECT_EQ(P->CollisionHeight, 60.0f);
    EXPECT_EQ(P->Location, FVector(0, 0, 100));
    EXPECT_EQ(P->PrePivot, FVector(0, 0, 10));
    EXPECT_TRUE(P->bIsCrouched);
    // Reset by hand because the simulated call left it set. The simulated crouch then has to leave
    // it at 0.
    P->bIsCrouched = 0;
    P->Crouch(1);
    EXPECT_EQ(P->Location, FVector(0, 0, 80));
    EXPECT_FALSE(P->bIsCrouched);
    EXPECT_TRUE(GPawnCalls.empty());

    // Without a collision hash there is room.
    F.Level->Hash = nullptr;
    // The pawn has the crouched size but bIsCrouched is 0, so standing up does not depend on that
    // flag. The one recorded call is the end event.
    P->UnCrouch(0);
    EXPECT_EQ(P->CollisionHeight, 60.0f);
    EXPECT_EQ(GPawnCalls.size(), 1u);
}

TEST(Pawn, Possession)
{
    FPawnFixture F;
    ACrouchPawn* P = F.Pawn;
    APlayerController* C = F.Spawn<APlayerController>();
    C->PlayerReplicationInfo = F.Spawn<APlayerReplicationInfo>();
    C->PlayerReplicationInfo->PlayerName = "Alpha";
    // With NetMode 1 a player's pawn changes from simulated to autonomous proxy; the second
    // possession below runs with NetMode 0 for contrast.
    F.Info->NetMode = 1;
    P->RemoteRole = ROLE_SimulatedProxy;
    F.Call(P, ObjectArg(C), [&](FFrame& S, void* R) { P->execPawnPossessedBy(S, R); });
    EXPECT_EQ(P->Controller, C);
    EXPECT_EQ(P->NetPriority, 3.0f);
    EXPECT_EQ(P->RemoteRole, ROLE_AutonomousProxy);
    EXPECT_EQ(P->PlayerReplicationInfo, C->PlayerReplicationInfo);
    EXPECT_STREQ(*P->PlayerName, "Alpha");
    EXPECT_EQ(P->Owner, C);
    EXPECT_EQ(GPawnCalls, (std::vector<std::string>{"PlayWaiting", "PlayMoving"}));

    // A controller that animates the pawn itself: no animation calls;
    // NetMode 0 keeps the remote role.
    GPawnCalls.clear();
    F.Info->NetMode = 0;
    // Neither the class default nor the autonomous role, so a change to either would show.
    P->RemoteRole = ROLE_DumbProxy;
    C->bControlAnimations = 1;
    P->PawnPossessedBy(C);
    EXPECT_EQ(P->RemoteRole, ROLE_DumbProxy);
    EXPECT_TRUE(GPawnCalls.empty());

    // None, or no controller at all: nothing copied, the class's remote role.
    for (UObject* NotAController : {(UObject*)nullptr, (UObject*)F.Spawn()})
    {
        GPawnCalls.clear();
        // Both fields are set away from the expected outcome: the priority of 3 has to be written
        // by the call, and the replication info has to stay empty.
        P->PlayerReplicationInfo = nullptr;
        P->NetPriority = 1.0f;
        P->PawnPossessedBy(NotAController);
        EXPECT_EQ(P->Controller, nullptr);
        EXPECT_EQ(P->NetPriority, 3.0f);
        EXPECT_EQ(P->PlayerReplicationInfo, nullptr);
        EXPECT_EQ(P->RemoteRole, ROLE_SimulatedProxy);
        EXPECT_EQ(P->Owner, nullptr);
        EXPECT_EQ(GPawnCalls, (std::vector<std::string>{"PlayWaiting", "PlayMoving"}));
    }

    // Setting the walking flag to what it is changes nothing.
    GPawnCalls.clear();
    P->bIsWalking = 1;
    auto SetWalking = [&](BYTE Walk) {
        FScriptAssembler A;
        A.Token(Walk ? EX_True : EX_False).EndParms().Token(EX_Nothing);
        F.Call(P, A, [&](FFrame& S, void* R) { P->execNativeSetWalking(S, R); });
    };
    SetWalking(1);
    EXPECT_TRUE(GPawnCalls.empty());
    // A real change of the flag runs the animation hooks again, which gives two entries. The pawn
    // has no controller at this point that could suppress them.
    SetWalking(0);
    EXPECT_FALSE(P->bIsWalking);
    EXPECT_EQ(GPawnCalls.size(), 2u);
}

TEST(Pawn, AnimEndGoesToAListeningControllerFirst)
{
    FPawnFixture F;
    ACrouchPawn* P = F.Pawn;
    ALevelTestAI* C = F.Spawn<ALevelTestAI>();
    P->Controller = C;
    P->NotifyAnimEnd(2);
    EXPECT_EQ(GPawnCalls, std::vector<std::string>{std::string(C->GetName()) + ".AnimEnd(2)"});

    // A controller not probing "AnimEnd" (probe 324): the pawn hears it;
    // a pawn not probing it either: nobody.
    const QWORD AnimEndBit = (QWORD)1 << (324 - 300);
    // An assertion, because the next line dereferences the state frame.
    ASSERT_TRUE(C->GetStateFrame());
    C->GetStateFrame()->ProbeMask &= ~AnimEndBit;
    GPawnCalls.clear();
    P->NotifyAnimEnd(3);
    EXPECT_EQ(GPawnCalls, std::vector<std::string>{std::string(P->GetName()) + ".AnimEnd(3)"});
    ASSERT_TRUE(P->GetStateFrame());
    P->GetStateFrame()->ProbeMask &= ~AnimEndBit;
    GPawnCalls.clear();
    P->NotifyAnimEnd(3);
    EXPECT_TRUE(GPawnCalls.empty());
}

TEST(Pawn, MovementChannelsFreezeOneCallAfterTheirAlphaIsZero)
{
    FPawnFixture F;
    ACrouchPawn* P = F.Pawn;
    // No skeletal instance: nothing happens.
    P->ZeroMovementAlpha(0, 4, 0.5f);

    // Four channels at rate 1, frame 0.5.
    USkeletalMeshInstance* Instance =
        (USkeletalMeshInstance*)UObject::StaticConstructObject(USkeletalMeshInstance::StaticClass());
    P->MeshInstance = Instance;
    // Zeroed channels start with alpha 0. Rate and frame are then made nonzero so that freezing a
    // channel is visible.
    Instance->Channels.AddZeroed(4);
    for (MeshAnimChannel& C : Instance->Channels)
        C.Rate = C.SequenceRate = 1.0f, C.Frame = 0.5f;
    Instance->Channels(1).BlendAlpha = 0.8f;
    Instance->Channels(2).BlendAlpha = 0.3f;
    Instance->Channels(3).BlendAlpha = 1.0f;
    // The range covers channels 1 and 2; the end, 3, is excluded. Each alpha drops by 0.5 and
    // stops at zero: 0.8 becomes 0.3, and 0.3 becomes 0.
    P->ZeroMovementAlpha(1, 3, 0.5f);
    EXPECT_FLOAT_EQ(Instance->GetBlendAlpha(1), 0.3f);
    EXPECT_FLOAT_EQ(Instance->GetBlendAlpha(2), 0.0f);
    EXPECT_EQ(Instance->GetBlendAlpha(3), 1.0f);
    // Channel 1 reaches zero here but keeps its rate. Only a call that finds the alpha already at
    // zero stops the channel, which is what the third call does.
    P->ZeroMovementAlpha(1, 3, 0.5f);
    EXPECT_EQ(Instance->GetBlendAlpha(1), 0.0f);
    EXPECT_EQ(Instance->Channels(1).Rate, 1.0f);
    P->ZeroMovementAlpha(1, 3, 0.5f);
    for (INT Channel : {1, 2})
    {
        EXPECT_EQ(Instance->Channels(Channel).Rate, 0.0f);
        EXPECT_EQ(Instance->Channels(Channel).Frame, 0.0f);
    }
    EXPECT_EQ(Instance->Channels(0).Rate, 1.0f);
    EXPECT_EQ(Instance->Channels(3).Rate, 1.0f);
}

TEST(Pawn, NoiseIsHeardOnlyWithAnInstigatorOffAClient)
{
    FPawnFixture F;
    ACrouchPawn* P = F.Pawn;
    auto MakeNoise = [&] {
        FScriptAssembler A;
        A.Token(EX_FloatConst).Float(0.75f).Token(EX_ByteConst).Byte(2).Token(EX_ByteConst).Byte(1).EndParms().Token(EX_Nothing);
        F.Call(P, A, [&](FFrame& S, void* R) { P->execMakeNoise(S, R); });
    };
    // The hearing check keeps the noise on its instigator's record.
    P->Controller = (AAIController*)UObject::StaticConstructObject(AAIController::StaticClass());
    MakeNoise();
    EXPECT_EQ(P->NoiseLoudness, 0.0f);
    // The pawn is its own instigator, so the noise can be read back from the same object.
    P->Instigator = P;
    MakeNoise();
    EXPECT_EQ(P->NoiseLoudness, 0.75f);
    EXPECT_EQ(P->NoiseType, 2);
    // The record is wiped and its time moved back, so the earlier noise cannot be mistaken for a
    // new one when NetMode 3 is tried.
    P->NoiseLoudness = 0.0f;
    P->NoiseTime = -10.0f;
    F.Info->NetMode = 3;
    MakeNoise();
    EXPECT_EQ(P->NoiseLoudness, 0.0f);
    P->Controller = nullptr;
}

TEST(Pawn, DestroyDropsItsPawnListRecords)
{
    FPawnFixture F;
    ACrouchPawn* P = F.Pawn;
    APawn* Other = F.Spawn<ACrouchPawn>(FVector(500, 0, 100));
    // Two neighbouring entries and one at the end: a removal loop that skips the entry after a
    // removed one, or stops early, would leave a record behind.
    for (APawn* Entry : {(APawn*)P, (APawn*)P, Other, (APawn*)P})
        F.Level->PawnList.AddItem(FPawnListEntry{Entry, 0, 0});
    F.Level->DestroyActor(P);
    // Must hold before the list is indexed on the next line.
    ASSERT_EQ(F.Level->PawnList.Num(), 1);
    EXPECT_EQ(F.Level->PawnList(0).Pawn, Other);
}
