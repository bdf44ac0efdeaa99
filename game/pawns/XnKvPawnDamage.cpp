// The pawns' damage: the stun, wound and penetration rolls on the combat
// charts and their natives.
#include <algorithm>
#include <cmath>

#include "engine/XnEventNames.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvCharts.h"
#include "game/pawns/XnKvPawn.h"
#include "script/XnStack.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

XN_GAME_NATIVE(AKvPawn, GetStunResult)
XN_GAME_NATIVE(AKvPawn, GetWoundResult)
XN_GAME_NATIVE(AKvPawn, GetWoundMultipliers)
XN_GAME_NATIVE(AKvPawn, GetThroughResult)
XN_GAME_NATIVE(AKvPawn, PawnCanBeHurtFrom)

namespace
{
// The traces of the hurt test: what stops a bullet.
constexpr DWORD HurtTraceFlags = 0x40086;
// A hit crosses the body from the side beyond 45 degrees off its
// front-back line.
constexpr FLOAT SideHitCosine = 0.7071f;
} // namespace

BYTE AKvPawn::GetStunResult(INT StunValue, INT BodyPart, INT)
{
    const FStunRow* Row = KvCharts::GetStunTable(BodyPart);
    if (StunValue < 1 || !Row)
        return STUN_None;
    const INT Bonus = std::clamp(appTrunc(0.1f * StunValue), -50, 50);
    const INT Roll = appTrunc(50.0f * appFrand() + Bonus);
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
    const INT Roll = appRand() % 50 + 1;
    const INT Bonus = std::clamp(appTrunc(0.1f * KillValue), 0, 50);
    const UKvGameplaySettings* Settings = GGameplaySettings;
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
    if (Roll + Bonus <= Threshold)
        return 0;
    const FLOAT PerWound = Settings ? Settings->m_fDamagePerWound : 0.0f;
    return appCeil((FLOAT)KillValue / PerWound);
}

INT AKvPawn::GetWoundMultipliers(AKvPawn* Attacker, INT BodyPart)
{
    const UKvGameplaySettings* S = GGameplaySettings;
    if (!Attacker || !S)
        return 1;
    INT Attack = 1;
    const INT* Parts = nullptr;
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
        Attack = Attacker->m_bArmored ? S->m_iArmoredTerroristDamageMult : S->m_iTerroristDamageMult;
        Parts = Attacker->m_bArmored ? S->m_iArmoredTerroristPartMult : S->m_iTerroristPartMult;
    }
    else
        return 1;
    // The part tables hold part 0, parts 1 and 2, part 4, part 3.
    static constexpr INT EntryOfPart[5] = {0, 1, 1, 3, 2};
    if (BodyPart < 0 || BodyPart >= 5)
        return Attack;
    return Attack * Parts[EntryOfPart[BodyPart]];
}

INT AKvPawn::GetThroughResult(INT KillValue, INT BodyPart, FVector Direction)
{
    Direction.Z = 0.0f;
    if (Direction.Size() >= 1e-7f)
        Direction.Normalize();
    const FLOAT Across = Direction | Rotation.Vector();
    const INT Side = std::fabs(Across) < SideHitCosine ? 1 : 0;
    return std::max(KvCharts::BulletGoesThroughCharacter(KillValue, BodyPart, m_bArmored ? 1 : 0, Side), 0);
}

UBOOL AKvPawn::PawnCanBeHurtFrom(FVector Point)
{
    if (!XLevel)
        return 0;
    FCheckResult Hit(1.0f);
    if (XLevel->SingleLineCheck(Hit, this, Location, Point, HurtTraceFlags))
        return 1;
    FVector Eye(0, 0, 0);
    if (UFunction* Function = FindFunction(KvENGINE_EyePosition))
        ProcessEvent(Function, &Eye);
    if (bDeleteMe)
        return 0;
    return XLevel->SingleLineCheck(Hit, this, Location + Eye, Point, HurtTraceFlags);
}

void AKvPawn::execGetStunResult(FFrame& Stack, void* Result)
{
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
