// Sub-blocks: waveform data in one of the three memories (sound processor,
// main, IOP), allocated and freed by memory kind, and the transfers that
// move it there from main memory: asynchronously in pieces (banks) or
// synchronously from a file (maps). A transfer to the sound processor goes
// main memory -> IOP staging block by SIF DMA, then IOP -> sound memory by a
// command to the IOP module, each stage polled.
#pragma once

#include "sound/core/SndTypes.h"

struct _tdstBlockResourceMem;
struct _tdstBlockResourceDisk;

enum
{
    SND_E_SUBBLOCK_SPU = 0,
    SND_E_SUBBLOCK_MAIN = 1,
    SND_E_SUBBLOCK_INVALID = 2,
    SND_E_SUBBLOCK_IOP = 3,
    SND_C_MAX_SUBBLOCK_TRANSFER_SIZE = 32768,
    SIF_TRANSFER_ADDRESS_ALIGNMENT = 16,
    SIF_TRANSFER_SIZE_MULTIPLE = 16,
};

// Transfer status.
enum
{
    SND_E_TRANSFER_INVALID = 0,
    SND_E_TRANSFER_FAILED = 1,
    SND_E_TRANSFER_RUNNING = 2,
    SND_E_TRANSFER_DONE = 3,
};

enum _tdeAsyncTransferState : BYTE
{
    E_ASYNC_TR_ALLOCATE_IOP_BUFFER = 0,
    E_ASYNC_TR_START_TRANSFER_EE_IOP = 1,
    E_ASYNC_TR_TEST_TRANSFER_EE_IOP = 2,
    E_ASYNC_TR_START_TRANSFER_IOP_SPU = 3,
    E_ASYNC_TR_TEST_TRANSFER_IOP_SPU = 4,
    E_ASYNC_TR_FREE_IOP_BUFFER = 5,
    E_ASYNC_TRANSFER_ABORTED = 6,
    E_ASYNC_TRANSFER_DONE = 7,
};

// One transfer to hardware memory (sound processor or IOP).
class CAsyncTransfer
{
public:
    CAsyncTransfer(const void* pSrc, DWORD ulDest, DWORD ulSize, UBOOL bToIOP);
    ~CAsyncTransfer();
    static void* operator new(size_t Size);
    static void operator delete(void* Block);

    // One step; 1 failed, 3 done, 2 running.
    INT SynchroTransfer();
    UBOOL IsValid() const { return m_ulValid == VALID; }

    enum : DWORD { VALID = 0xAABBCCDD, DESTROYED = 0x112233 };

    UBOOL m_bToIOP;
    _tdeAsyncTransferState m_eState;
    DWORD m_ulEEIOPTransferSize;
    DWORD m_ulSPUTransferSize;
    const void* m_pSrcEEMemory;
    DWORD m_pIOPMemory;
    DWORD m_ulDest;
    DWORD m_iSifTransferQueueID;
    INT m_lIOPTransferHandle;
    DWORD m_ulValid;

private:
    void Step();
    bool m_bStagingOwned = false;
};

void* SND_fn_pvMallocSubBlock(unsigned int ulSize, const INT* plParameter, INT eKind);
void SND_fn_vFreeSubBlock(void* pvAddress, INT eKind);
UBOOL SND_fn_bCanFreeSubBlock(INT eKind);
// The memory kind of a resource's data (from its disk record); -2 when it
// has none (streamed, or a type without data).
INT SND_fn_lGetSubBlockId(const _tdstBlockResourceDisk* pDisk);

void* SND_fn_hStartAsyncSubBlockTransfer(const void* pSrc, void* pDest, unsigned int ulSize, INT eKind);
INT SND_fn_eSynchAsyncSubBlockTransfer(void* hTransfer);
// Bytes moved from the file at its position into the destination; 0 on failure.
INT SND_fn_lSubBlockTransfer(INT hFile, INT lSize, void* pDest, INT eKind);
INT SND_fn_lSubBlockTransferHW(INT hFile, INT lSize, void* pDest, INT eKind);

void* SND_fn_pvMallocSubBlockHW(unsigned int ulSize, const INT* plParameter, INT eKind);
void SND_fn_vFreeSubBlockHW(void* pvAddress, INT eKind);
void* SND_fn_hStartAsyncSubBlockTransferHW(const void* pSrc, void* pDest, unsigned int ulSize, INT eKind);
INT SND_fn_eSynchAsyncSubBlockTransferHW(CAsyncTransfer* pTransfer);
