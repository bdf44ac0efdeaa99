// What the game manager needs of the menu screens, in least form until the
// screens land: the session settings chosen last, the hosting map-list
// page, the error texts of the match lists, and the menu context the
// system-link and online screens set.
#pragma once

#include "core/XnString.h"

// The session settings the menus chose last; zeroed at start. Only the map
// name and the game type are kept here.
struct STLastChosenSessionSettings
{
    enum { MAP_NAME_SIZE = 32 };
    char m_szMapName[MAP_NAME_SIZE];
    BYTE m_eGameType;
};
extern STLastChosenSessionSettings g_sLastChosenSessionSettings;

// The hosting map-list page; its current map and game type.
class CServerUIMapListManager
{
public:
    FString m_szCurrentMap;
    BYTE m_eGameType = 0;
};
// Null while the page is not built.
extern CServerUIMapListManager* g_pServerMapListManager;

// The text of a session error: the one access error for every code.
FString GetErrorMessage(long Code, int);

// Set by the system-link screens while the player is in them; by the online
// screens while the player browses them. Nothing sets them yet.
extern UBOOL GSystemLinkGame;
extern UBOOL GBrowsingInLiveMenus;
