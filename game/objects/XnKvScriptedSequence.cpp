// Scripted sequences: list clean-up, map check and editor drawing, the
// actions' locations, the scripted controller's timers.
#include "game/objects/XnKvScriptedSequence.h"

#include "core/FOutputDevice.h"
#include "engine/XnEventNames.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/pawns/XnKvPawn.h"
#include "materials/XnTexture.h"
#include "render/util/FLineBatcher.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvScriptedSequence)
IMPLEMENT_CLASS(AKvScriptedController)
IMPLEMENT_CLASS(AKvBlackHawk)
IMPLEMENT_CLASS(UKvScriptedAction)
IMPLEMENT_CLASS(UKvLatentScriptedAction)
IMPLEMENT_CLASS(UKvACTION_GotoActionSpot)
IMPLEMENT_CLASS(UKvACTION_MoveToPoint)
IMPLEMENT_CLASS(UKvScriptedEvent)

namespace
{
// The editor's colours: the zones of the tag, and the three lists.
const FColor ZoneLineColour(255, 255, 255, 255);
// Indexed by list number in RenderEditorInfo, so the order must match the Lists array there.
const FColor ListColours[3] = {FColor(255, 0, 0, 255), FColor(0, 255, 0, 255), FColor(0, 0, 255, 255)};

// The class flag of nodes that survive a path rebuild.
constexpr DWORD CLASS_KeptOnRebuild = 0x200;

// Looked up by name in CheckForErrors and kept; while the lookup finds nothing it stays null and
// the next check tries again.
UTexture* GBlueIcon = nullptr;

// A script event with a boolean answer, with or without a target pawn.
UBOOL Ask(UObject* Receiver, const FName& Event, APawn* Target = nullptr, UBOOL bWithTarget = 0)
{
    UFunction* Function = Receiver->FindFunctionChecked(Event);
    if (!Function)
        return 0;
    // The block is handed to script as raw bytes, so its layout must match the event's parameter
    // list: one pawn pointer.
    struct
    {
        APawn* Target;
    } Parms{Target};
    // Starts as a no, which is what the caller gets if script writes no result.
    UBOOL Answer = 0;
    if (bWithTarget)
        ProcessPackedEvent(Receiver, Function, &Parms, (INT)sizeof(Parms), &Answer, (INT)sizeof(Answer));
    else
        ProcessPackedEvent(Receiver, Function, nullptr, 0, &Answer, (INT)sizeof(Answer));
    return Answer;
}

void Send(UObject* Receiver, const FName& Event)
{
    if (UFunction* Function = Receiver->FindFunctionChecked(Event))
        ProcessPackedEvent(Receiver, Function, nullptr, 0);
}
} // namespace

/*-----------------------------------------------------------------------------
	The sequence.
-----------------------------------------------------------------------------*/

AKvScriptedSequence::~AKvScriptedSequence()
{
    // Must come first: it can lead into Destroy, which walks the lists freed below and needs this
    // class's override still in force.
    ConditionalDestroy();
    m_aActions.Empty();
    m_aActions2.Empty();
    m_aActions3.Empty();
    m_aActions4.Empty();
}

void AKvScriptedSequence::Destroy()
{
    // During a collection the actions may be going too, so neither they nor script are touched
    // then.
    if (!GIsGarbageCollecting)
    {
        // Script may be switched off at this point; the flag is raised for the ClearRefs calls and
        // then put back to its former value rather than simply to 0.
        const UBOOL WasScriptable = GIsScriptable;
        GIsScriptable = 1;
        for (TArray<UKvScriptedAction*>* List : {&m_aActions, &m_aActions2, &m_aActions3})
            for (INT i = 0; i < List->Num(); i++)
                if (UKvScriptedAction* Action = (*List)(i))
                {
                    // An action going in the same sweep, or whose script has
                    // no references to clear, is passed over.
                    if (!Action->IsPendingDelete())
                        if (UFunction* Clear = Action->FindFunction(KvGAMEPLAY_ClearRefs))
                            ProcessPackedEvent(Action, Clear, nullptr, 0);
                    (*List)(i) = nullptr;
                }
        GIsScriptable = WasScriptable;
    }
    AAIScript::Destroy();
}

void AKvScriptedSequence::BindScriptedPawn(ULevel* Level)
{
    // There is no early exit, so when several pawns carry the tag the last one in the actor list
    // is bound.
    for (AActor* Other : Level->Actors)
        if (APawn* Pawn = Cast<APawn>(Other); Pawn && Pawn->Tag == ScriptedPawnTag)
            ScriptedPawn = Pawn;
}

void AKvScriptedSequence::CheckForErrors()
{
    AAIScript::CheckForErrors();
    if (!GBlueIcon)
        GBlueIcon = Cast<UTexture>(UObject::StaticFindObject(UTexture::StaticClass(), ANY_PACKAGE, "Engine.S_Blue", 0));
    const UBOOL WasScriptable = GIsScriptable;
    GIsScriptable = 1;
    for (UKvScriptedAction* Action : m_aActions)
    {
        if (!Action)
            continue;
        AActor* Node = nullptr;
        // The action's script names the node it uses; Node stays null if script gives none, and
        // the action is then skipped.
        if (UFunction* Function = Action->FindFunctionChecked(KvGAMEPLAY_UsePathNode))
            ProcessPackedEvent(Action, Function, nullptr, 0, &Node, (INT)sizeof(Node));
        if (!Node)
            continue;
        if (Node->IsA(APathNode::StaticClass()))
            Node->Texture = (UMaterial*)GBlueIcon;
        else if (!(Node->GetClass()->ClassFlags & CLASS_KeptOnRebuild) || Node->bDeleteMe)
            GWarn->MapCheck_Add(0, this,
                                *FString::Printf("%s use an invalid node destroyed on rebuild (%s)", Action->GetName(),
                                                 Node->GetName()));
    }
    GIsScriptable = WasScriptable;
}

void AKvScriptedSequence::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AAIScript::RenderEditorInfo(SceneNode, RI, FDA);
    if (!bSelected)
        return;
    FMatrix Identity = FMatrix::Identity;
    // Locations are already in world space, so the lines need an identity transform.
    RI->SetTransform(TT_LocalToWorld, Identity);
    FLineBatcher Lines(RI);
    if (m_ControlledTag != NAME_None && XLevel)
        for (AActor* Actor : XLevel->Actors)
            if (AKvDeploymentZone* Zone = Cast<AKvDeploymentZone>(Actor); Zone && Zone->m_TerroristTag == m_ControlledTag)
                Lines.DrawLine(Location, Zone->Location, ZoneLineColour);
    const TArray<UKvScriptedAction*>* Lists[3] = {&m_aActions, &m_aActions2, &m_aActions3};
    for (INT l = 0; l < 3; l++)
    {
        // Each list's line starts again at the sequence itself. An action without a location
        // leaves From alone, so for A, none, C the segments are sequence to A and A to C.
        FVector From = Location;
        for (UKvScriptedAction* Action : *Lists[l])
        {
            FVector To;
            if (Action && Action->GetActionLocation(&To))
            {
                Lines.DrawLine(From, To, ListColours[l]);
                From = To;
            }
        }
    }
}

/*-----------------------------------------------------------------------------
	Actions.
-----------------------------------------------------------------------------*/

void UKvScriptedAction::Destroy()
{
    // Goes up once for each destroyed action, so code holding data tied to actions can notice a
    // change by comparing the count.
    GKvScriptedActionsGone++;
    UObject::Destroy();
}

UBOOL UKvScriptedAction::GetActionLocation(FVector*)
{
    return 0;
}

UBOOL UKvACTION_GotoActionSpot::GetActionLocation(FVector* Out)
{
    if (!m_ActionSpot)
        return 0;
    *Out = m_ActionSpot->Location;
    return 1;
}

UBOOL UKvACTION_MoveToPoint::GetActionLocation(FVector* Out)
{
    if (!m_Point)
        return 0;
    *Out = m_Point->Location;
    return 1;
}

/*-----------------------------------------------------------------------------
	The scripted controller.
-----------------------------------------------------------------------------*/

void AKvScriptedController::UpdateTimers(FLOAT DeltaTime)
{
    if (m_pTerrorist)
    {
        if (m_bScriptedAttack)
        {
            // A controller found in state 2 while a scripted attack runs is moved on to state 4
            // and its pawn is no longer asked to crouch.
            if (m_eFireState == 2)
            {
                m_eFireState = 4;
                m_pTerrorist->bWantsToCrouch = 0;
            }
            m_fAttackTimer -= DeltaTime;
            // One timer serves bursts, pauses and retries; whichever branch runs below sets the
            // length of the next wait.
            if (m_fAttackTimer < 0.0f)
            {
                // While script answers yes here, nothing else is decided and the question is put
                // again after 0.1 seconds.
                if (Ask(this, KvGAMEPLAY_ReloadAttack))
                    m_fAttackTimer = 0.1f;
                else if (bFire)
                {
                    Send(this, KvGAMEPLAY_StopAttack);
                    // The burst is over, so a random pause follows: with a minimum of 1, a maximum
                    // of 3 and a random 0.25 it lasts 1 + 0.25 * 2 = 1.5 seconds.
                    m_fAttackTimer = m_fPauseTimeMin + appFrand() * (m_fPauseTimeMax - m_fPauseTimeMin);
                }
                else
                {
                    // The default wait when no burst starts; it must be set before the decision,
                    // because a started burst overwrites it with its own length.
                    m_fAttackTimer = 0.2f;
                    UBOOL bStart;
                    // The clear-shot rule outranks fire at will: without a living enemy in clear
                    // view no burst starts, whatever the other flag says.
                    if (m_bNeedClearShot &&
                        !(Enemy && Enemy->IsAlive() && HaveAClearShot(m_pTerrorist->GetFiringStartPoint(), Enemy)))
                        bStart = 0;
                    else if (m_bFireAtWill)
                        bStart = 1;
                    else
                        bStart = Ask(this, KvENGINE_IsReadyToFire, m_bNeedClearShot ? Enemy : Cast<APawn>(Target), 1);
                    if (bStart)
                    {
                        Send(this, KvGAMEPLAY_StartAttack);
                        m_fAttackTimer = m_fBurstTimeMin + appFrand() * (m_fBurstTimeMax - m_fBurstTimeMin);
                    }
                }
            }
        }
        // Independent of the attack above, so the leave check runs even when no scripted attack is
        // on.
        if (m_pSequence && m_pSequence->m_fLeaveScriptingRadius != 0.0f)
        {
            m_fLeaveCheckTimer -= DeltaTime;
            if (m_fLeaveCheckTimer <= 0.0f)
            {
                // The controller list is walked at most once per half second, not on every tick.
                m_fLeaveCheckTimer = 0.5f;
                const FLOAT Radius = m_pSequence->m_fLeaveScriptingRadius;
                for (AController* C = Level ? Level->ControllerList : nullptr; C; C = C->nextController)
                {
                    APawn* P = C->Pawn;
                    // Squared distances avoid a square root: with a radius of 500, a member 400
                    // away gives 160000 < 250000 and ends the scene.
                    if (P && P->PawnType == PAWN_TeamMember && P->IsAlive() &&
                        (P->Location - m_pTerrorist->Location).SizeSquared() < Radius * Radius)
                    {
                        Send(this, KvGAMEPLAY_LeaveScripting);
                        // One member is enough. Stopping here also sends the event once per check
                        // and keeps the loop from reading the list or the terrorist again after
                        // script has run.
                        break;
                    }
                }
            }
        }
    }
    // Runs even without a terrorist, so the base timers keep going in that case.
    AKvTerroristAI::UpdateTimers(DeltaTime);
}
