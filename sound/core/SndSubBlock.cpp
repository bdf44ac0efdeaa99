/*
 * Allocates, frees and fills blocks of sound data in main, IOP or SPU memory. A start call wraps a
 * main memory copy or a CAsyncTransfer in a tagged handle, and the caller polls the synch call
 * until the answer is no longer "running". SPU data travels in two legs, by DMA into a staging
 * block on the IOP and then by command into SPU memory; IOP data needs the first leg alone. File
 * loads read piece by piece into an aligned buffer and drive the same start and poll pair to its
 * end for each piece.
 */
#include "sound/core/SndSubBlock.h"

#include "console/Addr32.h"
#include "console/IopProtocol.h"
#include "console/Sif.h"
#include "sound/core/SndError.h"
#include "sound/core/SndFile.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndResource.h"
#include "sound/render/SndIOPLink.h"
#include "sound/render/SndSoundMemory.h"

#include <cstring>

namespace
{

// The synch call accepts a handle only while it carries TRANSFER_TAG; the ended values are written
// just before a record is freed.
enum : DWORD
{
    TRANSFER_TAG = 0x11223344,
    TRANSFER_TAG_ENDED = 0x55667788,
    MAIN_TAG = 0x112233,
    MAIN_TAG_ENDED = 0x44556677,
};

// Sample flags of the disk record.
enum
{
    SUBBLOCK_FLAG_STREAMED = 0x04,
    SUBBLOCK_FLAG_MAIN = 0x08,
    SUBBLOCK_FLAG_IOP = 0x20,
};

// A pending copy within main memory. Nothing moves until the first synch call, so source and
// destination must both stay valid until then.
struct FMainTransfer
{
    const void* pSrc;
    void* pDest;
    unsigned int ulSize;
    DWORD ulTag;
};

// What callers hold as a void pointer. eKind decides what pInner points to, and so how it is
// released: an FMainTransfer goes to SND_fn_vFreeSnd, a CAsyncTransfer is deleted.
struct FTransferHandle
{
    DWORD ulTag;
    BYTE eKind;
    void* pInner;
};

// Shared by all transfers. A step fills the request, makes the call and takes the answer out
// before it returns, so transfers may take turns, but two steps must not run at the same time.
alignas(16) BYTE gs_aSpuRequest[SNDSEND_SpuTransfer];
alignas(16) BYTE gs_aSpuReply[SNDREPLY_SpuTransfer];

bool Aligned16(uintptr_t Value)
{
    return Value % SIF_TRANSFER_ADDRESS_ALIGNMENT == 0;
}

} // namespace

/*-----------------------------------------------------------------------------
	CAsyncTransfer.
-----------------------------------------------------------------------------*/

void* CAsyncTransfer::operator new(size_t Size)
{
    return SND_fn_pvMallocSnd((unsigned int)Size);
}

void CAsyncTransfer::operator delete(void* Block)
{
    SND_fn_vFreeSnd(Block);
}

// Settles the cases without work up front: size 0 ends as done and a bad SPU range as aborted, and
// Step does nothing in either state. The source is not copied, so it must stay in place until the
// DMA has finished.
CAsyncTransfer::CAsyncTransfer(const void* pSrc, DWORD ulDest, DWORD ulSize, UBOOL bToIOP)
    : m_bToIOP(bToIOP), m_eState(E_ASYNC_TR_ALLOCATE_IOP_BUFFER), m_ulEEIOPTransferSize(ulSize),
      m_ulSPUTransferSize(ulSize), m_pSrcEEMemory(pSrc), m_pIOPMemory(0), m_ulDest(ulDest), m_iSifTransferQueueID(0),
      m_lIOPTransferHandle(0), m_ulValid(VALID)
{
    SND_ASSERT_MSG(Aligned16(reinterpret_cast<uintptr_t>(pSrc)), "Not aligned on 16 bytes");
    if (ulSize == 0)
    {
        m_eState = E_ASYNC_TRANSFER_DONE;
        return;
    }
    if (!bToIOP)
    {
        // The size sent to the SPU is rounded up to a whole multiple; if the multiple were 64, 100
        // bytes would become 128.
        m_ulSPUTransferSize = (ulSize + SPU_TRANSFER_SIZE_MULTIPLE - 1) / SPU_TRANSFER_SIZE_MULTIPLE *
                              SPU_TRANSFER_SIZE_MULTIPLE;
        const DWORD Lowest = SND_fn_ulGetSPULowestAddressWav(), Highest = SND_fn_ulGetSPUHighestAddressWav();
        // The unrounded size is tested as well, because rounding a size close to 2^32 would wrap
        // to a small number. Comparing with Highest - ulDest avoids the overflow that ulDest +
        // size could have, and the test before it keeps that difference positive. A block may end
        // exactly at Highest.
        if (ulSize > 0x7FFFFFFF || ulDest < Lowest || ulDest >= Highest || m_ulSPUTransferSize > Highest - ulDest)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot transfer audio data: invalid SPU address.");
            m_eState = E_ASYNC_TRANSFER_ABORTED;
        }
    }
}

CAsyncTransfer::~CAsyncTransfer()
{
    // Covers a transfer destroyed before its last step. For an IOP transfer the flag stays clear,
    // since m_pIOPMemory is then the caller's own destination and must not be freed here.
    if (m_bStagingOwned)
        SND_fn_vFastFreeIOP(Addr32ToPtr(m_pIOPMemory));
    m_ulValid = DESTROYED;
}

void CAsyncTransfer::Step()
{
    // The cases fall through, so one call goes as far as it can and returns only to wait, on
    // failure or at the end. The state is advanced before each fall-through, so the next call
    // resumes at the pending wait and does not repeat finished work.
    switch (m_eState)
    {
    case E_ASYNC_TR_ALLOCATE_IOP_BUFFER:
        // For the IOP the final destination takes the place of the staging block: the data lands
        // there directly and the second leg is skipped.
        if (m_bToIOP)
            m_pIOPMemory = m_ulDest;
        else
        {
            // The staging block has the rounded SPU size, because the second leg reads that many
            // bytes from it.
            void* Staging = SND_fn_pvFastMallocIOP(m_ulSPUTransferSize);
            if (!Staging)
            {
                SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Problem while Allocating memory on IOP.");
                m_eState = E_ASYNC_TRANSFER_ABORTED;
                return;
            }
            m_pIOPMemory = PtrToAddr32(Staging);
            m_bStagingOwned = true;
        }
        m_eState = E_ASYNC_TR_START_TRANSFER_EE_IOP;
        [[fallthrough]];
    case E_ASYNC_TR_START_TRANSFER_EE_IOP:
    {
        // The DMA moves whole 16-byte units: the size is rounded up (the
        // staging block and the source buffers are made that large).
        const DWORD DmaSize = (m_ulEEIOPTransferSize + 15) & ~15u;
        if (!Aligned16(reinterpret_cast<uintptr_t>(m_pSrcEEMemory)) || !Aligned16(m_pIOPMemory))
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Not aligned on 16 bytes");
            m_eState = E_ASYNC_TRANSFER_ABORTED;
            return;
        }
        // DmaSize can exceed the size asked by up to 15 bytes: 100 bytes go as 112, so the
        // destination needs room for them.
        const SifDmaTransfer Dma = {PtrToAddr32(m_pSrcEEMemory), m_pIOPMemory, (INT)DmaSize, 0};
        m_iSifTransferQueueID = sceSifSetDma(&Dma, 1);
        // An id of 0 means that the DMA was not queued, so there is nothing to wait for.
        if (!m_iSifTransferQueueID)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Error: EE->IOP DMA transfer failed.");
            m_eState = E_ASYNC_TRANSFER_ABORTED;
            return;
        }
        m_eState = E_ASYNC_TR_TEST_TRANSFER_EE_IOP;
        [[fallthrough]];
    }
    case E_ASYNC_TR_TEST_TRANSFER_EE_IOP:
        // A negative status means that the DMA is over; with 0 or more the state is kept and the
        // next call asks again.
        if (sceSifDmaStat(m_iSifTransferQueueID) >= 0)
            return;
        if (m_bToIOP)
        {
            m_eState = E_ASYNC_TRANSFER_DONE;
            return;
        }
        m_eState = E_ASYNC_TR_START_TRANSFER_IOP_SPU;
        [[fallthrough]];
    case E_ASYNC_TR_START_TRANSFER_IOP_SPU:
        std::memset(gs_aSpuRequest, 0, sizeof(gs_aSpuRequest));
        appPutLE32(gs_aSpuRequest, 1);
        appPutLE32(gs_aSpuRequest + 4, m_pIOPMemory);
        appPutLE32(gs_aSpuRequest + 8, m_ulDest);
        appPutLE32(gs_aSpuRequest + 12, m_ulSPUTransferSize);
        // The reply starts out as a refusal, so a call that leaves it unwritten counts as refused
        // and not as a valid handle.
        appPutLE32(gs_aSpuReply, (DWORD)SND_SPU_TRANSFER_REFUSED);
        SND_fn_iIOPCommandRPC(SNDCMD_SpuTransfer, gs_aSpuRequest, sizeof(gs_aSpuRequest), gs_aSpuReply,
                              sizeof(gs_aSpuReply));
        m_lIOPTransferHandle = (INT)appGetLE32(gs_aSpuReply);
        if (m_lIOPTransferHandle == SND_SPU_TRANSFER_REFUSED)
        {
            _snd_assert_message("m_lIOPTransferHandle", __FILE__, __LINE__, "Transfer to SPU failed.");
            m_eState = E_ASYNC_TRANSFER_ABORTED;
            return;
        }
        m_eState = E_ASYNC_TR_TEST_TRANSFER_IOP_SPU;
        [[fallthrough]];
    case E_ASYNC_TR_TEST_TRANSFER_IOP_SPU:
        std::memset(gs_aSpuRequest, 0, sizeof(gs_aSpuRequest));
        appPutLE32(gs_aSpuRequest, (DWORD)m_lIOPTransferHandle);
        // Here the reply starts at 0, which reads as "not done yet": a call that writes nothing
        // leads to another poll.
        std::memset(gs_aSpuReply, 0, sizeof(gs_aSpuReply));
        SND_fn_iIOPCommandRPC(SNDCMD_SpuTransferDone, gs_aSpuRequest, sizeof(gs_aSpuRequest), gs_aSpuReply,
                              sizeof(gs_aSpuReply));
        if (!appGetLE32(gs_aSpuReply))
            return;
        m_eState = E_ASYNC_TR_FREE_IOP_BUFFER;
        [[fallthrough]];
    case E_ASYNC_TR_FREE_IOP_BUFFER:
        // The staging block may go only now, since the IOP reads from it until the SPU transfer is
        // reported done. Clearing the flag keeps the destructor from freeing it a second time.
        SND_fn_vFastFreeIOP(Addr32ToPtr(m_pIOPMemory));
        m_bStagingOwned = false;
        m_eState = E_ASYNC_TRANSFER_DONE;
        return;
    default:
        return;
    }
}

INT CAsyncTransfer::SynchroTransfer()
{
    // Makes one step and translates the state for the caller. An aborted transfer gives its
    // staging block back at once and doesn't hold IOP memory until it is deleted.
    Step();
    if (m_eState == E_ASYNC_TRANSFER_ABORTED && m_bStagingOwned)
    {
        SND_fn_vFastFreeIOP(Addr32ToPtr(m_pIOPMemory));
        m_bStagingOwned = false;
    }
    return m_eState == E_ASYNC_TRANSFER_ABORTED ? SND_E_TRANSFER_FAILED
         : m_eState == E_ASYNC_TRANSFER_DONE    ? SND_E_TRANSFER_DONE
                                                : SND_E_TRANSFER_RUNNING;
}

/*-----------------------------------------------------------------------------
	Sub-blocks by memory kind.
-----------------------------------------------------------------------------*/

void* SND_fn_pvMallocSubBlockHW(unsigned int ulSize, const INT* plParameter, INT eKind)
{
    // Read as signed, so sizes above 0x7FFFFFFF are refused together with 0.
    if ((INT)ulSize <= 0)
        return nullptr;
    switch (eKind)
    {
    case SND_E_SUBBLOCK_SPU:
        // Without a parameter the allocator gets SND_C_INVALID_VALUE in its place.
        return SND_fn_pvMallocSPU((INT)ulSize, plParameter ? *plParameter : SND_C_INVALID_VALUE);
    case SND_E_SUBBLOCK_IOP:
        return SND_fn_pvMallocIOP((INT)ulSize, plParameter ? *plParameter : SND_C_INVALID_VALUE);
    default:
        SND_ASSERT_MSG(eKind != SND_E_SUBBLOCK_INVALID, "Invalid HW SubBlock type.");
        return nullptr;
    }
}

void SND_fn_vFreeSubBlockHW(void* pvAddress, INT eKind)
{
    if (eKind == SND_E_SUBBLOCK_SPU)
        SND_fn_vFreeSPU(pvAddress);
    else if (eKind == SND_E_SUBBLOCK_IOP)
        SND_fn_vFreeIOP(pvAddress);
    else
        _snd_assert_message("eKind", __FILE__, __LINE__, "Invalid HW SubBlock type.");
}

void* SND_fn_pvMallocSubBlock(unsigned int ulSize, const INT* plParameter, INT eKind)
{
    // Only the low byte of eKind selects the memory, so callers may pass values with higher bits
    // set; the calls below take the same mask.
    switch (eKind & 0xFF)
    {
    case SND_E_SUBBLOCK_MAIN:
        // Transfers out of it go in whole 16-byte units.
        return SND_fn_pvMallocSndAligned((ulSize + 15) & ~15u, 16);
    case SND_E_SUBBLOCK_SPU:
    case SND_E_SUBBLOCK_IOP:
        return SND_fn_pvMallocSubBlockHW(ulSize, plParameter, eKind & 0xFF);
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid SubBlock index.");
        return nullptr;
    }
}

void SND_fn_vFreeSubBlock(void* pvAddress, INT eKind)
{
    switch (eKind & 0xFF)
    {
    case SND_E_SUBBLOCK_MAIN:
        // Main blocks come from the aligned allocator and must go back through its counterpart.
        SND_fn_vFreeSndAligned(pvAddress);
        break;
    case SND_E_SUBBLOCK_SPU:
    case SND_E_SUBBLOCK_IOP:
        if (pvAddress)
            SND_fn_vFreeSubBlockHW(pvAddress, eKind & 0xFF);
        break;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid SubBlock index.");
        break;
    }
}

UBOOL SND_fn_bCanFreeSubBlock(INT eKind)
{
    // The answer is 0 for every kind; an unknown one is reported as well.
    switch (eKind & 0xFF)
    {
    case SND_E_SUBBLOCK_SPU:
    case SND_E_SUBBLOCK_MAIN:
    case SND_E_SUBBLOCK_IOP:
        return 0;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid SubBlock index.");
        return 0;
    }
}

INT SND_fn_lGetSubBlockId(const _tdstBlockResourceDisk* pDisk)
{
    // Fields are read by byte offset from the disk record: the type at 4, the streamed mark of a
    // multitrack at 44, the flags of a sample at 24. Streamed resources and other types have no
    // sub-block kind and give SND_C_INVALID_VALUE.
    const BYTE* B = pDisk->aucBytes;
    const INT eType = (INT)appGetLE32(B + 4);
    if (eType == TYPE_MULTITRACK)
    {
        if (appGetLE32(B + 44) == 0)
            return SND_E_SUBBLOCK_MAIN;
        _snd_assert_message("bStreamed", __FILE__, __LINE__, "This function does not allow streamed resources!");
        return SND_C_INVALID_VALUE;
    }
    if (eType != TYPE_SAMPLE)
    {
        _snd_assert_message("eType", __FILE__, __LINE__, "ERROR: Invalid type of resource.");
        return SND_C_INVALID_VALUE;
    }
    const BYTE Flags = B[24];
    if (Flags & SUBBLOCK_FLAG_STREAMED)
    {
        _snd_assert_message("bStreamed", __FILE__, __LINE__, "This function does not allow streamed resources!");
        return SND_C_INVALID_VALUE;
    }
    // Main wins when both flags are set, and SPU is what remains when neither is: 0x28 gives main,
    // 0x20 IOP and 0x00 SPU.
    return (Flags & SUBBLOCK_FLAG_MAIN) ? SND_E_SUBBLOCK_MAIN : (Flags & SUBBLOCK_FLAG_IOP) ? SND_E_SUBBLOCK_IOP
                                                                                  : SND_E_SUBBLOCK_SPU;
}

/*-----------------------------------------------------------------------------
	Transfers.
-----------------------------------------------------------------------------*/

void* SND_fn_hStartAsyncSubBlockTransferHW(const void* pSrc, void* pDest, unsigned int ulSize, INT eKind)
{
    // Any kind but IOP takes the SPU route, with its address check in the constructor. No data
    // moves before the first synch call.
    return new CAsyncTransfer(pSrc, PtrToAddr32(pDest), ulSize, eKind == SND_E_SUBBLOCK_IOP);
}

void* SND_fn_hStartAsyncSubBlockTransfer(const void* pSrc, void* pDest, unsigned int ulSize, INT eKind)
{
    void* Inner = nullptr;
    const INT Kind = eKind & 0xFF;
    if (Kind == SND_E_SUBBLOCK_MAIN)
    {
        FMainTransfer* T = static_cast<FMainTransfer*>(SND_fn_pvMallocSnd(sizeof(FMainTransfer)));
        if (!T)
        {
            SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Problem while Allocating memory.");
            return nullptr;
        }
        *T = {pSrc, pDest, ulSize, MAIN_TAG};
        Inner = T;
    }
    else if (Kind == SND_E_SUBBLOCK_SPU || Kind == SND_E_SUBBLOCK_IOP || Kind == SND_E_SUBBLOCK_INVALID)
        Inner = SND_fn_hStartAsyncSubBlockTransferHW(pSrc, pDest, ulSize, Kind);
    else
    {
        _snd_assert_message("eKind", __FILE__, __LINE__, "Invalid SubBlock index.");
        return nullptr;
    }
    if (!Inner)
        return nullptr;
    FTransferHandle* H = static_cast<FTransferHandle*>(SND_fn_pvMallocSnd(sizeof(FTransferHandle)));
    // Without a handle nobody could finish the transfer, so the inner record is released in the
    // way that fits its kind. Nothing has been moved at this point.
    if (!H)
    {
        if (Kind == SND_E_SUBBLOCK_MAIN)
            SND_fn_vFreeSnd(Inner);
        else
            delete static_cast<CAsyncTransfer*>(Inner);
        return nullptr;
    }
    *H = {TRANSFER_TAG, (BYTE)Kind, Inner};
    return H;
}

INT SND_fn_eSynchAsyncSubBlockTransferHW(CAsyncTransfer* pTransfer)
{
    return pTransfer && pTransfer->IsValid() ? pTransfer->SynchroTransfer() : SND_E_TRANSFER_INVALID;
}

INT SND_fn_eSynchAsyncSubBlockTransfer(void* hTransfer)
{
    // Advances the transfer behind the handle. Once a handle is accepted, any answer but
    // SND_E_TRANSFER_RUNNING also frees it, failure included, so the caller must then drop it. A
    // null or wrongly tagged handle is reported and left alone.
    FTransferHandle* H = static_cast<FTransferHandle*>(hTransfer);
    if (!H || H->ulTag != TRANSFER_TAG)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid sound transfer handle.");
        return SND_E_TRANSFER_INVALID;
    }
    INT Status;
    if (H->eKind == SND_E_SUBBLOCK_MAIN)
    {
        FMainTransfer* T = static_cast<FMainTransfer*>(H->pInner);
        // A main memory copy is done whole within this one call, so it never answers "running".
        SND_fn_vMemCopySnd(T->pDest, T->pSrc, T->ulSize);
        T->ulTag = MAIN_TAG_ENDED;
        SND_fn_vFreeSnd(T);
        Status = SND_E_TRANSFER_DONE;
    }
    else
    {
        CAsyncTransfer* T = static_cast<CAsyncTransfer*>(H->pInner);
        Status = SND_fn_eSynchAsyncSubBlockTransferHW(T);
        if (Status == SND_E_TRANSFER_RUNNING)
            return Status;
        delete T;
    }
    H->ulTag = TRANSFER_TAG_ENDED;
    SND_fn_vFreeSnd(H);
    return Status;
}

INT SND_fn_lSubBlockTransferHW(INT hFile, INT lSize, void* pDest, INT eKind)
{
    if (lSize <= 0)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid transfer size.");
        return 0;
    }
    // The DMA needs a source aligned on 16 bytes; the fixed piece size keeps this buffer small
    // however large the block is.
    BYTE* Buffer = static_cast<BYTE*>(SND_fn_pvMallocSndAligned(SND_C_MAX_SUBBLOCK_TRANSFER_SIZE, 16));
    if (!Buffer)
        return 0;
    DWORD Dest = PtrToAddr32(pDest);
    INT Left = lSize;
    bool Ok = true;
    while (Left > 0 && Ok)
    {
        const unsigned int Piece = Left < SND_C_MAX_SUBBLOCK_TRANSFER_SIZE ? (unsigned int)Left
                                                                           : (unsigned int)SND_C_MAX_SUBBLOCK_TRANSFER_SIZE;
        // A piece counts only if the file holds it and the read delivers it in full; a short read
        // ends the whole load.
        if (!SND_fn_bFileHoldsSnd(hFile, Piece) || SND_fn_ulReadFileSnd(hFile, Piece, Buffer) != Piece)
        {
            SND_fn_vDisplayError(SND_ERR_READ, "Cannot transfer data to SPU, problem while reading input data from file.");
            Ok = false;
            break;
        }
        void* H = SND_fn_hStartAsyncSubBlockTransfer(Buffer, Addr32ToPtr(Dest), Piece, eKind);
        INT Status = H ? SND_E_TRANSFER_RUNNING : SND_E_TRANSFER_FAILED;
        // Waits here until the piece has arrived, because the next round overwrites the buffer and
        // the end of the function frees it.
        while (Status == SND_E_TRANSFER_RUNNING)
            Status = SND_fn_eSynchAsyncSubBlockTransfer(H);
        if (Status != SND_E_TRANSFER_DONE)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot transfer data to SPU, problem while transfering data.");
            Ok = false;
        }
        // Only the last piece can be shorter than the maximum: a block of two and a half times
        // that size takes three rounds.
        Dest += Piece;
        Left -= (INT)Piece;
    }
    SND_fn_vFreeSndAligned(Buffer);
    // The answer is the full size or 0, though after a failure earlier pieces may already lie in
    // the destination.
    return Ok ? lSize : 0;
}

INT SND_fn_lSubBlockTransfer(INT hFile, INT lSize, void* pDest, INT eKind)
{
    // Main memory is read into directly, without the buffer, and the answer is the count the read
    // gives. The sign is tested before the cast, which would turn a negative size into a huge one.
    if ((eKind & 0xFF) == SND_E_SUBBLOCK_MAIN)
        return lSize > 0 && SND_fn_bFileHoldsSnd(hFile, (QWORD)lSize)
                   ? (INT)SND_fn_ulReadFileSnd(hFile, (unsigned int)lSize, pDest)
                   : 0;
    return SND_fn_lSubBlockTransferHW(hFile, lSize, pDest, eKind & 0xFF);
}
