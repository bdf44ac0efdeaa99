// The pawns' look and aim: the bones the two look operations turn, the
// arms-pose table, the view and firing rotations, the look natives, and the
// per-frame aiming of team members and terrorists. The bones are read back
// from the mesh instance's bone controllers.
#include <gtest/gtest.h>

#include "AimFixture.h"
#include "engine/XnGameplaySettings.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// Calls a native member function with hand-built bytecode as its arguments. The arguments are
// copied, so the end-of-parameters token and the closing EX_Nothing added here leave the caller's
// assembler unchanged. The closing token is a marker: a native that reads too few or too many
// arguments leaves Stack.Code somewhere other than on that last byte.
template <class T>
void RunPawnNative(T* Pawn, void (T::*Native)(FFrame&, void*), const FScriptAssembler& Arguments,
                   void* Result = nullptr)
{
    FScriptAssembler Code = Arguments;
    Code.EndParms().Token(EX_Nothing);
    FFrame Stack(Pawn);
    // The stack points into Code's own buffer, so nothing may be appended to Code after this line;
    // growing it could move the bytes being read.
    Stack.Code = Code.Code.data();
    // Takes the result when the caller passes no place for one, so a native that writes its result
    // still has memory to write to. A result larger than 64 bytes would need a larger buffer.
    alignas(16) BYTE Scratch[64] = {};
    (Pawn->*Native)(Stack, Result ? Result : Scratch);
    EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
}

// A pawn aiming a raised weapon of arms pose 2 (the weapon follows the
// head: it was raised a moment ago).
struct FLookFixture : FAimFixture
{
    AKvEngineWeapon* Weapon;
    FLookFixture()
    {
        Weapon = GiveWeapon(0, 2);
        Pawn->m_fWeaponUpTime = 1.0f;
        // Drops the events raised by the setup, so a test can compare GLevelEvents with exactly
        // what its own call raised.
        ClearCalls();
    }
};

// What Bone returns for a bone that has had no rotation set. It tells a bone that was left alone
// from one that was reset, which reads (0, 0, 0).
const FRotator Unset(-1, -1, -1);
} // namespace

// The spine follows the yaw in proportion: 6144 is half of the limit 12288 and gives half of
// (3000, 4000, 10000), while the negative limit has its own values. The head takes 8000 / 12288 of
// the pitch with the sign turned, so -9216 gives 6000 and 3000 gives -1953 (1953.1 truncated).
TEST(PawnLook, AimingTurnsSpineHeadAndArms)
{
    struct FCase
    {
        const char* What;
        FRotator Look;
        // Applied to a finished fixture just before the look. The lambdas capture nothing, which
        // is what lets them convert to this plain function pointer.
        void (*Set)(FLookFixture&);
        // The event carries the yaw after wrapping but before clamping: 40000 shows as -25536 here
        // although the spine is turned for -12288.
        const char* Event;
        FRotator Spine, Head, RightArm;
    } Cases[] = {
        // 40000 is -25536, clamped to -12288.
        {"far right yaw wraps and clamps", FRotator(0, 40000, 0), [](FLookFixture&) {},
         "Pawn.SetRotationOffset(0,-25536,0)", FRotator(-4000, 0, -10000), FRotator(0, 0, 0), FRotator(0, 0, 0)},
        {"half left", FRotator(0, 6144, 0), [](FLookFixture&) {}, "Pawn.SetRotationOffset(0,6144,0)",
         FRotator(1500, 2000, 5000), FRotator(0, 0, 0), FRotator(0, 0, 0)},
        {"looking down", FRotator(-9216, 0, 0), [](FLookFixture&) {}, "Pawn.SetRotationOffset(-9216,0,0)",
         FRotator(0, 0, 0), FRotator(0, 6000, 0), FRotator(5000, 1250, 6500)},
        {"side look keeps the yaw out of the offset", FRotator(3000, 6144, 0),
         [](FLookFixture& F) { F.Pawn->m_bSideLook = 1; }, "Pawn.SetRotationOffset(3000,0,0)",
         FRotator(1500, 2000, 5000), FRotator(0, -1953, 0), FRotator(-1220, 366, -1098)},
        {"no weapon: arms reset, head left", FRotator(6144, 0, 0),
         [](FLookFixture& F) { F.Pawn->EngineWeapon = nullptr; }, "Pawn.SetRotationOffset(6144,0,0)",
         FRotator(0, 0, 0), Unset, FRotator(0, 0, 0)},
        {"a gadget: the same", FRotator(6144, 0, 0), [](FLookFixture& F) { F.Weapon->m_eWeaponCategory = 7; },
         "Pawn.SetRotationOffset(6144,0,0)", FRotator(0, 0, 0), Unset, FRotator(0, 0, 0)},
        {"a grenade: head set, arms reset", FRotator(6144, 0, 0),
         [](FLookFixture& F) { F.Weapon->m_eWeaponCategory = 6; }, "Pawn.SetRotationOffset(6144,0,0)",
         FRotator(0, 0, 0), FRotator(0, -4000, 0), FRotator(0, 0, 0)},
        {"weapon need not follow the head: arms reset", FRotator(6144, 0, 0),
         [](FLookFixture& F) { F.Pawn->m_fWeaponUpTime = 0.0f; }, "Pawn.SetRotationOffset(6144,0,0)",
         FRotator(0, 0, 0), FRotator(0, -4000, 0), FRotator(0, 0, 0)},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FLookFixture F;
        Case.Set(F);
        F.Pawn->SetPawnLookAndAimDirection(Case.Look, 0);
        // Comparing the whole list also proves that the offset was set once and that no other
        // event was raised.
        EXPECT_EQ(GLevelEvents, std::vector<std::string>{Case.Event});
        EXPECT_EQ(F.Bone("Kv_Spine1"), Case.Spine);
        EXPECT_EQ(F.BoneBlend("Kv_Spine1"), 0.6f);
        // Zero and not Unset: the neck is written in all these cases, even where the head is left
        // alone.
        EXPECT_EQ(F.Bone("Kv_Neck"), FRotator(0, 0, 0));
        EXPECT_EQ(F.Bone("Kv_Head"), Case.Head);
        EXPECT_EQ(F.Bone("Kv_R_Clavicle"), Case.RightArm);
    }
    // An instant look sets the bones at once; the spine always blends.
    FLookFixture F;
    F.Pawn->SetPawnLookAndAimDirection(FRotator(0, 6144, 0), 1);
    EXPECT_EQ(F.BoneBlend("Kv_Head"), 0.0f);
    EXPECT_EQ(F.BoneBlend("Kv_Spine1"), 0.6f);
}

// The head's roll takes 4000 for a yaw of 4096. On the ladder -12288 is first held to -8192, hence
// -8000 and not -12000. The arms' share grows with the pitch above 4096: 4096 more, at 8192, gives
// half of what aiming sets at 6144, so -2500 becomes -1250.
TEST(PawnLook, LookingOnlyTurnsHeadAndFollowsSteepPitches)
{
    struct FCase
    {
        const char* What;
        FRotator Look;
        void (*Set)(FLookFixture&);
        FRotator Head, Spine, RightArm;
    } Cases[] = {
        {"yaw on the head's roll", FRotator(0, 4096, 0), [](FLookFixture&) {}, FRotator(0, 0, 4000),
         FRotator(0, 0, 0), FRotator(0, 0, 0)},
        {"ladder: yaw within 45 degrees", FRotator(0, -12288, 0), [](FLookFixture& F) { F.Pawn->m_bIsClimbingLadder = 1; },
         FRotator(0, 0, -8000), FRotator(0, 0, 0), FRotator(0, 0, 0)},
        {"side look: the spine turns", FRotator(0, 12288, 0), [](FLookFixture& F) { F.Pawn->m_bSideLook = 1; },
         FRotator(0, 0, 0), FRotator(3000, 4000, 10000), FRotator(0, 0, 0)},
        // Up to 22.5 degrees the arms reset; beyond they follow.
        {"pitch 4096", FRotator(4096, 0, 0), [](FLookFixture&) {}, FRotator(0, -2666, 0), FRotator(0, 0, 0),
         FRotator(0, 0, 0)},
        {"pitch 8192", FRotator(8192, 0, 0), [](FLookFixture&) {}, FRotator(0, -5333, 0), FRotator(0, 0, 0),
         FRotator(-1250, 375, -1125)},
        {"pitch 8192 while reloading", FRotator(8192, 0, 0), [](FLookFixture& F) { F.Pawn->m_bReloadingWeapon = 1; },
         FRotator(0, -5333, 0), FRotator(0, 0, 0), FRotator(0, 0, 0)},
        {"pitch 8192, weapon lowered", FRotator(8192, 0, 0), [](FLookFixture& F) { F.Pawn->bWeaponRaised = 0; },
         FRotator(0, -5333, 0), FRotator(0, 0, 0), FRotator(0, 0, 0)},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        // A new fixture for each case, because bones set by one look would otherwise still be
        // there for the next and hide a bone that was not written.
        FLookFixture F;
        Case.Set(F);
        F.Pawn->SetPawnLookDirection(Case.Look, 1);
        EXPECT_EQ(F.Bone("Kv_Head"), Case.Head);
        EXPECT_EQ(F.Bone("Kv_Spine1"), Case.Spine);
        EXPECT_EQ(F.Bone("Kv_R_Clavicle"), Case.RightArm);
    }

    // 4096 resets the arms; 4097 follows, which for pose 0 sets nothing.
    for (INT Pitch : {4096, 4097})
    {
        FLookFixture F;
        F.Weapon->m_eArmsPose = 0;
        F.Pawn->WeaponLock(-12288, 1.0f, 0); // pose 0: nothing
        EXPECT_EQ(F.Bone("Kv_R_Clavicle"), Unset);
        // Plants a recognisable rotation. Pose 0 writes nothing, so after the look (0, 0, 0) means
        // the arms were reset and (1, 2, 3) means the follow branch ran without touching them.
        F.Instance->SetBoneRotation(NativeStyleName("Kv_R_Clavicle"), FRotator(1, 2, 3), 0, 1.0f, 0);
        F.Pawn->SetPawnLookDirection(FRotator(Pitch, 0, 0), 1);
        EXPECT_EQ(F.Bone("Kv_R_Clavicle"), Pitch == 4096 ? FRotator(0, 0, 0) : FRotator(1, 2, 3));
    }

    // No mesh: nothing at all.
    FLookFixture F;
    // The offset event is checked instead of the bones: with no mesh the look has to stop before
    // it even sets the rotation offset.
    F.Pawn->Mesh = nullptr;
    F.Pawn->SetPawnLookDirection(FRotator(0, 100, 0), 1);
    EXPECT_TRUE(GLevelEvents.empty());
}

// Checks WeaponLock directly, for both clavicles. The pitch's sign picks the row of a pose and the
// share, the pitch's size over 12288, scales it, so raising and lowering the weapon are not mirror
// images: pose 1 gives -2000 in roll at 6144 but already 1750 at -3072.
TEST(PawnLook, ArmsPoseTable)
{
    struct FCase
    {
        BYTE Pose;
        INT Pitch;
        FRotator Right, Left;
    } Cases[] = {
        // Poses 1 and 4 are straight in the pitch share.
        {1, 6144, FRotator(-1900, 1000, -2000), FRotator(-1000, -950, 2500)},
        {1, -3072, FRotator(2000, 625, 1750), FRotator(250, 700, -2625)},
        {4, -12288, FRotator(8000, 3000, 8000), FRotator(0, 0, -11000)},
        // The others bend at 6144.
        {2, -9216, FRotator(5000, 1250, 6500), FRotator(0, -5850, -6500)},
        {7, 3072, FRotator(-1250, 375, -1125), FRotator(-1100, 650, 850)},
        {8, 12288, FRotator(3000, 3000, -2000), FRotator(-4000, 500, 3000)},
        {9, -9216, FRotator(5250, 500, 3750), FRotator(4750, -4250, -4100)},
        {9, 0, FRotator(0, 0, 0), FRotator(0, 0, 0)},
    };
    for (const FCase& Case : Cases)
    {
        FLookFixture F;
        F.Weapon->m_eArmsPose = Case.Pose;
        // The pitches are multiples of 3072, so the shares are whole quarters, which a float holds
        // exactly: 9216 / 12288 is 0.75.
        F.Pawn->WeaponLock(Case.Pitch, std::abs(Case.Pitch) / 12288.0f, 0.6f);
        // The cast makes the message print the pose as a number; a BYTE would be streamed as a
        // character.
        EXPECT_EQ(F.Bone("Kv_R_Clavicle"), Case.Right) << (INT)Case.Pose << " " << Case.Pitch;
        EXPECT_EQ(F.Bone("Kv_L_Clavicle"), Case.Left) << (INT)Case.Pose << " " << Case.Pitch;
        EXPECT_EQ(F.BoneBlend("Kv_L_Clavicle"), 0.6f);
    }
    // Pose 10 sets nothing; a lowered weapon resets.
    FLookFixture F;
    F.Weapon->m_eArmsPose = 10;
    F.Pawn->WeaponLock(6144, 0.5f, 0);
    EXPECT_EQ(F.Bone("Kv_R_Clavicle"), Unset);
    F.Pawn->bWeaponRaised = 0;
    // The pose is still 10, which sets nothing by itself, so the zero below can come from the
    // reset alone.
    F.Pawn->WeaponFollow(6144, 0);
    EXPECT_EQ(F.Bone("Kv_L_Clavicle"), FRotator(0, 0, 0));
}

// Both operations turn the head alike for a pitch, so the arms are what shows which one PawnLook
// chose. A request to look is always granted here; a request to aim falls back to looking in the
// ladder, weapon action and unfollowed side look cases.
TEST(PawnLook, PawnLookChoosesAimingOrLooking)
{
    struct FCase
    {
        const char* What;
        void (*Set)(FLookFixture&);
        // What the caller asks for; bAimed is what the pawn is expected to do.
        INT bAim;
        UBOOL bAimed;
    } Cases[] = {
        {"aim asked", [](FLookFixture&) {}, 1, 1},
        {"look asked", [](FLookFixture&) {}, 0, 0},
        {"on a ladder", [](FLookFixture& F) { F.Pawn->m_bIsClimbingLadder = 1; }, 1, 0},
        {"during a weapon action", [](FLookFixture& F) { F.Pawn->m_bPlayingWeaponAction = 1; }, 1, 0},
        {"side look, weapon not following", [](FLookFixture& F) {
             F.Pawn->m_bSideLook = 1;
             F.Pawn->m_fWeaponUpTime = 0.0f;
         }, 1, 0},
        {"side look while firing", [](FLookFixture& F) {
             F.Pawn->m_bSideLook = 1;
             F.Pawn->LastWeaponSound = 1;
         }, 1, 1},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FLookFixture F;
        Case.Set(F);
        // Aiming locks the arms at 6144 fully; looking follows a quarter.
        F.Pawn->PawnLook(FRotator(6144, 0, 0), Case.bAim, 1);
        // At 6144 the pitch is 2048 above the 4096 where following begins, and 2048 / 8192 is the
        // quarter: -2500 becomes -625 and 750 becomes 187 (187.5 truncated). A ladder or a weapon
        // action resets the arms instead of letting them follow.
        EXPECT_EQ(F.Bone("Kv_R_Clavicle"),
                  Case.bAimed ? FRotator(-2500, 750, -2250)
                              : (F.Pawn->m_bIsClimbingLadder || F.Pawn->m_bPlayingWeaponAction
                                     ? FRotator(0, 0, 0)
                                     : FRotator(-625, 187, -562)));
    }
}

// The three ways to name a target, an actor, a point and an absolute rotation, all end in a
// rotation relative to the pawn, seen in the offset event. The pawn is turned a quarter so that a
// missing subtraction of its yaw would show.
TEST(PawnLook, TrackingAndLookingAtPoints)
{
    FLookFixture F;
    F.Pawn->Rotation = FRotator(0, 16384, 0);
    AActor* Target = F.Spawn<AKvEngineWeapon>();
    Target->Location = F.Pawn->Location + FVector(100, 0, 0);
    F.ClearCalls();
    RunPawnNative<AKvPawn>(F.Pawn, &AKvPawn::execPawnTrackActor,
                           FScriptAssembler().Token(EX_ObjectConst).Object(Target).Token(EX_True));
    EXPECT_EQ(F.Pawn->m_TrackedActor, Target);
    EXPECT_TRUE(F.Pawn->m_bTrackActorAim);
    // Straight ahead in the world is a quarter turn right of the pawn.
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{"Pawn.SetRotationOffset(0,-16384,0)"});
    // A blend of 0 shows that starting to track turns the head at once; the update below, passed
    // False, blends over 0.6 instead.
    EXPECT_EQ(F.BoneBlend("Kv_Head"), 0.0f);

    F.ClearCalls();
    // Forgets the bones of the first look, so the blend read below must come from the update.
    F.ClearBones();
    // Straight behind in the world: the vector's yaw is 65535 / 2, truncated.
    Target->Location = F.Pawn->Location + FVector(-100, 0, 0);
    RunPawnNative<AKvPawn>(F.Pawn, &AKvPawn::execUpdatePawnTrackActor, FScriptAssembler().Token(EX_False));
    // The world yaw 32767 less the pawn's 16384 leaves 16383.
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{"Pawn.SetRotationOffset(0,16383,0)"});
    EXPECT_EQ(F.BoneBlend("Kv_Head"), 0.6f);

    // None stops tracking; the update then does nothing.
    F.ClearCalls();
    RunPawnNative<AKvPawn>(F.Pawn, &AKvPawn::execPawnTrackActor,
                           FScriptAssembler().Token(EX_NoObject).Token(EX_False));
    RunPawnNative<AKvPawn>(F.Pawn, &AKvPawn::execUpdatePawnTrackActor, FScriptAssembler().Token(EX_True));
    EXPECT_EQ(F.Pawn->m_TrackedActor, nullptr);
    EXPECT_TRUE(GLevelEvents.empty());

    // A point above and behind; absolute looks are made relative.
    RunPawnNative<AKvPawn>(F.Pawn, &AKvPawn::execPawnLookAt,
                           FScriptAssembler()
                               .Token(EX_VectorConst).Float(F.Pawn->Location.X).Float(F.Pawn->Location.Y - 100)
                               .Float(F.Pawn->Location.Z + 100).Token(EX_False).Token(EX_True));
    RunPawnNative<AKvPawn>(F.Pawn, &AKvPawn::execPawnLookAbsolute,
                           FScriptAssembler().Token(EX_RotationConst).Int(0).Int(20000).Int(0).Token(EX_False)
                               .Token(EX_True));
    // The point lies at a world yaw of -16383 (a quarter of 65535, truncated), and less the pawn's
    // 16384 that is -32767. Its pitch is an eighth of 65535, truncated to 8191. The absolute look
    // is 20000 - 16384 = 3616.
    const std::vector<std::string> Expected = {"Pawn.SetRotationOffset(8191,-32767,0)",
                                               "Pawn.SetRotationOffset(0,3616,0)"};
    EXPECT_EQ(GLevelEvents, Expected);
}

// One pawn is taken through the sources of its view in turn, so each step relies on the state left
// by the one before: player, player turning to a desired rotation, AI pawn, and pawn without a
// controller.
TEST(PawnView, ViewAndFiringRotations)
{
    FAimFixture F;
    F.PC->Rotation = FRotator(100, 2000, 0);
    F.Pawn->RotationOffset = FRotator(50, 300, 7);
    F.Pawn->DesiredRotation = FRotator(0, 5000, 40);
    EXPECT_EQ(F.Pawn->GetViewRotation(), FRotator(150, 2300, 7));
    F.Pawn->bTurningToDesired = 1;
    // The desired rotation replaces the controller's, and the offset is still added: 5000 + 300.
    // Its roll of 40 is cleared in the pawn itself, which is why 7 and not 47 comes out.
    EXPECT_EQ(F.Pawn->GetViewRotation(), FRotator(50, 5300, 7));
    EXPECT_EQ(F.Pawn->DesiredRotation.Roll, 0);
    EXPECT_EQ(F.Pawn->GetFiringRotation(), FRotator(50, 5300, 7));
    FRotator Native;
    RunPawnNative<AKvPawn>(F.Pawn, &AKvPawn::execKvGetViewRotation, FScriptAssembler(), &Native);
    // Compares with the stored field, so the native has to hand out the same rotation the pawn
    // keeps.
    EXPECT_EQ(Native, F.Pawn->m_rViewRotation);

    // An AI pawn: the blended look on the controller's rotation, worked out
    // once per level time; its eye from the script's eye position.
    F.Pawn->bIsPlayer = 0;
    F.Pawn->m_rPrevRotationOffset = FRotator(0, 1000, 0);
    F.Pawn->RotationOffset = FRotator(0, 2001, 0);
    F.Pawn->RotationOffsetBlend = 0.5f;
    F.Info->TimeSeconds = 3.0f;
    // The look is halfway between 1000 and 2001, 1500 after truncation, on top of the controller's
    // 2000. bTurningToDesired is still set, but an AI pawn does not use the desired rotation; that
    // would have given a yaw of 6500.
    EXPECT_EQ(F.Pawn->GetViewRotation(), FRotator(100, 3500, 0));
    // The level time has not moved, so this change must stay unseen until the time is advanced to
    // 3.5 below.
    F.PC->Rotation = FRotator(0, 0, 0);
    EXPECT_EQ(F.Pawn->GetViewRotation(), FRotator(100, 3500, 0));
    F.Info->TimeSeconds = 3.5f;
    EXPECT_EQ(F.Pawn->GetViewRotation(), FRotator(0, 1500, 0));
    EXPECT_EQ(F.Pawn->EyeLocation, F.Pawn->Location);
    FRotator Offset;
    RunPawnNative<AKvPawn>(F.Pawn, &AKvPawn::execGetRotationOffset, FScriptAssembler(), &Offset);
    EXPECT_EQ(Offset, FRotator(0, 1500, 0));
    // Without a controller: its own rotation.
    F.Pawn->Controller = nullptr;
    F.Pawn->Rotation = FRotator(0, 100, 0);
    F.Info->TimeSeconds = 4.0f;
    // The full offset of 2001 is added here, not the blended 1500.
    EXPECT_EQ(F.Pawn->GetViewRotation(), FRotator(0, 2101, 0));

    // An AI team member fires along its own firing rotation, or throws
    // along its controller's rotation without a grenade target.
    F.Pawn->m_rFiringRotation = FRotator(1, 2, 3);
    EXPECT_EQ(F.Pawn->GetFiringRotation(), FRotator(1, 2, 3));
    F.Pawn->Controller = F.PC;
    AKvEngineWeapon* Grenade = F.GiveWeapon(6, 0);
    (void)Grenade;
    // With a weapon of category 6 in hand the stored firing rotation (1, 2, 3) is passed over for
    // the controller's, which was zeroed above.
    EXPECT_EQ(F.Pawn->GetFiringRotation(), FRotator(0, 0, 0));
}

// The direction runs from the eyes, not from the pawn's location, so the targets' heights below
// include the 70 of the eyes.
TEST(TerroristAim, FiringRotationTowardTheTarget)
{
    TPawnFixture<AKvTerrorist> F;
    AddAimEvents();
    // The settings are global. The old pointer is put back at the end, and the checks in between
    // are EXPECTs for a reason: a failing ASSERT would return early and leave these settings to
    // later tests.
    UKvGameplaySettings* Kept = GGameplaySettings;
    GGameplaySettings = NewBareObject<UKvGameplaySettings>("AimSettings");
    GGameplaySettings->m_fCloseTargetRange = 500.0f;
    AKvTerrorist* T = F.Pawn;
    // A terrorist fires from its eyes.
    T->EyeLocation = T->Location + FVector(0, 0, 70);
    T->m_fFiringPointTime = -1.0f;
    T->Rotation = FRotator(0, 1234, 0);
    // With no target the terrorist fires straight along its own rotation, with a level aim.
    EXPECT_EQ(T->GetFiringRotation(), FRotator(0, 1234, 0));
    EXPECT_EQ(T->m_iAimPitch, 0);

    // The target level with the eyes, 400 ahead: close, pitch 0; then above.
    AActor* Target = F.Spawn<AKvEngineWeapon>();
    Target->Location = T->Location + FVector(400, 0, 70);
    F.Controller->Target = Target;
    EXPECT_EQ(T->GetFiringRotation(), FRotator(0, 0, 0));
    EXPECT_TRUE(T->m_bTargetClose);
    // Seen from the eyes this is (600, 0, 600): 45 degrees up and beyond the close range of 500.
    Target->Location = T->Location + FVector(600, 0, 670);
    const FRotator Up = T->GetFiringRotation();
    EXPECT_EQ(Up.Pitch, 8191); // 45 degrees in 65535ths, truncated
    // The aim pitch is a byte counting steps of 256, and 8191 / 256 truncates to 31.
    EXPECT_EQ(T->m_iAimPitch, 31);
    EXPECT_FALSE(T->m_bTargetClose);
    // Running and shooting keeps the stored rotation.
    T->m_bRunAndShoot = 1;
    T->m_rFiringRotation = FRotator(5, 6, 7);
    EXPECT_EQ(T->GetFiringRotation(), FRotator(5, 6, 7));
    GGameplaySettings = Kept;
}

// The wanted pitch and yaw are bytes in steps of 256, and the current ones move toward them at a
// limited speed. The bones take fixed shares of the current value, not of the wanted one.
TEST(TerroristAim, PitchAndHeadTurnAtTheirSpeeds)
{
    TPawnFixture<AKvTerrorist> F;
    AKvTerrorist* T = F.Pawn;
    USkeletalMeshInstance* I = GiveLookSkeleton(T);
    T->bWeaponRaised = 1;
    AKvEngineWeapon* Pistol = F.Spawn<AKvEngineWeapon>();
    T->EngineWeapon = Pistol; // category 0: the handgun pose
    // 40 x 256 = 10240 at 30000 a second: 3000 a step of 0.1 s.
    T->m_iAimPitch = 40;
    // After three steps the pitch stands at 9000. A fourth full step would reach 12000, so the
    // last one must stop at the wanted 10240.
    for (INT Step = 1; Step <= 3; Step++)
    {
        T->UpdateAiming(0.1f);
        EXPECT_EQ(T->m_iCurrentAimPitch, 3000 * Step);
    }
    // The neck takes half of the pitch with the sign turned: 9000 gives -4500.
    EXPECT_EQ(BoneRotation(I, "Kv_Neck"), FRotator(0, -4500, 0));
    T->UpdateAiming(0.1f);
    EXPECT_EQ(T->m_iCurrentAimPitch, 10240);
    // The bones take at most 10000.
    EXPECT_EQ(BoneRotation(I, "Kv_Neck"), FRotator(0, -5000, 0));
    // A fifth of the clamped 10000 goes to the yaw of each of these two bones, and a quarter of it
    // to the second one's pitch.
    EXPECT_EQ(BoneRotation(I, "Kv_Spine1"), FRotator(0, -2000, 0));
    EXPECT_EQ(BoneRotation(I, "Kv_Spine2"), FRotator(2500, -2000, 0));
    for (const char* Bone : {"Kv_Spine", "Kv_L_Forearm", "Kv_L_Hand", "Kv_R_Hand"})
        EXPECT_EQ(BoneRotation(I, Bone), FRotator(0, 0, 0)) << Bone;
    // Reached: nothing set any more.
    I->BoneDirectors.Empty();
    T->UpdateAiming(0.1f);
    EXPECT_EQ(I->BoneDirectors.Num(), 0);

    // The head's yaw at 20000 a second, its rotation by the alert level.
    struct FCase
    {
        // The bytes are signed in effect: 16 is 4096 and 240 is -16 x 256 = -4096. Both are
        // further than the 2000 a step of 0.1 s allows, so the roll is 2000 or -2000. The other
        // parts are shares of it, such as a third (666) or a half (1000).
        BYTE AimYaw, Alert;
        UBOOL bPistol;
        FRotator Head;
    } Cases[] = {
        {16, 0, 0, FRotator(0, -666, 2000)},    {240, 0, 0, FRotator(-1000, 1000, -2000)},
        {16, 0, 1, FRotator(0, 0, 2000)},       {240, 0, 1, FRotator(0, 666, -2000)},
        {240, 4, 0, FRotator(0, 0, -2000)},
    };
    for (const FCase& Case : Cases)
    {
        TPawnFixture<AKvTerrorist> G;
        USkeletalMeshInstance* J = GiveLookSkeleton(G.Pawn);
        G.Pawn->m_iAimYaw = Case.AimYaw;
        G.Pawn->m_eAlertLevel = Case.Alert;
        G.Pawn->EngineWeapon = Case.bPistol ? G.Spawn<AKvEngineWeapon>() : nullptr;
        G.Pawn->UpdateAiming(0.1f);
        EXPECT_EQ(BoneRotation(J, "Kv_Head"), Case.Head) << (INT)Case.AimYaw << " " << (INT)Case.Alert;
        // One entry means that the head alone was written: the pitch is already where it should
        // be, so no pitch bones are set.
        EXPECT_EQ(J->BoneDirectors.Num(), 1);
    }

    // Alert (or lowered): only the head bends with the pitch.
    TPawnFixture<AKvTerrorist> H;
    USkeletalMeshInstance* K = GiveLookSkeleton(H.Pawn);
    H.Pawn->m_eAlertLevel = 3;
    H.Pawn->m_iAimPitch = 248; // -8 x 256 = -2048
    H.Pawn->UpdateAiming(0.1f);
    // Within the 3000 of one step, so -2048 is reached at once, and the head takes three quarters
    // of it.
    EXPECT_EQ(BoneRotation(K, "Kv_Head"), FRotator(0, 1536, 0));
    EXPECT_EQ(BoneRotation(K, "Kv_Neck"), FRotator(0, 0, 0));
}

// While running and shooting the terrorist faces where it runs and aims sideways at its enemy, at
// most a quarter turn to either side. Just behind, one unit to the left or right decides which
// limit is taken.
TEST(TerroristAim, RunAndShootAimsSideways)
{
    struct FCase
    {
        const char* What;
        FVector EnemyOffset;
        // The expected yaw from the pawn to its enemy. An eighth turn is 8192 here and not the
        // 8191 of the vector yaws above, so this angle is counted in 65536ths.
        INT D;
    } Cases[] = {
        // A half turn wraps to -32768, then clamps.
        {"straight behind", FVector(-100, 0, 0), -16383},
        {"behind, a little to the left", FVector(-100, -1, 0), -16383},
        {"behind, a little to the right", FVector(-100, 1, 0), 16383},
        {"ahead", FVector(100, 0, 0), 0},
        {"an eighth to the right", FVector(100, 100, 0), 8192},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        TPawnFixture<AKvTerrorist> F(EPawnController::None);
        AKvTerrorist* T = F.Pawn;
        GiveLookSkeleton(T);
        AKvTerroristAI* AI = F.Spawn<AKvTerroristAI>();
        AActor* Enemy = F.Spawn<AKvTerrorist>();
        Enemy->Location = T->Location + Case.EnemyOffset;
        T->m_pTerroristAI = AI;
        AI->Enemy = (APawn*)Enemy;
        AI->Destination = FVector(1, 2, 3);
        // Starts out looking at the enemy, so that a null focus afterwards proves the update
        // cleared it and handed the destination over as the focal point.
        AI->Focus = Enemy;
        T->m_bRunAndShoot = 1;
        T->Rotation = FRotator(0, 0, 0);
        T->UpdateAiming(0.1f);
        EXPECT_TRUE(T->m_bRunAndShootSeen);
        EXPECT_EQ(AI->Focus, nullptr);
        EXPECT_EQ(AI->FocalPoint, FVector(1, 2, 3));
        // The yaw is packed into a byte in steps of 128 from the left limit: -16383 gives 0, 0
        // gives 127, 8192 gives 191 and 16383 gives 255.
        EXPECT_EQ(T->m_iRunShootYaw, (Case.D + 16383) / 128);
        EXPECT_EQ(T->m_rFiringRotation, FRotator(0, Case.D, 0));
    }
    // A replicated copy takes the yaw from the compressed byte.
    TPawnFixture<AKvTerrorist> F(EPawnController::None);
    GiveLookSkeleton(F.Pawn);
    F.Pawn->m_bRunAndShoot = 1;
    // Unpacked, 255 x 128 - 16383 is 16257, a little short of the limit 16383 because packing
    // drops the remainder. The pawn's own yaw of 100 is added.
    F.Pawn->m_iRunShootYaw = 255;
    F.Pawn->Rotation = FRotator(0, 100, 0);
    F.Pawn->UpdateAiming(0.1f);
    EXPECT_EQ(F.Pawn->m_rFiringRotation, FRotator(0, 100 + 16257, 0));
}

// On stairs the wanted pitch comes from the direction of movement, or of facing when standing
// still. The wanted pitch and the applied one are separate fields, and bones are set when the
// applied one changes. The steps build on each other.
TEST(TeamAim, StairsAndWeaponActionSetTheAim)
{
    TPawnFixture<AKvTalvern> F;
    AKvTalvern* P = F.Pawn;
    USkeletalMeshInstance* I = GiveLookSkeleton(P);
    P->m_bIsClimbingStairs = 1;
    P->m_vStairsDirection = FVector(1, 0, 0);
    // Against the stairs' direction, which points upward, so the pawn is going down.
    P->Velocity = FVector(-50, 0, 0);
    P->UpdateAiming(0.1f);
    EXPECT_FALSE(P->m_bStairsUpward);
    EXPECT_EQ(P->m_iTargetAimPitch, 232);
    EXPECT_EQ(P->m_iAimPitch, 232);
    // Looked down 6144 (232 x 256 wraps to -6144): no weapon, so the head is
    // left and the spine straight.
    EXPECT_EQ(BoneRotation(I, "Kv_Spine1"), FRotator(0, 0, 0));
    EXPECT_EQ(GLevelEvents.back(), "Pawn.SetRotationOffset(-6144,0,0)");

    // Standing still facing up the stairs: upward; a lowered weapon with
    // level aim keeps the applied pitch level.
    P->Velocity = FVector(0, 0, 0);
    P->m_bLevelAimWhenLowered = 1;
    P->UpdateAiming(0.1f);
    EXPECT_TRUE(P->m_bStairsUpward);
    // Looking up is 23 x 256 = 5888. The wanted pitch is updated although the applied one is held
    // at 0, so clearing the flag below is enough to bring it in.
    EXPECT_EQ(P->m_iTargetAimPitch, 23);
    EXPECT_EQ(P->m_iAimPitch, 0);
    // Unchanged: nothing is set again.
    P->m_bLevelAimWhenLowered = 0;
    P->UpdateAiming(0.1f);
    EXPECT_EQ(P->m_iAimPitch, 23);
    I->BoneDirectors.Empty();
    F.ClearCalls();
    P->UpdateAiming(0.1f);
    EXPECT_EQ(I->BoneDirectors.Num(), 0);
    // A weapon action levels the aim.
    P->m_bIsClimbingStairs = 0;
    P->bWeaponRaised = 1;
    P->m_bLastWeaponRaised = 1;
    P->m_bPlayingWeaponAction = 1;
    P->UpdateAiming(0.1f);
    // The pawn has also left the stairs, so nothing asks for the 23 any longer.
    EXPECT_EQ(P->m_iTargetAimPitch, 0);
}
