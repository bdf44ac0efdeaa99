/*
 * Gives one fixed text, read from the localisation on each call.
 */
#include "menu/screens/XLErrorCodes.h"

#include "core/XnLocalize.h"

FString GetErrorMessage(long, int)
{
    return FString(Localize("WinsockErrors", "WSAEACCES", "XBOXLive"));
}
