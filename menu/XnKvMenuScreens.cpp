#include "menu/XnKvMenuScreens.h"

#include "core/XnLocalize.h"

STLastChosenSessionSettings g_sLastChosenSessionSettings;
CServerUIMapListManager* g_pServerMapListManager = nullptr;

FString GetErrorMessage(long, int)
{
    return FString(Localize("WinsockErrors", "WSAEACCES", "XBOXLive"));
}
