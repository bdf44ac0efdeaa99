// The host side of the SIF (console/Sif.h): the services that answer RPC
// servers, and test control of DMA timing.
#pragma once

#include "console/Sif.h"

// Host service answering one RPC server. Params holds the parameter block as
// sent; Reply is ReplySize zeroed bytes returned to the caller.
typedef void (*SifRpcServerFunc)(DWORD Command, const BYTE* Params, INT ParamSize, BYTE* Reply, INT ReplySize,
                                 void* Context);

// Registers (or replaces) the service answering ServerId; a null Func removes it.
void SifRegisterServer(DWORD ServerId, SifRpcServerFunc Func, void* Context);

// Test control: the next Refusals calls of sceSifSetDma answer 0, and each
// accepted transfer reports itself in progress for BusyPolls calls of
// sceSifDmaStat before finishing.
void SifSetDmaDelays(int Refusals, int BusyPolls);
