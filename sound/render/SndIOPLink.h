// The main processor's side of the link to the sound engine's IOP module:
// blocking commands on the program's IOP server, the link's start-up and its
// restart at every level change, and the 128 KB music buffer on the IOP that
// the mixer's ring lives in.
#pragma once

#include "core/CoreTypes.h"

enum
{
    MUSIC_IOP_BUF_SIZE = 0x20000,
    SND_E_INIT_OK = 1,
    SND_E_INIT_FAILED = 0,
};

// While 0, every command is refused.
extern UBOOL g_bInitSoundDone;

// Sends a command (0..9) and waits for the module's answer: 0, or -1 when
// refused (link not open, blocks not 16-byte multiples or not aligned, an
// unknown command). A refused command leaves its reply block as it was.
INT SND_fn_iIOPCommandRPC(INT lCommand, const void* pSend, INT lSendSize, void* pReceive, INT lReceiveSize);

// Start-up, once, after the IOP modules are loaded: the sound processor's
// remote interface, the binding, the music buffer, the module opened for
// this engine's version.
void rpcInitialize();
// At a level change: the ring silenced and forgotten, the module opened again.
void rpcReinitialize();
// The music buffer's IOP address; 0 before start-up or for a size that
// does not fit it.
DWORD rpcGetMusicIOPBuffer(INT lSize);
