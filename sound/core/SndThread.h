// Thread and critical-section hooks of the sound engine and its tool graph.
// Empty on this platform (everything runs on the main thread), but every
// public call still brackets its work with them so that a threaded platform
// could fill them. The engine's own enter and quit live with the IOP link's
// client (platform/SndRpc.h), which the platform's disc reads call.
#pragma once

#include "core/CoreTypes.h"
#include "platform/SndRpc.h"

void SND_fn_vInitThreadSnd();
void SND_fn_vDesInitThreadSnd();
void SND_fn_vMouchardThreadsnd(const char* szFile, INT lLine);

void EnterCriticalSectionTool_();
void QuitCriticalSectionTool();
void MouchardThreadTool(const char* szFile, INT lLine);

// Enter, then tell the watcher where from.
#define SND_ENTER_CRITICAL()                                                                                           \
    (SND_fn_vEnterCriticalSectionThreadSnd_(), SND_fn_vMouchardThreadsnd(__FILE__, __LINE__))
#define SND_QUIT_CRITICAL() SND_fn_vQuitCriticalSectionThreadSnd()
#define TOOL_ENTER_CRITICAL() (EnterCriticalSectionTool_(), MouchardThreadTool(__FILE__, __LINE__))
#define TOOL_QUIT_CRITICAL() QuitCriticalSectionTool()
