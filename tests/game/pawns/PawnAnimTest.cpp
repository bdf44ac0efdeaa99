// Movement animation: the classes' movement sets, the special pending
// actions, the turn thresholds and the update of a pawn without a skeleton.
#include <gtest/gtest.h>

#include "AimFixture.h"
#include "PawnFixture.h"
#include "game/XnKvReplicationInfo.h"
#include "sound/XnAudioSubsystem.h"
#include "sound/XnSound.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/NullClient.h"

// An audio device that plays the sounds it is told of, on their actors.
class ULipSyncAudio : public UAudioSubsystem
{
    // Playing is filled and cleared by the test. A sound counts as playing only for the very actor
    // it was entered with, so asking about the right sound on the wrong actor answers no.
    DECLARE_ENGINE_CLASS(ULipSyncAudio, UAudioSubsystem, 0, PawnTest)
public:
    std::vector<std::pair<AActor*, USound*>> Playing;
    ULipSyncAudio() {}
    UBOOL Init() override { return 1; }
    UBOOL SND_IsSoundPlaying(AActor* Actor, USound* Sound) override
    {
        return std::find(Playing.begin(), Playing.end(), std::make_pair(Actor, Sound)) != Playing.end();
    }
};
IMPLEMENT_CLASS(ULipSyncAudio)

namespace
{
// Reads the event's single byte parameter from the script stack and logs it, so tests can check
// both which actions were played and their order.
void RecordPending(UObject*, FFrame& Stack, void*)
{
    GLevelEvents.push_back("PlaySpecialPendingAction(" + std::to_string(EventParms<BYTE>(Stack)) + ")");
}

void AddAnimEvents()
{
    // A static's initialiser runs once per process, so the events are added a single time however
    // many tests call this.
    static const UBOOL Ready = [] {
        AddEventStandIn(AKvPawn::StaticClass(), "PlaySpecialPendingAction", 1, &RecordPending);
        AddEventStandIn(AKvPawn::StaticClass(), "AttenuateEffect", (INT)sizeof(INT),
                        [](UObject*, FFrame&, void*) { GLevelEvents.push_back("AttenuateEffect"); });
        return 1;
    }();
    (void)Ready;
}

// Writes the four movement animations in the order forward, left, back, right, then the two turns,
// as one string that a case can be compared with. A "<" marks an animation that is played
// backwards.
std::string SetText(const APawn* P)
{
    std::string Text;
    for (INT i = 0; i < 4; i++)
        Text += std::string(*P->MovementAnims[i]) + (P->MovementAnimReversed[i] ? "<" : "") + ",";
    return Text + *P->TurnLeftAnim + "," + *P->TurnRightAnim;
}
} // namespace

// The two pawns are shared by all cases, so each case sets all the fields the choice depends on.
// What an earlier case left behind must be overwritten: the ladder slide follows the reversed
// climb and must come out without its "<".
TEST(PawnMovementAnim, MovementSetsByClassAndStance)
{
    TPawnFixture<AKvTalvern> Member(EPawnController::None);
    TPawnFixture<AKvTerrorist> Terrorist(EPawnController::None);
    AddAimEvents();
    AKvEngineWeapon* Handgun = Terrorist.Spawn<AKvEngineWeapon>();
    Handgun->m_eWeaponCategory = 0;
    struct
    {
        AKvPawn* Pawn;
        BYTE Physics;
        // Kneeling uses the crouched walk but has turns of its own, while crouching brings both.
        UBOOL bCrouched, bWalking, bKneeling;
        AKvEngineWeapon* Weapon;
        const char* Set;
    } const Cases[] = {
        {Member.Pawn, 1, 0, 0, 0, nullptr,
         "StandRunForward,StandRunLeft,StandRunBack,StandRunRight,StandTurnLeft,StandTurnRight"},
        {Member.Pawn, 1, 1, 1, 0, nullptr,
         "CrouchWalkForward,CrouchWalkLeft,CrouchWalkBack,CrouchWalkRight,CrouchTurnLeft,CrouchTurnRight"},
        {Member.Pawn, 1, 0, 0, 1, nullptr,
         "CrouchWalkForward,CrouchWalkLeft,CrouchWalkBack,CrouchWalkRight,KneelTurnLeft,KneelTurnRight"},
        // Down a ladder: the climb backwards, or running, a slide.
        {Member.Pawn, 9, 0, 1, 0, nullptr,
         "StandLadderUp_c,StandLadderUp_c,StandLadderUp_c<,StandLadderUp_c,StandLadderUp_c,StandLadderUp_c"},
        {Member.Pawn, 9, 0, 0, 0, nullptr,
         "StandLadderUp_c,StandLadderUp_c,StandLadderSlide_nt,StandLadderUp_c,StandLadderUp_c,StandLadderUp_c"},
        // A terrorist runs with its handgun and backs up walking.
        {Terrorist.Pawn, 1, 0, 0, 0, Handgun,
         "StandRunHandGun,StandRunLeft,StandWalkBack,StandRunRight,StandTurnLeft,StandTurnRight"},
        {Terrorist.Pawn, 1, 0, 1, 0, nullptr,
         "RelaxWalkForward,StandWalkLeft,RelaxWalkForward,StandWalkRight,RelaxTurnLeft,RelaxTurnRight"},
        {Terrorist.Pawn, 1, 0, 1, 0, Handgun,
         "StandWalkForward,StandWalkLeft,StandWalkBack,StandWalkRight,StandTurnLeft,StandTurnRight"},
        {Terrorist.Pawn, 1, 1, 0, 0, nullptr,
         "CrouchRunForward,StandRunLeft,StandWalkBack,StandRunRight,CrouchTurnLeft,CrouchTurnRight"},
    };
    for (const auto& Case : Cases)
    {
        AKvPawn* P = Case.Pawn;
        P->Physics = Case.Physics;
        P->bIsCrouched = Case.bCrouched;
        P->bIsWalking = Case.bWalking;
        P->m_bIsKneeling = Case.bKneeling;
        P->EngineWeapon = Case.Weapon;
        P->PawnType = P == Member.Pawn ? PAWN_TeamMember : PAWN_Terrorist;
        P->PlayMoving();
        EXPECT_EQ(SetText(P), Case.Set);
    }
    // Crouched running switches a terrorist's arm channels off.
    EXPECT_EQ(Terrorist.Pawn->m_eWeaponAnimArms, 3);
}

// The hostage's own array is ordered forward, back, left, right, while the movement set wants left
// before back, so entries 1 and 2 must be swapped on the way.
TEST(PawnMovementAnim, HostageSetsComeFromItsOwnNames)
{
    TPawnFixture<AKvHostage> F(EPawnController::None);
    const char* Walks[] = {"WF", "WB", "WL", "WR"};
    for (INT i = 0; i < 4; i++)
        F.Pawn->m_aWalkAnims[i] = FName(Walks[i]);
    F.Pawn->m_aTurnAnims[0] = FName("TL");
    F.Pawn->m_aTurnAnims[1] = FName("TR");
    // A leftover from an earlier set. The expected text has no "<", so PlayMoving has to clear it.
    F.Pawn->MovementAnimReversed[2] = 1;
    F.Pawn->bIsWalking = 1;
    F.Pawn->PlayMoving();
    EXPECT_EQ(SetText(F.Pawn), "WF,WL,WB,WR,TL,TR");
}

// The pending actions form a ring of five slots. The update starts after the out index and plays
// each slot up to and including the in index, wrapping from 4 to 0.
TEST(PawnMovementAnim, PendingActionsAndTheEffectTimerWithoutASkeleton)
{
    TPawnFixture<AKvTalvern> F(EPawnController::None);
    AddAnimEvents();
    F.Pawn->m_eSpecialPendingAction[0] = 7;
    F.Pawn->m_eSpecialPendingAction[1] = 40;
    F.Pawn->m_eSpecialPendingAction[4] = 9;
    // Out 255: the ring is not read.
    F.Pawn->m_iPendingActionOut = 255;
    F.Pawn->m_iPendingActionIn = 1;
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_TRUE(GLevelEvents.empty());
    // From 3 to 1: slots 4, 0, 1; a dead pawn hears only action 40.
    F.Pawn->m_iPendingActionOut = 3;
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_EQ(GLevelEvents, (std::vector<std::string>{"PlaySpecialPendingAction(9)", "PlaySpecialPendingAction(7)",
                                                      "PlaySpecialPendingAction(40)"}));
    F.ClearCalls();
    F.Pawn->HealthState = 4;
    // Makes slots 0 and 1 pending again. The 7 in slot 0 is passed over because the pawn is dead.
    F.Pawn->m_iPendingActionOut = 4;
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{"PlaySpecialPendingAction(40)"});
    // An index outside the ring is never met: one lap, then the update goes on.
    F.ClearCalls();
    F.Pawn->m_iPendingActionIn = 9;
    F.Pawn->UpdateMovementAnimation(0.02f);
    // A lap meets slot 1, with its action 40, exactly once wherever it starts, and the dead pawn
    // ignores the other slots.
    EXPECT_EQ(GLevelEvents.size(), 1u);

    // The effect timer runs out once; without a skeleton nothing else runs.
    F.ClearCalls();
    F.Pawn->m_iPendingActionOut = 255;
    // Two updates of 0.02 are needed: the first leaves 0.01 and raises nothing, the second passes
    // zero and raises the event.
    F.Pawn->m_fEffectTime = 0.03f;
    F.Pawn->Acceleration = FVector(1, 0, 0);
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_TRUE(GLevelEvents.empty());
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{"AttenuateEffect"});
    // The old acceleration would have become (1, 0, 0) had the update gone on to the movement
    // part, so the zero shows that it ended before that.
    EXPECT_EQ(F.Pawn->OldAcceleration, FVector(0, 0, 0));
    EXPECT_FALSE(F.Pawn->bMovementAnimsReady);
}

// The threshold is 8000 a second for a crouched team member and 1000 for the other combinations
// tried. It goes by PawnType and not by the class, since all cases use the same class.
TEST(PawnMovementAnim, TurningInPlaceNeedsTheStanceThreshold)
{
    struct
    {
        BYTE PawnType;
        UBOOL bCrouched;
        FLOAT Rate;
        UBOOL bRight, bLeft;
    } const Cases[] = {
        {PAWN_TeamMember, 1, 8001, 1, 0}, {PAWN_TeamMember, 1, 7999, 0, 0}, {PAWN_TeamMember, 1, -8001, 0, 1},
        {PAWN_TeamMember, 0, 1001, 1, 0}, {PAWN_TeamMember, 0, 999, 0, 0},  {PAWN_Terrorist, 1, 1001, 1, 0},
        {PAWN_Terrorist, 0, -1001, 0, 1},
    };
    for (const auto& Case : Cases)
    {
        TPawnFixture<AKvTalvern> F(EPawnController::None);
        AddAnimEvents();
        GiveLookSkeleton(F.Pawn);
        F.Pawn->PawnType = Case.PawnType;
        // The old stance and physics match the current ones, so the update sees no change of
        // either and the turn is the one thing it has to react to.
        F.Pawn->bIsCrouched = F.Pawn->bWasCrouched = Case.bCrouched;
        F.Pawn->OldPhysics = F.Pawn->Physics;
        F.Pawn->bMovementAnimsReady = 1;
        F.Pawn->m_iPendingActionOut = 255;
        F.Pawn->Rotation.Yaw = 20000;
        // The update below lasts one second, so the difference between the two yaws is the turning
        // rate itself: 20000 - 11999 = 8001.
        F.Pawn->OldRotYaw = 20000 - Case.Rate;
        F.Pawn->UpdateMovementAnimation(1.0f);
        EXPECT_EQ(F.Pawn->bTurningRight, Case.bRight) << Case.Rate << " " << Case.bCrouched;
        EXPECT_EQ(F.Pawn->bTurningLeft, Case.bLeft) << Case.Rate << " " << Case.bCrouched;
        // The yaw is remembered even when the rate was too low to turn; otherwise slow turns would
        // add up over several updates.
        EXPECT_EQ(F.Pawn->OldRotYaw, 20000.0f);
    }
}

namespace
{
// A team member of a human player standing walking, its movement channels
// ready, nothing pending: only what the test sets changes in an update.
void SettleForUpdate(AKvPawn* P)
{
    P->PawnType = PAWN_TeamMember;
    P->Physics = P->OldPhysics = 1;
    P->bWasCrouched = P->bIsCrouched;
    P->bWasWalking = P->bIsWalking;
    P->bMovementAnimsReady = 1;
    P->m_iPendingActionOut = 255;
}

// An update may raise other events as well, so tests of the look compare just those that set the
// offset.
std::vector<std::string> RotationOffsetEvents()
{
    std::vector<std::string> Events;
    for (const std::string& Event : GLevelEvents)
        if (Event.find("SetRotationOffset") != std::string::npos)
            Events.push_back(Event);
    return Events;
}
} // namespace

// A pawn controlled elsewhere has its look shown from RotationOffset during the update, aimed when
// the weapon is up or the pawn fires, otherwise only looked. A pawn controlled here must be left
// alone by this path.
TEST(PawnMovementAnim, RemotePlayerShowsItsReplicatedLook)
{
    enum EWhere
    {
        Local,
        OnServer, // its controller has no viewport here
        OnClient, // no controller, a simulated proxy
    };
    struct
    {
        const char* What;
        EWhere Where;
        UBOOL bMoving, bSideLook, bFiring;
        FLOAT WeaponUpTime;
        // Null means that no offset may be set. In that case the arm and the blend keep the -1
        // values that stand for a bone not written.
        const char* Event;
        // At a pitch of 6144 aiming gives the full (-2500, 750, -2250) and looking a quarter of
        // it. While moving, the yaw of 3000 is dropped from the look unless the pawn is looking
        // sideways.
        FRotator RightArm;
        FLOAT HeadBlend;
    } const Cases[] = {
        // Aiming at once locks the arms to the look; looking only follows a
        // steep pitch a quarter, over the look's blend.
        {"weapon up", OnServer, 0, 0, 0, 1.0f, "Pawn.SetRotationOffset(6144,3000,0)", FRotator(-2500, 750, -2250), 0.0f},
        // A player firing with no shot sound yet aims, its arms not following.
        {"firing", OnClient, 0, 0, 1, 0.0f, "Pawn.SetRotationOffset(6144,3000,0)", FRotator(0, 0, 0), 0.0f},
        {"idle", OnClient, 0, 0, 0, 0.0f, "Pawn.SetRotationOffset(6144,3000,0)", FRotator(-625, 187, -562), 0.6f},
        {"moving", OnClient, 1, 0, 0, 0.0f, "Pawn.SetRotationOffset(6144,0,0)", FRotator(-625, 187, -562), 0.6f},
        {"moving, side look", OnServer, 1, 1, 0, 0.0f, "Pawn.SetRotationOffset(6144,3000,0)",
         FRotator(-625, 187, -562), 0.6f},
        {"controlled here", Local, 0, 0, 0, 1.0f, nullptr, FRotator(-1, -1, -1), -1.0f},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FAimFixture F;
        F.GiveWeapon(0, 2);
        SettleForUpdate(F.Pawn);
        // A controller without a player is how the server sees someone who plays on another
        // machine.
        if (Case.Where != Local)
            F.PC->Player = nullptr;
        if (Case.Where == OnClient)
        {
            F.Pawn->Controller = nullptr;
            F.Pawn->Role = ROLE_SimulatedProxy;
        }
        F.Pawn->RotationOffset = FRotator(6144, 3000, 0);
        F.Pawn->Acceleration = Case.bMoving ? FVector(100, 0, 0) : FVector(0, 0, 0);
        // Equal to the current acceleration, so the update sees steady movement and not a start or
        // a stop.
        F.Pawn->OldAcceleration = F.Pawn->Acceleration;
        F.Pawn->m_bSideLook = Case.bSideLook;
        F.Pawn->bIsFiring = Case.bFiring;
        F.Pawn->m_fWeaponUpTime = Case.WeaponUpTime;
        // Done last, so the events and bones read after the update cannot come from the setup.
        F.ClearCalls();
        F.ClearBones();
        F.Pawn->UpdateMovementAnimation(0.01f);
        EXPECT_EQ(RotationOffsetEvents(),
                  Case.Event ? std::vector<std::string>{Case.Event} : std::vector<std::string>{});
        EXPECT_EQ(F.Bone("Kv_R_Clavicle"), Case.RightArm);
        EXPECT_FLOAT_EQ(F.BoneBlend("Kv_Head"), Case.HeadBlend);
    }
}

// The reset clears the special animation flag, fades channel 1 to nothing and stops it. The
// request flag is still set at the second update; the done flag is what keeps it from being served
// again.
TEST(PawnMovementAnim, RemotePlayerResetsItsUpperBodyOnRequest)
{
    FAimFixture F;
    const char* const Sequences[] = {"Special"};
    // The skeleton needs the Special sequence, because PlayAnim below looks it up by name.
    F.Instance = GiveAnimatedSkeleton(F.Pawn, Sequences);
    SettleForUpdate(F.Pawn);
    F.PC->Player = nullptr;
    // Channel 1 is given a looping animation at full blend, so both the blend of 0 and the stopped
    // channel below must be the work of the update.
    F.Instance->PlayAnim(1, NativeStyleName("Special"), 1.0f, 0.0f, 1, 0, 0);
    F.Pawn->AnimBlendParams(1, 1.0f, 0.0f, 0.0f, NAME_None);
    F.Pawn->m_bPlayingSpecialAnim = 1;
    F.Pawn->m_eWeaponAnimArms = 2;
    F.Pawn->m_bResetUpperBody = 1;
    F.Pawn->UpdateMovementAnimation(0.01f);
    EXPECT_TRUE(F.Pawn->m_bResetUpperBodyDone);
    EXPECT_FALSE(F.Pawn->m_bPlayingSpecialAnim);
    EXPECT_EQ(F.Instance->GetBlendAlpha(1), 0.0f);
    EXPECT_FALSE(F.Instance->IsAnimating(1));
    // Served once: a second update leaves a new special animation alone.
    F.Pawn->m_bPlayingSpecialAnim = 1;
    F.Pawn->UpdateMovementAnimation(0.01f);
    EXPECT_TRUE(F.Pawn->m_bPlayingSpecialAnim);
}

// The voice is checked when the jaw is due to move, so ending the sound takes effect at the next
// jaw movement and not at once.
TEST(PawnMovementAnim, LipSyncStopsWhenItsVoiceEnds)
{
    TPawnFixture<AKvTalvern> F(EPawnController::None);
    USkeletalMeshInstance* Instance = GiveLookSkeleton(F.Pawn);
    SettleForUpdate(F.Pawn);
    F.Pawn->bIsPlayer = 0;
    USound* Voice = NewBareObject<USound>("LipSyncVoice");
    UEngine* Engine = NewBareObject<UNullEngine>("LipSyncEngine");
    F.Pawn->XLevel->Engine = Engine;
    // Takes the engine off the level however the test ends. It is declared after the fixture and
    // so is destroyed before it, while the level still exists.
    struct FRestore
    {
        ULevel* Level;
        ~FRestore() { Level->Engine = nullptr; }
    } Restore{F.Pawn->XLevel};
    // The last movement is now and the interval zero, so the very next update moves the jaw.
    // Starting with the jaw open lets a test see that movement as the flag turning off.
    auto Start = [&] {
        F.Pawn->m_bLipSynching = 1;
        F.Pawn->m_LipSyncSound = Voice;
        F.Pawn->m_fLipSyncLastTime = F.Pawn->Level->TimeSeconds;
        F.Pawn->m_fLipSyncInterval = 0.0f;
        F.Pawn->m_bJawOpen = 1;
    };
    const FRotator Shut(0, 0, 0);

    // Without an audio device the jaw keeps moving.
    Start();
    F.Pawn->UpdateMovementAnimation(0.01f);
    EXPECT_TRUE(F.Pawn->m_bLipSynching);
    EXPECT_NE(BoneRotation(Instance, "Kv_Jaw"), Shut);

    // The voice plays on the pawn's sound replication info: it goes on.
    ULipSyncAudio* Audio = NewBareObject<ULipSyncAudio>("LipSyncAudio");
    Engine->Audio = Audio;
    F.Pawn->m_SoundRepInfo = NewBareObject<AKvSoundReplicationInfo>("LipSyncSpeaker");
    // Entered for the replication info and not for the pawn, so the update has to ask about the
    // info to hear the voice.
    Audio->Playing.push_back({F.Pawn->m_SoundRepInfo, Voice});
    Start();
    F.Pawn->UpdateMovementAnimation(0.01f);
    EXPECT_TRUE(F.Pawn->m_bLipSynching);
    EXPECT_FALSE(F.Pawn->m_bJawOpen);
    // Before the interval has passed nothing is asked or moved.
    Audio->Playing.clear();
    F.Pawn->UpdateMovementAnimation(0.01f);
    EXPECT_TRUE(F.Pawn->m_bLipSynching);
    // Once it has ended, the next jaw movement shuts the jaw and stops.
    F.Pawn->Level->TimeSeconds += 1.0f;
    F.Pawn->UpdateMovementAnimation(0.01f);
    EXPECT_FALSE(F.Pawn->m_bLipSynching);
    EXPECT_EQ(F.Pawn->m_LipSyncSound, nullptr);
    EXPECT_EQ(F.Pawn->m_fLipSyncLastTime, 0.0f);
    EXPECT_EQ(BoneRotation(Instance, "Kv_Jaw"), Shut);
    EXPECT_EQ(BoneBlend(Instance, "Kv_Jaw"), 0.2f);

    // Without a sound of its own, lip-sync runs on.
    Start();
    // No voice is playing at this point, so lip-sync going on shows that without a sound there is
    // nothing whose end could stop it.
    F.Pawn->m_LipSyncSound = nullptr;
    F.Pawn->Level->TimeSeconds += 1.0f;
    F.Pawn->UpdateMovementAnimation(0.01f);
    EXPECT_TRUE(F.Pawn->m_bLipSynching);
}

// The first update runs with no animation names, so the channels cannot be given a sequence yet.
// They must pick one up once the set is there; a channel taken as already started would stay
// without a sequence and its frame would stand still.
TEST(PawnMovementAnim, ChannelsStartedBeforeTheSetAdvanceOnceItComes)
{
    TPawnFixture<AKvTalvern> F(EPawnController::None);
    const char* const Sequences[] = {"StandRunForward", "StandRunLeft", "StandRunBack", "StandRunRight",
                                     "StandTurnLeft",   "StandTurnRight"};
    USkeletalMeshInstance* Instance = GiveAnimatedSkeleton(F.Pawn, Sequences);
    F.Pawn->DrawType = DT_Mesh;
    SettleForUpdate(F.Pawn);
    F.Pawn->bIsPlayer = 0;
    // Must come after SettleForUpdate, which sets this flag.
    F.Pawn->bMovementAnimsReady = 0;
    for (FName& Anim : F.Pawn->MovementAnims)
        Anim = NAME_None;
    F.Pawn->TurnLeftAnim = F.Pawn->TurnRightAnim = NAME_None;
    // The first update finds no movement set; the stance set comes after.
    F.Pawn->UpdateMovementAnimation(0.1f);
    F.Pawn->PlayMoving();
    // An ASSERT, because without the set the frames below would have nothing to show.
    ASSERT_EQ(F.Pawn->MovementAnims[0], NativeStyleName("StandRunForward"));
    F.Pawn->Acceleration = FVector(100, 0, 0);
    // Below any real frame, so the first pass already counts as progress.
    FLOAT Last = -1.0f;
    for (INT Frame = 0; Frame < 4; Frame++)
    {
        F.Pawn->UpdateMovementAnimation(0.1f);
        // The pawn's update chooses what the channels play; this call moves their frames forward,
        // so both are needed in each pass.
        Instance->UpdateAnimation(0.1f);
        // Channel 4 carries the forward movement, and channel 2 further down the turn in place.
        const MeshAnimChannel& Forward = Instance->Channels(4);
        EXPECT_EQ(Forward.Sequence, NativeStyleName("StandRunForward"));
        EXPECT_TRUE(Forward.bLooping);
        EXPECT_GT(Forward.Frame, Last) << Frame;
        Last = Forward.Frame;
    }
    // A turn in place starts its channel the same way.
    F.Pawn->Acceleration = F.Pawn->OldAcceleration = FVector(0, 0, 0);
    F.Pawn->Rotation.Yaw = 20000;
    // 2000 in one second is above the standing threshold of 1000, and the acceleration is zero, so
    // this counts as turning in place.
    F.Pawn->OldRotYaw = 18000;
    F.Pawn->UpdateMovementAnimation(1.0f);
    EXPECT_TRUE(F.Pawn->bTurningRight);
    EXPECT_EQ(Instance->Channels(2).Sequence, NativeStyleName("StandTurnRight"));
    EXPECT_TRUE(Instance->Channels(2).bLooping);
}
