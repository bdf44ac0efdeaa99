// The SIF, the link between the main processor and the IOP, on the host:
// remote calls to numbered servers are answered at once by host services
// registered under the server's number (console/host/SifServer.h), and DMA
// transfers from main memory into IOP memory are immediate copies. Main-memory addresses cross the link
// as 32-bit addresses; IOP addresses index IOP memory (console/IopMemory.h).
#pragma once

#include "console/BaseTypes.h"

// Ends the SIF command layer before another executable takes over; nothing
// to do on the host.
void sceSifExitCmd();

// Starts the remote-call layer; nothing to do on the host.
void sceSifInitRpc(int Mode);

// Main processor's handle on a server, filled by sceSifBindRpc.
struct SifRpcClient
{
    DWORD ServerId;
    INT Server; // index of the bound server, -1 while the server is not there
    INT Busy;   // nonzero while a call is in progress
};

enum
{
    SIF_RPC_MODE_WAIT = 0,   // the call returns when the server has answered
    SIF_RPC_MODE_NOWAIT = 1, // the call returns at once (answered at once on the host too)
};

typedef void (*SifRpcEndFunc)(void* Param);

// Binds Client to ServerId. Returns 0; the client stays unbound
// (SifRpcIsBound false) while no service answers that server, and the caller
// retries as on the console.
int sceSifBindRpc(SifRpcClient* Client, DWORD ServerId, int Mode);
bool SifRpcIsBound(const SifRpcClient* Client);

// Calls function Command of the bound server: SendSize bytes from Send go to
// it, RecvSize bytes of its answer come back into Recv, then End(EndParam)
// runs when given. Buffers must be 16-byte aligned main memory. Returns 0,
// or -1 for an unbound client.
int sceSifCallRpc(SifRpcClient* Client, DWORD Command, int Mode, const void* Send, int SendSize, void* Recv,
                  int RecvSize, SifRpcEndFunc End, void* EndParam);

// Nonzero while a call on Client is in progress.
int sceSifCheckStatRpc(const SifRpcClient* Client);

// One DMA transfer from main memory (Data, a 32-bit main-memory address)
// into IOP memory (Addr). Both addresses 16-byte aligned, Size a multiple of 16.
struct SifDmaTransfer
{
    DWORD Data;
    DWORD Addr;
    INT Size;
    INT Mode;
};

// Queues Count transfers; returns their id, or 0 when the queue is full (the
// caller retries). On the host the copy is done at once; a transfer the DMA
// could not perform (misaligned, outside IOP memory) is fatal.
DWORD sceSifSetDma(const SifDmaTransfer* Transfers, int Count);

// Negative once transfer Id has finished, otherwise not negative.
int sceSifDmaStat(DWORD Id);
