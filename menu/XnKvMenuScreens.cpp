#include "menu/XnKvMenuScreens.h"

#include "core/XnLocalize.h"

STLastChosenSessionSettings g_sLastChosenSessionSettings;
CServerUIMapListManager* g_pServerMapListManager = nullptr;
UBOOL GSystemLinkGame = 0;
UBOOL GBrowsingInLiveMenus = 0;

FString GetErrorMessage(long, int)
{
    return FString(Localize("WinsockErrors", "WSAEACCES", "XBOXLive"));
}
