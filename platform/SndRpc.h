// The sound engine's side of the shared IOP RPC client, in the least form the
// platform needs until the sound engine itself arrives: binding the client to
// the program's IOP server and handing it to the IOP link, the CD-mode flag,
// and the critical-section hooks (empty on this platform).
#pragma once

#include "core/CoreTypes.h"

// Binds the sound engine's RPC client to server 0x12345678, retrying until
// the server is there, then calls ssRpcInit(client, sndGetCDMode()).
// Returns 0.
int SND_fn_eInitRPC();

// Before a restart in place: the sound engine's IOP side starts over. Least
// form: counts the calls (GRpcReinitializeCalls).
void rpcReinitialize();
extern INT GRpcReinitializeCalls;

void SND_fn_vEnterCriticalSectionThreadSnd_();
void SND_fn_vQuitCriticalSectionThreadSnd();

// 1 when the sound files come from the disc, 0 from the host.
void sndSetCDMode(int CdMode);
int sndGetCDMode();
