// The game's player controller: the turn and look-up axes into the body
// rotation and look offset, the walking move with its door inputs, the
// player tick's screen effect, eye point, view shake and field of view, and
// the natives (rumble on a recording viewport, settings, player search).
#include <gtest/gtest.h>

#include <algorithm>

#include "AimFixture.h"
#include "core/XnNames.h"
#include "engine/XnGameplaySettings.h"
#include "engine/UKvGameOptions.h"
#include "tests/fixtures/FakeConfig.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"

namespace
{
using FControllerNative = void (AKvPlayerController::*)(FFrame&, void*);

// Runs a native of the controller over its arguments; expects all read.
void RunNative(AKvPlayerController* PC, FControllerNative Native, const FScriptAssembler& Arguments,
               void* Result = nullptr)
{
    FScriptAssembler Code = Arguments;
    Code.EndParms().Token(EX_Nothing);
    FFrame Stack(PC);
    Stack.Code = Code.Code.data();
    alignas(16) BYTE Scratch[64] = {};
    (PC->*Native)(Stack, Result ? Result : Scratch);
    EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
}

FScriptAssembler Floats(std::initializer_list<FLOAT> Values)
{
    FScriptAssembler A;
    for (FLOAT V : Values)
        A.Token(EX_FloatConst).Float(V);
    return A;
}

// A rotation step of the controller, standing still unless told.
void Rotate(FAimFixture& F, FLOAT Turn, FLOAT LookUp, FLOAT DeltaTime = 0.1f)
{
    F.PC->aTurn = Turn;
    F.PC->aLookUp = LookUp;
    F.PC->SubUpdateRotation(DeltaTime, 0.0f, nullptr);
}
} // namespace

TEST(PlayerRotation, PitchAndLadderLimits)
{
    struct FCase
    {
        const char* What;
        INT StartPitch, StartYaw;
        FLOAT Turn, LookUp;
        UBOOL bLadder;
        INT Pitch, Yaw;
    } Cases[] = {
        // 32 x 0.1 x 2000 = 6400 units a step.
        {"up past 90 degrees", 12000, 0, 0, 2000, 0, 16384, 0},
        {"down past 90 degrees", -12000, 0, 0, -2000, 0, 49152, 0},
        {"up within the limit", 1000, 0, 0, 1000, 0, 4200, 0},
        {"ladder, turning right", 0, 9000, 2000, 0, 1, 0, 10923},
        {"ladder, turning left", 0, -9000, -2000, 0, 1, 0, -10923},
        {"ladder, within 60 degrees", 0, 1000, 2000, 0, 1, 0, 7400},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FAimFixture F;
        F.Pawn->m_bIsClimbingLadder = Case.bLadder;
        F.Pawn->RotationOffset = FRotator(Case.StartPitch, Case.StartYaw, 0);
        GAimAnswers["PassedYawLimit"] = 0;
        Rotate(F, Case.Turn, Case.LookUp);
        EXPECT_EQ(F.Pawn->RotationOffset.Pitch, Case.Pitch);
        EXPECT_EQ(F.Pawn->RotationOffset.Yaw, Case.Yaw);
    }
}

TEST(PlayerRotation, PeekingLeansTheView)
{
    struct FCase
    {
        FLOAT Ratio;
        UBOOL bBehindView;
        INT Roll;
    } Cases[] = {{0.5f, 0, 1000}, {1.2f, 0, 1600}, {-0.3f, 0, -600}, {0.5f, 1, 0}, {0.0f, 0, 0}};
    for (const FCase& Case : Cases)
    {
        FAimFixture F;
        F.Pawn->m_fPeekingRatio = Case.Ratio;
        F.PC->bBehindView = Case.bBehindView;
        F.PC->Rotation.Roll = 0;
        Rotate(F, 0, 0);
        EXPECT_EQ(F.Pawn->RotationOffset.Roll, Case.Roll) << Case.Ratio << " " << Case.bBehindView;
    }
}

TEST(PlayerRotation, MovingTurnsTheBodyToTheLook)
{
    FAimFixture F;
    F.PC->Rotation = FRotator(0, 1000, 0);
    F.Pawn->RotationOffset = FRotator(0, 3000, 0);
    F.PC->aForward = 1.0f;
    Rotate(F, 0, 0);
    EXPECT_EQ(F.Pawn->RotationOffset, FRotator(0, 0, 0));
    EXPECT_EQ(F.PC->DesiredRotation, FRotator(0, 4000, 0));
    EXPECT_EQ(F.PC->Rotation.Yaw, 4000);
    EXPECT_TRUE(F.PC->bTurningToDesired);
    // Look only (no aiming asked), at once; the body is still turning, so
    // the pawn is not faced.
    const std::vector<std::string> Expected = {"PC.HandleDiagonalStrafing", "Pawn.GunShouldFollowHead",
                                               "PC.PlayerIsFiring", "Pawn.SetRotationOffset(0,0,0)"};
    EXPECT_EQ(GLevelEvents, Expected);
    EXPECT_EQ(F.BoneBlend("Kv_Head"), 0.0f);

    // While the body has not reached the wanted yaw only the offset is kept.
    F.ClearCalls();
    F.PC->Rotation.Yaw = 3000;
    Rotate(F, 100, 0);
    EXPECT_TRUE(GLevelEvents.empty());
    EXPECT_EQ(F.Pawn->RotationOffset.Yaw, 320);

    // Reached: the turn ends and, the body facing the look, the pawn faces
    // the view.
    F.ClearCalls();
    F.PC->Rotation.Yaw = 4000;
    F.Pawn->RotationOffset = FRotator(0, 0, 0);
    F.PC->aForward = 0.0f;
    Rotate(F, 0, 0);
    EXPECT_FALSE(F.PC->bTurningToDesired);
    EXPECT_EQ(GLevelEvents.back(), "Pawn.FaceRotation(0,4000,0)");
}

TEST(PlayerRotation, FiringAimsWhileMovingAndSideLookTurnsTheHead)
{
    FAimFixture F;
    F.GiveWeapon(0, 2);
    F.Pawn->LastWeaponSound = 1;
    F.Pawn->RotationOffset.Pitch = 6144;
    GAimAnswers["PlayerIsFiring"] = 1;
    F.PC->aStrafe = 1.0f;
    Rotate(F, 0, 0);
    // Aimed: the arms locked to the look (a look alone would only follow a
    // quarter of the way).
    EXPECT_EQ(F.Bone("Kv_R_Clavicle"), FRotator(-2500, 750, -2250));
    EXPECT_EQ(F.Pawn->RotationOffset, FRotator(6144, 0, 0));

    // Side look: the head turns 45 degrees toward the side, then the offset
    // is straight again.
    FAimFixture G;
    G.Pawn->m_bSideLook = 1;
    G.Pawn->m_eSideLookDir = 4;
    G.PC->aForward = 1.0f;
    Rotate(G, 0, 0);
    EXPECT_NE(std::find(GLevelEvents.begin(), GLevelEvents.end(), "Pawn.SetRotationOffset(0,-8192,0)"),
              GLevelEvents.end());
    EXPECT_EQ(G.Pawn->RotationOffset.Yaw, 0);
}

TEST(PlayerRotation, StandingLooksOrCatchesUpWithTheBody)
{
    struct FCase
    {
        const char* What;
        UBOOL bPassedLimit, bPeeking;
        UBOOL bCatchesUp;
    } Cases[] = {
        {"within the limit", 0, 0, 0},
        {"past the limit", 1, 0, 1},
        {"peeking with a yaw offset", 0, 1, 1},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FAimFixture F;
        GAimAnswers["PassedYawLimit"] = Case.bPassedLimit;
        F.Pawn->bIsPeeking = Case.bPeeking;
        F.PC->Rotation = FRotator(0, 1000, 0);
        Rotate(F, 1000, 0); // 3200 units to the right
        EXPECT_EQ(GLevelEvents[0], "PC.PassedYawLimit(0,3200,0)");
        if (Case.bCatchesUp)
        {
            EXPECT_EQ(F.PC->Rotation.Yaw, 4200);
            EXPECT_EQ(F.PC->DesiredRotation, FRotator(0, 4200, 0));
            EXPECT_TRUE(F.PC->bTurningToDesired);
            EXPECT_EQ(F.Pawn->RotationOffset.Yaw, 0);
            // Look only, blended.
            EXPECT_EQ(F.BoneBlend("Kv_Neck"), 0.6f);
        }
        else
        {
            // PawnLook(O, 0, 1): look only, at once; the pawn keeps its yaw.
            EXPECT_EQ(F.PC->Rotation.Yaw, 1000);
            EXPECT_EQ(F.Pawn->RotationOffset.Yaw, 3200);
            EXPECT_EQ(GLevelEvents.back(), "Pawn.SetRotationOffset(0,3200,0)");
            EXPECT_EQ(F.BoneBlend("Kv_Neck"), 0.0f);
        }
    }
}

TEST(PlayerRotation, ScriptRotationRunsTheParentScript)
{
    FAimFixture F;
    F.PC->bScriptRotation = 1;
    F.Pawn->RotationOffset = FRotator(0, 500, 0);
    Rotate(F, 1000, 1000);
    // The engine's controller script declares no UpdateRotation: nothing.
    EXPECT_EQ(F.Pawn->RotationOffset, FRotator(0, 500, 0));
    EXPECT_TRUE(GLevelEvents.empty());
    // Without the game's pawn nothing happens either.
    F.PC->bScriptRotation = 0;
    F.PC->m_pPawn = nullptr;
    Rotate(F, 1000, 1000);
    EXPECT_EQ(F.Pawn->RotationOffset, FRotator(0, 500, 0));
}

TEST(PlayerMove, DoorInputsSendOneEventAnEdge)
{
    struct FStep
    {
        BYTE Open, Close;
        const char* Event; // null: none
    };
    const FStep Steps[] = {
        {1, 0, "PC.ServerStartOpeningDoor"}, {1, 0, nullptr}, {0, 0, "PC.ServerStopControllingDoor"},
        {0, 1, "PC.ServerStartClosingDoor"}, {0, 0, "PC.ServerStopControllingDoor"},
        // Both pressed at once: only the opening event.
        {1, 1, "PC.ServerStartOpeningDoor"},
    };
    FAimFixture F;
    for (const FStep& Step : Steps)
    {
        F.ClearCalls();
        F.PC->m_bOpenDoorHeld = Step.Open;
        F.PC->m_bCloseDoorHeld = Step.Close;
        RunNative(F.PC, &AKvPlayerController::execNativeProcessMove,
                  Floats({0.1f}).Token(EX_VectorConst).Float(10).Float(0).Float(0).Token(EX_RotationConst).Int(0).Int(0).Int(0));
        EXPECT_EQ(GLevelEvents, Step.Event ? std::vector<std::string>{Step.Event} : std::vector<std::string>{})
            << (INT)Step.Open << (INT)Step.Close;
        EXPECT_EQ(F.PC->m_bOpenDoorHeldLast, Step.Open);
        EXPECT_EQ(F.PC->m_bCloseDoorHeldLast, Step.Close);
    }
    EXPECT_EQ(F.Pawn->Acceleration, FVector(10, 0, 0));
}

TEST(PlayerMove, FallingSpecialAnimationsPeekingAndCrouch)
{
    // Falling: the acceleration alone.
    FAimFixture F;
    F.Pawn->Physics = 2;
    F.PC->bDuckInput = 1;
    F.PC->m_bOpenDoorHeld = 1;
    F.PC->NativeProcessMoveImpl(0.1f, FVector(5, 0, 0), FRotator(0, 0, 0));
    EXPECT_EQ(F.Pawn->Acceleration, FVector(5, 0, 0));
    EXPECT_FALSE(F.Pawn->bWantsToCrouch);
    EXPECT_TRUE(GLevelEvents.empty());
    EXPECT_EQ(F.PC->m_bOpenDoorHeldLast, 0);

    // Walking: crouch follows the input; a special animation that does not
    // allow moving stops the inputs and the acceleration.
    F.Pawn->Physics = PHYS_Walking;
    F.Pawn->m_bPlayingSpecialAnim = 1;
    F.PC->aForward = F.PC->aStrafe = F.PC->aTurn = 1.0f;
    F.PC->NativeProcessMoveImpl(0.1f, FVector(5, 0, 0), FRotator(0, 0, 0));
    EXPECT_TRUE(F.Pawn->bWantsToCrouch);
    EXPECT_EQ(F.Pawn->Acceleration, FVector(0, 0, 0));
    EXPECT_EQ(F.PC->aForward + F.PC->aStrafe + F.PC->aTurn, 0.0f);

    // Peeking: moving faster than the settings' share of the stick ends it.
    UKvGameplaySettings* Kept = GGameplaySettings;
    GGameplaySettings = NewBareObject<UKvGameplaySettings>("AimSettings");
    GGameplaySettings->m_fPeekResetMoveRate = 0.5f;
    for (BYTE Rate : {BYTE(127), BYTE(128)})
    {
        FAimFixture G;
        G.Pawn->bIsPeeking = 1;
        G.Pawn->AnalogWalkRate = Rate;
        G.PC->aForward = 1.0f;
        G.PC->NativeProcessMoveImpl(0.1f, FVector(0, 0, 0), FRotator(0, 0, 0));
        EXPECT_EQ(GLevelEvents, Rate > 127 ? std::vector<std::string>{"PC.ResetPeeking"} : std::vector<std::string>{});
    }
    GGameplaySettings = Kept;
}

TEST(PlayerTick, ScreenEffectFiringAndGameStateHold)
{
    FAimFixture F;
    F.PC->m_iEffectStart = 100;
    F.PC->m_fEffectLevel = 100.0f;
    F.PC->m_fEffectDuration = 2.0f;
    F.PC->bFire = 3;
    GAimAnswers["PlayerIsFiring"] = 1;
    AGameReplicationInfo* Game = F.Spawn<AGameReplicationInfo>();
    F.PC->GameReplicationInfo = Game;
    Game->GameState = 3;
    F.PC->bGameStateHold = 1;
    F.ClearCalls();
    F.PC->PlayerTick(0.5f);
    EXPECT_FLOAT_EQ(F.PC->m_fEffectLevel, 75.0f);
    EXPECT_EQ(F.Pawn->EffectAlpha, 176); // 2.35 x 75, truncated
    EXPECT_EQ(F.Pawn->LastWeaponSound, 3);
    EXPECT_TRUE(F.PC->bGameStateHold);
    EXPECT_EQ(GLevelEvents[0], "PC.PlayerIsFiring");
    EXPECT_EQ(GLevelEvents[1], "PC.UpdateWeatherEmitter");

    // The effect runs out: level and duration both end at 0.
    Game->GameState = 2;
    GAimAnswers["PlayerIsFiring"] = 0;
    F.PC->PlayerTick(2.0f);
    EXPECT_EQ(F.PC->m_fEffectLevel, 0.0f);
    EXPECT_EQ(F.PC->m_fEffectDuration, 0.0f);
    EXPECT_EQ(F.Pawn->EffectAlpha, 0);
    EXPECT_EQ(F.Pawn->LastWeaponSound, 0);
    EXPECT_FALSE(F.PC->bGameStateHold);

    // The fly-by timer counts every tick.
    F.PC->FizzTimer = 0.25f;
    F.PC->Tick(0.5f, LEVELTICK_All);
    EXPECT_FLOAT_EQ(F.PC->FizzTimer, 0.75f);
}

TEST(PlayerTick, EyePointShakeAndFieldOfView)
{
    FAimFixture F;
    F.PC->m_bUseStoredEye = 1;
    F.Pawn->Location = FVector(1, 2, 3);
    F.Pawn->bIsCrouched = 1;
    // A delta beyond the shake's time ends it with no kick.
    F.PC->m_fShakeTime = 0.05f;
    F.PC->m_rWeaponKick = FRotator(100, -200, 300);
    F.PC->m_fShakeRecoverTime = 1.0f;
    // Three degrees off the wanted field of view: there in one update.
    F.PC->FieldOfView = 93.0f;
    F.PC->DesiredFOV = 90.0f;
    F.PC->PlayerTick(0.1f);
    EXPECT_EQ(F.Pawn->EyeLocation, FVector(1, 2, 43));
    EXPECT_EQ(F.PC->m_rWeaponKick, FRotator(0, 0, 0));
    EXPECT_EQ(F.PC->m_fShakeTime, 0.0f);
    EXPECT_EQ(F.PC->m_fShakeRecoverTime, 1.0f);
    EXPECT_EQ(F.PC->FieldOfView, 90.0f);

    // Recovering: the kick dies away in proportion; a far field of view
    // moves by at least 7 degrees.
    F.PC->m_rWeaponKick = FRotator(1000, -1000, 500);
    F.PC->FieldOfView = 70.0f;
    F.Pawn->bIsCrouched = 0;
    F.PC->PlayerTick(0.25f);
    EXPECT_EQ(F.PC->m_rWeaponKick, FRotator(750, -750, 375));
    EXPECT_FLOAT_EQ(F.PC->m_fShakeRecoverTime, 0.75f);
    EXPECT_FLOAT_EQ(F.PC->FieldOfView, 77.0f);
    EXPECT_EQ(F.Pawn->EyeLocation, FVector(1, 2, 73));

    // Shaking: a jolt within the magnitude, then the magnitude decays.
    F.PC->m_fShakeTime = 1.0f;
    F.PC->m_fShakeMagnitude = 400.0f;
    F.PC->m_fShakeStepTimer = 0.0f;
    F.PC->m_fShakeStepInterval = 0.2f;
    F.PC->PlayerTick(0.2f);
    for (INT V : {F.PC->m_rWeaponKick.Pitch, F.PC->m_rWeaponKick.Yaw, F.PC->m_rWeaponKick.Roll})
        EXPECT_LE(std::abs(V), 400);
    EXPECT_FLOAT_EQ(F.PC->m_fShakeTime, 0.8f);
    EXPECT_FLOAT_EQ(F.PC->m_fShakeMagnitude, 300.0f); // x (0.8 - 0.2) / 0.8
    EXPECT_LT(F.PC->m_fShakeStepTimer, 0.2f);
}

TEST(PlayerNatives, RumbleReachesTheViewportOnlyWithVibration)
{
    FAimFixture F;
    UKvGameOptions* Kept = GGameOptions;
    GGameOptions = NewBareObject<UKvGameOptions>("AimOptions");
    GGameOptions->m_Flags = 1u << GOFLAG_Vibration;
    RunNative(F.PC, &AKvPlayerController::execSetRumble, Floats({0.5f, 2.0f}));
    RunNative(F.PC, &AKvPlayerController::execSetRumbleDuration,
              Floats({1.0f, 1.0f, 0.1f}).Token(EX_IntConst).Int(7));
    const std::vector<std::string> Expected = {"SetRumble(0.5,2)", "SetRumbleDuration(1,1,0.1,7)"};
    EXPECT_EQ(F.Viewport->PadCalls, Expected);

    F.Viewport->PadCalls.clear();
    GGameOptions->m_Flags = 0;
    RunNative(F.PC, &AKvPlayerController::execSetRumble, Floats({0.5f, 2.0f}));
    RunNative(F.PC, &AKvPlayerController::execSetRumbleDuration,
              Floats({1.0f, 1.0f, 0.1f}).Token(EX_IntConst).Int(0));
    EXPECT_TRUE(F.Viewport->PadCalls.empty());
    // No viewport: nothing either.
    GGameOptions->m_Flags = 1u << GOFLAG_Vibration;
    F.PC->Player = nullptr;
    RunNative(F.PC, &AKvPlayerController::execSetRumble, Floats({0.5f, 2.0f}));
    EXPECT_TRUE(F.Viewport->PadCalls.empty());
    GGameOptions = Kept;

    BYTE Id = 0;
    RunNative(F.PC, &AKvPlayerController::execGetInGameControllerID, FScriptAssembler(), &Id);
    EXPECT_EQ(Id, 255);
    RunNative(F.PC, &AKvPlayerController::execSetAnalogJoystickAsDigital, FScriptAssembler().Token(EX_IntOne));
    F.PC->SetPadErrValue(1);
    EXPECT_EQ(F.PC->GetPadErrValue(), 1);
}

TEST(PlayerNatives, FindPlayerByNameOrNumber)
{
    FAimFixture F;
    AKvPlayerController* Other = F.Spawn<AKvPlayerController>();
    APlayerController* Engine = F.Spawn<APlayerController>();
    for (APlayerController* C : {(APlayerController*)F.PC, (APlayerController*)Other, Engine})
        C->AddController();
    auto Info = [&](APlayerController* C, const char* Name, INT Id) {
        C->PlayerReplicationInfo = F.Spawn<APlayerReplicationInfo>();
        C->PlayerReplicationInfo->PlayerName = Name;
        C->PlayerReplicationInfo->PlayerID = Id;
    };
    Info(F.PC, "Alpha", 7);
    Info(Other, "Bravo", 12);
    Info(Engine, "Charlie", 3);
    struct FCase
    {
        const char* Name;
        UBOOL bByNumber;
        AKvPlayerController* Found;
    } Cases[] = {
        {"bravo", 0, Other},  {"Alpha", 0, F.PC},     {"Charlie", 0, nullptr}, // not a game controller
        {"7", 1, F.PC},       {"12", 1, Other},       {"07", 1, nullptr},      {"0", 1, nullptr},
        {"3", 1, nullptr},    {"7x", 1, nullptr},     {"", 1, nullptr},
        // Past an int: nobody, not a wrapped number.
        {"4294967303", 1, nullptr}, {"99999999999999999999", 1, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        AKvPlayerController* Found = nullptr;
        RunNative(F.PC, &AKvPlayerController::execFindPlayer,
                  FScriptAssembler().Token(EX_StringConst).Str(Case.Name).Token(Case.bByNumber ? EX_True : EX_False),
                  &Found);
        EXPECT_EQ(Found, Case.Found) << Case.Name;
    }
}

TEST(PlayerNatives, UpdateSettingsRereadsTheFile)
{
    struct FFlushConfig : FFakeConfig
    {
        std::vector<std::string> Flushed;
        UBOOL Flush(UBOOL Read, const char* File) override
        {
            Flushed.push_back(std::to_string(Read) + " " + (File ? File : "all"));
            return 1;
        }
    } Config;
    FConfigCache* KeptConfig = GConfig;
    UKvGameplaySettings* KeptSettings = GGameplaySettings;
    GConfig = &Config;
    UClass* Class = UKvGameplaySettings::StaticClass();
    UFloatProperty* Rate = AddProp<UFloatProperty>(Class, "m_fPeekResetMoveRate");
    Rate->Offset = STRUCT_OFFSET(UKvGameplaySettings, m_fPeekResetMoveRate);
    Rate->PropertyFlags |= PF_Config;
    GGameplaySettings = NewBareObject<UKvGameplaySettings>("AimSettings");
    Config.Set(*Class->ConfigName, Class->GetPathName(), "m_fPeekResetMoveRate", "0.25");

    FAimFixture F;
    RunNative(F.PC, &AKvPlayerController::execUpdateSettings, FScriptAssembler());
    EXPECT_EQ(Config.Flushed, std::vector<std::string>{"1 KvGAMESETTINGS.ini"});
    EXPECT_EQ(GGameplaySettings->m_fPeekResetMoveRate, 0.25f);
    EXPECT_EQ(F.Viewport->PadCalls, std::vector<std::string>{"UpdateRealTimeSettings"});

    // Without a viewport the file is flushed and read all the same.
    F.PC->Player = nullptr;
    GGameplaySettings->m_fPeekResetMoveRate = 0.0f;
    F.PC->UpdateSettings();
    EXPECT_EQ(Config.Flushed.size(), 2u);
    EXPECT_EQ(GGameplaySettings->m_fPeekResetMoveRate, 0.25f);
    EXPECT_EQ(F.Viewport->PadCalls.size(), 1u);

    ForgetScriptField(Class, FName("m_fPeekResetMoveRate"));
    GGameplaySettings = KeptSettings;
    GConfig = KeptConfig;
}
