// The player controller: saved-move replay, walking from the sticks, turn
// shaping, autonomous and server moves, aim assistance and the view target.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnInput.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "tests/fixtures/EventStandIns.h"
#include "script/XnNative.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// A player controller that records the walking state's move.
class APlayerTestController : public APlayerController
{
    DECLARE_ENGINE_CLASS(APlayerTestController, APlayerController, 0, LevelTest)
public:
    std::vector<FLOAT> NativeMoves;
    APlayerTestController() {}
    void NativeProcessMoveImpl(FLOAT DeltaTime, FVector, FRotator) override { NativeMoves.push_back(DeltaTime); }
};

// A level whose line checks the test answers.
class UPlayerTestLevel : public UScriptedLevel
{
    DECLARE_ENGINE_CLASS(UPlayerTestLevel, UScriptedLevel, 0, LevelTest)
public:
    std::function<UBOOL(FCheckResult&, AActor*, const FVector&, const FVector&, DWORD)> Line;
    UPlayerTestLevel() {}
    UBOOL SingleLineCheck(FCheckResult& Hit, AActor* Source, const FVector& End, const FVector& Start, DWORD Flags,
                          FVector) override
    {
        LineChecks++;
        return Line ? Line(Hit, Source, End, Start, Flags) : 1;
    }
};

// A skeletal mesh handing out one instance that knows the head bone.
class UHeadBoneInstance : public USkeletalMeshInstance
{
    DECLARE_ENGINE_CLASS(UHeadBoneInstance, USkeletalMeshInstance, 0, LevelTest)
public:
    UHeadBoneInstance() {}
    INT MatchRefBone(FName Bone) override { return Bone == FName("Kv PonyTail1") ? 3 : -1; }
    FCoords GetBoneCoords(DWORD Bone, INT) override
    {
        FCoords C = GMath.IdentityCoords;
        C.Origin = FVector(7, 8, (FLOAT)Bone);
        return C;
    }
};
class UHeadBoneMesh : public USkeletalMesh
{
    DECLARE_ENGINE_CLASS(UHeadBoneMesh, USkeletalMesh, 0, LevelTest)
public:
    UMeshInstance* Instance = nullptr;
    UHeadBoneMesh() {}
    UMeshInstance* MeshGetInstance(const AActor*) override { return Instance; }
};

// A player that is no viewport.
class UPlayerTestNonViewport : public UPlayer
{
    DECLARE_ENGINE_CLASS(UPlayerTestNonViewport, UPlayer, 0, LevelTest)
public:
    UPlayerTestNonViewport() {}
    using UPlayer::Serialize;
    void Serialize(const char*, EName) override {}
    void ReadInput(FLOAT) override {}
};
} // namespace

IMPLEMENT_CLASS(APlayerTestController)
IMPLEMENT_CLASS(UPlayerTestLevel)
IMPLEMENT_CLASS(UHeadBoneInstance)
IMPLEMENT_CLASS(UHeadBoneMesh)
IMPLEMENT_CLASS(UPlayerTestNonViewport)

namespace
{
// The parameters of "ProcessMove", and what the controller was doing then.
struct FProcessMoveParms
{
    FLOAT DeltaTime;
    FVector NewAccel;
    FRotator DeltaRot;
};
struct FProcessMove : FProcessMoveParms
{
    UBOOL bUpdating;
    BYTE bRun, bDuck;
};
std::vector<std::string> GPlayerEvents;
std::vector<FProcessMove> GProcessMoves;
FLOAT GEyeHeight = 50.0f;

void OnPlayerInput(UObject*, FFrame&, void*) { GPlayerEvents.push_back("PlayerInput"); }
void OnPlayerMove(UObject*, FFrame&, void*) { GPlayerEvents.push_back("PlayerMove"); }
void OnProcessMove(UObject* Self, FFrame& Stack, void*)
{
    GPlayerEvents.push_back("ProcessMove");
    const APlayerController* PC = (APlayerController*)Self;
    GProcessMoves.push_back({EventParms<FProcessMoveParms>(Stack), PC->bUpdating, PC->bRun, PC->bDuck});
}
void OnEyePosition(UObject*, FFrame& Stack, void*) { EventParms<FVector>(Stack) = FVector(3, 4, GEyeHeight); }

struct FPlayerFixture : FLevelFixture
{
    UPlayerTestLevel* Lines;
    APlayerTestController* PC;
    ALevelTestPawn* Pawn;
    UPlayerInput* Input;
    AGameInfo* Game;
    UKvGameplaySettings* Settings;
    UKvGameplaySettings* SavedSettings;

    FPlayerFixture() : FLevelFixture(UPlayerTestLevel::StaticClass())
    {
        static const UBOOL Events = [] {
            for (UClass* Class : {ASavedMove::StaticClass(), AGameReplicationInfo::StaticClass()})
            {
                AddLevelEvents(Class);
                ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
            }
            AddEventStandIn(UPlayerInput::StaticClass(), "PlayerInput", 4, &OnPlayerInput);
            AddEventStandIn(APlayerTestController::StaticClass(), "PlayerMove", 4, &OnPlayerMove);
            AddEventStandIn(APlayerTestController::StaticClass(), "ProcessMove", (INT)sizeof(FProcessMoveParms),
                            &OnProcessMove);
            AddEventStandIn(ALevelTestPawn::StaticClass(), "EyePosition", 12, &OnEyePosition);
            return 1;
        }();
        (void)Events;
        GPlayerEvents.clear();
        GProcessMoves.clear();
        GEyeHeight = 50.0f;
        Lines = (UPlayerTestLevel*)Level;
        PC = Spawn<APlayerTestController>();
        Pawn = Spawn<ALevelTestPawn>(FVector(0, 0, 100));
        PC->Pawn = Pawn;
        Pawn->Controller = PC;
        PC->bMovable = Pawn->bMovable = 1;
        Input = (UPlayerInput*)UObject::StaticConstructObject(UPlayerInput::StaticClass(), PC);
        PC->PlayerInput = Input;
        PC->Player = NewBareObject<UNullViewport>("PlayerViewport");
        Game = Spawn<AGameInfo>();
        Info->Game = Game;
        SavedSettings = GGameplaySettings;
        Settings = NewTestObject<UKvGameplaySettings>();
        GGameplaySettings = Settings;
    }
    ~FPlayerFixture()
    {
        GGameplaySettings = SavedSettings;
        GStrafeJoystick = GMoveJoystick = 0.0f;
    }

    ASavedMove* SavedMove(FLOAT TimeStamp, FLOAT Delta, FVector Accel, UBOOL bRun, UBOOL bDuck)
    {
        ASavedMove* Move = Spawn<ASavedMove>();
        Move->TimeStamp = TimeStamp;
        Move->Delta = Delta;
        Move->Acceleration = Accel;
        Move->bRun = bRun;
        Move->bDuck = bDuck;
        return Move;
    }
    // Puts the controller in a state of that name.
    void EnterState(const char* Name)
    {
        UState* State =
            (UState*)UObject::StaticConstructObject(UState::StaticClass(), PC->GetClass(), FName(Name));
        PC->GetStateFrame()->StateNode = State;
    }
};

void ExpectVector(const FVector& Got, const FVector& Want, FLOAT Tolerance = 1e-3f)
{
    EXPECT_NEAR(Got.X, Want.X, Tolerance);
    EXPECT_NEAR(Got.Y, Want.Y, Tolerance);
    EXPECT_NEAR(Got.Z, Want.Z, Tolerance);
}
} // namespace

TEST(PlayerTick, CorrectionDropsAcknowledgedMovesAndReplaysTheRest)
{
    FPlayerFixture F;
    ASavedMove* Move1 = F.SavedMove(1.0f, 0.1f, FVector(1, 0, 0), 1, 0);
    ASavedMove* Move2 = F.SavedMove(2.0f, 0.2f, FVector(2, 0, 0), 1, 1);
    ASavedMove* Move3 = F.SavedMove(3.0f, 0.3f, FVector(3, 0, 0), 0, 1);
    Move1->NextMove = Move2;
    Move2->NextMove = Move3;
    F.PC->SavedMoves = Move1;
    F.PC->CurrentTimeStamp = 2.0f;
    F.PC->bUpdatePosition = 1;
    F.PC->bRun = 1;
    F.PC->bDuck = 0;

    F.PC->PlayerTick(0.05f);

    EXPECT_EQ(GPlayerEvents, (std::vector<std::string>{"PlayerInput", "ProcessMove", "PlayerMove"}));
    ASSERT_EQ(GProcessMoves.size(), 1u);
    EXPECT_FLOAT_EQ(GProcessMoves[0].DeltaTime, 0.3f);
    ExpectVector(GProcessMoves[0].NewAccel, FVector(3, 0, 0));
    EXPECT_EQ(GProcessMoves[0].DeltaRot, FRotator(0, 0, 0));
    EXPECT_TRUE(GProcessMoves[0].bUpdating);
    EXPECT_EQ(F.PC->SavedMoves, Move3);
    EXPECT_EQ(Move3->NextMove, nullptr);
    EXPECT_EQ(F.PC->FreeMoves, Move2);
    EXPECT_EQ(Move2->NextMove, Move1);
    for (ASavedMove* Freed : {Move1, Move2})
    {
        EXPECT_EQ(Freed->TimeStamp, 0.0f);
        EXPECT_EQ(Freed->Delta, 0.0f);
        EXPECT_EQ(Freed->Acceleration, FVector(0, 0, 0));
        EXPECT_FALSE(Freed->bRun || Freed->bDuck);
    }
    EXPECT_FALSE(F.PC->bUpdatePosition || F.PC->bUpdating);
    EXPECT_EQ(F.PC->bRun, 1);
    EXPECT_EQ(F.PC->bDuck, 0);

    // Without a correction only the two events.
    GPlayerEvents.clear();
    F.PC->PlayerTick(0.05f);
    EXPECT_EQ(GPlayerEvents, (std::vector<std::string>{"PlayerInput", "PlayerMove"}));
}

TEST(HandleWalking, StickDeflectionDecidesRunningAndIntensity)
{
    struct
    {
        FLOAT Strafe, Forward, Threshold;
        BYTE bRun, Intensity;
    } Cases[] = {
        {0.6f, 0.6f, 0.9f, 1, 255},  // both at least 0.5 runs whatever the threshold
        {0.3f, 0.0f, 0.6f, 0, 127},  // below the threshold: walks, intensity 255 x 0.5
        {-0.3f, 0.0f, 0.6f, 0, 127}, // deflection counts either way
        {0.3f, 0.7f, 0.6f, 1, 255},  // one axis past the threshold runs
        {0.0f, 0.0f, 0.6f, 0, 0},
        {0.0f, 0.0f, 0.0f, 1, 255}, // a zero threshold never walks (no division)
    };
    for (const auto& Case : Cases)
    {
        FPlayerFixture F;
        F.Settings->WalkThreshold = Case.Threshold;
        GStrafeJoystick = Case.Strafe;
        GMoveJoystick = Case.Forward;
        F.PC->HandleWalking();
        EXPECT_EQ(F.PC->bRun, Case.bRun) << Case.Strafe << " " << Case.Forward;
        EXPECT_EQ(F.Pawn->AnalogWalkRate, Case.Intensity) << Case.Strafe << " " << Case.Forward;
        EXPECT_EQ(F.Pawn->bIsWalking, !Case.bRun);
    }
}

TEST(HandleWalking, SticksFrozenOrNotLocalOrOwnedByTheController)
{
    FPlayerFixture F;
    F.Settings->WalkThreshold = 0.6f;
    GStrafeJoystick = 0.3f;

    // The game's per-controller sticks replace the pad's.
    F.Game->bPerControllerSticks = 1;
    F.PC->aStrafeStick = 0.9f;
    F.PC->aMoveStick = 0.9f;
    F.PC->HandleWalking();
    EXPECT_EQ(F.PC->bRun, 1);

    // Without a game info (a client) the pad's sticks count.
    F.Info->Game = nullptr;
    F.PC->HandleWalking();
    EXPECT_EQ(F.PC->bRun, 0);
    EXPECT_EQ(F.Pawn->AnalogWalkRate, 127);

    // Frozen: nothing changes.
    F.PC->bNoWalkUpdate = 1;
    F.PC->bRun = 1;
    F.Pawn->AnalogWalkRate = 9;
    F.PC->HandleWalking();
    EXPECT_EQ(F.PC->bRun, 1);
    EXPECT_EQ(F.Pawn->AnalogWalkRate, 9);
    EXPECT_TRUE(F.Pawn->bIsWalking);

    // Not a local player: only the walking flag follows bRun.
    F.PC->bNoWalkUpdate = 0;
    F.PC->Player = nullptr;
    F.PC->HandleWalking();
    EXPECT_EQ(F.Pawn->AnalogWalkRate, 9);
    EXPECT_FALSE(F.Pawn->bIsWalking);
}

TEST(TurnShaping, FrameScalingRampHoldAndRelease)
{
    FPlayerFixture F;
    const FLOAT Frame = 1.0f / 60.0f;
    F.Input->TurnMax = 200.0f;
    F.PC->InputSensitivity = 2.0f;
    auto Step = [&](FLOAT Turn, FLOAT DeltaTime = 1.0f / 60.0f, FLOAT Cross = 0.0f) {
        F.PC->aTurn = Turn;
        F.PC->aCrossAxis = Cross;
        F.PC->aLookUp = 10.0f;
        F.PC->aSideAxis = 4.0f;
        F.Input->DealWithPlayerInputEvent(DeltaTime);
    };

    // At 60 frames a second the factor is exactly 1; at 30 it is 2.
    Step(0.0f);
    EXPECT_EQ(F.PC->aSideAxis, 4.0f);
    EXPECT_EQ(F.PC->aLookUp, -20.0f);
    Step(0.0f, 2.0f * Frame);
    EXPECT_FLOAT_EQ(F.PC->aSideAxis, 8.0f);
    EXPECT_FLOAT_EQ(F.PC->aLookUp, -40.0f);

    // Turning right from rest: the ramp reaches 1 in 20 frames.
    INT Frames = 0;
    while (F.Input->TurnRamp < 1.0f && Frames < 40)
    {
        Step(50.0f);
        Frames++;
    }
    EXPECT_EQ(Frames, 20);
    EXPECT_EQ(F.Input->TurnDirection, 1);
    EXPECT_EQ(F.Input->TurnHold, 0.0f);   // 100 is not beyond 0.9 x TurnMax: no hold
    EXPECT_FLOAT_EQ(F.PC->aTurn, 100.0f); // 50 x sensitivity 2 x (ramp 1 + hold 0)

    // A full turn holds, only with little cross axis.
    Step(91.0f);
    EXPECT_FLOAT_EQ(F.Input->TurnHold, Frame);
    EXPECT_FLOAT_EQ(F.PC->aTurn, 182.0f * (1.0f + Frame));
    Step(91.0f, Frame, 20.0f);
    EXPECT_EQ(F.Input->TurnHold, 0.0f);

    // Reversing clears ramp and hold at once; the left ramp then grows.
    Step(50.0f);
    Step(-50.0f);
    EXPECT_EQ(F.Input->TurnRamp, 0.0f);
    EXPECT_EQ(F.Input->TurnHold, 0.0f);
    EXPECT_EQ(F.Input->TurnDirection, -1);
    EXPECT_EQ(F.PC->aTurn, 0.0f);
    Step(-50.0f);
    EXPECT_FLOAT_EQ(F.Input->TurnRamp, 3.0f * Frame);
    while (F.Input->TurnRamp < 1.0f)
        Step(-50.0f);
    // A left hold needs more than 0.95 of the full turn.
    Step(-94.0f);
    EXPECT_EQ(F.Input->TurnHold, 0.0f);
    Step(-96.0f);
    EXPECT_FLOAT_EQ(F.Input->TurnHold, Frame);

    // Released, the ramp falls from 1 to 0 in 10 frames (1/6 s).
    Frames = 0;
    while (F.Input->TurnRamp > 0.0f && Frames < 40)
    {
        Step(0.0f);
        Frames++;
    }
    EXPECT_EQ(Frames, 10);
    EXPECT_EQ(F.Input->TurnHold, 0.0f);
}

TEST(TurnShaping, AnInputObjectOutsideAPlayerControllerDoesNothing)
{
    FPlayerFixture F;
    UPlayerInput* Loose = NewTestObject<UPlayerInput>();
    F.PC->aTurn = 5.0f;
    Loose->DealWithPlayerInputEvent(1.0f / 60.0f);
    EXPECT_EQ(F.PC->aTurn, 5.0f);
    EXPECT_EQ(Loose->TurnDirection, 0);
}

TEST(MoveAutonomous, StateMoveDuckAndEyes)
{
    FPlayerFixture F;
    // Outside the walking state the script moves.
    F.PC->MoveAutonomous(0.1f, 1, 1, FVector(1, 2, 3), FRotator(4, 5, 6));
    ASSERT_EQ(GProcessMoves.size(), 1u);
    EXPECT_FLOAT_EQ(GProcessMoves[0].DeltaTime, 0.1f);
    ExpectVector(GProcessMoves[0].NewAccel, FVector(1, 2, 3));
    EXPECT_EQ(GProcessMoves[0].DeltaRot, FRotator(4, 5, 6));
    EXPECT_TRUE(F.PC->NativeMoves.empty());
    EXPECT_EQ(F.PC->bRun, 1);
    EXPECT_EQ(F.PC->bDuck, 1);
    ExpectVector(F.Pawn->EyeLocation, FVector(0, 0, 170));

    // In the walking state the native move, no event.
    F.EnterState("PlayerWalking");
    F.Pawn->bIsCrouched = 1;
    F.PC->MoveAutonomous(0.2f, 0, 0, FVector(0, 0, 0), FRotator(0, 0, 0));
    EXPECT_EQ(GProcessMoves.size(), 1u);
    EXPECT_EQ(F.PC->NativeMoves, std::vector<FLOAT>{0.2f});
    EXPECT_EQ(F.PC->bDuck, 0);
    ExpectVector(F.Pawn->EyeLocation, FVector(0, 0, 140));

    // Peeking moves the eyes 50 to the side the flag names.
    F.Pawn->bIsCrouched = 0;
    F.Pawn->bIsPeeking = 1;
    for (UBOOL bLeft : {0, 1})
    {
        F.Pawn->bPeekLeft = bLeft;
        F.PC->MoveAutonomous(0.1f, 0, 0, FVector(0, 0, 0), FRotator(0, 0, 0));
        FRotator Side = F.Pawn->Rotation;
        Side.Yaw += bLeft ? -16384 : 16384;
        ExpectVector(F.Pawn->EyeLocation,
                     FVector(0, 0, 170) + FVector(0, 1, 0).TransformVectorBy(GMath.IdentityCoords / Side) * 50.0f);
        EXPECT_NEAR((F.Pawn->EyeLocation - FVector(0, 0, 170)).Size(), 50.0f, 1e-3f);
    }
    F.Pawn->bIsPeeking = 0;

    // A client keeps its crouch input and takes the eyes from the head bone;
    // without a skeleton (or the bone) the eyes stay.
    F.Info->NetMode = 3;
    F.PC->bDuck = 1;
    F.Pawn->EyeLocation = FVector(1, 1, 1);
    F.PC->MoveAutonomous(0.1f, 0, 0, FVector(0, 0, 0), FRotator(0, 0, 0));
    EXPECT_EQ(F.PC->bDuck, 1);
    ExpectVector(F.Pawn->EyeLocation, FVector(1, 1, 1));
    UHeadBoneMesh* Mesh = NewTestObject<UHeadBoneMesh>();
    Mesh->Instance = NewTestObject<UHeadBoneInstance>();
    F.Pawn->Mesh = Mesh;
    F.PC->MoveAutonomous(0.1f, 0, 0, FVector(0, 0, 0), FRotator(0, 0, 0));
    ExpectVector(F.Pawn->EyeLocation, FVector(7, 8, 3));
    F.Pawn->Mesh = nullptr;
}

namespace
{
// The move message of the example, with what varies.
struct FMoveMessage
{
    FLOAT TimeStamp = 10.0f;
    FVector InAccel{100, 0, 0};
    FVector ClientLoc{0, 0, 100};
    INT Run = 0, Duck = 0, KeepLocation = 1;
    INT View = 20000 * 32768 + 100;
    INT PawnView = 3 * 32768 + 5;
    BYTE OldTimeDelta = 0;
    INT OldAccel = 0;

    void Send(APlayerController* PC, AActor* TraceActor = nullptr) const
    {
        PC->NativeServerMove(TimeStamp, InAccel, ClientLoc, Run, Duck, KeepLocation, View, PawnView, TraceActor, 7,
                             FVector(0, 0, 1), FVector(5, 5, 5), OldTimeDelta, OldAccel);
    }
};
} // namespace

TEST(ServerMove, OldMessagesStoreOnlyTheViewTrace)
{
    FPlayerFixture F;
    F.PC->CurrentTimeStamp = 10.0f;
    FMoveMessage M;
    M.KeepLocation = 0;
    M.Send(F.PC, F.Game);
    EXPECT_EQ(F.PC->ViewTraceActor, F.Game);
    EXPECT_EQ(F.PC->ViewTraceItem, 7);
    EXPECT_EQ(F.PC->ViewTraceNormal, FVector(0, 0, 1));
    EXPECT_EQ(F.PC->ViewTraceLocation, FVector(5, 5, 5));
    EXPECT_TRUE(GProcessMoves.empty());
    EXPECT_EQ(F.PC->Rotation, FRotator(0, 0, 0));
    EXPECT_EQ(F.Pawn->Location, FVector(0, 0, 100));
}

TEST(ServerMove, ReplaysTheOldMoveThenAppliesTheNewOne)
{
    FPlayerFixture F;
    F.PC->CurrentTimeStamp = 9.5f;
    F.PC->RotationRate.Pitch = 3000;
    FMoveMessage M;
    M.OldTimeDelta = 50;
    M.OldAccel = (3 << 23) | (130 << 15) | 64;
    M.Send(F.PC);

    ASSERT_EQ(GProcessMoves.size(), 2u);
    EXPECT_NEAR(GProcessMoves[0].DeltaTime, 0.399f, 1e-4f);
    ExpectVector(GProcessMoves[0].NewAccel, FVector(60, -40, 0));
    EXPECT_EQ(GProcessMoves[0].DeltaRot, FRotator(0, 0, 0));
    EXPECT_NEAR(GProcessMoves[1].DeltaTime, 0.101f, 1e-4f);
    ExpectVector(GProcessMoves[1].NewAccel, FVector(10, 0, 0));
    EXPECT_EQ(F.PC->CurrentTimeStamp, 10.0f);
    // The view word turns the controller; the pawn's pitch is limited.
    EXPECT_EQ(F.PC->Rotation, FRotator(40000, 200, 0));
    EXPECT_EQ(F.Pawn->Rotation, FRotator(62536, 200, 0));
    EXPECT_EQ(GProcessMoves[1].DeltaRot, FRotator(40000 - 62536, 0, 0));
    EXPECT_EQ(F.Pawn->RotationOffset, FRotator(6, 10, 0));
    // Flying doubles the limit.
    F.Pawn->Physics = PHYS_Flying;
    M.TimeStamp = 11.0f;
    M.OldTimeDelta = 0;
    M.Send(F.PC);
    EXPECT_EQ(F.Pawn->Rotation, FRotator(59536, 200, 0));
}

TEST(ServerMove, OldMoveBitsAndSkippedReplays)
{
    struct
    {
        BYTE OldTimeDelta;
        INT OldAccel;
        FLOAT Current;
        size_t Moves;
        FVector Accel;
        BYTE bRun, bDuck;
    } Cases[] = {
        {0, (3 << 23) | 64, 9.5f, 1, {}, 0, 0},                                             // no old move
        {50, (3 << 23) | (130 << 15) | 64, 9.5f, 2, {60, -40, 0}, 1, 0},                  // run bit
        {50, (200 << 23) | (5 << 15) | (129 << 7) | 32, 9.5f, 2, {-1440, 100, -20}, 0, 1}, // duck bit, signs
        {50, 64, 9.8985f, 1, {}, 0, 0},                                                     // already applied
    };
    for (const auto& Case : Cases)
    {
        FPlayerFixture F;
        F.PC->CurrentTimeStamp = Case.Current;
        F.PC->bNoWalkUpdate = 1;
        FMoveMessage M;
        M.OldTimeDelta = Case.OldTimeDelta;
        M.OldAccel = Case.OldAccel;
        M.Send(F.PC);
        ASSERT_EQ(GProcessMoves.size(), Case.Moves) << Case.OldAccel;
        if (Case.Moves == 2)
        {
            ExpectVector(GProcessMoves[0].NewAccel, Case.Accel);
            EXPECT_EQ(GProcessMoves[0].bRun, Case.bRun);
            EXPECT_EQ(GProcessMoves[0].bDuck, Case.bDuck);
        }
    }
}

TEST(ServerMove, TimeMarginPauseAndTrustedLocation)
{
    FPlayerFixture F;
    F.Info->TimeSeconds = 20.0f;
    F.PC->CurrentTimeStamp = 9.5f;
    F.PC->ServerTimeStamp = 19.9f;
    F.PC->TimeMargin = 0.0f;
    F.PC->MaxTimeMargin = 0.1f;
    FMoveMessage M;
    M.KeepLocation = 0;
    M.ClientLoc = FVector(30, 40, 500);
    // 0.5 s of moves in 0.1 s of level time: over the margin, no move.
    M.Send(F.PC);
    EXPECT_TRUE(GProcessMoves.empty());
    EXPECT_NEAR(F.PC->TimeMargin, -0.101f, 1e-4f);
    EXPECT_EQ(F.PC->MaxTimeMargin, 1.0f);
    EXPECT_EQ(F.PC->ServerTimeStamp, 20.0f);
    // The trusted location of a move without duration gives no speed.
    EXPECT_EQ(F.Pawn->Velocity, FVector(0, 0, 0));
    ExpectVector(F.Pawn->Location, FVector(30, 40, 500));

    // A margin that stays at 0.5 or more keeps the allowance at 0.5.
    F.PC->TimeMargin = 2.0f;
    F.PC->MaxTimeMargin = 1.0f;
    M.TimeStamp = 11.0f;
    M.Send(F.PC);
    EXPECT_EQ(F.PC->MaxTimeMargin, 0.5f);

    // Paused: the view turns, nothing moves.
    F.PC->TimeMargin = 0.0f;
    F.PC->ServerTimeStamp = 0.0f;
    F.Info->Pauser = F.Game;
    M.TimeStamp = 12.0f;
    M.ClientLoc = FVector(130, 40, 500);
    M.Send(F.PC);
    EXPECT_TRUE(GProcessMoves.empty());
    // The client's location stands, with the speed that took it there.
    ExpectVector(F.Pawn->Velocity, FVector(100, 0, 0));
    F.Info->Pauser = nullptr;

    // A trusted move: speed from the distance over the duration, Z dropped.
    M.TimeStamp = 12.5f;
    M.ClientLoc = FVector(180, 40, 600);
    F.Pawn->bServerMovePending = 1;
    M.Send(F.PC);
    ASSERT_EQ(GProcessMoves.size(), 1u);
    ExpectVector(F.Pawn->Velocity, FVector(100, 0, 0));
    EXPECT_FALSE(F.Pawn->bServerMovePending);
}

namespace
{
// A shooter at (0, 0, 100) looking along X from (0, 0, 150), candidates in
// front of it controlled by AI controllers, the level time 10.
struct FAimFixture : FPlayerFixture
{
    const FVector Start{0, 0, 150};
    // What the aim line hits (nothing when null) and where.
    AActor* LineHit = nullptr;
    FVector LineHitLocation{0, 0, 0};
    // The eye traces, in order (their end points), and the pawns whose
    // eyes are hidden.
    std::vector<FVector> EyeTraces;
    std::vector<APawn*> Hidden;

    FAimFixture()
    {
        Info->TimeSeconds = 10.0f;
        Settings->AimConeNormal = 0.9f;
        Settings->AimConeZoomed = 0.99f;
        PC->FieldOfView = PC->DefaultFOV = PC->DesiredFOV = 90.0f;
        PC->AddController();
        Lines->Line = [this](FCheckResult& Hit, AActor* Source, const FVector& End, const FVector& Begin,
                             DWORD Flags) -> UBOOL {
            if (Flags == 0x97)
            {
                EXPECT_EQ(Source, Pawn);
                EXPECT_EQ(Begin, Start);
                if (!LineHit)
                    return 1;
                Hit.Actor = LineHit;
                Hit.Location = LineHitLocation;
                return 0;
            }
            EXPECT_EQ(Flags, 0x286u);
            EXPECT_EQ(Source, PC);
            EXPECT_EQ(Begin, Pawn->Location + FVector(0, 0, GEyeHeight));
            EyeTraces.push_back(End);
            for (APawn* P : Hidden)
                if (End == P->Location + FVector(0, 0, GEyeHeight))
                    return 0;
            return 1;
        };
    }
    // A pawn rendered half a second ago, possessed by an AI controller.
    ALevelTestPawn* Target(FVector Location)
    {
        ALevelTestPawn* P = Spawn<ALevelTestPawn>(Location);
        ALevelTestAI* AI = Spawn<ALevelTestAI>();
        AI->Pawn = P;
        P->Controller = AI;
        P->LastRenderTime = 9.5f;
        P->CollisionRadius = 20.0f;
        P->CollisionHeight = 40.0f;
        AI->AddController();
        return P;
    }
    FRotator Aim() { return PC->AdjustAimForDisplay(Start); }
    // The rotation aiming at P from Start at the start's height.
    FRotator BentTo(const FVector& P) const { return FVector(P.X, P.Y, 0).Rotation(); }
};
} // namespace

TEST(AimAssist, AHitPawnIsTheTargetUnlessExemptOrSwitchedOff)
{
    struct
    {
        BYTE PawnType, HealthState, NetMode;
        UBOOL bGameOff, bReplicatedOff, bReplicationInfo;
        UBOOL bTarget, bBent;
    } Cases[] = {
        {0, 0, 0, 0, 0, 0, 1, 1}, // bent onto the hit pawn
        {1, 0, 0, 0, 0, 0, 0, 0}, // exempt kinds
        {3, 0, 0, 0, 0, 0, 0, 0},
        {0, 5, 0, 0, 0, 0, 0, 0}, // out of the fight
        {0, 0, 0, 1, 0, 0, 1, 0}, // switched off: target kept, aim unbent
        {0, 0, 3, 0, 1, 1, 1, 0}, // networked: the replicated switch
        {0, 0, 3, 0, 0, 1, 1, 1},
        {0, 0, 3, 0, 0, 0, 1, 0}, // a client without replication info: off
    };
    for (const auto& Case : Cases)
    {
        FAimFixture F;
        F.PC->Rotation = FRotator(1000, 0, 0);
        ALevelTestPawn* Hit = F.Target(FVector(1000, 30, 100));
        Hit->bProjTarget = 1;
        Hit->PawnType = Case.PawnType;
        Hit->HealthState = Case.HealthState;
        F.LineHit = Hit;
        F.LineHitLocation = FVector(1000, 0, 150);
        F.Info->NetMode = Case.NetMode;
        F.Game->bNoAimAssist = Case.bGameOff;
        if (Case.bReplicationInfo)
        {
            F.PC->GameReplicationInfo = F.Spawn<AGameReplicationInfo>();
            F.PC->GameReplicationInfo->bNoAimAssist = Case.bReplicatedOff;
        }
        const FRotator Aim = F.Aim();
        EXPECT_EQ(F.PC->AimTarget, Case.bTarget ? (APawn*)Hit : nullptr) << (INT)Case.PawnType;
        EXPECT_EQ(Aim.Pitch, 1000); // the pitch is always the controller's
        if (Case.bBent)
        {
            // Dist is the pawns' distance; the height is the aim line's hit.
            const FLOAT Dist = (Hit->Location - F.Pawn->Location).Size();
            const FVector P = F.Start + (Hit->Location - F.Start).SafeNormal() * Dist;
            EXPECT_EQ(Aim.Yaw, F.BentTo(P - F.Start).Yaw);
            EXPECT_TRUE(F.PC->bAimTargetLocked);
        }
        else
            EXPECT_EQ(Aim.Yaw, 0);
        EXPECT_TRUE(F.EyeTraces.empty());
        ExpectVector(F.PC->AimDirection, Aim.Vector());
    }
}

TEST(AimAssist, CandidatesRankedByDotOverDistanceAtMostFiveTraced)
{
    FAimFixture F;
    // Six pawns in the cone, 1000 ahead, the less to the side the better
    // (met in no particular order); a seventh behind.
    const FLOAT Side[6] = {120, 0, 200, 40, 160, 80};
    const INT Best[5] = {1, 3, 5, 0, 4}; // by rank; 2 is sixth
    std::vector<ALevelTestPawn*> Pawns;
    for (FLOAT Y : Side)
        Pawns.push_back(F.Target(FVector(1000, Y, 150)));
    F.Target(FVector(-500, 0, 150));
    auto Eye = [&](INT Rank) { return Pawns[Best[Rank]]->Location + FVector(0, 0, GEyeHeight); };
    // The best two are hidden.
    F.Hidden = {Pawns[Best[0]], Pawns[Best[1]]};
    F.Aim();
    ASSERT_EQ(F.EyeTraces.size(), 3u);
    EXPECT_EQ(F.EyeTraces[0], Eye(0));
    EXPECT_EQ(F.EyeTraces[1], Eye(1));
    EXPECT_EQ(F.PC->AimTarget, Pawns[Best[2]]);

    // All hidden: five traces, the worst never traced, no target.
    F.EyeTraces.clear();
    F.Hidden.assign(Pawns.begin(), Pawns.end());
    const FRotator Aim = F.Aim();
    ASSERT_EQ(F.EyeTraces.size(), 5u);
    for (INT i = 0; i < 5; i++)
        EXPECT_EQ(F.EyeTraces[i], Eye(i));
    EXPECT_EQ(F.PC->AimTarget, nullptr);
    EXPECT_FALSE(F.PC->bAimTargetLocked);
    EXPECT_EQ(Aim, FRotator(0, 0, 0));
    ExpectVector(F.PC->ViewDirection, FVector(1, 0, 0));
}

TEST(AimAssist, CandidateFilters)
{
    struct
    {
        const char* What;
        FLOAT Distance, Side;
        UBOOL bZoomed;   // FieldOfView differs from DesiredFOV
        UBOOL bZoomCone; // DesiredFOV differs from DefaultFOV
        FLOAT RenderedAgo;
        UBOOL bBothPlayers; // both controllers have replication info
        UBOOL bNoAimAtPlayers;
        UBOOL bGameOff;
        UBOOL bNoGame;
        INT Traces;
        UBOOL bTarget, bBent;
    } Cases[] = {
        {"near", 1000, 100, 0, 0, 0.5f, 0, 0, 0, 0, 1, 1, 1},
        {"exactly 3000 counts as far", 3000, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0},
        {"3000 while zooming in", 3000, 0, 1, 0, 0.5f, 0, 0, 0, 0, 1, 1, 0},
        {"far targets stay unbent", 3500, 100, 1, 0, 0.5f, 0, 0, 0, 0, 1, 1, 0},
        {"unseen for a second", 1000, 100, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0},
        {"players excluded", 1000, 100, 0, 0, 0.5f, 1, 1, 0, 0, 0, 0, 0},
        {"players allowed", 1000, 100, 0, 0, 0.5f, 1, 0, 0, 0, 1, 1, 1},
        {"switched off", 1000, 100, 0, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0},
        {"no game info", 1000, 100, 0, 0, 0.5f, 0, 0, 0, 1, 0, 0, 0},
        {"outside the normal cone", 1000, 600, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0},
        {"inside the normal cone", 1000, 300, 0, 0, 0.5f, 0, 0, 0, 0, 1, 1, 1},
        {"outside the zoomed cone", 1000, 300, 0, 1, 0.5f, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& Case : Cases)
    {
        FAimFixture F;
        ALevelTestPawn* P = F.Target(FVector(Case.Distance, Case.Side, 150));
        P->LastRenderTime = 10.0f - Case.RenderedAgo;
        if (Case.bZoomed)
            F.PC->FieldOfView = 30.0f;
        if (Case.bZoomCone)
            F.PC->DesiredFOV = 30.0f;
        if (Case.bBothPlayers)
        {
            F.PC->PlayerReplicationInfo = F.Spawn<APlayerReplicationInfo>();
            P->Controller->PlayerReplicationInfo = F.Spawn<APlayerReplicationInfo>();
        }
        F.Game->bNoAimAtPlayers = Case.bNoAimAtPlayers;
        F.Game->bNoAimAssist = Case.bGameOff;
        if (Case.bNoGame)
            F.Info->Game = nullptr;
        const FRotator Aim = F.Aim();
        EXPECT_EQ((INT)F.EyeTraces.size(), Case.Traces) << Case.What;
        EXPECT_EQ(F.PC->AimTarget, Case.bTarget ? (APawn*)P : nullptr) << Case.What;
        EXPECT_EQ(Aim.Yaw != 0, Case.bBent) << Case.What;
    }
}

TEST(AimAssist, BentAimKeepsTheFirstLinesHeightAndDropsTargetsOffIt)
{
    FAimFixture F;
    F.PC->Rotation = FRotator(0, 0, 0);
    F.Pawn->RotationOffset = FRotator(0, 1000, 0);
    ALevelTestPawn* P = F.Target(FVector(1000, 300, 100));
    F.LineHit = nullptr;
    const FRotator Aim = F.Aim();
    ASSERT_EQ(F.PC->AimTarget, P);
    // Dir is the aim line with the pawn's offset; the bent aim keeps the
    // height the first line reaches at the target's distance.
    const FVector Dir = FRotator(0, 1000, 0).Vector();
    const FLOAT Dist = (P->Location - F.Start).Size();
    const FVector Point = F.Start + (P->Location - F.Start).SafeNormal() * Dist;
    const FRotator Want = FVector(Point.X - F.Start.X, Point.Y - F.Start.Y, Dist * Dir.Z).Rotation();
    EXPECT_EQ(Aim.Yaw, Want.Yaw);
    EXPECT_EQ(Aim.Pitch, 0);

    // A target whose centre lies farther off the line than its size.
    P->Location = FVector(1000, 0, -500);
    F.Aim();
    EXPECT_EQ(F.PC->AimTarget, nullptr);
    EXPECT_FALSE(F.PC->bAimTargetLocked);

    // A new target while locked on another clears the lock time.
    P->Location = FVector(1000, 0, 150);
    F.PC->bAimTargetLocked = 1;
    F.PC->LastAimTarget = F.Pawn;
    F.PC->AimLockTime = 77;
    F.Aim();
    EXPECT_EQ(F.PC->AimTarget, P);
    EXPECT_EQ(F.PC->AimLockTime, 0u);
    EXPECT_TRUE(F.PC->bAimTargetLocked);
}

TEST(AimAssist, NoPawnOrATargetAtTheStart)
{
    FAimFixture F;
    // Without a pawn: no trace, no target, the controller's rotation.
    F.PC->Rotation = FRotator(500, 600, 0);
    F.PC->AimTarget = F.Pawn;
    F.PC->Pawn = nullptr;
    EXPECT_EQ(F.Aim(), FRotator(500, 600, 0));
    EXPECT_EQ(F.PC->AimTarget, nullptr);
    EXPECT_EQ(F.Lines->LineChecks, 0);

    // A hit pawn standing at the trace start: a zero direction, no NaN.
    F.PC->Pawn = F.Pawn;
    F.PC->Rotation = FRotator(0, 0, 0);
    ALevelTestPawn* Hit = F.Target(F.Start);
    Hit->bProjTarget = 1;
    F.LineHit = Hit;
    F.LineHitLocation = F.Start;
    F.Aim();
    EXPECT_FALSE(std::isnan(F.PC->AimDirection.X) || std::isnan(F.PC->AimDirection.Y) ||
                 std::isnan(F.PC->AimDirection.Z));
}

TEST(ViewTarget, NoneBecomesThePawnOrTheController)
{
    FPlayerFixture F;
    F.PC->SetViewTarget(nullptr);
    EXPECT_EQ(F.PC->ViewTarget, F.Pawn);
    F.PC->SetViewTarget(F.Game);
    EXPECT_EQ(F.PC->GetViewTarget(), F.Game);
    F.Pawn->bPendingDelete = 1;
    F.PC->SetViewTarget(nullptr);
    EXPECT_EQ(F.PC->ViewTarget, F.PC);
    F.Pawn->bPendingDelete = 0;
    F.Pawn->bDeleteMe = 1;
    F.PC->SetViewTarget(nullptr);
    EXPECT_EQ(F.PC->ViewTarget, F.PC);
    F.Pawn->bDeleteMe = 0;
    F.PC->Pawn = nullptr;
    F.PC->SetViewTarget(nullptr);
    EXPECT_EQ(F.PC->ViewTarget, F.PC);

    EXPECT_TRUE(F.PC->LocalPlayerController());
    F.PC->Player = NewBareObject<UPlayerTestNonViewport>("NonViewport");
    EXPECT_FALSE(F.PC->LocalPlayerController());
    F.PC->Player = nullptr;
    EXPECT_FALSE(F.PC->LocalPlayerController());
}

TEST(PlayerNatives, ArgumentsReachTheMovesInOrder)
{
    FPlayerFixture F;
    F.PC->bNoWalkUpdate = 1;
    F.PC->CurrentTimeStamp = 9.5f;
    F.PC->RotationRate.Pitch = 3000;
    auto Run = [&](INT Number, FScriptAssembler Code, void* Result = nullptr) {
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(F.PC);
        Stack.Code = Code.Code.data();
        BYTE Scratch[16] = {};
        GNatives[Number](F.PC, Stack, Result ? Result : Scratch);
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1) << Number;
    };
    auto Vec = [](FScriptAssembler& A, FVector V) { A.Token(EX_VectorConst).Float(V.X).Float(V.Y).Float(V.Z); };

    // NativeServerMove(10.0, InAccel, ClientLoc, 1, 0, 1, View, PawnView, Game, 7, Normal, Location, 50, OldAccel).
    FScriptAssembler Move;
    Move.Token(EX_FloatConst).Float(10.0f);
    Vec(Move, FVector(100, 0, 0));
    Vec(Move, FVector(0, 0, 100));
    Move.IntConst(1).IntConst(0).IntConst(1).IntConst(20000 * 32768 + 100).IntConst(3 * 32768 + 5);
    Move.Token(EX_ObjectConst).Object(F.Game).IntConst(7);
    Vec(Move, FVector(0, 0, 1));
    Vec(Move, FVector(5, 5, 5));
    Move.Token(EX_ByteConst).Byte(50).IntConst((3 << 23) | (130 << 15) | 32);
    Run(2734, Move);
    EXPECT_EQ(F.PC->ViewTraceActor, F.Game);
    EXPECT_EQ(F.PC->ViewTraceItem, 7);
    EXPECT_EQ(F.PC->ViewTraceLocation, FVector(5, 5, 5));
    ASSERT_EQ(GProcessMoves.size(), 2u);
    ExpectVector(GProcessMoves[0].NewAccel, FVector(60, -40, 0));
    EXPECT_EQ(GProcessMoves[0].bDuck, 1);
    EXPECT_EQ(GProcessMoves[1].bRun, 1);
    EXPECT_EQ(GProcessMoves[1].bDuck, 0);
    EXPECT_EQ(F.Pawn->RotationOffset, FRotator(6, 10, 0));
    EXPECT_EQ(F.PC->Rotation, FRotator(40000, 200, 0));

    // MoveAutonomous(0.25, 0, 1, (1, 2, 3), (4, 5, 6)).
    FScriptAssembler Autonomous;
    Autonomous.Token(EX_FloatConst).Float(0.25f).IntConst(0).IntConst(1);
    Vec(Autonomous, FVector(1, 2, 3));
    Autonomous.Token(EX_RotationConst).Int(4).Int(5).Int(6);
    Run(2735, Autonomous);
    ASSERT_EQ(GProcessMoves.size(), 3u);
    EXPECT_EQ(GProcessMoves[2].DeltaTime, 0.25f);
    EXPECT_EQ(GProcessMoves[2].DeltaRot, FRotator(4, 5, 6));
    EXPECT_EQ(F.PC->bDuck, 1);

    // AdjustAimForDisplay(Start) without a target: the controller's aim.
    F.PC->Rotation = FRotator(100, 200, 0);
    FScriptAssembler Aim;
    Vec(Aim, FVector(0, 0, 150));
    FRotator Result(1, 1, 1);
    Run(2435, Aim, &Result);
    EXPECT_EQ(Result, FRotator(100, 200, 0));
}
