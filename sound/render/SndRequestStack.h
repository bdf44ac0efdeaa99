// The request stack: the hardware-voice requests of one frame, collected in
// 4,096-byte blocks and sent to the IOP module in one command.
#pragma once

#include "console/IopProtocol.h"
#include "core/CoreTypes.h"

UBOOL SND_fn_bInitStack();
void SND_fn_vDesInitStack();
void SND_fn_vResetStack();
// A request and its argument bytes; a record never crosses a block (it moves
// to offset 4 of the next one behind an end word) and the stack grows as it
// must.
void SND_fn_vPushRequest(_tdeRequestTypes eType, const void* pArgs, INT lRequestArgSize);
void SND_fn_vMarkEndStack();
// Null, and 0, while not initialised.
void* SND_fn_pvGetStackHead();
INT SND_fn_iGetStackSize();

// Sends the frame's stack (command 6, and command 7 for each further block
// of an oversized one), receiving the voice-status array into pStatus
// (SNDREPLY_Status bytes, 16-byte aligned), then resets the stack.
void SND_fn_vSendStackToIOP(void* pStatus);
