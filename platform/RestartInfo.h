// The restart block: 16,384 bytes of IOP memory, allocated once per
// executable, that carry the travel data (the travel address and the game
// options) across a restart in place. Little-endian:
//   0  magic word 0x20285056
//   4  payload length, 1 to 16,376
//   8  the payload; zeros after it
// The block and its flag are kept across the restart.
#pragma once

#include "core/XnArray.h"

enum
{
    RESTART_BLOCK_SIZE = 16384,
    RESTART_PAYLOAD_MAX = RESTART_BLOCK_SIZE - 8,
};

extern const DWORD s_dwIOPBufMagicWord;
// IOP address of the block; 0 while there is none.
extern DWORD g_dwIOPRestartBuf;
// The block holds a payload not yet read.
extern UBOOL GWantLoadItems;

// Stores Data as the block's payload and sets GWantLoadItems. An empty Data,
// one over 16,376 bytes (refused with a message) or a missing block stores
// nothing and clears GWantLoadItems. True when stored.
UBOOL SaveRestartInfo(TArray<BYTE>* Data);
// When GWantLoadItems is set: appends the block's payload to Out when the
// block holds the magic word and a length of 1 to 16,376; clears
// GWantLoadItems either way. Without it, nothing (not even the IOP copy).
void LoadRestartInfo(TArray<BYTE>* Out);
