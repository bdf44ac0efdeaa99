// Weapon, idle and crouch animation choice: the getters' records, what the
// arm and base channels play (read back from the mesh instance), the random
// idle draw, the hostage's table idles and the bone reset; and the view
// cache at level time 0.
#include <gtest/gtest.h>

#include "AimFixture.h"
#include "PawnFixture.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvGameInfo.h"
#include "game/pawns/XnKvWeapons.h"
#include "tests/fixtures/EventStandIns.h"

namespace
{
// Sequences the tests' skeleton plays, each of 10 frames at 10 per second
// (so a channel's rate is the rate asked for).
const char* const WeaponAnimSequences[] = {
    "StandNoGun__nt",      "StandSubGunFrontToHandGun", "StandHandGunToGrenade", "StandSubGunToHandGun",
    "CrouchSubGunToHandGun", "Reload",                  "TacticalReload",        "StandPeekLeftGrenade",
    "StandPullPin",        "StandThrowGrenade",         "RelaxSubGunShoulder__nt", "StandSubGunHigh__nt",
    "LowPose",             "HighPose",                  "StandFireHandGun",      "StandWaitBreathe",
    "StandWaitCrackNeck",  "StandWaitUpDown01",         "CrouchWaitBreathe01",   "CrouchWaitLookUp",
    "StandFall__nt",       "StandLadder__nt",           "Idle",                  "Special",
    "Position",            "StandAugMid__nt",           "Fire",                  "StandHandGunHigh__nt",
    "GrabHostage__wait",   "GrabHostageAim__wait"};

// The look skeleton with an animation holding the sequences above.
USkeletalMeshInstance* GiveAnimatedSkeleton(AKvPawn* Pawn)
{
    return GiveAnimatedSkeleton(Pawn, WeaponAnimSequences);
}

// A channel's state as text: sequence, rate, looped or once, backwards,
// alpha and start bone ("-" for a channel with nothing on it).
std::string ChannelText(USkeletalMeshInstance* Instance, INT Channel)
{
    if (Channel >= Instance->Channels.Num() || Instance->Channels(Channel).Sequence == NAME_None)
        return "-";
    const MeshAnimChannel& C = Instance->Channels(Channel);
    char Text[160];
    snprintf(Text, sizeof(Text), "%s %.2f %s%s a%.1f %s", *C.Sequence, C.Rate, C.bLooping ? "loop" : "once",
             C.bReverse ? " back" : "", C.BlendAlpha,
             C.StartBone >= 0 && C.StartBone < ((USkeletalMesh*)Instance->GetMesh())->RefBones.Num()
                 ? *((USkeletalMesh*)Instance->GetMesh())->RefBones(C.StartBone).Name
                 : "?");
    return Text;
}

// A weapon of the category in the pawn's hands.
template <class TFixture>
AKvEngineWeapon* Arm(TFixture& F, BYTE Category, const char* Attach = nullptr)
{
    AKvEngineWeapon* Weapon = F.template Spawn<AKvEngineWeapon>();
    Weapon->m_eWeaponCategory = Category;
    Weapon->m_AttachPoint = Attach ? NativeStyleName(Attach) : FName(NAME_None);
    F.Pawn->EngineWeapon = Weapon;
    return Weapon;
}

std::string RecordText(const AKvPawn::FSTWeaponAnim& A)
{
    char Text[160];
    snprintf(Text, sizeof(Text), "%s %s %.2f %.2f %s%s", *A.m_AnimName, *A.m_BoneName, A.m_fRate, A.m_fTweenTime,
             A.m_bPlayOnce ? "once" : "loop", A.m_bBackward ? " back" : "");
    return Text;
}
} // namespace

TEST(PawnWeaponAnim, TeamMemberChangeTable)
{
    TPawnFixture<AKvTalvern> F(EPawnController::None);
    AddAimEvents();
    struct
    {
        BYTE From, To;
        UBOOL bCrouched;
        const char* FrontOf; // "from", "to" or none: which weapon is carried in front
        const char* Record;
    } const Cases[] = {
        {0, 2, 0, "to", "StandSubGunFrontToHandGun Kv Spine2 2.50 0.10 once back"},
        {0, 2, 0, nullptr, "StandSubGunToHandGun Kv Spine2 2.50 0.10 once back"},
        {0, 2, 1, "to", "CrouchSubGunToHandGun Kv Spine2 2.50 0.10 once back"},
        {0, 6, 1, nullptr, "CrouchHandGunToGrenade Kv Spine2 2.50 0.10 once"},
        {0, 9, 0, nullptr, "None Kv Spine2 2.50 0.10 once"},
        {3, 7, 0, "from", "StandSubGunFrontToGrenade Kv Spine2 2.50 0.10 once"},
        {3, 0, 0, "to", "StandSubGunToHandGun Kv Spine2 2.50 0.10 once"},
        {3, 0, 0, "from", "StandSubGunFrontToHandGun Kv Spine2 2.50 0.10 once"},
        {6, 0, 1, nullptr, "StandHandGunToGrenade Kv Spine2 2.50 0.10 once back"},
        {7, 5, 0, "to", "StandSubGunFrontToGrenade Kv Spine2 2.50 0.10 once back"},
        {6, 7, 0, nullptr, "StandGrenadeChange Kv Spine2 2.50 0.10 once"},
        {8, 0, 0, nullptr, "None Kv Spine2 2.50 0.10 once"},
    };
    for (const auto& C : Cases)
    {
        AKvEngineWeapon* From = Arm(F, C.From, C.FrontOf && !strcmp(C.FrontOf, "from") ? "TagFront" : nullptr);
        AKvEngineWeapon* To = F.Spawn<AKvEngineWeapon>();
        To->m_eWeaponCategory = C.To;
        To->m_AttachPoint = C.FrontOf && !strcmp(C.FrontOf, "to") ? NativeStyleName("TagFront") : FName(NAME_None);
        F.Pawn->PendingWeapon = To;
        F.Pawn->bIsCrouched = C.bCrouched;
        F.Pawn->m_bPlayingWeaponAction = 0;
        AKvPawn::FSTWeaponAnim A{};
        ASSERT_TRUE(F.Pawn->GetChangeWeaponAnimation(A));
        EXPECT_EQ(RecordText(A), C.Record) << (INT)C.From << "->" << (INT)C.To;
        EXPECT_EQ(F.Pawn->m_bChangeAnimBackward, A.m_bBackward ? 1u : 0u);
        EXPECT_TRUE(F.Pawn->m_bPlayingWeaponAction);
        (void)From;
    }
    // The weapon in hand pending, or none in hand: nothing to play.
    AKvPawn::FSTWeaponAnim A{};
    F.Pawn->PendingWeapon = F.Pawn->EngineWeapon;
    EXPECT_FALSE(F.Pawn->GetChangeWeaponAnimation(A));
    F.Pawn->EngineWeapon = nullptr;
    EXPECT_FALSE(F.Pawn->GetChangeWeaponAnimation(A));
}

TEST(PawnWeaponAnim, TeamMemberArmChannels)
{
    TPawnFixture<AKvTalvern> F(EPawnController::None);
    USkeletalMeshInstance* Instance = GiveAnimatedSkeleton(F.Pawn);
    AKvTalvern* P = F.Pawn;
    P->m_eGunState = 3;
    P->PawnType = PAWN_TeamMember;

    // No weapon: the no-gun pose on both arms from the right clavicle.
    P->PlayWeaponAnimation();
    EXPECT_EQ(ChannelText(Instance, 14), "StandNoGun_nt 1.00 loop a1.0 Kv R Clavicle");
    EXPECT_EQ(ChannelText(Instance, 15), "StandNoGun_nt 1.00 loop a1.0 Kv L Clavicle");
    EXPECT_EQ(P->m_WeaponAnimName, NativeStyleName("StandNoGun__nt"));
    // An unchanged pose is not played again.
    Instance->Channels(14).Frame = 0.5f;
    P->PlayWeaponAnimation();
    EXPECT_EQ(Instance->Channels(14).Frame, 0.5f);

    // Handgun to a front-carried primary, standing: backwards at 2.5 once,
    // on the weapon channel only (a spine record), the left arm off.
    AKvEngineWeapon* Handgun = Arm(F, 0);
    AKvEngineWeapon* Rifle = F.Spawn<AKvEngineWeapon>();
    Rifle->m_eWeaponCategory = 1;
    Rifle->m_AttachPoint = NativeStyleName("TagFront");
    P->PendingWeapon = Rifle;
    P->m_bChangingWeapon = 1;
    P->PlayWeaponAnimation();
    EXPECT_EQ(ChannelText(Instance, 14), "StandSubGunFrontToHandGun 2.50 once back a1.0 Kv Spine2");
    EXPECT_EQ(ChannelText(Instance, 15), "-");
    EXPECT_TRUE(P->m_bChangeAnimBackward);
    EXPECT_TRUE(P->m_bPlayingWeaponAction);
    // The action runs: nothing else is chosen until it is cleared.
    P->m_bChangingWeapon = 0;
    P->PlayWeaponAnimation();
    EXPECT_EQ(ChannelText(Instance, 14), "StandSubGunFrontToHandGun 2.50 once back a1.0 Kv Spine2");

    // A request with no pending weapon: the name None, the channels as they
    // were.
    P->m_bPlayingWeaponAction = 0;
    P->m_bChangingWeapon = 1;
    P->PendingWeapon = nullptr;
    P->PlayWeaponAnimation();
    EXPECT_EQ(ChannelText(Instance, 14), "StandSubGunFrontToHandGun 2.50 once back a1.0 Kv Spine2");
    P->m_bChangingWeapon = 0;

    // Reload: the tactical one with bullets left, at the settings' rate; a
    // second request while it is on the channels is refused.
    UKvGameplaySettings* KeptSettings = GGameplaySettings;
    UKvGameplaySettings* Settings = NewBareObject<UKvGameplaySettings>("WeaponAnimSettings");
    Settings->m_fTeamReloadRate = 1.25f;
    GGameplaySettings = Settings;
    AKvWeapons* Clip = NewBareObject<AKvWeapons>("WeaponAnimClip");
    Clip->m_eWeaponCategory = 1;
    Clip->m_PawnReloadAnim = NativeStyleName("Reload");
    Clip->m_PawnReloadAnimTactical = NativeStyleName("TacticalReload");
    Clip->m_iNbBulletsInWeapon = 3;
    P->EngineWeapon = Clip;
    P->m_bReloadingWeapon = 1;
    P->PlayWeaponAnimation();
    EXPECT_EQ(ChannelText(Instance, 14), "TacticalReload 1.25 once a1.0 Kv Spine2");
    AKvPawn::FSTWeaponAnim A{};
    EXPECT_FALSE(P->GetReloadWeaponAnimation(A));
    Clip->m_iNbBulletsInWeapon = 0;
    EXPECT_TRUE(P->GetReloadWeaponAnimation(A));
    EXPECT_EQ(A.m_AnimName, NativeStyleName("Reload"));
    GGameplaySettings = KeptSettings;
    P->m_bReloadingWeapon = 0;
    P->m_bPlayingWeaponAction = 0;

    // The poses: lowered, raised for a player, and an AI's by the arms pose
    // (tween 0.3 while not firing).
    P->EngineWeapon = Handgun;
    Handgun->m_PawnWaitAnimLow = NativeStyleName("LowPose");
    Handgun->m_PawnWaitAnimHigh = NativeStyleName("HighPose");
    Handgun->m_eArmsPose = 1;
    struct
    {
        UBOOL bRaised, bPlayer;
        const char* Record;
    } const Poses[] = {
        {0, 0, "LowPose Kv Spine2 1.00 0.30 loop"},
        {1, 1, "HighPose Kv Spine2 1.00 0.10 loop"},
        {1, 0, "StandAugMid_nt Kv Spine2 1.00 0.30 loop"},
    };
    for (const auto& C : Poses)
    {
        P->bWeaponRaised = C.bRaised;
        P->bIsPlayer = C.bPlayer;
        AKvPawn::FSTWeaponAnim Pose{};
        EXPECT_TRUE(P->GetNormalWeaponAnimation(Pose));
        EXPECT_EQ(RecordText(Pose), C.Record);
    }
    Handgun->m_eArmsPose = 12;
    AKvPawn::FSTWeaponAnim NoName{};
    EXPECT_TRUE(P->GetNormalWeaponAnimation(NoName));
    EXPECT_EQ(NoName.m_AnimName, NAME_None);
    P->m_bWeaponPoseLocked = 1;
    EXPECT_FALSE(P->GetNormalWeaponAnimation(NoName));
}

TEST(PawnWeaponAnim, GrenadeThrowPhases)
{
    TPawnFixture<AKvTalvern> F(EPawnController::None);
    AddAimEvents();
    AKvTalvern* P = F.Pawn;
    Arm(F, 6);
    struct
    {
        BYTE Phase;
        UBOOL bPlayer;
        const char* Record;
        UBOOL bPeekLeft;
    } const Cases[] = {
        {3, 0, "StandPeekLeftGrenade Kv Spine 1.00 0.50 once", 1},
        {3, 1, "StandPeekLeftGrenade Kv R Clavicle 1.00 0.10 once", 1},
        {4, 0, "StandPeekRightGrenade Kv Spine 1.00 0.50 once", 0},
        {2, 0, "StandPullPin Kv R Clavicle 1.00 0.10 once", 0},
        {1, 0, "StandThrowGrenade Kv R Clavicle 1.00 0.10 once", 0},
    };
    for (const auto& C : Cases)
    {
        P->GrenadeThrowPhase = C.Phase;
        P->bIsPlayer = C.bPlayer;
        P->m_WeaponAnimName = NAME_None;
        AKvPawn::FSTWeaponAnim A{};
        EXPECT_TRUE(P->GetThrowGrenadeAnimation(A));
        EXPECT_EQ(RecordText(A), C.Record);
        EXPECT_EQ(P->m_bPeekLeftThrow, C.bPeekLeft);
        EXPECT_EQ(P->GrenadeThrowPhase, 0);
    }
    // The same animation already on the channels: refused, the phase kept.
    P->GrenadeThrowPhase = 2;
    P->m_WeaponAnimName = NativeStyleName("StandPullPin");
    AKvPawn::FSTWeaponAnim A{};
    EXPECT_FALSE(P->GetThrowGrenadeAnimation(A));
    EXPECT_EQ(P->GrenadeThrowPhase, 2);
}

TEST(PawnWeaponAnim, TerroristPosesReloadsAndShots)
{
    TPawnFixture<AKvTerrorist> F(EPawnController::None);
    USkeletalMeshInstance* Instance = GiveAnimatedSkeleton(F.Pawn);
    AKvTerrorist* P = F.Pawn;
    P->PawnType = PAWN_Terrorist;
    AKvEngineWeapon* Weapon = Arm(F, 0);

    // Alert 5 with a handgun: arms off, both channels switched off.
    P->m_eAlertLevel = 3;
    P->bWeaponRaised = 1;
    P->PlayWeaponAnimation();
    EXPECT_NE(ChannelText(Instance, 14), "-");
    P->bWeaponRaised = 0;
    P->m_eAlertLevel = 5;
    P->PlayWeaponAnimation();
    EXPECT_EQ(P->m_eWeaponAnimArms, 3);
    P->PlayWeaponAnimation();
    EXPECT_EQ(ChannelText(Instance, 14), "-");
    EXPECT_EQ(ChannelText(Instance, 15), "-");
    // A two-handed primary: shouldered, on the weapon channel only.
    Weapon->m_eWeaponCategory = 1;
    P->m_eWeaponAnimArms = 0;
    P->PlayWeaponAnimation();
    EXPECT_EQ(ChannelText(Instance, 14), "RelaxSubGunShoulder_nt 1.00 loop a1.0 Kv R Clavicle");
    EXPECT_EQ(ChannelText(Instance, 15), "-");
    EXPECT_EQ(P->m_eWeaponAnimArms, 2);

    struct
    {
        UBOOL bRaised, bCrouched, bOneHanded, bSpray, bSlung;
        BYTE Alert, Category;
        const char* Name;
    } const Poses[] = {
        {1, 0, 0, 0, 0, 5, 1, "StandSubGunHigh__nt"}, {1, 0, 1, 1, 0, 0, 1, "StandMicroMid__nt"},
        {1, 0, 0, 0, 0, 0, 0, "StandHandGunHigh__nt"}, {0, 0, 0, 0, 0, 2, 1, "StandSubGunLow__nt"},
        {0, 0, 0, 0, 0, 4, 0, "RelaxHandGun__nt"},     {1, 1, 0, 0, 0, 4, 1, "CrouchSubGunLow__nt"},
        {1, 1, 0, 0, 0, 3, 1, "CrouchSubGunHigh__nt"}, {1, 0, 0, 0, 1, 0, 1, "Relax__nt"},
    };
    for (const auto& C : Poses)
    {
        P->bWeaponRaised = C.bRaised;
        P->bIsCrouched = C.bCrouched;
        Weapon->m_bOneHandedPose = C.bOneHanded;
        P->m_bSprayFire = C.bSpray;
        P->bWeaponSlung = C.bSlung;
        P->m_eAlertLevel = C.Alert;
        Weapon->m_eWeaponCategory = C.Category;
        AKvPawn::FSTWeaponAnim A{};
        EXPECT_TRUE(P->GetNormalWeaponAnimation(A));
        EXPECT_EQ(A.m_AnimName, NativeStyleName(C.Name)) << C.Name;
    }
    P->bIsCrouched = 0;
    P->bWeaponSlung = 0;
    P->m_bSprayFire = 0;
    P->m_eFirePosture = 2;
    AKvPawn::FSTWeaponAnim None{};
    EXPECT_FALSE(P->GetNormalWeaponAnimation(None));
    P->m_eFirePosture = 0;

    // Reloads: a category-3 weapon is a shotgun only when its class is
    // the pump shotgun.
    Weapon->m_bOneHandedPose = 0;
    Weapon->m_eWeaponCategory = 3;
    AKvPawn::FSTWeaponAnim R{};
    EXPECT_TRUE(P->GetReloadWeaponAnimation(R));
    EXPECT_EQ(RecordText(R), "StandReloadSubGun Kv Spine2 1.00 0.10 once");
    if (UClass* Pump = FindObject<UClass>(ANY_PACKAGE, "KvPumpShotgun"))
    {
        AKvEngineWeapon* Shotgun = F.Spawn<AKvEngineWeapon>(FVector(0, 0, 0), nullptr, Pump);
        Shotgun->m_eWeaponCategory = 3;
        P->EngineWeapon = Shotgun;
        P->bIsCrouched = 1;
        EXPECT_TRUE(P->GetReloadWeaponAnimation(R));
        EXPECT_EQ(R.m_AnimName, NativeStyleName("CrouchReloadShotGun"));
        P->EngineWeapon = Weapon;
        P->bIsCrouched = 0;
    }

    // One-handed fire: the handgun's at rate 3.0, tween 0.1, played through
    // the channels once the weapon has just fired.
    Weapon->m_bOneHandedPose = 1;
    Weapon->m_eWeaponCategory = 1;
    P->m_bPlayingWeaponAction = 0;
    P->m_eWeaponAnimArms = 0;
    Weapon->m_bJustFired = 1;
    P->PlayWeaponAnimation();
    EXPECT_EQ(ChannelText(Instance, 14), "StandFireHandGun 3.00 once a1.0 Kv Spine");
    EXPECT_FALSE(Weapon->m_bJustFired);
    struct
    {
        BYTE Posture, Category;
        UBOOL bOneHanded, bCrouched, bSpray, bBolt;
        const char* Name;
    } const Shots[] = {
        {2, 1, 1, 0, 0, 0, "StandPeekFireMicroRight"},   {3, 0, 0, 0, 0, 0, "StandPeekFireHandgunLeft"},
        {4, 1, 0, 0, 0, 0, "CrouchSprayFireSubGunOver"}, {6, 1, 0, 0, 0, 0, "StandBlindFireHandgunLeft"},
        {0, 1, 1, 0, 1, 0, "StandSprayFireMicro"},       {0, 4, 0, 1, 0, 0, "CrouchFireSubGun"},
        {0, 4, 0, 0, 0, 1, "StandFireAndBoltRifle"},     {0, 3, 0, 0, 1, 0, "StandSprayFireShotgun"},
        {0, 5, 0, 1, 0, 0, "CrouchFireLmg"},
    };
    for (const auto& C : Shots)
    {
        P->m_eFirePosture = C.Posture;
        Weapon->m_eWeaponCategory = C.Category;
        Weapon->m_bOneHandedPose = C.bOneHanded;
        P->bIsCrouched = C.bCrouched;
        P->m_bSprayFire = C.bSpray;
        P->m_bBoltRifleAnim = C.bBolt;
        AKvPawn::FSTWeaponAnim A{};
        EXPECT_TRUE(P->GetFireWeaponAnimation(A));
        EXPECT_EQ(A.m_AnimName, NativeStyleName(C.Name)) << C.Name;
    }
    // Running and shooting: no fire animation, the arm channels off.
    P->m_bRunAndShoot = 1;
    AKvPawn::FSTWeaponAnim A{};
    EXPECT_FALSE(P->GetFireWeaponAnimation(A));
    P->PlayWeaponAnimation();
    EXPECT_EQ(ChannelText(Instance, 14), "-");

    // Holding a hostage while firing: the aiming hold only when the
    // controller aims while grabbing.
    P->m_bRunAndShoot = 0;
    P->bIsCrouched = 0;
    P->m_eFirePosture = 0;
    P->m_bHostageGrabFiring = 1;
    P->PlayWaiting();
    EXPECT_EQ(Instance->Channels(0).Sequence, NativeStyleName("GrabHostage__wait"));
    AKvTerroristAI* AI = NewBareObject<AKvTerroristAI>("WeaponAnimTerroristAI");
    AI->m_bAimWhileGrabbing = 1;
    P->m_pTerroristAI = AI;
    P->PlayWaiting();
    EXPECT_EQ(Instance->Channels(0).Sequence, NativeStyleName("GrabHostageAim__wait"));
    P->m_pTerroristAI = nullptr;
}

TEST(PawnWeaponAnim, RandomIdleDraw)
{
    TPawnFixture<AKvTerrorist> F(EPawnController::None);
    AddAimEvents();
    AKvTerrorist* P = F.Pawn;
    Arm(F, 1);
    // Off the authority: nothing changes.
    P->Role = ROLE_SimulatedProxy;
    P->m_iRandomWaitAnim = 2;
    P->m_iBasicWaitsLeft = 0;
    P->SetRandomWaiting(9, 1);
    EXPECT_EQ(P->m_iRandomWaitAnim, 2);
    EXPECT_EQ(P->m_iBasicWaitsLeft, 0);
    P->Role = ROLE_Authority;
    // Pinned to the basic idle.
    P->m_bNoRandomWait = 1;
    P->SetRandomWaiting(9, 1);
    EXPECT_EQ(P->m_iRandomWaitAnim, 0);
    P->m_bNoRandomWait = 0;
    // Two draws: 1 + r mod 5 basic idles, then the variant.
    appRandInit(7);
    const INT First = appRand(), Second = appRand();
    appRandInit(7);
    P->SetRandomWaiting(9, 0);
    EXPECT_EQ(P->m_iBasicWaitsLeft, 1 + First % 5);
    EXPECT_EQ(P->m_iRandomWaitAnim, Second % 9);

    // A terrorist at alert 4-5 draws again only after its basic idles; at
    // 1-3 at every call; in a fire posture or at alert 0, never.
    P->m_eAlertLevel = 5;
    P->m_iBasicWaitsLeft = 2;
    P->m_iRandomWaitAnim = 3;
    P->PlayWaiting();
    EXPECT_EQ(P->m_iBasicWaitsLeft, 1);
    EXPECT_EQ(P->m_iRandomWaitAnim, 0);
    P->m_eAlertLevel = 2;
    P->m_iBasicWaitsLeft = 2;
    P->PlayWaiting();
    EXPECT_GE(P->m_iBasicWaitsLeft, 1);
    EXPECT_LT(P->m_iRandomWaitAnim, 3);
    for (BYTE Posture : {2, 6})
    {
        P->m_eFirePosture = Posture;
        P->m_iBasicWaitsLeft = 2;
        P->PlayWaiting();
        EXPECT_EQ(P->m_iBasicWaitsLeft, 2);
    }
    P->m_eFirePosture = 0;
    P->m_eAlertLevel = 0;
    P->PlayWaiting();
    EXPECT_EQ(P->m_iBasicWaitsLeft, 2);
}

TEST(PawnWeaponAnim, TeamMemberIdles)
{
    TPawnFixture<AKvTalvern> F(EPawnController::None);
    USkeletalMeshInstance* Instance = GiveAnimatedSkeleton(F.Pawn);
    AKvTalvern* P = F.Pawn;
    Arm(F, 1);
    // A player breathes once, without a tween.
    P->bIsPlayer = 1;
    P->PlayWaiting();
    EXPECT_EQ(ChannelText(Instance, 0), "StandWaitBreathe 1.00 once a0.0 Kv Head");
    EXPECT_EQ(P->m_eWeaponAnimArms, 0);
    // An AI member with basic idles left plays the basic one, looped.
    P->bIsPlayer = 0;
    P->m_iBasicWaitsLeft = 2;
    P->PlayWaiting();
    EXPECT_EQ(ChannelText(Instance, 0), "StandWaitBreathe 1.00 loop a0.0 Kv Head");
    EXPECT_EQ(P->m_iBasicWaitsLeft, 1);
    // Crouched: the crouched idle; falling: the fall pose with the arms off;
    // on a ladder: a still frame.
    P->bIsCrouched = 1;
    P->m_iBasicWaitsLeft = 1;
    P->PlayWaiting();
    EXPECT_EQ(ChannelText(Instance, 0), "CrouchWaitBreathe01 1.00 loop a0.0 Kv Head");
    P->bIsCrouched = 0;
    P->Physics = 2;
    P->PlayWaiting();
    EXPECT_EQ(ChannelText(Instance, 0), "StandFall_nt 1.00 loop a0.0 Kv Head");
    EXPECT_EQ(P->m_eWeaponAnimArms, 3);
    P->Physics = 1;
    P->m_bIsClimbingLadder = 1;
    P->PlayWaiting();
    EXPECT_EQ(ChannelText(Instance, 0), "StandLadder_nt 0.00 once a0.0 Kv Head");
    // Blocked idles change nothing.
    P->m_bIsClimbingLadder = 0;
    P->m_bNoWaitAnimT = 1;
    P->PlayWaiting();
    EXPECT_EQ(ChannelText(Instance, 0), "StandLadder_nt 0.00 once a0.0 Kv Head");
}

namespace
{
std::vector<std::string> GHostageHeard;

void AddHostageEvents()
{
    static const UBOOL Ready = [] {
        AddEventStandIn(AKvHostage::StaticClass(), "SetAnimTransition",
                        {{"Index", FStandInParm::Int}, {"Parameter", FStandInParm::Int}},
                        [](UObject*, FFrame& Stack, void*) {
                            GHostageHeard.push_back("SetAnimTransition(" +
                                                    std::to_string(EventParm<INT>(Stack, "Index")) + ")");
                        });
        AddEventStandIn(AKvHostage::StaticClass(), "SetNextPendingAction",
                        {{"Action", FStandInParm::Byte}, {"Parameter", FStandInParm::Int}},
                        [](UObject*, FFrame& Stack, void*) {
                            GHostageHeard.push_back("SetNextPendingAction(" +
                                                    std::to_string(EventParm<BYTE>(Stack, "Action")) + "," +
                                                    std::to_string(EventParm<INT>(Stack, "Parameter")) + ")");
                        });
        return 1;
    }();
    (void)Ready;
}
} // namespace

TEST(PawnWeaponAnim, HostageTableIdles)
{
    TPawnFixture<AKvHostage> F(EPawnController::None);
    USkeletalMeshInstance* Instance = GiveAnimatedSkeleton(F.Pawn);
    AddHostageEvents();
    GHostageHeard.clear();
    AKvHostage* P = F.Pawn;
    // Without a manager: no idles.
    P->PlayWaiting();
    EXPECT_EQ(ChannelText(Instance, 0), "-");

    AKvHostageMgr* Mgr = NewBareObject<AKvHostageMgr>("WeaponAnimHostageMgr");
    Mgr->m_aAnimInfo[0] = FHostageAnimInfo(NativeStyleName("Idle"), 0, 0);
    Mgr->m_aAnimInfo[1] = FHostageAnimInfo(NativeStyleName("Special"), 0, 3);
    Mgr->m_aAnimInfo[2] = FHostageAnimInfo(NativeStyleName("Position"), 0, 2);
    Mgr->m_iTransitionedIdle = 0;
    Mgr->m_iStandTransition = 7;
    Mgr->m_iFlag4Transition = 8;
    Mgr->m_iFlag8Idle = 1;
    Mgr->m_iCrouchIdle = Mgr->m_iCrouchIdleRare = 0;
    P->m_pHostageMgr = Mgr;

    // Standing: the stand transition, then the transitioned idle (looped on
    // the base channel).
    P->m_eIdleTransition = 0;
    P->PlayWaiting();
    EXPECT_EQ(GHostageHeard, std::vector<std::string>{"SetAnimTransition(7)"});
    EXPECT_EQ(P->m_eIdleTransition, 2);
    P->PlayWaiting();
    EXPECT_EQ(ChannelText(Instance, 0), "Idle 1.00 loop a0.0 Kv Head");
    // Flag 4 from the transitioned idle: its transition, back to standing.
    GHostageHeard.clear();
    P->m_bHostageFlag4 = 1;
    P->PlayWaiting();
    EXPECT_EQ(GHostageHeard, std::vector<std::string>{"SetAnimTransition(8)"});
    EXPECT_EQ(P->m_eIdleTransition, 0);
    P->m_bHostageFlag4 = 0;

    // Crouching down or standing up: nothing.
    Instance->ClearChannel(0);
    P->bWantsToCrouch = 1;
    P->PlayWaiting();
    EXPECT_EQ(ChannelText(Instance, 0), "-");
    P->bWantsToCrouch = 0;

    // A special entry (type 3) plays once on channel 1 and blocks the idles.
    P->m_bHostageFlag8 = 1;
    P->PlayWaiting();
    EXPECT_EQ(ChannelText(Instance, 1), "Special 1.00 once a1.0 Kv Head");
    EXPECT_TRUE(P->m_bPlayingSpecialAnim);
    EXPECT_TRUE(P->m_bType3SpecialAnim);
    P->m_bHostageFlag8 = 0;
    P->SetAnimInfo(0);
    EXPECT_EQ(ChannelText(Instance, 0), "-");

    // A networked authority tells the clients, a position is remembered; an
    // index outside the table plays nothing.
    P->m_bPlayingSpecialAnim = 0;
    GHostageHeard.clear();
    F.Info->NetMode = 2;
    P->SetAnimInfo(0);
    P->SetAnimInfo(2);
    EXPECT_EQ(GHostageHeard, std::vector<std::string>{"SetNextPendingAction(41,0)"});
    EXPECT_EQ(P->m_iPositionAnim, 2);
    P->SetAnimInfo(36);
    P->SetAnimInfo(-1);
    EXPECT_EQ(GHostageHeard.size(), 1u);
    F.Info->NetMode = 0;
}

TEST(PawnWeaponAnim, BoneResetAndTheViewAtLevelTimeZero)
{
    FAimFixture F;
    F.Pawn->ResetBoneRotation();
    for (const char* Bone : {"Kv_PonyTail1", "Kv_Head", "Kv_Spine", "Kv_Spine1", "Kv_Neck", "Kv_R_Clavicle",
                             "Kv_L_Clavicle"})
    {
        EXPECT_EQ(F.Bone(Bone), FRotator(0, 0, 0)) << Bone;
        EXPECT_FLOAT_EQ(F.BoneBlend(Bone), 0.4f) << Bone;
    }
    EXPECT_EQ(F.Bone("Kv_Spine2"), FRotator(-1, -1, -1));

    // A new AI pawn asked for its view at level time 0 works it out.
    TPawnFixture<AKvTerrorist> G;
    G.Info->TimeSeconds = 0.0f;
    G.Controller->Rotation = FRotator(0, 4000, 0);
    G.Pawn->Rotation = FRotator(0, 4000, 0);
    EXPECT_EQ(G.Pawn->GetViewRotation().Yaw, 4000);
    EXPECT_NE(G.Pawn->GetFiringStartPoint(), FVector(0, 0, 0));
}
