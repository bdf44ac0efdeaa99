#include "game/campaign/UKvAbstractGameManager.h"

#include "core/FConfigCacheIni.h"
#include "core/XnLocalize.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnInput.h"
#include "engine/XnViewport.h"
#include "game/campaign/UKvGameOptions.h"
#include "script/XnNative.h"

IMPLEMENT_CLASS(UKvAbstractGameManager)

TMap<FString, stELOs>* g_pmapPlayerELOs = nullptr;

namespace
{
const char* const ProfileDefaultsFile = "ProfileDefaults.ini";
const char* const ControllerConfigFile = "controllerconfig.ini";

// The section (and localisation key) of scheme Scheme (0-based) of a family.
FString SchemeSection(INT Scheme, INT bAnalog)
{
    return FString::Printf("%s%i", bAnalog ? "AnalogConfig" : "ButtonConfig", Scheme + 1);
}

// The section of a scheme, looked up without making it.
FConfigSection* SchemeLines(INT Scheme, INT bAnalog)
{
    return GConfig ? GConfig->GetSectionPrivate(*SchemeSection(Scheme, bAnalog), 0, 1, ControllerConfigFile)
                   : nullptr;
}

// A parameter of 4 bytes that a native only reads past.
void SkipWord(FFrame& Stack)
{
    DWORD Word = 0;
    Stack.Step(Stack.Object, &Word);
}
} // namespace

void UKvAbstractGameManager::Init()
{
    delete g_pmapPlayerELOs;
    g_pmapPlayerELOs = new TMap<FString, stELOs>;
}

/*-----------------------------------------------------------------------------
	Profiles.
-----------------------------------------------------------------------------*/

void UKvAbstractGameManager::LoadProfileDefaults()
{
    if (GGameOptions)
        GGameOptions->LoadConfig(0, nullptr, ProfileDefaultsFile);
    LoadConfig(0, nullptr, ProfileDefaultsFile);
}

UBOOL UKvAbstractGameManager::CreateProfile(const FString& Name)
{
    LoadProfileDefaults();
    if (&Name != &m_szCurrentProfile)
        m_szCurrentProfile = Name;
    m_bfManagerFlags &= ~MANAGERFLAG_Profile;
    return 1;
}

void UKvAbstractGameManager::ChangeProfile(const FString& Name)
{
    m_bfManagerFlags &= ~MANAGERFLAG_Profile;
    if (&Name != &m_szCurrentProfile)
        m_szCurrentProfile = Name;
}

void UKvAbstractGameManager::GetProfileList(TArray<FString>& List)
{
    List.AddItem(FString("PC USER"));
}

/*-----------------------------------------------------------------------------
	Controller schemes.
-----------------------------------------------------------------------------*/

void UKvAbstractGameManager::InitializeControllerSchemes()
{
    for (INT bAnalog = 1; bAnalog >= 0; bAnalog--)
    {
        INT Count = 0;
        while (Count < 255 && SchemeLines(Count, bAnalog))
            Count++;
        (bAnalog ? m_byNumAnalogSchemes : m_byNumButtonSchemes) = (BYTE)Count;
    }
}

void UKvAbstractGameManager::LoadControllerScheme(INT Scheme, INT bAnalog, INT)
{
    UClient* Client = g_pEngine ? (g_pEngine->Client ? g_pEngine->Client : g_pEngine->DedicatedClient) : nullptr;
    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    FConfigSection* Lines = SchemeLines(Scheme, bAnalog);
    if (!Lines)
        return;
    (bAnalog ? m_byAnalogScheme : m_byButtonScheme) = (BYTE)Scheme;
    if (!Viewport)
        return;
    for (const auto& Line : Lines->PairList)
    {
        if (bAnalog)
            Viewport->SetAnalogKey(Line.Key, Line.Value);
        else if (Viewport->Input)
            Viewport->Input->SetKey(*FString::Printf("%s %s", *Line.Key, *Line.Value));
    }
}

FString UKvAbstractGameManager::GetControllerSchemeLocName(INT Scheme, INT bAnalog)
{
    return Localize("ControllerScheme", *SchemeSection(Scheme, bAnalog), "KvMenu");
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void UKvAbstractGameManager::execNewServerState(FFrame& Stack, void*)
{
    P_GET_BYTE(Old);
    P_GET_BYTE(New);
    P_FINISH;
    NewServerState(Old, New);
}

void UKvAbstractGameManager::execSetDisplayCountdown(FFrame& Stack, void*)
{
    P_GET_INT(bDisplay);
    P_FINISH;
    SetDisplayCountdown(bDisplay);
}

void UKvAbstractGameManager::execEndMissionReached(FFrame& Stack, void*)
{
    P_FINISH;
    EndMissonReached();
}

void UKvAbstractGameManager::execPlayerJoined(FFrame& Stack, void*)
{
    P_GET_STR(Name);
    P_GET_STR(Second);
    P_GET_STR(Third);
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    PlayerJoined(Name, Second, Third, A, B);
}

void UKvAbstractGameManager::execPlayerLeft(FFrame& Stack, void*)
{
    P_GET_STR(Name);
    P_GET_STR(Second);
    P_GET_STR(Third);
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    PlayerLeft(Name, Second, Third, A, B);
}

void UKvAbstractGameManager::execGetLocalXUID(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = GetLocalXUID();
}

void UKvAbstractGameManager::execGetLocalXNADDR(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = GetLocalXNADDR();
}

void UKvAbstractGameManager::execGetLocalPlayerName(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = GetLocalPlayerName();
}

void UKvAbstractGameManager::execIsPlayerInFriendsList(FFrame& Stack, void* Result)
{
    P_GET_STR(Name);
    P_FINISH;
    *(UBOOL*)Result = IsPlayerInFriendsList(Name);
}

void UKvAbstractGameManager::execIsLocalPlayerVoiceBanned(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = IsLocalPlayerVoiceBanned();
}

void UKvAbstractGameManager::execLiveStats_ComputeMapELO(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(BaseRating);
    P_GET_BYTE(Level);
    P_FINISH;
    *(FLOAT*)Result = LiveStats_ComputeMapELO(BaseRating, Level);
}

void UKvAbstractGameManager::execLiveStats_SetPlayerELO(FFrame& Stack, void*)
{
    P_GET_STR(Name);
    P_GET_FLOAT(R1);
    P_GET_FLOAT(R2);
    P_GET_FLOAT(R3);
    P_FINISH;
    LiveStats_SetPlayerELO(Name, R1, R2, R3);
}

void UKvAbstractGameManager::execLiveStats_RemovePlayerELO(FFrame& Stack, void*)
{
    P_GET_STR(Name);
    P_FINISH;
    LiveStats_RemovePlayerELO(Name);
}

void UKvAbstractGameManager::execLiveStats_ClearAllPlayerELOs(FFrame& Stack, void*)
{
    P_FINISH;
    LiveStats_ClearAllPlayerELOs();
}

void UKvAbstractGameManager::execLiveStats_ClearAllUnusedPlayerELOs(FFrame& Stack, void*)
{
    P_FINISH;
    LiveStats_ClearAllUnusedPlayerELOs();
}

// The reporting natives of the live statistics read their parameters and
// report nothing in this system.
void UKvAbstractGameManager::execLiveStats_GetPlayerELO(FFrame& Stack, void*)
{
    SkipWord(Stack);
    P_FINISH;
}

void UKvAbstractGameManager::execLiveStats_GetPlayersELO(FFrame& Stack, void*)
{
    P_FINISH;
}

void UKvAbstractGameManager::execLiveStats_SendPlayersStats(FFrame& Stack, void*)
{
    SkipWord(Stack);
    P_FINISH;
}

void UKvAbstractGameManager::execLiveStats_SendOnePlayerStats(FFrame& Stack, void*)
{
    for (INT i = 0; i < 2; i++)
        SkipWord(Stack);
    P_FINISH;
}

void UKvAbstractGameManager::execLiveStats_SubmitLocalPlayerStats(FFrame& Stack, void*)
{
    for (INT i = 0; i < 8; i++)
        SkipWord(Stack);
    P_FINISH;
}
