// The sound engine's side of the shared IOP RPC client: binding the client
// to the program's IOP server and handing it to the IOP link, the CD-mode
// flag, the critical-section hooks (empty on this platform), and the sound
// mixer's ring buffer on the IOP as the mixer publishes it, which the movie
// player and the level change silence.
#pragma once

#include "core/CoreTypes.h"

struct SifRpcClient;

// Binds the sound engine's RPC client to server 0x12345678, retrying while
// the server is not there yet (a bounded number of times, then fatal: "does
// not answer"), then calls ssRpcInit(client, sndGetCDMode()). 1 when bound.
int SND_fn_eInitRPC();
// The bound client, for the sound engine's own commands.
SifRpcClient* SndRpcClient();

void SND_fn_vEnterCriticalSectionThreadSnd_();
void SND_fn_vQuitCriticalSectionThreadSnd();

// 1 when the sound files come from the disc, 0 from the host.
void sndSetCDMode(int CdMode);
int sndGetCDMode();

// The mixer's ring on the IOP: its size, IOP address and main-memory output
// buffer, 0 while no mixer has published them.
extern DWORD g_ulIOPBufferSizeBytes;
extern DWORD g_ulIOPBuffAddr;
extern BYTE* g_ulEEBufferOut;

// Silences the ring (zeros from the output buffer, sent by SIF DMA) when a
// mixer has published it.
void mvClearMusicIOPBuffer();
// The volume the movie player gives its audio (a constant).
int sndGetMovieVolume();
