// The DMA controller on the host, for channel 1 (main memory to VIF1),
// channel 2 (main memory to the GIF) and channel 4 (main memory to the IPU):
// the library calls, the registers the program writes directly, and the
// chain walker.
//
// Writing D1_CHCR or D2_CHCR with STR (bit 8) set starts the channel. Only
// source-chain mode is supported (DIR 1, MOD 1: the program's 0x145), with
// QWC 0: the walker reads the tag at TADR and follows the chain to its end at
// once, sending each tag's data to VIF1 (console/vu1/Vif1.h; with TTE, the
// tag's upper two words first) or to the GIF's path 3 (TTE has no effect
// there). Then the channel stops, its D_STAT bit is set, and the channel's
// handlers run when its interrupt is enabled.
//
// Channel 4 is read by the MPEG stand-in (console/Mpeg.h): writing D4_CHCR
// with STR only records the transfer of D4_QWC qwords at D4_MADR, which the
// decoder takes when it next needs data.
//
// A tag is one qword: QWC bits 0-15, ID 28-30, ADDR 32-62 (bit 63, SPR,
// names scratchpad memory). IDs: cnt 1 (QWC qwords follow the tag, then the
// next tag), next 2 (QWC follow, next tag at ADDR), ref 3 (QWC qwords at
// ADDR, the next tag follows this one), call 5 (QWC follow; the chain goes
// on at ADDR and returns after the data), ret 6 (QWC follow; back to the
// last call, or the end when there is none), end 7 (QWC follow; the end).
// Calls nest two deep. A third call level, any other tag, scratchpad
// memory, a tag or data outside main memory (console/HostMemory.h) and a
// chain that does not end are fatal, naming the tag's address.
#pragma once

#include "console/BaseTypes.h"

// The registers of the controller that the stand-in has.
enum EDmaReg
{
    D1_CHCR,
    D1_MADR,
    D1_QWC,
    D1_TADR,
    D2_CHCR,
    D2_MADR,
    D2_QWC,
    D2_TADR,
    D4_CHCR,
    D4_MADR,
    D4_QWC,
    D_STAT,
    D_PCR,
    DMA_REG_COUNT,
};

enum
{
    DMA_CHANNEL_VIF1 = 1,
    DMA_CHANNEL_GIF = 2,
    DMA_CHANNEL_TOIPU = 4,
    DMA_CHCR_STR = 0x100,
};

// The library's handle of a channel.
struct sceDmaChan
{
    INT Channel;
};

// Writes a register: D1_CHCR or D2_CHCR with STR starts the channel (above); D_STAT's low
// bits clear the interrupt bits written 1, its bits 16-25 toggle the masks.
void DmaPutReg(EDmaReg Reg, DWORD Value);
DWORD DmaGetReg(EDmaReg Reg);

// Stops the channels and clears the registers. Answers 0.
INT sceDmaReset(INT Mode);
// Resets vector unit 0; nothing to do on the host.
void sceVpu0Reset();
// The handle of channel Id (0 to 9); null for another.
sceDmaChan* sceDmaGetChan(INT Id);
// Waits for the channel: transfers finish when started, so 0.
INT sceDmaSync(sceDmaChan* Chan, INT Mode, INT Timeout);

// Adds a handler for Channel's end-of-transfer interrupt; handlers run in the
// order added. Adding one that is already installed answers its id again.
// Answers the id (above 0), or -1 for a bad channel or handler.
INT AddDmacHandler(INT Channel, INT (*Handler)(INT), INT Next);
// 0 when removed, -1 when there is none of that id.
INT RemoveDmacHandler(INT Channel, INT HandlerId);
// Enables or disables a channel's interrupt; 1 when that changed it, 0 when
// it already was so, -1 for a bad channel.
INT EnableDmac(INT Channel);
INT DisableDmac(INT Channel);
