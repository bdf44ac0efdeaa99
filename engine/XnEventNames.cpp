/*
 * Defines the globals of the script-event names and fills them from the same list, so the two
 * cannot drift apart.
 */
#include "engine/XnEventNames.h"

#define XN_DEFINE_EVENT_NAME(Prefix, Event) FName Prefix##Event;
XN_SCRIPT_EVENT_NAMES(XN_DEFINE_EVENT_NAME)
#undef XN_DEFINE_EVENT_NAME

void InitScriptEventNames()
{
// Only Event is turned into text: KvENGINE_StopAttack and KvGAMEPLAY_StopAttack both hold the name
// "StopAttack".
#define XN_ADD_EVENT_NAME(Prefix, Event) Prefix##Event = FName(#Event, FNAME_Add);
    XN_SCRIPT_EVENT_NAMES(XN_ADD_EVENT_NAME)
#undef XN_ADD_EVENT_NAME
}
