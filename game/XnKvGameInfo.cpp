/*
 * Holds the native side of the game rules, the zones, the mission objectives and the hostage
 * manager. Calls from script unpack their parameters from the stack frame up to P_FINISH and then
 * act; calls into script go through ProcessEvent, with a local struct laid out as the event's
 * parameters. The Destroy overrides empty their own strings and lists first and then call the
 * parent's Destroy, so a derived class must keep that chain unbroken.
 */
#include "game/XnKvGameInfo.h"

#include "core/XnPSX2.h"
#include "engine/XnEventNames.h"
#include "engine/XnViewport.h"
#include "game/XnKvNatives.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "world/XnController.h"

IMPLEMENT_CLASS(AKvAbstractGameInfo)
IMPLEMENT_CLASS(AKvGameInfo)
IMPLEMENT_CLASS(AKvMultiPlayerGameInfo)
IMPLEMENT_CLASS(AKvAbstractExtractionZone)
IMPLEMENT_CLASS(AKvAbstractInsertionZone)
IMPLEMENT_CLASS(AKvMissionObjectiveMgr)
IMPLEMENT_CLASS(UKvMObjWaitForEvent)
IMPLEMENT_CLASS(AKvHostageMgr)
IMPLEMENT_CLASS(UKvAbstractNoiseMgr)
IMPLEMENT_CLASS(UKvNoiseMgr)

XN_GAME_NATIVE(AKvGameInfo, GetSystemUserName)
XN_GAME_NATIVE(AKvGameInfo, SetController)
XN_GAME_NATIVE(AKvMultiPlayerGameInfo, ServerSwitchToNextMap)
XN_GAME_NATIVE(AKvMultiPlayerGameInfo, EnableLobbyLaunchGame)

namespace
{
// What a player's view shows and how it renders when its controller set
// none.
constexpr DWORD PlayerShowFlags = 0x234CC80C;
constexpr INT PlayerRenderMode = 5;

// A string the manager's event of that name answers.
FString ObjectiveText(AKvMissionObjectiveMgr* Manager, FName Event)
{
    // Must match the event's parameter block: no arguments, only the returned string. It starts
    // empty and is read after the event has run.
    struct
    {
        FString ReturnValue;
    } Parms;
    Manager->ProcessEvent(Manager->FindFunctionChecked(Event), &Parms);
    return Parms.ReturnValue;
}

// The zones' map check: a zone must stand on a planning floor.
void CheckPlanningFloor(AActor* Zone)
{
    // Only adds a warning and leaves the zone as it is. Both zone classes call it after their
    // parent's own checks.
    if (Zone->m_iPlanningFloor == -1)
        GWarn->MapCheck_Add(1, Zone, "Planning floor is -1");
}
} // namespace

void AKvAbstractGameInfo::Destroy()
{
    for (FStringNoInit& Text : m_aszAbstractTexts)
        Text.Empty();
    AGameInfo::Destroy();
}

void AKvGameInfo::Destroy()
{
    m_aHostageVoices.Empty();
    m_aTerrorists.Empty();
    for (TArrayNoInit<FString>& List : m_aszGameLists)
        List.Empty();
    for (FStringNoInit& Text : m_aszGameTexts)
        Text.Empty();
    AKvAbstractGameInfo::Destroy();
}

void AKvGameInfo::KvGameInfoMakeNoise(INT Type, AActor* Source)
{
    // The noise manager is made at the first noise, with this object as its outer, and gets its
    // Init event once, before any noise reaches it. Later noises reuse it.
    if (!m_pNoiseMgr)
    {
        m_pNoiseMgr = (UKvAbstractNoiseMgr*)StaticConstructObject(UKvNoiseMgr::StaticClass(), this);
        m_pNoiseMgr->ProcessEvent(m_pNoiseMgr->FindFunctionChecked(FName("Init")), nullptr);
    }
    // The members stand in the order the event takes its parameters. Type is cut to a byte, so
    // only 0 to 255 arrive unchanged; 257 would arrive as 1.
    struct
    {
        BYTE Type;
        AActor* Source;
    } Parms{(BYTE)Type, Source};
    UKvNoiseMgr* Manager = (UKvNoiseMgr*)m_pNoiseMgr;
    Manager->ProcessEvent(Manager->FindFunctionChecked(KvABSTRACT_KvMakeNoise), &Parms);
}

void AKvGameInfo::execGetSystemUserName(FFrame& Stack, void*)
{
    P_GET_STR_REF(Name);
    P_FINISH;
    *Name = appUserName();
}

void AKvGameInfo::execSetController(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(APlayerController, PC);
    P_GET_OBJECT(UPlayer, P);
    P_FINISH;
    if (!PC || !P)
        return;
    // Both directions are linked before any event runs, so script reached from here can already
    // get from the controller to its player and back.
    PC->Player = P;
    P->Actor = PC;
    if (P->IsA(UViewport::StaticClass()))
    {
        PC->ProcessEvent(PC->FindFunctionChecked(FName("InitInputSystem")), nullptr);
        // Follows InitInputSystem and needs a level whose NetMode is not 0. A player that is not a
        // viewport gets neither event.
        if (Level && Level->NetMode != 0)
            PC->ProcessEvent(PC->FindFunctionChecked(FName("InitMultiPlayerOptions")), nullptr);
    }
    // Zero counts as not set, and the two fields are judged apart: a controller with flags 0 and
    // mode 3 gets the default flags but keeps mode 3.
    if (!PC->ShowFlags)
        PC->ShowFlags = PlayerShowFlags;
    if (!PC->RenderMode)
        PC->RenderMode = PlayerRenderMode;
    *(INT*)Result = 0;
}

void AKvMultiPlayerGameInfo::Destroy()
{
    m_szMultiPlayerText.Empty();
    AKvGameInfo::Destroy();
}

void AKvMultiPlayerGameInfo::execServerSwitchToNextMap(FFrame& Stack, void*)
{
    // The parameter is read before the manager is tested, because the frame has to be moved past
    // it even when the call has no effect.
    P_GET_INT(Index);
    P_FINISH;
    if (GGameManager)
        GGameManager->ServerSwitchToNextMap(Index);
}

void AKvMultiPlayerGameInfo::execEnableLobbyLaunchGame(FFrame& Stack, void*)
{
    P_GET_UBOOL(bEnable);
    P_FINISH;
    // Without a lobby flow manager the request is dropped, not kept for later.
    if (g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->EnableLaunchButton(bEnable);
}

void AKvAbstractExtractionZone::CheckForErrors()
{
    ANavigationPoint::CheckForErrors();
    CheckPlanningFloor(this);
}

void AKvAbstractInsertionZone::CheckForErrors()
{
    APlayerStart::CheckForErrors();
    CheckPlanningFloor(this);
}

void AKvMissionObjectiveMgr::Destroy()
{
    m_aMissionObjectives.Empty();
    for (FStringNoInit& Text : m_aszObjectiveTexts)
        Text.Empty();
    AActor::Destroy();
}

FString AKvMissionObjectiveMgr::eventGetCurrentObjectiveDesc()
{
    return ObjectiveText(this, KvABSTRACT_GetCurrentObjectiveDesc);
}

FString AKvMissionObjectiveMgr::eventGetDescriptionFailure()
{
    return ObjectiveText(this, KvABSTRACT_GetDescriptionFailure);
}

UBOOL UKvMObjWaitForEvent::CheckForTag(FName Tag)
{
    // Either tag is enough. This is plain equality, so a Tag of None matches a field that holds
    // None.
    return Tag == m_AltEventTag || Tag == m_EventTag;
}

AKvHostageMgr::AKvHostageMgr()
{
    for (FThreatDefinition& Threat : m_aThreatDefinitions)
        Threat.m_szThreatText.Empty();
}

void AKvHostageMgr::Destroy()
{
    // The loop needs the reference: going over copies would empty the copies and leave the
    // object's own texts in place.
    for (FThreatDefinition& Threat : m_aThreatDefinitions)
        Threat.m_szThreatText.Empty();
    AKvAbstractHostageMgr::Destroy();
}
