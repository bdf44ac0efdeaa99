// The weapons' accuracy: the AI's spread (an angle in degrees that follows
// movement and stance, recovers over time and grows with recoil), the
// player's spread (a direction offset kicked by recoil, decaying linearly)
// and the player's reticule.
#include <algorithm>

#include "engine/XnEngineNames.h"
#include "engine/XnEventNames.h"
#include "engine/XnGameplaySettings.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/pawns/XnKvWeapons.h"
#include "script/XnStack.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr BYTE HealthDeadState = 4;

// Calls a script event that takes no parameters. Result itself serves as the parameter block, so
// TResult must have the size and type of the event's return value.
template <class TResult>
TResult AskWeaponEvent(UObject* Receiver, const FName& Name)
{
    TResult Result{};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), &Result);
    return Result;
}

// The AI's skill with this kind of weapon (the script's answer).
FLOAT AskSkill(UObject* Receiver, BYTE Kind)
{
    struct
    {
        BYTE Kind;
        FLOAT ReturnValue;
    } Parms{Kind, 0.0f};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(ENGINE_GetSkill), &Parms);
    return Parms.ReturnValue;
}
} // namespace

void AKvWeapons::TickAuthoritative(FLOAT DeltaSeconds)
{
    AActor::TickAuthoritative(DeltaSeconds);
    AKvPawn* Pawn = OwnerPawn();
    if (bDeleteMe || !Pawn || Pawn->HealthState >= HealthDeadState || Pawn->EngineWeapon != this || !Pawn->Controller)
        return;
    // A player's weapon updates only the reticule here; its spread is handled in ProcessState.
    if (Pawn->bIsPlayer)
        if (AKvPlayerController* PC = Cast<AKvPlayerController>(Pawn->Controller))
        {
            if (PC->Pawn == Pawn)
                UpdatePlayerReticule(Pawn, PC);
            return;
        }
    if (Pawn->m_bReloadingWeapon)
    {
        // Reloading puts the spread back to its moving value, so recovery starts over from there
        // once the reload ends.
        m_fAccuracyFloor = m_fEffectiveAccuracy =
            m_eWeaponCategory == WCAT_Rifle ? m_fAccuracyMoveTeam : m_fAccuracyMove;
        return;
    }
    const FLOAT Stance = AskWeaponEvent<FLOAT>(Pawn, KvENGINE_GetStanceReticuleModifier);
    // The script event may have destroyed the weapon.
    if (bDeleteMe)
        return;
    // The order matters: this step works with the floor and target left by the previous tick, and
    // GetMovingModifier then refreshes both for the next one.
    m_fEffectiveAccuracy = ComputeEffectiveAccuracy(DeltaSeconds, Stance);
    m_fAccuracyFloor = GetMovingModifier(nullptr, DeltaSeconds, 1.0f);
    // With a spread of 2, pending recoil of 1.5 and a stance of 0.8 the sum is 3.2; a moving
    // accuracy of 3 caps it at 3.
    m_fEffectiveAccuracy = std::min(m_fEffectiveAccuracy + m_fPendingRecoil * Stance, m_fAccuracyMove);
    m_fPendingRecoil = 0.0f;
}

void AKvWeapons::UpdatePlayerReticule(AKvPawn* Pawn, AKvPlayerController* PC)
{
    const UKvGameplaySettings* S = GGameplaySettings;
    if (!S)
        return;
    const UBOOL bStill = AskWeaponEvent<UBOOL>(Pawn, KvENGINE_IsStationary);
    if (bDeleteMe)
        return;
    // The controller walks while it does not run.
    const UBOOL bWalking = !PC->bRun;
    if (bStill)
        m_fReticuleRadius = m_fReticuleStationary * S->m_fReticuleScaleStationary;
    else if (bWalking)
        m_fReticuleRadius = m_fReticuleAimed * S->m_fReticuleScaleAimed;
    else
        m_fReticuleRadius = m_fReticuleMoving * S->m_fReticuleScaleMoving;
    // Kept free of the duck and zoom factors, which apply to the reticule radius alone.
    m_fAimingRadius = m_fReticuleAimed * S->m_fReticuleScaleAimed;
    if (PC->bDuckInput == 1)
        m_fReticuleRadius *= S->m_fReticuleScaleMode;
    m_fReticuleRadius *= GetAutoAimZoomModifier(PC);
}

void AKvWeapons::ProcessState(FLOAT DeltaSeconds)
{
    AActor::ProcessState(DeltaSeconds);
    if (bDeleteMe)
        return;
    ShowWeaponParticles();
    if (bDeleteMe || !Level || Level->NetMode == 3)
        return;
    APawn* Player = Owner ? Owner->GetPlayerPawn() : nullptr;
    const UKvGameplaySettings* S = GGameplaySettings;
    if (!Player || !Player->bIsPlayer || !S)
        return;
    // For a player m_fEffectiveAccuracy is an offset between 0 and Cap, not the AI's angle.
    const FLOAT Cap = m_fAccuracyMove * S->m_fRecoilCapFactor;
    if (m_fPendingRecoil != 0.0f)
    {
        // Any pending recoil gives the same kick, whatever its amount. With Cap 4, a kick of 0.5
        // adds 2; a recovery of 0.25 takes off 1 per second, so it fades in two seconds.
        m_fEffectiveAccuracy += Cap * S->m_fRecoilKick;
        m_fPendingRecoil = 0.0f;
    }
    m_fEffectiveAccuracy -= S->m_fRecoilRecovery * DeltaSeconds * Cap;
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds are reversed.
    m_fEffectiveAccuracy = std::clamp(m_fEffectiveAccuracy, 0.0f, std::max(Cap, 0.0f));
}

FLOAT AKvWeapons::ComputeEffectiveAccuracy(FLOAT DeltaTime, FLOAT fStanceModifier)
{
    if (m_fTargetAccuracy != m_fLastTargetAccuracy)
    {
        // A worse stance takes effect at once.
        m_fEffectiveAccuracy = std::max(m_fEffectiveAccuracy, m_fTargetAccuracy);
        // Remembering the target makes the raise happen once per change. A lower target raises
        // nothing and is approached through the recovery below.
        m_fLastTargetAccuracy = m_fTargetAccuracy;
    }
    if (m_fAccuracyFloor == m_fEffectiveAccuracy)
        return m_fEffectiveAccuracy;
    // No recovery while firing.
    if (GetStateFrame())
        for (UField* Node = GetStateFrame()->StateNode; Node; Node = Node->SuperField)
            if (appStricmp(Node->GetName(), "NormalFire") == 0)
                return m_fEffectiveAccuracy;
    if (m_fEffectiveAccuracy <= m_fAccuracyFloor)
        return m_fAccuracyFloor;
    AKvPawn* Pawn = OwnerPawn();
    const FLOAT Skill = Pawn ? AskSkill(Pawn, m_eWeaponCategory == WCAT_Sniper ? 3 : 0) : 0.0f;
    // Skill 0 gives 5.5, 0.5 gives 3 and 1 gives 0.5; a skill of 1.2 would give -0.5 and is held
    // at 0.
    const FLOAT F = std::max(5.5f - 5.0f * Skill, 0.0f);
    // A stance modifier of 0 stretches the recovery without end.
    if (fStanceModifier == 0.0f)
        return m_fEffectiveAccuracy;
    // With a stability time of 2, F 3 and stance 1 the divisor is 1.5. If moving and standing
    // accuracy differ by 3, the spread shrinks by 2 per second, or 0.2 in a 0.1 second tick. A
    // larger stance modifier speeds this up.
    const FLOAT Divisor = 0.25f * m_fStabilityTime * F / fStanceModifier;
    // A skill that leaves nothing to recover over drops to the floor at once.
    if (!(Divisor > 0.0f) && !(Divisor < 0.0f))
        return m_fAccuracyFloor;
    const FLOAT PerSecond = (m_fAccuracyMove - m_fAccuracyStand) / Divisor;
    return std::max(m_fEffectiveAccuracy - DeltaTime * PerSecond, m_fAccuracyFloor);
}

FLOAT AKvWeapons::GetMovingModifier(AKvPlayerController*, FLOAT, FLOAT)
{
    AKvPawn* Pawn = OwnerPawn();
    if (!Pawn)
        return m_fTargetAccuracy;
    FLOAT Target;
    // Truncation makes an acceleration below 1 on both axes count as standing, such as 0.9 and
    // -0.9. Z is ignored.
    if (appTrunc(std::fabs(Pawn->Acceleration.X)) + appTrunc(std::fabs(Pawn->Acceleration.Y)) == 0)
        Target = m_fAccuracyStand;
    else if (Pawn->bIsWalking)
        Target = m_fAccuracyWalk;
    else
        Target = Pawn->PawnType == PAWN_TeamMember ? m_fAccuracyMoveTeam : m_fAccuracyMove;
    if (Pawn->IsWounded())
        Target *= 1.2f;
    if (Pawn->bIsCrouched)
        Target *= 0.9f;
    // Scales only the part above the standing value, after the wound and crouch factors: standing
    // 1, target 3 and factor 0.5 give 2.
    if (Pawn->PawnType == PAWN_TeamMember && !Pawn->bIsPlayer && GGameplaySettings)
        Target = m_fAccuracyStand + GGameplaySettings->m_fTeamAccuracyFactor * (Target - m_fAccuracyStand);
    m_fTargetAccuracy = Target;
    return Target;
}

FLOAT AKvWeapons::GetAimingRadius(AKvPlayerController* PC)
{
    if (!PC)
        return 0.0f;
    m_fAimingRadius = m_fReticuleAimed * (GGameplaySettings ? GGameplaySettings->m_fReticuleScaleAimed : 0.0f);
    return m_fAimingRadius;
}

FLOAT AKvWeapons::GetAutoAimZoomModifier(AKvPlayerController* PC)
{
    // Reset on each call, so leaving the zoom brings the modifier back to 1.
    m_fZoomModifier = 1.0f;
    FLOAT Z = 1.0f;
    if (PC && PC->m_bZoomed)
    {
        if (m_eWeaponCategory == WCAT_Sniper && !PC->m_bZoomHalf)
        {
            Z = 0.25f * m_fZoomLevel;
            m_fZoomModifier = 2.0f / 7.0f;
        }
        else
        {
            Z = 0.5f * m_fZoomLevel;
            m_fZoomModifier = m_fZoomLevel != 0.0f ? 1.0f / m_fZoomLevel : 1.0f;
        }
        // Z only selects the band and is then replaced by that band's setting. A non-sniper weapon
        // at zoom level 3 has Z 1.5, hence band 2, and the result is that setting times 1/3.
        const INT Band = Z <= 0.75f ? 4 : Z <= 1.0f ? 3 : Z <= 1.75f ? 2 : Z <= 2.5f ? 1 : 0;
        Z = GGameplaySettings ? GGameplaySettings->m_fZoomReticuleBand[Band] : 1.0f;
    }
    return Z * m_fZoomModifier;
}
