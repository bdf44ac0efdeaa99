// What the player's view points at: the auto-aim's target inside the aiming
// cone, and the circumstantial action (what the player could do with the
// thing under the reticule: a point on the floor for the team, a kneeling
// terrorist to arrest, a hostage to take along), with the identification of
// the pawn under the reticule for the weapon's display.
#include "game/pawns/XnKvPlayerController.h"

#include <cmath>

#include "core/XnNativeNames.h"
#include "engine/XnEngineNames.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "materials/UKvTexturesManager.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/XnModel.h"
#include "script/XnStack.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

XN_GAME_NATIVE(AKvPlayerController, UpdateReticule)
XN_GAME_NATIVE(AKvPlayerController, UpdateCircumstantialAction)

namespace
{
// The line checks: toward an aim point, the action trace along the view and
// the identification trace behind it.
constexpr DWORD ReticuleAimTrace = 0x20286;
constexpr DWORD ReticuleActionTrace = 0xA10BF;
constexpr DWORD ReticuleIdentifyTrace = 0x20087;
// The aiming cone's half-angle at scale 1 (radians, a little over pi/4).
constexpr FLOAT ReticuleConeAngle = 0.785695f;
// A surface flag that never takes the fallback point action.
constexpr DWORD ReticuleNoFallbackFlag = 0x80;
// The item a remote player's controller is given to trace again.
constexpr INT ReticuleTraceAgain = -99;
// An action parent chain longer than this is a loop in the level's data.
constexpr INT ReticuleMaxParents = 64;

FVector ReticuleUnitAxis(const FRotator& Rotation)
{
    const FVector Axis = Rotation.Vector();
    const FLOAT Size = Axis.Size();
    return Size < 1e-7f ? FVector(0, 0, 0) : Axis / Size;
}

BYTE ReticuleHudIcon(INT Entry)
{
    return GHudTextures ? GHudTextures->Icons[Entry] : 0;
}

void ReticuleSetCodes(AKvAbstractCircumstantialActionQuery* Query, BYTE A, BYTE B, BYTE C, BYTE D, BYTE E, BYTE F)
{
    const BYTE Codes[6] = {A, B, C, D, E, F};
    for (INT i = 0; i < 6; i++)
        Query->m_aActionCode[i] = Codes[i];
}

// The start of every answer: an action, flag 5 clear.
void ReticuleBeginAnswer(AKvAbstractCircumstantialActionQuery* Query)
{
    Query->m_bHasAction = 1;
    Query->m_bActionFlag5 = 0;
}

// The BSP surface a hit on the world geometry names, or null when its node
// or surface is not in the model (a remote player's stored item is checked
// as any other).
const FBspSurf* ReticuleHitSurface(ULevel* Level, INT Item)
{
    const UModel* Model = Level ? Level->Model : nullptr;
    if (!Model || Item < 0 || Item >= Model->Nodes.Num())
        return nullptr;
    const INT iSurf = Model->Nodes(Item).iSurf;
    return iSurf >= 0 && iSurf < Model->Surfs.Num() ? &Model->Surfs(iSurf) : nullptr;
}

// The query event to Target: its script's answer when its script declares
// one, else its native answer.
void ReticuleSendQuery(AActor* Target, FLOAT Distance, AKvAbstractCircumstantialActionQuery* Query,
                       APlayerController* Asker)
{
    if (!Target)
        return;
    if (!Target->FindFunction(ENGINE_KvQueryCircumstantialAction))
    {
        Target->KvQueryCircumstantialAction(Distance, Query, Asker);
        return;
    }
    struct
    {
        FLOAT Distance;
        AKvAbstractCircumstantialActionQuery* Query;
        APlayerController* Asker;
    } Parms{Distance, Query, Asker};
    SendKvEvent(Target, ENGINE_KvQueryCircumstantialAction, &Parms);
}
} // namespace

/*-----------------------------------------------------------------------------
	The reticule's target.
-----------------------------------------------------------------------------*/

void AKvPlayerController::UpdateReticule(FLOAT ConeScale)
{
    if (!m_pPawn || !m_pPawn->EngineWeapon)
        return;
    m_AimTarget = nullptr;
    if (m_bZoomed && !(GGameplaySettings && GGameplaySettings->m_bAimAssistZoomed))
        return;
    if (!XLevel || !Level)
        return;
    const FVector Eye = m_pPawn->EyeLocation;
    const FVector Axis = ReticuleUnitAxis(m_pPawn->GetViewRotation());
    const FLOAT CosLimit = std::cos(ReticuleConeAngle * ConeScale);
    FLOAT Best = 0.0f;

    auto TryPoint = [&](APawn* Candidate, const FVector& Point) {
        FVector Toward = Point - Eye;
        const FLOAT Size = Toward.Size();
        if (Size > 0.0f)
            Toward /= Size;
        const FLOAT Cos = Toward | Axis;
        if (Cos < CosLimit || Cos <= Best)
            return;
        FCheckResult Hit(1.0f);
        if (!XLevel->SingleLineCheck(Hit, m_pPawn, Point, Eye, ReticuleAimTrace) && Hit.Actor != Candidate)
            return;
        Best = Cos;
        m_vAimPoint = Point;
        m_AimTarget = Candidate;
    };
    // Every net mode takes the pawns of the controller list: the level's
    // target list is never filled.
    for (AController* C = Level->ControllerList; C; C = C->nextController)
    {
        APawn* Candidate = C->Pawn;
        if (!Candidate || Candidate == m_pPawn || !m_pPawn->IsEnemy(Candidate) || !Candidate->IsAlive())
            continue;
        AKvPawn* GamePawn = Cast<AKvPawn>(Candidate);
        if (GamePawn && GamePawn->m_bIsKneeling)
            continue;
        if (USkeletalMeshInstance* Instance = GamePawn ? GamePawn->SkeletalInstance() : nullptr)
        {
            const INT Bone = Instance->MatchRefBone(NativeNameKv_PonyTail1);
            if (Bone >= 0)
                TryPoint(Candidate, Instance->GetBoneCoords((DWORD)Bone, 0).Origin);
        }
        TryPoint(Candidate, Candidate->Location);
    }
}

void AKvPlayerController::execUpdateReticule(FFrame& Stack, void*)
{
    P_GET_FLOAT(ConeScale);
    P_FINISH;
    UpdateReticule(ConeScale);
}

/*-----------------------------------------------------------------------------
	The circumstantial action.
-----------------------------------------------------------------------------*/

void AKvPlayerController::UpdateCircumstantialAction()
{
    AKvAbstractCircumstantialActionQuery* Query = m_pActionQuery;
    if (!Query)
        return;
    const UBOOL bAuthority = Role == ROLE_Authority;
    if (bAuthority)
    {
        Query->m_bHasAction = 0;
        Query->m_bPawnAction = 0;
        Query->m_bNoSurfaceAction = 0;
        Query->m_iActionValue = 0;
        Query->m_iSelectedAction = -1;
    }
    if (bSpectatorMode || bScriptRotation || !Pawn || !XLevel)
        return;

    const FVector Eye = Pawn->Location + Pawn->GetEyeOffset();
    const FVector End = Eye + ReticuleUnitAxis(Pawn->GetViewRotation()) * m_fActionTraceRange;
    const UBOOL bLocal = LocalPlayerController();
    if (bLocal || ViewTraceItem == ReticuleTraceAgain)
    {
        FCheckResult Hit(1.0f);
        XLevel->SingleLineCheck(Hit, Pawn, End, Eye, ReticuleActionTrace);
        ViewTraceActor = Hit.Actor;
        ViewTraceItem = Hit.Item;
        ViewTraceLocation = Hit.Location;
        ViewTraceNormal = Hit.Normal;
    }

    // What the hit surface allows.
    AActor* const HitActor = ViewTraceActor;
    BYTE bNoActionQuery = 0, bSurfaceAction = 0;
    UBOOL bBlocked = 0;
    AActor* Owner = nullptr;
    if (HitActor)
    {
        const FBspSurf* Surf =
            ViewTraceItem != INDEX_NONE && HitActor == Level ? ReticuleHitSurface(XLevel, ViewTraceItem) : nullptr;
        if (Surf)
        {
            bNoActionQuery = Surf->CircumstantialType;
            bSurfaceAction = Surf->bCircumstantial;
        }
        else if (AStaticMeshActor* Mesh = Cast<AStaticMeshActor>(HitActor))
            bSurfaceAction = Mesh->bActionSurface;
        Owner = HitActor->GetPawnOrColBoxOwner();
        if (XLevel->Actors.Num() && HitActor == XLevel->Actors(0))
            if (const FBspSurf* WorldSurf = ReticuleHitSurface(XLevel, ViewTraceItem))
                bBlocked = (WorldSurf->PolyFlags & ReticuleNoFallbackFlag) != 0;
    }

    // The pawn under the reticule, for the weapon's display.
    if (m_pPawn && m_pPawn->EngineWeapon && bLocal)
    {
        if (!Owner && HitActor)
        {
            FCheckResult Hit(1.0f);
            XLevel->SingleLineCheck(Hit, Pawn, End, Eye, ReticuleIdentifyTrace);
            Owner = Hit.Actor ? Hit.Actor->GetPawnOrColBoxOwner() : nullptr;
            if (APawn* Seen = Cast<APawn>(Owner); Seen && !Seen->IsAlive())
                Owner = nullptr;
        }
        UpdateReticuleIdentification(Cast<APawn>(Owner));
    }

    const FLOAT Distance = (ViewTraceLocation - Eye).Size();
    UBOOL bPointOK = 0;
    if (HitActor && !bNoActionQuery)
    {
        AActor* Target = HitActor;
        for (INT Steps = 0; Target->ActionParent && Steps < ReticuleMaxParents; Steps++)
            Target = Target->ActionParent;
        const FLOAT NormalZ = std::fabs(ViewTraceNormal.Z);
        if (Target->IsA(ATerrainInfo::StaticClass()))
            bPointOK = NormalZ > 0.707f;
        else if (Target->IsA(AStaticMeshActor::StaticClass()))
            bPointOK = bSurfaceAction && NormalZ > 0.4f;
        else
            bPointOK = bSurfaceAction != 0;
        if (!bAuthority)
        {
            m_vActionPoint = bPointOK ? ViewTraceLocation : FVector(0, 0, 0);
            return;
        }
        if (bPointOK)
        {
            Query->m_aQueryTarget = this;
            KvQueryCircumstantialAction(Distance, Query, this);
            m_vActionPoint = ViewTraceLocation;
        }
        else
        {
            Query->m_aQueryTarget = Target;
            ReticuleSendQuery(Target, Distance, Query, this);
            m_vActionPoint = FVector(0, 0, 0);
        }
    }

    // The fallback: a point just off whatever was hit.
    if (Pawn->OnLadder || bBlocked || !HitActor || Query->m_bHasAction)
        return;
    if (!bPointOK)
        Query->m_bNoSurfaceAction = 1;
    Query->m_aQueryTarget = this;
    ReticuleSendQuery(this, Distance, Query, this);
    m_vActionPoint = ViewTraceLocation + ViewTraceNormal * 20.0f;
}

void AKvPlayerController::execUpdateCircumstantialAction(FFrame& Stack, void*)
{
    P_FINISH;
    UpdateCircumstantialAction();
}

void AKvPlayerController::UpdateReticuleIdentification(APawn* Target)
{
    AActor* Weapon = m_pPawn ? m_pPawn->EngineWeapon : nullptr;
    if (!Weapon)
        return;
    struct
    {
        FString Name;
        UBOOL bFriend;
    } Parms{FString(), 0};
    if (Target && Target != Pawn)
    {
        const UBOOL bFriend = Pawn && Target->IsFriend(Pawn);
        if (Target->PawnType != PAWN_TeamMember)
            Parms.bFriend = bFriend;
        else if (bFriend)
        {
            Parms.Name = Target->CharacterName;
            Parms.bFriend = 1;
        }
    }
    if (UFunction* Function = Weapon->FindFunction(ENGINE_SetIdentifyTarget))
        Weapon->ProcessEvent(Function, &Parms);
}

/*-----------------------------------------------------------------------------
	The answers.
-----------------------------------------------------------------------------*/

void AKvPlayerController::KvQueryCircumstantialAction(FLOAT, AKvAbstractCircumstantialActionQuery* Query,
                                                      APlayerController*)
{
    if (!Query)
        return;
    ReticuleBeginAnswer(Query);
    if (bSpectatorMode)
    {
        Query->m_bInRange = 1;
        Query->m_iIcon = ReticuleHudIcon(KV_HUD_ICON_SPECTATOR);
        ReticuleSetCodes(Query, 0, 0, 0, 0, 0, 0);
        return;
    }
    if (!m_TeamManager || m_TeamManager->m_iMemberCount < 2)
    {
        Query->m_bHasAction = 0;
        return;
    }
    // The team's order: hold (6) while it holds, else move (7); the point's
    // own orders unless it is no surface for them.
    const BYTE Order = m_TeamManager->m_bTeamHoldOrder ? 6 : 7;
    const UBOOL bNoSurface = Query->m_bNoSurfaceAction;
    Query->m_bInRange = 0;
    Query->m_iIcon = ReticuleHudIcon(KV_HUD_ICON_TEAM_ORDER);
    ReticuleSetCodes(Query, Order, 1, 1, bNoSurface ? 0 : 4, bNoSurface ? 0 : 5, Order);
}

void AKvTerrorist::KvQueryCircumstantialAction(FLOAT Distance, AKvAbstractCircumstantialActionQuery* Query,
                                               APlayerController*)
{
    if (!Query)
        return;
    ReticuleBeginAnswer(Query);
    if (!m_bIsKneeling || !IsAlive() || m_bNoCircumstantialAction)
    {
        Query->m_bHasAction = 0;
        return;
    }
    Query->m_bInRange = Distance < CircumstantialRange;
    Query->m_iIcon = ReticuleHudIcon(KV_HUD_ICON_PAWN_ACTION);
    Query->m_iActionValue = 0;
    Query->m_bPawnAction = 1;
    ReticuleSetCodes(Query, 2, 2, 2, 0, 0, 0);
}

void AKvHostage::KvQueryCircumstantialAction(FLOAT Distance, AKvAbstractCircumstantialActionQuery* Query,
                                             APlayerController* Asker)
{
    if (!Query)
        return;
    ReticuleBeginAnswer(Query);
    const APawn* AskerPawn = Asker ? Asker->Pawn : nullptr;
    const UBOOL bEnemy = AskerPawn && AskerPawn->IsEnemy(this);
    if (!m_pHostageAI || !IsAlive() || m_bHostageFlag5 || m_bHostageFlag8 || m_pEscort || bEnemy ||
        !m_bHostageFlag12 || m_bNoCircumstantialAction)
    {
        Query->m_bHasAction = 0;
        return;
    }
    Query->m_bInRange = Distance < CircumstantialRange && !m_bHostageFlag13;
    if (m_bHostageFlag7)
    {
        Query->m_iIcon = ReticuleHudIcon(KV_HUD_ICON_PAWN_ACTION);
        Query->m_iActionValue = 0;
        Query->m_bPawnAction = 1;
        ReticuleSetCodes(Query, 5, 5, 5, 0, 0, 0);
    }
    else
    {
        Query->m_iIcon = ReticuleHudIcon(KV_HUD_ICON_HOSTAGE_FOLLOW);
        ReticuleSetCodes(Query, 1, 1, 1, 0, 0, 0);
    }
}
