// The pawns' damage: the stun, wound and penetration rolls on the combat
// charts and their natives.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/XnEventNames.h"
#include "engine/XnGame.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnViewport.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvReplicationInfo.h"
#include "engine/UKvGameOptions.h"
#include "engine/UKvMissionDescription.h"
#include "game/objects/XnKvWallHit.h"
#include "game/pawns/XnKvPlayerController.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "world/XnActCol.h"
#include "console/KeptState.h"
#include "engine/XnClient.h"
#include "materials/XnTexture.h"
#include "render/scene/RenderLevel.h"
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvCharts.h"
#include "game/pawns/XnKvPawn.h"
#include "script/XnStack.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Works out what a shot does to a pawn and switches the screen effects of the vision modes.
// KvTakeDamage leads the hit through its stages: early exits, the feedback to the player,
// protection, the body part named by script, the wound and stun rolls, the events that apply them,
// and death. Its result comes from GetThroughResult unless it leaves early. Script runs at several
// points and may change health, controller or the pawn itself, so these are read again after the
// events. The exec methods read script arguments and pass them on, while the vision toggles write
// flags to the level and raise a shared material counter.
XN_GAME_NATIVE(AKvPawn, GetStunResult)
XN_GAME_NATIVE(AKvPawn, GetWoundResult)
XN_GAME_NATIVE(AKvPawn, GetWoundMultipliers)
XN_GAME_NATIVE(AKvPawn, GetThroughResult)
XN_GAME_NATIVE(AKvPawn, PawnCanBeHurtFrom)
XN_GAME_NATIVE(AKvPawn, NativeKvTakeDamage)
XN_GAME_NATIVE(AKvPawn, TearGasAffected)
XN_GAME_NATIVE(AKvPawn, TearGasAffectedFade)
XN_GAME_NATIVE(AKvPawn, ToggleScopeProperties)
XN_GAME_NATIVE(AKvPawn, ToggleNightProperties)
XN_GAME_NATIVE(AKvPawn, ToggleHeatProperties)

namespace
{
// The traces of the hurt test: what stops a bullet.
constexpr DWORD HurtTraceFlags = 0x40086;
// The special kill values: a heavy stun without wounds, a quarter of the
// most wounds, the remaining health (a kill).
constexpr INT KillStunOnly = 999997, KillQuarter = 999998, KillAll = 999999;
// At this health state or above KvTakeDamage returns early, and a wounding hit that brings the
// pawn here leads on to the death event.
constexpr BYTE HealthDead = 4;
constexpr BYTE PendingHitReaction = 10;
// The wall-hit effect of blood.
constexpr INT BloodEffect = 2;

// The hit-direction indicator of d, the shot's yaw off the pawn's facing:
// 0 for a shot from behind (d within 0x1000 of 0), 4 from the front, each
// of the others an eighth of a turn.
INT HitIndicator(INT D)
{
    // D must already be wrapped to 0..0xFFFF. Each sector is 0x2000 wide and centred on a multiple
    // of 0x2000, so the one around 0 needs two tests: 0x0800 and 0xF800 both give 0, and a quarter
    // turn of 0x4000 gives 2.
    if (D <= 0x1000 || D >= 0xF000)
        return 0;
    if (D <= 0x3000)
        return 1;
    if (D <= 0x5000)
        return 2;
    if (D <= 0x7000)
        return 3;
    // From here on a limit belongs to the next sector, mirroring the first half: 0x9000 gives 5,
    // just as 0xF000 gives 0.
    if (D <= 0x8FFF)
        return 4;
    if (D <= 0xAFFF)
        return 5;
    if (D <= 0xCFFF)
        return 6;
    return 7;
}

// Whether the round ended before this frame.
UBOOL RoundOver(const ALevelInfo* Level)
{
    // Hits in the very frame that ends the round still count, because the end time then equals the
    // current time. Without a level or a game info of this class the round is never over.
    const AKvAbstractGameInfo* Game = Level ? Cast<AKvAbstractGameInfo>(Level->Game) : nullptr;
    return Game && Game->bGameEnded && Game->m_fGameEndTime != Level->TimeSeconds;
}

// A hit crosses the body from the side beyond 45 degrees off its
// front-back line.
constexpr FLOAT SideHitCosine = 0.7071f;
} // namespace

BYTE AKvPawn::GetStunResult(INT StunValue, INT BodyPart, INT)
{
    const FStunRow* Row = KvCharts::GetStunTable(BodyPart);
    if (StunValue < 1 || !Row)
        return STUN_None;
    // A tenth of the stun value, so a value of 205 adds 20 and the roll lies between 20 and 70.
    // From 500 on the bonus no longer grows.
    const INT Bonus = std::clamp(appTrunc(0.1f * StunValue), -50, 50);
    const INT Roll = appTrunc(50.0f * appFrand() + Bonus);
    // The first threshold above the roll decides, so a row needs rising thresholds for every level
    // to be reachable.
    if (Roll < Row->Thresholds[0])
        return STUN_None;
    if (Roll < Row->Thresholds[1])
        return STUN_Light;
    if (Roll < Row->Thresholds[2])
        return STUN_Medium;
    return STUN_Heavy;
}

INT AKvPawn::GetWoundResult(INT KillValue, INT BodyPart)
{
    if (KillValue < 1)
        return 0;
    // From 1 to 50, never 0, which matters for a threshold of 0 below.
    const INT Roll = appRand() % 50 + 1;
    const INT Bonus = std::clamp(appTrunc(0.1f * KillValue), 0, 50);
    const UKvGameplaySettings* Settings = GGameplaySettings;
    // Stays 0 without settings or for a body part not listed, and then every shot with a kill
    // value wounds.
    INT Threshold = 0;
    if (Settings)
        switch (BodyPart)
        {
        case BP_Head:
            Threshold = Settings->m_iWoundChanceHead;
            break;
        case BP_Chest:
        case BP_Abdomen:
            Threshold = Settings->m_iWoundChanceBody;
            break;
        case BP_Legs:
        case BP_Arms:
            Threshold = Settings->m_iWoundChanceLimbs;
            break;
        default:
            break;
        }
    // With a threshold of 40 and a kill value of 250 the bonus is 25, so rolls of 1 to 15 leave no
    // wound and 16 to 50 do.
    if (Roll + Bonus <= Threshold)
        return 0;
    // Without a kill value per wound point every point of it wounds.
    const FLOAT PerWound = Settings && Settings->m_fDamagePerWound > 0.0f ? Settings->m_fDamagePerWound : 1.0f;
    // Rounded up, so a shot that wounds costs at least one: 250 at 100 per wound gives 3.
    return appCeil((FLOAT)KillValue / PerWound);
}

INT AKvPawn::GetWoundMultipliers(AKvPawn* Attacker, INT BodyPart)
{
    const UKvGameplaySettings* S = GGameplaySettings;
    // With no attacker of this class or no settings the factor is 1, so the rolled wounds stand.
    if (!Attacker || !S)
        return 1;
    INT Attack = 1;
    const INT* Parts = nullptr;
    // The player has to be tested before the other team members, as both share the same pawn type.
    if (Attacker->PawnType == PAWN_TeamMember && Attacker->bIsPlayer)
    {
        const AGameInfo* Game = Level ? Level->Game : nullptr;
        const UBOOL bAlt = Game && Game->bAltPlayerWoundMultipliers;
        Attack = bAlt ? S->m_iPlayerDamageMultAlt : S->m_iPlayerDamageMult;
        Parts = bAlt ? S->m_iPlayerAltPartMult : S->m_iPlayerPartMult;
    }
    else if (Attacker->PawnType == PAWN_TeamMember)
    {
        Attack = S->m_iTeamAIDamageMult;
        Parts = S->m_iTeamAIPartMult;
    }
    else if (Attacker->PawnType == PAWN_Terrorist)
    {
        // The armour meant here is the attacker's, not that of the pawn being hit.
        Attack = Attacker->m_bArmored ? S->m_iArmoredTerroristDamageMult : S->m_iTerroristDamageMult;
        Parts = Attacker->m_bArmored ? S->m_iArmoredTerroristPartMult : S->m_iTerroristPartMult;
    }
    else
        return 1;
    // The part tables hold part 0, parts 1 and 2, part 4, part 3.
    static constexpr INT EntryOfPart[5] = {0, 1, 1, 3, 2};
    // A part outside the table still gets the attacker's factor; the test also keeps the lookup
    // within its five entries.
    if (BodyPart < 0 || BodyPart >= 5)
        return Attack;
    // Parts 1 and 2 share entry 1, while 3 and 4 are swapped: part 3 reads entry 3 and part 4
    // entry 2. A factor of 2 and an entry of 3 multiply the wounds by 6.
    return Attack * Parts[EntryOfPart[BodyPart]];
}

INT AKvPawn::GetThroughResult(INT KillValue, INT BodyPart, FVector Direction)
{
    // Height is dropped, so a steep shot is judged by its course over the ground. A purely
    // vertical one becomes zero and counts as a side hit.
    Direction.Z = 0.0f;
    if (Direction.Size() >= 1e-7f)
        Direction.Normalize();
    const FLOAT Across = Direction | Rotation.Vector();
    // The sign is ignored, so front and back are alike: 30 degrees off the line gives 0.87 and no
    // side hit, 60 degrees gives 0.5 and a side hit.
    const INT Side = std::fabs(Across) < SideHitCosine ? 1 : 0;
    return std::max(KvCharts::BulletGoesThroughCharacter(KillValue, BodyPart, m_bArmored ? 1 : 0, Side), 0);
}

UBOOL AKvPawn::PawnCanBeHurtFrom(FVector Point)
{
    if (!XLevel)
        return 0;
    FCheckResult Hit(1.0f);
    // The check returns non-zero for a free line. The pawn's centre is tried first; if that is
    // covered, the eyes get a second try, so a pawn looking over low cover can still be hurt.
    if (XLevel->SingleLineCheck(Hit, this, Location, Point, HurtTraceFlags))
        return 1;
    FEventVector Eye(FVector(0, 0, 0));
    // The event fills in an offset from Location, not a world position.
    SendKvEvent(this, KvENGINE_EyePosition, &Eye);
    if (bDeleteMe)
        return 0;
    return XLevel->SingleLineCheck(Hit, this, Location + (FVector)Eye, Point, HurtTraceFlags);
}

INT AKvPawn::KvTakeDamage(INT KillValue, INT StunValue, APawn* InstigatedBy, FVector HitLocation, FVector Momentum,
                          eTypeOfDamage DamageType, INT PreviousHits)
{
    // A missing level counts as mode 0. In mode 3 nothing is changed and the kill value goes back
    // whole.
    const BYTE NetMode = Level ? Level->NetMode : 0;
    if (NetMode == 3)
        return KillValue;
    // From here on Momentum is only a direction; its strength at death comes from StunValue.
    if (Momentum.Size() >= 1e-7f)
        Momentum.Normalize();

    // The attacker's hits on enemies, counted once a shot.
    if (InstigatedBy && IsEnemy(InstigatedBy) && !PreviousHits)
    {
        // Mode 0 counts on the team member itself, other modes in the replication info. Level is
        // certain to exist in the second branch, because a missing one gave mode 0.
        if (NetMode == 0)
        {
            if (InstigatedBy->PawnType == PAWN_TeamMember)
                if (AKvTalvern* Member = Cast<AKvTalvern>(InstigatedBy))
                    Member->m_iRoundsHit++;
        }
        else if (const AGameInfo* Game = Level->Game; Game && Game->bCountHitStatistics && !RoundOver(Level))
            if (InstigatedBy->PawnReplicationInfo)
                InstigatedBy->PawnReplicationInfo->m_iRoundsHit++;
    }
    // Stored before the exits below, so it is also updated by a hit on a dead pawn.
    LastHitLocation = HitLocation;
    if (HealthState >= HealthDead)
        return 0;

    // The player feels the hit: rumble, view shake, motion blur.
    AKvPlayerController* Player = bIsPlayer ? Cast<AKvPlayerController>(Controller) : nullptr;
    // Comes before the round and protection tests, so the player feels a hit that does no harm.
    if (Player)
    {
        if (UViewport* Viewport = Cast<UViewport>(Player->Player);
            Viewport && GGameOptions && GGameOptions->GetFlag(GOFLAG_Vibration))
            Viewport->SetRumbleDuration(1.0f, 1.0f, 0.1f, 0);
        Player->m_fShakeTime = 0.3f;
        Player->m_fShakeMagnitude = 1000.0f;
        Player->m_fShakeStepTimer = 0.0f;
        Player->m_fShakeStepInterval = 0.05f;
        if (!m_bNoHitBlur)
            PSX2Render_StartMotionBlur(0.6f, 2.0f);
    }
    if (RoundOver(Level))
        return 0;
    // The teammate's controller hears of the attack even if the protection below cancels the
    // damage.
    if (PawnType == PAWN_TeamMember && !bIsPlayer)
        if (AKvTalvernAI* AI = Cast<AKvTalvernAI>(Controller))
            AI->IsBeingAttacked(InstigatedBy);

    // Protection: god mode, or the time of invulnerability not yet over.
    const FLOAT Now = Level ? Level->TimeSeconds : 0.0f;
    // Protection gives way when the mission allows the player to hurt protected pawns and the shot
    // came from a player.
    const UBOOL bProtected = (Controller && Controller->bGodMode) || Now < m_fInvulnerableUntil;
    if (bProtected && !(GKvMissionDescription && GKvMissionDescription->m_bPlayerHurtsProtected && InstigatedBy &&
                        InstigatedBy->bIsPlayer))
        return 0;

    // Laid out like the parameters of the script function, with the return value last; script
    // writes the body part into it.
    struct
    {
        FEventVector HitLocation;
        FEventVector Momentum;
        BYTE ReturnValue;
    } Part{HitLocation, Momentum, 0};
    SendKvEvent(this, KvENGINE_WhichBodyPartWasHit, &Part, &Part.ReturnValue, 1);
    if (bDeleteMe)
        return 0;
    const INT BodyPart = Part.ReturnValue;
    m_eLastHitPart = Part.ReturnValue;

    // Asked again because the event above runs script, which may have changed the health state.
    if (HealthState < HealthDead)
    {
        // These defaults are the outcome for KillStunOnly, which skips both rolls below. The other
        // two special values set the wounds directly, without a roll or multipliers.
        INT Wounds = 0;
        BYTE Stun = STUN_Heavy;
        if (KillValue == KillQuarter)
        {
            INT Most = 0;
            SendKvEvent(this, KvENGINE_GetMaximumWounds, &Most);
            // A whole-number division, so a maximum of 7 gives 1 wound and one below 4 gives none.
            Wounds = Most / 4;
        }
        else if (KillValue == KillAll)
            Wounds = m_iHealthPoints;
        else if (KillValue != KillStunOnly)
            Wounds = GetWoundResult(KillValue, BodyPart) * GetWoundMultipliers(Cast<AKvPawn>(InstigatedBy), BodyPart);
        if (KillValue != KillStunOnly)
            Stun = GetStunResult(StunValue, BodyPart, m_bArmored);

        const FRotator HitDirection = Momentum.Rotation();
        // God mode is asked again because the mission exception above lets a protected pawn come
        // this far; it then shows no blood and HitCount stays as it is.
        if (Controller && !Controller->bGodMode && Wounds > 0)
        {
            if (AKvWallHit* Blood = AllWallHit[BloodEffect])
            {
                Blood->Location = HitLocation;
                Blood->Rotation = HitDirection;
                Blood->TriggerSFX();
            }
            HitCount++;
        }
        if (HitReaction)
        {
            // Stored before the event is sent, so script that reacts at once finds the direction
            // of this hit.
            m_rLastHitDirection = HitDirection;
            struct
            {
                BYTE Action;
                INT Parameter;
            } Pending{PendingHitReaction, HitReaction};
            SendKvEvent(this, KvENGINE_SetNextPendingAction, &Pending);
        }
        // Script applies the wounds here. The tests of m_iHealthPoints and HealthState below rely
        // on this having happened.
        SendKvEvent(this, KvENGINE_SetWoundedHealthState, &Wounds);
        if (bDeleteMe)
            return 0;
        const AGameInfo* Game = Level ? Level->Game : nullptr;
        // The team display is refreshed only in mode 0, and only if the hit wounded a team member.
        if (NetMode == 0 && PawnType == PAWN_TeamMember && Wounds > 0 && !(Game && Game->bNoTeamStatusUpdate))
            if (AActor* Team = Controller ? Controller->GetTeamManager() : nullptr)
            {
                struct
                {
                    APawn* Member;
                } Parms{this};
                SendKvEvent(Team, KvENGINE_UpdateTeamStatus, &Parms);
            }
        if (Controller)
        {
            // Sent only while health is left, but also for a hit without wounds, so a mere stun
            // still reaches the controller.
            if (m_iHealthPoints > 0)
            {
                struct
                {
                    APawn* Attacker;
                    BYTE Stun;
                } Parms{InstigatedBy, Stun};
                SendKvEvent(Controller, KvENGINE_KvDamageAttitudeTo, &Parms);
            }
            // Controller is tested again, since the event just sent may have removed it.
            if (Wounds > 0 && Controller)
            {
                struct
                {
                    APawn* Attacker;
                    BYTE DamageType;
                } Parms{InstigatedBy, (BYTE)DamageType};
                SendKvEvent(Controller, KvENGINE_PlaySoundDamage, &Parms);
            }
        }
        if (bDeleteMe)
            return 0;
        // Only a hit that wounds can lead to death. A terrorist whose body script reports as
        // effected skips the death event and returns at once.
        if (Wounds > 0 && HealthState >= HealthDead)
        {
            UBOOL bEffected = 0;
            if (PawnType == PAWN_Terrorist)
                SendKvEvent(this, KvENGINE_IsBodyEffected, &bEffected);
            if (bEffected)
                return GetThroughResult(KillValue, BodyPart, Momentum);
            struct
            {
                APawn* Killer;
                // The unit direction scaled by the stun value: a value of 300 gives a push of
                // length 300.
                FEventVector Momentum;
            } Died{InstigatedBy, Momentum * (FLOAT)StunValue};
            SendKvEvent(this, KvENGINE_KvDied, &Died);
            if (bDeleteMe)
                return 0;
        }
    }

    // The player sees where the shot came from.
    if (bIsPlayer && HealthState < HealthDead && PawnReplicationInfo)
    {
        // The mask keeps the difference within 0..65535, also when it is negative, as HitIndicator
        // needs. A pawn at yaw 0 hit by a shot flying at yaw 32768 gets 32768, which is indicator
        // 4, the front.
        const INT D = (Rotation.Yaw - Momentum.Rotation().Yaw) & 65535;
        const INT Indicator = HitIndicator(D);
        // Bits are added, not replaced, so shots from several sides show together; each side has
        // its own time.
        PawnReplicationInfo->m_bHitDirections |= (BYTE)(1 << Indicator);
        PawnReplicationInfo->m_fHitDirectionTime[Indicator] = GGameplaySettings ? GGameplaySettings->m_fHitIndicatorTime : 0.0f;
    }
    return GetThroughResult(KillValue, BodyPart, Momentum);
}

void AKvPawn::execGetStunResult(FFrame& Stack, void* Result)
{
    // Arguments must be read in the order of the script declaration and closed with P_FINISH
    // before the method runs, or the script stack is left out of step. The other exec methods
    // follow the same pattern.
    P_GET_INT(StunValue);
    P_GET_INT(BodyPart);
    P_GET_INT(bArmored);
    P_FINISH;
    *(BYTE*)Result = GetStunResult(StunValue, BodyPart, bArmored);
}

void AKvPawn::execGetWoundResult(FFrame& Stack, void* Result)
{
    P_GET_INT(KillValue);
    P_GET_INT(BodyPart);
    P_FINISH;
    *(INT*)Result = GetWoundResult(KillValue, BodyPart);
}

void AKvPawn::execGetWoundMultipliers(FFrame& Stack, void* Result)
{
    // Read as a plain pawn and then cast; an attacker of another class becomes null and yields a
    // multiplier of 1.
    P_GET_OBJECT(APawn, Attacker);
    P_GET_INT(BodyPart);
    P_FINISH;
    *(INT*)Result = GetWoundMultipliers(Cast<AKvPawn>(Attacker), BodyPart);
}

void AKvPawn::execGetThroughResult(FFrame& Stack, void* Result)
{
    P_GET_INT(KillValue);
    P_GET_INT(BodyPart);
    P_GET_VECTOR(Direction);
    P_FINISH;
    *(INT*)Result = GetThroughResult(KillValue, BodyPart, Direction);
}

void AKvPawn::execPawnCanBeHurtFrom(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Point);
    P_FINISH;
    *(UBOOL*)Result = PawnCanBeHurtFrom(Point);
}

void AKvPawn::execNativeKvTakeDamage(FFrame& Stack, void* Result)
{
    P_GET_INT(KillValue);
    P_GET_INT(StunValue);
    P_GET_OBJECT(APawn, InstigatedBy);
    P_GET_VECTOR(HitLocation);
    P_GET_VECTOR(Momentum);
    P_GET_BYTE(DamageType);
    P_GET_INT(PreviousHits);
    P_FINISH;
    *(INT*)Result = KvTakeDamage(KillValue, StunValue, InstigatedBy, HitLocation, Momentum, DamageType, PreviousHits);
}

void AKvPawn::execTearGasAffected(FFrame& Stack, void*)
{
    P_GET_FLOAT(Ratio);
    P_FINISH;
    // Sets the blur ratio directly, while the fade below starts a blur with a strength and a time.
    // Both act on the renderer and leave the pawn unchanged.
    PSX2Render_SetMotionBlurRatio(Ratio);
}

void AKvPawn::execTearGasAffectedFade(FFrame& Stack, void*)
{
    P_GET_FLOAT(Strength);
    P_GET_FLOAT(Time);
    P_FINISH;
    PSX2Render_StartMotionBlur(Strength, Time);
}

namespace
{
// The view actor of the player's viewport (split screen: by player).
APlayerController* ViewActorOf(INT PlayerIndex)
{
    UClient* Client = g_pEngine ? g_pEngine->Client : nullptr;
    // An index without a viewport gives null, as does a missing client, so callers must test the
    // result.
    if (!Client || PlayerIndex < 0 || PlayerIndex >= Client->Viewports.Num() || !Client->Viewports(PlayerIndex))
        return nullptr;
    return Client->Viewports(PlayerIndex)->Actor;
}

// The render-map mode a view had before night vision, for the whole run.
XN_KEPT INT GNightVisionKeptRendMap = 5;
constexpr INT NightVisionRendMap = 5;
} // namespace

void AKvPawn::execToggleScopeProperties(FFrame& Stack, void*)
{
    P_GET_UBOOL(bOn);
    P_GET_OBJECT(UTexture, Mask);
    P_FINISH;
    if (Level)
    {
        Level->bScopeVision = bOn ? 1 : 0;
        Level->ScopeBlurMask = Mask;
    }
    // Raised on switching on and off alike, even without a level, so that a reader comparing the
    // counter sees the change.
    GCompileMaterialsRevision++;
}

void AKvPawn::execToggleNightProperties(FFrame& Stack, void*)
{
    P_GET_UBOOL(bOn);
    P_GET_INT(Unused);
    P_FINISH;
    (void)Unused;
    // Without a player controller there is no player index to choose a view by, so nothing is
    // switched.
    AKvPlayerController* Player = Cast<AKvPlayerController>(Controller);
    if (!Player)
        return;
    const INT Index = Player->m_iPlayerIndex;
    // One flag for the whole program, beside the separate flags per player on the level below.
    GNightVisionActive = bOn ? 1 : 0;
    if (Level && Index == 0)
        Level->bNightVisionPlayer0 = bOn ? 1 : 0;
    else if (Level && Index == 1)
        Level->bNightVisionPlayer1 = bOn ? 1 : 0;
    if (APlayerController* View = ViewActorOf(Index))
    {
        if (bOn)
        {
            // The old mode must be saved before the next line overwrites it; switching off puts it
            // back.
            GNightVisionKeptRendMap = View->RenderMode;
            View->RenderMode = NightVisionRendMap;
        }
        else
            View->RenderMode = GNightVisionKeptRendMap;
    }
    GCompileMaterialsRevision++;
}

void AKvPawn::execToggleHeatProperties(FFrame& Stack, void*)
{
    P_GET_UBOOL(bOn);
    P_GET_INT(Unused);
    P_FINISH;
    (void)Unused;
    AKvPlayerController* Player = Cast<AKvPlayerController>(Controller);
    if (!Player)
        return;
    // The player index picks the flag, so in split screen one player's heat vision leaves the
    // other's alone. Unlike night vision, the view's render mode is not touched.
    if (Level && Player->m_iPlayerIndex == 0)
        Level->bHeatVisionPlayer0 = bOn ? 1 : 0;
    else if (Level && Player->m_iPlayerIndex == 1)
        Level->bHeatVisionPlayer1 = bOn ? 1 : 0;
    GCompileMaterialsRevision++;
}

void AKvHostage::CheckForErrors()
{
    // A hostage without a mesh runs Spawned first, so the base class checks the state it leaves
    // behind.
    if (!Mesh)
        Spawned();
    APawn::CheckForErrors();
}

void AKvHostage::PostBeginPlay()
{
    // The same step when play begins, for a hostage that still has no mesh; one that has a mesh
    // keeps it.
    if (!Mesh)
        Spawned();
    AActor::PostBeginPlay();
}
