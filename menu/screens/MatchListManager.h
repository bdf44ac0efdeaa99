// The match lists: the sessions found on the network, one row each, with
// the selected session's details beside them. Networked play is absent, so
// the system-link kind finds nothing: its searches answer 0x80350001 and
// its other operations do nothing.
#pragma once

#include "core/XnArray.h"
#include "core/XnString.h"
#include "menu/screens/SessionOption.h"

class MNU_CList;
class MNU_CMaterial;
class MNU_CPackage;
class MNU_CPage;
class MNU_CPageStack;
class UKvZolvaInteraction;
struct STSession;

// A session's identity, key and host address as the network layer would
// give them (opaque here: nothing fills them).
struct XNKID
{
    BYTE ab[8];
};
struct XNKEY
{
    BYTE ab[16];
};
struct XNADDR
{
    BYTE ab[36];
};

// Result codes: success, and the search failure of the system-link list.
constexpr INT MATCHLIST_OK = 0;
constexpr INT MATCHLIST_SEARCH_FAILED = (INT)0x80350001u;

class CMatchListManager
{
public:
    TArray<STSession*> m_aSessions; // not owned
    STGetSessionsQuery_Params m_SearchParams;
    MNU_CPage* m_pPage = nullptr;            // "P_MatchList"
    MNU_CList* m_pMatches = nullptr;         // "LST_Matches"
    MNU_CMaterial* m_pSpeedIcon = nullptr;   // "icon_speed"
    MNU_CMaterial* m_pNoSpeedIcon = nullptr; // "icon_nospeed"
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    UKvZolvaInteraction* m_pInteraction;
    // The hints Update puts on the match-list page.
    FString m_szNavigation;

    CMatchListManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                      UKvZolvaInteraction* Interaction);
    virtual ~CMatchListManager();
    CMatchListManager(const CMatchListManager&) = delete;
    CMatchListManager& operator=(const CMatchListManager&) = delete;

    virtual INT DisplayMatchList(INT bShow) = 0;
    virtual INT SetSearchParams(const STGetSessionsQuery_Params& Params);
    virtual INT SearchSessions() = 0;
    virtual INT RefreshSessions() = 0;
    virtual INT AddSession(STSession* Session) = 0;
    // One selected row reading that no match was found; the details empty.
    virtual INT ClearSessions();
    virtual INT JoinSelectedSession() = 0;
    // The hints on the match-list page when it is on top.
    virtual INT Update(FLOAT DeltaTime);
    // The details emptied, the search parameters back to their first
    // values, the list cleared.
    virtual INT CloseSearch();

    // The search parameters of a new list: kind 1, 16 players, the rest 0.
    static STGetSessionsQuery_Params InitialSearchParams();

protected:
    INT CloseSearchHere();
};

class CMatchListSystemLinkManager : public CMatchListManager
{
public:
    // The sessions' keys and addresses; nothing fills them.
    TArray<XNKID> m_aSessionIDs;
    TArray<XNKID*> m_apSessionIDs;
    TArray<XNKEY*> m_apSessionKeys;
    TArray<XNADDR*> m_apHostAddresses;

    using CMatchListManager::CMatchListManager;
    ~CMatchListSystemLinkManager() override;

    INT DisplayMatchList(INT) override { return MATCHLIST_OK; }
    INT SearchSessions() override { return MATCHLIST_SEARCH_FAILED; }
    INT RefreshSessions() override { return MATCHLIST_SEARCH_FAILED; }
    INT AddSession(STSession*) override { return MATCHLIST_OK; }
    INT ClearSessions() override { return MATCHLIST_OK; }
    INT JoinSelectedSession() override { return MATCHLIST_OK; }
    INT Update(FLOAT) override { return MATCHLIST_OK; }
    INT CloseSearch() override { return MATCHLIST_OK; }
};
