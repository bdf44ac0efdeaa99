/*
 * Lets the player set up a match to host and carries the choices through to a system-link server.
 * DisplayCreateMatch fills the options list and pushes the page, and Update keeps copying the
 * options into m_QueryParams for the player recommendation. AcceptMatchOptions then opens the
 * server map list with the manager itself as the receiver of the answer. An accepted map leads to
 * CreateMatch, where the base class saves everything and the system-link class asks the game
 * manager for the server. The game manager, game options and map list are globals that may be
 * null, so they are tested before use.
 */
#include "menu/screens/CreateMatchManager.h"

#include <string>

#include "core/XnLocalize.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/screens/MenuScreenLookup.h"

using Lookup = CMenuScreenLookup;

namespace
{
const char* const CreateMatchFile = "XBOXLive";
constexpr INT CreateMatchNoRules = 12;

FString CreateMatchText(const char* Key)
{
    return FString(Localize("CreateMatch", Key, CreateMatchFile));
}

// Does nothing when FindText yields no widget, so callers need not check the page or the element
// first.
void SetCreateMatchText(MNU_CPage* Page, const char* Element, const FString& Text)
{
    if (MNU_CText* Widget = Lookup::FindText(Page, Element))
        Widget->m_strText = *Text;
}

STGetSessionsQuery_Params InitialQuery()
{
    // The empty braces initialise every field, so those not set below do not start with
    // indeterminate values.
    STGetSessionsQuery_Params Query{};
    Query.m_iQueryKind = 1;
    Query.m_iMaxPlayers = 16;
    return Query;
}

// Without game options the server counts as not dedicated.
bool DedicatedBit()
{
    return GGameOptions && GGameOptions->GetFlag(GOFLAG_DedicatedServer);
}
} // namespace

FString CreateMatch_FormatNumber(const FString& Text, INT Value)
{
    std::string Out = *Text;
    // Testing i + 1 against the size keeps an empty text out of the loop; size() - 1 would wrap
    // round there. With "Up to %d players" and 8, the match is at i = 6 and the result is "Up to 8
    // players".
    for (size_t i = 0; i + 1 < Out.size(); i++)
        if (Out[i] == '%' && (Out[i + 1] == 'd' || Out[i + 1] == 'i'))
        {
            Out.replace(i, 2, std::to_string(Value));
            // Stopping here leaves any later placeholder as it is.
            break;
        }
    return FString(Out.c_str());
}

CSessionOptionManager* CreateMatch_NewOptionSet(INT GameType)
{
    switch (GameType)
    {
    case 3:
        return new CSessionOptionManagerCoopMission;
    case 5:
        return new CSessionOptionManagerCoopTerroristHunt;
    case 6:
        return new CSessionOptionManagerAdversarialSurvival;
    case 7:
        return new CSessionOptionManagerAdversarialTeamSurvival;
    case 8:
        return new CSessionOptionManagerSharpShooter;
    // CreateMatchNoRules (12) ends up here as well, so a caller without a game type gets no option
    // set.
    default:
        return nullptr;
    }
}

/*-----------------------------------------------------------------------------
	The create-match manager.
-----------------------------------------------------------------------------*/

CCreateMatchManager::CCreateMatchManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                                         UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(Interaction), m_QueryParams(InitialQuery())
{
    // Without a package the page stays null, and DisplayCreateMatch then answers
    // RESULT_MissingPart.
    m_pPage = Package ? Lookup::FindPage(Package, "P_CreateMatch") : nullptr;
    m_pOptionsList = Lookup::FindList(m_pPage, "LST_CreateMatchOptions");
    // The row's columns: the option's title and its value.
    if (m_pOptionsList)
    {
        m_pOptionsList->UseAsColumn("L_OptionName");
        m_pOptionsList->UseAsColumn("L_OptionValue");
    }
}

CCreateMatchManager::~CCreateMatchManager()
{
    m_GeneralOptions.RemoveAllOptions();
    // The map option is not among the general options, so it needs its own delete.
    delete m_pMapOption;
    m_pMapOption = nullptr;
    delete m_pGameTypeOptions;
    m_pGameTypeOptions = nullptr;
    // A virtual call in a destructor cannot reach a derived override; the qualified name makes
    // that plain.
    CCreateMatchManager::Cleanup();
}

INT CCreateMatchManager::Cleanup()
{
    if (m_pOptionsList)
        m_pOptionsList->RemoveAllItems();
    return 0;
}

// The order matters: the old rows go first, the stored values are loaded before the list is filled
// from them, and m_QueryParams is read from the loaded options.
INT CCreateMatchManager::ReloadMatchOptions()
{
    Cleanup();
    m_GeneralOptions.LoadOptions();
    if (m_pMapOption)
        m_pMapOption->LoadOption();
    m_GeneralOptions.FillOptionsList(m_pOptionsList);
    CSessionOptionManager::RefreshOptionsList(m_pOptionsList);
    m_GeneralOptions.RetrieveOptions(&m_QueryParams);
    // Taken after the fill, so that the row count matches the items now in the list.
    if (m_pOptionsList)
        m_pOptionsList->m_nRowCount = (INT)m_pOptionsList->m_lstItems.size();
    return 0;
}

INT CCreateMatchManager::AcceptMatchOptions()
{
    m_GeneralOptions.AcceptOptions();
    if (m_pMapOption)
        m_pMapOption->AcceptOption();
    // Read only after the options above have been accepted, so that the type is the one just
    // chosen.
    const INT ChosenType = g_sLastChosenSessionSettings.m_eGameType;
    CServerUIMapListManager* MapList = g_pServerMapListManager;
    // Without the map list the chosen type is what it would hold.
    INT GameType = ChosenType;
    if (MapList)
    {
        MapList->m_eGameType = ChosenType;
        // A dedicated list takes the type of its first rotation entry: with 8 chosen and a first
        // entry of type 6 the result is 6. With an empty rotation, or when not dedicated, it stays
        // 8.
        GameType = MapList->m_bDedicated && MapList->m_aRotation.Num() ? MapList->m_aRotation(0)->m_eGameType
                                                                        : MapList->m_eGameType;
    }
    if (GGameManager)
        GGameManager->SetCurrentGameType((EKvGameType)GameType);

    // The player may cancel the map list and accept again, so a set from an earlier pass is freed
    // before the new one is made.
    delete m_pGameTypeOptions;
    m_pGameTypeOptions = CreateMatch_NewOptionSet(GGameManager ? GGameManager->GetCurrentGameType() : CreateMatchNoRules);
    if (m_pGameTypeOptions)
    {
        // This set is never put in the page's list; its stored values are loaded and accepted
        // straight away, and CreateMatch saves them later.
        m_pGameTypeOptions->LoadOptions();
        m_pGameTypeOptions->AcceptOptions();
    }
    if (GGameManager)
        GGameManager->SaveCurrentProfile();

    if (!MapList)
        return 0;
    MapList->m_bDedicated = DedicatedBit();
    // The type chosen on the page decides here, not the one taken from a rotation.
    const bool bCooperative = GGameManager && GGameManager->IsGameTypeCooperative((EKvGameType)ChosenType);
    MapList->LoadMapList(bCooperative ? 2 : 3);
    // Passing this as the last argument brings the answer back to MapListAccepted or
    // MapListCancelled. No match exists yet when this method returns.
    MapList->Display(1, m_pMapOption ? m_pMapOption->m_szMapName : FString(), 0, ChosenType,
                     GGameOptions ? GGameOptions->m_iMaxPlayers : 16, 1,
                     g_pDisplayPageStack ? g_pDisplayPageStack->Peek(false) : nullptr, this);
    return 0;
}

void CCreateMatchManager::MapListAccepted(int, const FString&)
{
    // Only a single map is copied to the map option; a dedicated server keeps its maps in the
    // rotation. This must precede CreateMatch, which saves the option.
    if (m_pMapOption && g_pServerMapListManager && !g_pServerMapListManager->m_bDedicated)
        m_pMapOption->SetMap(g_pServerMapListManager->GetCurrentMap());
    // The call is virtual, so the system-link class also requests its server here.
    CreateMatch();
}

// Cancelling only asks for confirmation: the map list stays until MsgBoxAccept receives the box's
// identifier.
void CCreateMatchManager::MapListCancelled()
{
    if (!g_pMsgBoxManager)
        return;
    g_pMsgBoxManager->DisplayMsgBox(MSGBOX_MapReset, CreateMatchText("L_MapListTitle").Caps(),
                                    CreateMatchText(DedicatedBit() ? "MapListResetMsg" : "MapResetMsg"),
                                    KvZolvaMessageBoxManager::MSGBOX_AcceptCancel, 0, this, FString(), FString(), 0,
                                    0);
}

void CCreateMatchManager::MsgBoxAccept(int Id)
{
    // The leading 0 closes the list that AcceptMatchOptions opened with 1, so no map, page or
    // receiver is passed.
    if (Id == MSGBOX_MapReset && g_pServerMapListManager)
        g_pServerMapListManager->Display(0, FString(), 0, CreateMatchNoRules, 16, 1, nullptr, nullptr);
}

INT CCreateMatchManager::CreateMatch()
{
    m_GeneralOptions.SaveOptions();
    if (m_pMapOption)
        m_pMapOption->SaveOption();
    if (m_pGameTypeOptions)
        m_pGameTypeOptions->SaveOptions();
    if (g_pServerMapListManager)
        g_pServerMapListManager->SaveMapList();
    // The profile is saved last, after the options and the map list have stored their values.
    if (GGameManager)
        GGameManager->SaveCurrentProfile();
    return 0;
}

/*-----------------------------------------------------------------------------
	The system-link kind.
-----------------------------------------------------------------------------*/

CCreateMatchSLinkManager::CCreateMatchSLinkManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                                   MNU_CPackage* Package, UKvZolvaInteraction* Interaction)
    : CCreateMatchManager(Display, Input, Package, Interaction)
{
    CSessionOptionServerName* ServerName = new CSessionOptionServerName;
    CSessionOptionGameType* GameType = new CSessionOptionGameType;
    CSessionOptionDedicated* Dedicated = new CSessionOptionDedicated;
    CSessionOptionVoice* Voice = new CSessionOptionVoice;
    CSessionOptionMaxPlayers* MaxPlayers = new CSessionOptionMaxPlayers;
    CSessionOptionLanguage* Language = new CSessionOptionLanguage;
    // The game type option works on the maximum players option, so both must exist before they are
    // linked.
    GameType->m_pLinkedMaxPlayers = MaxPlayers;
    for (CSessionOption* Option :
         std::initializer_list<CSessionOption*>{ServerName, GameType, Dedicated, Voice, MaxPlayers, Language})
        m_GeneralOptions.AddOption(Option);
    // Kept apart from the general options, which is why the base class loads, accepts, saves and
    // deletes it separately.
    m_pMapOption = new CSessionOptionMap;
}

CCreateMatchSLinkManager::~CCreateMatchSLinkManager()
{
    m_GeneralOptions.RemoveAllOptions();
}

INT CCreateMatchSLinkManager::DisplayCreateMatch(INT bShow)
{
    // The input stack is not required here; it is tested where it is popped.
    if (!m_pPage || !m_pInteraction || !m_pDisplayStack)
        return RESULT_MissingPart;
    if (!bShow)
    {
        // Hiding acts only while this page is on top, so a second call, or one made under another
        // page, pops nothing.
        if (Lookup::IsTop(m_pDisplayStack, "P_CreateMatch"))
        {
            Cleanup();
            if (m_pInputStack)
                m_pInputStack->Pop(false);
            m_pDisplayStack->Pop(false);
        }
        return 0;
    }
    ReloadMatchOptions();
    // The options are reloaded even if the page is already on top, but it is pushed only when it
    // is not, and never onto an empty display stack.
    if (m_pDisplayStack->Peek(false) && !Lookup::IsTop(m_pDisplayStack, "P_CreateMatch"))
    {
        SetCreateMatchText(m_pPage, "L_CreateMatchTitle", CreateMatchText("L_CreateMatchTitleSLink"));
        m_pInteraction->SetNavigationBar(m_pPage, FString("B,SLinkCreateMatch_B,A,SLinkCreateMatch_A"), FString());
        SetCreateMatchText(m_pPage, "L_MaxPlayerCalcStatus", CreateMatchText("CalculatingMaxNumberOfPlayers"));
        SetCreateMatchText(m_pPage, "L_OversizedMsg", FString());
        m_pInteraction->PushPageForInput(m_pPage, 1);
        m_pInteraction->PushPageForDisplay(m_pPage, 1);
    }
    return 0;
}

INT CCreateMatchSLinkManager::ReloadMatchOptions()
{
    CCreateMatchManager::ReloadMatchOptions();
    Lookup::Label(m_pPage, "B_Accept", "CreateMatch", "B_Accept", CreateMatchFile);
    return 0;
}

INT CCreateMatchSLinkManager::Update(FLOAT)
{
    // DisplayRecommendation works from m_QueryParams, so the options are read back first.
    m_GeneralOptions.RetrieveOptions(&m_QueryParams);
    DisplayRecommendation();
    return 0;
}

void CCreateMatchSLinkManager::DisplayRecommendation()
{
    INT Recommended = 0;
    const bool bOversized =
        GGameManager && GGameManager->IsSLinkSessionOversized((EKvGameType)m_QueryParams.m_eGameType,
                                                              m_QueryParams.m_bDedicated, m_QueryParams.m_bVoice,
                                                              m_QueryParams.m_iMaxPlayers, &Recommended);
    SetCreateMatchText(m_pPage, "L_MaxPlayerCalcStatus",
                       CreateMatch_FormatNumber(CreateMatchText("MaximumPlayersRecommended"), Recommended));
    if (m_pPage)
    {
        m_pPage->m_bPlaying = 0;
        m_pPage->SetTime(0.0f, false);
    }
    const INT Max = m_QueryParams.m_iMaxPlayers;
    // With 16 players chosen and 8 recommended, an oversized session gives "ServerAndClientLagMsg"
    // and any other "ServerLagMsg". With 8 and 8, oversized gives "ClientLagMsg"; otherwise there
    // is no key and the message is blanked.
    const char* Key = bOversized ? (Recommended < Max ? "ServerAndClientLagMsg" : "ClientLagMsg")
                                 : (Max > Recommended ? "ServerLagMsg" : nullptr);
    SetCreateMatchText(m_pPage, "L_OversizedMsg", Key ? CreateMatchText(Key) : FString());
}

void CCreateMatchSLinkManager::SelectCurrentOption()
{
    CSessionOptionManager::SelectCurrentOption(m_pOptionsList);
}

INT CCreateMatchSLinkManager::AcceptMatchOptions()
{
    g_fstrLastKnownPage = FString("CreateMatchSysLink");
    return CCreateMatchManager::AcceptMatchOptions();
}

INT CCreateMatchSLinkManager::CreateMatch()
{
    // The base class saves first, so the choices are kept even when there is no game manager to
    // start a server.
    CCreateMatchManager::CreateMatch();
    if (!GGameManager)
        return 0;
    // Without the map list the map option holds the map.
    const FString Map = g_pServerMapListManager ? g_pServerMapListManager->GetCurrentMap()
                                                : (m_pMapOption ? m_pMapOption->m_szMapName : FString());
    GGameManager->CreateSysLinkServer(GGameManager->GetLocalXUID(), GGameManager->GetLocalXNADDR(), Map);
    return 0;
}
