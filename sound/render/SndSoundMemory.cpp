/*
 * Hands out sound memory on two sides, SPU and IOP, each through either a linear allocator or a
 * list of fixed clusters chosen at initialisation. SPU space lies between two limits worked out
 * from the engine configuration, the upper one lowered by the reverb work area. Linear SPU blocks
 * come from a rising cursor, whereas linear IOP blocks come straight from the system's IOP heap.
 * Beside them stands one preallocated IOP block for quick short-lived use, with its own
 * initialisation and state. Each allocator must be initialised before its first allocation, and a
 * block must go back through the free function of the same family.
 */
#include "sound/render/SndSoundMemory.h"

#include "console/Addr32.h"
#include "console/IopMemory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndList.h"

namespace
{

// One fixed piece of SPU or IOP memory. It stays in its list whether free or taken; only bFree
// changes. Clusters may share an id and a size, so the address alone identifies one.
struct _tdstMemoryCluster
{
    INT bFree;
    INT lClusterId;
    INT lSize;
    DWORD ulAddress;
    bool operator==(const _tdstMemoryCluster& Other) const { return ulAddress == Other.ulAddress; }
};

// A block the linear allocator handed out, kept until the cursor falls back
// over it.
struct FLinearBlock
{
    DWORD ulAddress;
    INT bFree;
    // Only the address counts, so a search can pass any bFree value in its probe.
    bool operator==(const FLinearBlock& Other) const { return ulAddress == Other.ulAddress; }
};

// Next free SPU address of the linear allocator, or SND_C_INVALID_VALUE before it has been
// started.
INT gs_lSpuWavCurrentPos = SND_C_INVALID_VALUE;
INT gs_eSpuAllocatorType = 0;
sndCList<_tdstMemoryCluster> gs_listMemoryCluster;
sndCList<FLinearBlock> gs_listLinearBlocks;

UBOOL gs_bInitIOPMemDone = 0;
INT gs_eMemoryAllocatorType = 0;
sndCList<_tdstMemoryCluster> gs_listIopMemoryCluster;

// The preallocated fast block. Address 0 means there is none, and requests then go to the heap.
struct
{
    DWORD ulAddress;
    INT bInUse;
} gs_stIOPMemBlock = {0, 0};
UBOOL gs_bInitFastIOPMemDone = 0;
UBOOL gs_bInitPS2Reverb = 0;

// Bytes of SPU work area needed by each reverb type, indexed by type.
const INT gs_aEffectSizes[SND_REVERB_TYPES] = {128, 9920, 8000, 18496, 28640, 44512, 63168, 98368, 98368, 15360};

// RoundUp(100, 64) gives 128, and an exact multiple stays as it is. Multiple must not be 0.
DWORD RoundUp(DWORD Value, DWORD Multiple)
{
    return (Value + Multiple - 1) / Multiple * Multiple;
}

// Shared by both memories, so IOP cluster sizes must also be multiples of the SPU transfer size. A
// count of 0 is an error, not an empty group.
bool CheckDesc(const _tdstMemoryClusterDesc& D)
{
    if (D.lClusterSize <= 0 || D.lClusterSize % SPU_TRANSFER_SIZE_MULTIPLE)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid cluster size.");
        return false;
    }
    if (D.lNbClusters <= 0)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid number of clusters.");
        return false;
    }
    return true;
}

// The first free cluster of that id, or of any id and large enough for -2.
_tdstMemoryCluster* TakeCluster(sndCList<_tdstMemoryCluster>& List, INT lSize, INT lClusterId)
{
    // First fit, not best fit: with free clusters of 4096 and then 1024 bytes, a request for 1000
    // bytes of any id takes the 4096 one. The order of the cluster descriptions therefore matters,
    // and small ones should come first.
    for (SNDPOSITION Pos = List.GetHeadPosition(); Pos;)
    {
        _tdstMemoryCluster& C = List.GetNext(Pos);
        if (!C.bFree)
            continue;
        if (lClusterId == SND_C_INVALID_VALUE ? C.lSize >= lSize : C.lClusterId == lClusterId)
        {
            if (C.lSize < lSize)
                SND_fn_vDisplayError(SND_ERR_REQUEST, "Incoherence in cluster definition.");
            C.bFree = 0;
            return &C;
        }
    }
    return nullptr;
}

bool FreeCluster(sndCList<_tdstMemoryCluster>& List, DWORD ulAddress)
{
    // Needs the exact start address of a taken cluster. An address inside a cluster, or one
    // already freed, gives false.
    for (SNDPOSITION Pos = List.GetHeadPosition(); Pos;)
    {
        _tdstMemoryCluster& C = List.GetNext(Pos);
        if (!C.bFree && C.ulAddress == ulAddress)
        {
            C.bFree = 1;
            return true;
        }
    }
    return false;
}

// The pointer merely carries a 32-bit SPU or IOP address; the free functions turn it back with
// PtrToAddr32.
void* AsPointer(DWORD ulAddress)
{
    return Addr32ToPtr(ulAddress);
}

} // namespace

// Waveform data starts above the reserved bytes and the buffers of the configured stream voices; a
// count that was not given is taken as 0. The limit of 128 is tested before multiplying, so a huge
// count can't wrap round to a low address.
unsigned int SND_fn_ulGetSPULowestAddressWav()
{
    const _SND_tdstEngineConf& Conf = SndEngineConf();
    const DWORD Voices = Conf.bNbIOPStreamVoicesGiven ? Conf.ulNbIOPStreamVoices : 0;
    // Beyond the whole memory the waveform area is empty.
    return Voices > 128 ? SND_SPU_MEMORY_TOP + 1 : Voices * SND_SPU_STREAM_VOICE_BYTES + SND_SPU_RESERVED;
}

// The reverb area sits at the top of the memory. Its size is that of one fixed reserved type
// rather than of the current effect, so this limit doesn't move when the effect changes.
unsigned int SND_fn_ulGetSPUHighestAddressWav()
{
    const _SND_tdstEngineConf& Conf = SndEngineConf();
    if (Conf.bReverbGiven && Conf.bReverbEnabled)
        return SND_SPU_MEMORY_TOP - (unsigned int)SND_fn_lGetSpuBiggestReverbSize();
    return SND_SPU_NO_REVERB_HIGHEST;
}

// Gives SND_C_INVALID_VALUE while the linear allocator has not been started.
INT SndSpuLinearCursor()
{
    return gs_lSpuWavCurrentPos;
}

INT SND_fn_eInitSPUMem(const _tdstSoundMemoryAllocator* pAllocator)
{
    const INT eType = pAllocator ? pAllocator->eAllocatorType : 0;
    if (eType == SND_E_ALLOC_LINEAR)
    {
        gs_eSpuAllocatorType = eType;
        // A cursor that is already set is kept, so starting again doesn't hand out addresses still
        // in use.
        if (gs_lSpuWavCurrentPos == SND_C_INVALID_VALUE)
            gs_lSpuWavCurrentPos = (INT)SND_fn_ulGetSPULowestAddressWav();
        return 1;
    }
    if (eType != SND_E_ALLOC_CLUSTER)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Error while initializing SPU memory.");
        return 0;
    }
    // Clusters from an earlier start must be gone first. A failure further down leaves those
    // already made in the list, so SND_fn_vDesInitSPUMem has to run before another try.
    if (!gs_listMemoryCluster.IsEmpty())
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Incoherence in memory cluster list.");
        return 0;
    }
    gs_eSpuAllocatorType = eType;
    const DWORD Highest = SND_fn_ulGetSPUHighestAddressWav();
    DWORD Address = SND_fn_ulGetSPULowestAddressWav();
    for (INT i = 0; i < pAllocator->lNbSpuClusters; i++)
    {
        const _tdstMemoryClusterDesc& D = pAllocator->pstSpuClusters[i];
        if (!CheckDesc(D))
            return 0;
        for (INT n = 0; n < D.lNbClusters; n++)
        {
            // A cluster reaching into the reverb area would be overwritten by it.
            if (Address > Highest || (DWORD)D.lClusterSize > Highest - Address)
            {
                SND_fn_vDisplayError(SND_ERR_REQUEST, "Cluster beyond the waveform area: not made.");
                break;
            }
            if (Address % SPU_TRANSFER_ADDRESS_ALIGNMENT)
            {
                SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid cluster memory address.");
                return 0;
            }
            if (!gs_listMemoryCluster.AddTail({1, D.lClusterId, D.lClusterSize, Address}))
                return 0;
            Address += (DWORD)D.lClusterSize;
        }
    }
    return 1;
}

void SND_fn_vDesInitSPUMem()
{
    gs_listMemoryCluster.RemoveAll();
    // The cursor stays above blocks still handed out; with none left the next
    // start-up begins at the lowest address again.
    if (gs_listLinearBlocks.IsEmpty())
        gs_lSpuWavCurrentPos = SND_C_INVALID_VALUE;
    gs_listLinearBlocks.RemoveAll();
    gs_eSpuAllocatorType = 0;
}

void* SND_fn_pvMallocSPU(INT lMallocSize, INT lClusterId)
{
    if (gs_eSpuAllocatorType == SND_E_ALLOC_LINEAR)
    {
        if (lMallocSize < 1)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Malloc fails, invalid alloc size.");
            return nullptr;
        }
        // Whole transfer units keep the cursor at the alignment it started with.
        const DWORD Size = RoundUp((DWORD)lMallocSize, SPU_TRANSFER_SIZE_MULTIPLE);
        const DWORD Lowest = SND_fn_ulGetSPULowestAddressWav(), Highest = SND_fn_ulGetSPUHighestAddressWav();
        if (gs_lSpuWavCurrentPos < (INT)Lowest)
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot allocate SPU memory, problem in memory management.");
        // The first comparison is signed so that the negative invalid value counts as below
        // Lowest; as unsigned it would look like a very high address. The second makes the
        // subtraction in the third valid.
        if (gs_lSpuWavCurrentPos < (INT)Lowest || (DWORD)gs_lSpuWavCurrentPos > Highest ||
            Size > Highest - (DWORD)gs_lSpuWavCurrentPos)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Not enough SPU memory available.");
            return nullptr;
        }
        const DWORD Address = (DWORD)gs_lSpuWavCurrentPos;
        // The block is recorded before the cursor moves, so a failed insertion leaves the
        // allocator unchanged.
        if (!gs_listLinearBlocks.AddTail({Address, 0}))
            return nullptr;
        gs_lSpuWavCurrentPos += (INT)Size;
        return AsPointer(Address);
    }
    if (gs_eSpuAllocatorType == SND_E_ALLOC_CLUSTER)
    {
        if (_tdstMemoryCluster* C = TakeCluster(gs_listMemoryCluster, lMallocSize, lClusterId))
            return AsPointer(C->ulAddress);
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Error while allocating SPU memory: no more free cluster.");
        return nullptr;
    }
    SND_fn_vDisplayError(SND_ERR_REQUEST, "Error while allocating SPU memory.");
    return nullptr;
}

// Frees in either mode, but linear space becomes usable again only from the top down. A freed
// block below a live one just waits in the list, marked, until those above it are freed too.
void SND_fn_vFreeSPU(void* ptr)
{
    const DWORD Address = PtrToAddr32(ptr);
    if (gs_eSpuAllocatorType == SND_E_ALLOC_LINEAR)
    {
        if (gs_lSpuWavCurrentPos == SND_C_INVALID_VALUE)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot Free SPU space, no malloc was done.");
            return;
        }
        SNDPOSITION Pos = gs_listLinearBlocks.Find({Address, 0});
        // Rejects unknown addresses as well as a second free of a block still waiting in the list.
        if (!Pos || gs_listLinearBlocks.GetAt(Pos).bFree)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Error while freeing SPU memory.");
            return;
        }
        gs_listLinearBlocks.GetAt(Pos).bFree = 1;
        // Take blocks at 20480, 24576 and 28672. Freeing the middle one only marks it; freeing the
        // last then removes both and brings the cursor down to 24576, where the first block stops
        // it.
        while (!gs_listLinearBlocks.IsEmpty() && gs_listLinearBlocks.GetTail().bFree)
            gs_lSpuWavCurrentPos = (INT)gs_listLinearBlocks.RemoveTail().ulAddress;
        return;
    }
    if (gs_eSpuAllocatorType != SND_E_ALLOC_CLUSTER || !FreeCluster(gs_listMemoryCluster, Address))
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Error while freeing SPU memory.");
}

/*-----------------------------------------------------------------------------
	IOP memory.
-----------------------------------------------------------------------------*/

INT SND_fn_eInitIOPMem(const _tdstSoundMemoryAllocator* pAllocator)
{
    // A second start without SND_fn_vDesInitIOPMem in between returns 0 and changes nothing.
    if (gs_bInitIOPMemDone)
        return 0;
    const INT eType = pAllocator ? pAllocator->eAllocatorType : 0;
    if (eType != SND_E_ALLOC_LINEAR && eType != SND_E_ALLOC_CLUSTER)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Error while initializing IOP memory.");
        return 0;
    }
    gs_eMemoryAllocatorType = eType;
    // Set before the clusters are reserved, so after a failure halfway further calls return 0
    // until SND_fn_vDesInitIOPMem has given back what was obtained.
    gs_bInitIOPMemDone = 1;
    if (eType == SND_E_ALLOC_CLUSTER)
        for (INT i = 0; i < pAllocator->lNbIopClusters; i++)
        {
            const _tdstMemoryClusterDesc& D = pAllocator->pstIopClusters[i];
            if (!CheckDesc(D))
                return 0;
            for (INT n = 0; n < D.lNbClusters; n++)
            {
                const DWORD Address = sceSifAllocIopHeap((DWORD)D.lClusterSize);
                if (!Address)
                {
                    SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid IOP address.");
                    return 0;
                }
                if (!gs_listIopMemoryCluster.AddTail({1, D.lClusterId, D.lClusterSize, Address}))
                {
                    // This cluster never reached the list, so SND_fn_vDesInitIOPMem could not
                    // release it later.
                    sceSifFreeIopHeap(Address);
                    return 0;
                }
            }
        }
    return 1;
}

// Releases the clusters only. Linear blocks are not recorded here and belong to their callers, who
// must free them before this call, since SND_fn_vFreeIOP refuses afterwards.
void SND_fn_vDesInitIOPMem()
{
    while (!gs_listIopMemoryCluster.IsEmpty())
        sceSifFreeIopHeap(gs_listIopMemoryCluster.RemoveHead().ulAddress);
    gs_bInitIOPMemDone = 0;
    gs_eMemoryAllocatorType = 0;
}

void* SND_fn_pvMallocIOP(INT lMallocSize, INT lClusterId)
{
    if (!gs_bInitIOPMemDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "IOP memory module not initialized");
        return nullptr;
    }
    if (lMallocSize < 1)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Malloc fails, invalid alloc size.");
        return nullptr;
    }
    if (gs_eMemoryAllocatorType == SND_E_ALLOC_CLUSTER)
    {
        if (_tdstMemoryCluster* C = TakeCluster(gs_listIopMemoryCluster, lMallocSize, lClusterId))
            return AsPointer(C->ulAddress);
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Error while allocating IOP memory: no more free cluster.");
        return nullptr;
    }
    // Transfers to the IOP go in multiples of 16 bytes.
    const DWORD Address = sceSifAllocIopHeap(RoundUp((DWORD)lMallocSize, 16));
    if (!Address)
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Not enough IOP memory available.");
    return Address ? AsPointer(Address) : nullptr;
}

void SND_fn_vFreeIOP(void* ptr)
{
    if (!gs_bInitIOPMemDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "IOP memory module not initialized");
        return;
    }
    if (!ptr)
        return;
    const DWORD Address = PtrToAddr32(ptr);
    // The two calls report success in opposite ways: FreeCluster returns true, sceSifFreeIopHeap
    // returns 0. Hence the negation on one side only.
    if (gs_eMemoryAllocatorType == SND_E_ALLOC_CLUSTER ? !FreeCluster(gs_listIopMemoryCluster, Address)
                                                       : sceSifFreeIopHeap(Address) != 0)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Error while freeing IOP memory.");
}

void SND_fn_vInitFastIOPMem()
{
    if (gs_bInitFastIOPMemDone)
        return;
    // The heap client has to be set up before the first sceSifAllocIopHeap call.
    sceSifInitIopHeap();
    gs_stIOPMemBlock = {sceSifAllocIopHeap(SND_FAST_IOP_BLOCK), 0};
    gs_bInitFastIOPMemDone = 1;
}

// The block goes back to the heap even if marked in use, so its user must have finished with it.
void SND_fn_vDesInitFastIOPMem()
{
    if (!gs_bInitFastIOPMemDone)
        return;
    if (gs_stIOPMemBlock.ulAddress)
        sceSifFreeIopHeap(gs_stIOPMemBlock.ulAddress);
    gs_stIOPMemBlock = {0, 0};
    gs_bInitFastIOPMemDone = 0;
}

void* SND_fn_pvFastMallocIOP(unsigned int ulSize)
{
    if (!gs_bInitFastIOPMemDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "IOP memory module not initialized");
        return nullptr;
    }
    // Any request that fits takes the whole block, however small. A second one made before the
    // first is freed goes to the heap below.
    if (ulSize <= SND_FAST_IOP_BLOCK && !gs_stIOPMemBlock.bInUse && gs_stIOPMemBlock.ulAddress)
    {
        gs_stIOPMemBlock.bInUse = 1;
        return AsPointer(gs_stIOPMemBlock.ulAddress);
    }
    SND_fn_vDisplayError(SND_ERR_REQUEST, "Allocating dynamically on IOP, this should not happen often.");
    const DWORD Address = ulSize ? sceSifAllocIopHeap(RoundUp(ulSize, 16)) : 0;
    return Address ? AsPointer(Address) : nullptr;
}

void SND_fn_vFastFreeIOP(void* ptr)
{
    // Returning here also keeps address 0 from matching the record of a fast block that could not
    // be obtained.
    if (!ptr)
        return;
    const DWORD Address = PtrToAddr32(ptr);
    // The address alone tells the fast block from a heap block, so callers needn't know which they
    // were given.
    if (Address == gs_stIOPMemBlock.ulAddress)
        gs_stIOPMemBlock.bInUse = 0;
    else
        sceSifFreeIopHeap(Address);
}

/*-----------------------------------------------------------------------------
	Reverb work areas.
-----------------------------------------------------------------------------*/

INT fn_lGetEffectRequiredSize(INT eType)
{
    if (eType < 0 || eType >= SND_REVERB_TYPES)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid effect type.");
        return 0;
    }
    return gs_aEffectSizes[eType];
}

INT SND_fn_eInitSpuReverb()
{
    const _SND_tdstReverbPresetList* List = SND_fn_pstGetReverbPresetList();
    // Reads the type stored at byte 4 of each preset. The size is dropped; the call serves to
    // report invalid types, and initialisation succeeds even so.
    for (unsigned int i = 0; List && i < List->ulNbReverbPresets; i++)
        fn_lGetEffectRequiredSize((INT)appGetLE32(List->pstReverbPresetFirstElement + i * SND_REVERB_PRESET_SIZE + 4));
    gs_bInitPS2Reverb = 1;
    return 1;
}

INT SND_fn_lGetSpuBiggestReverb()
{
    // Without a loaded project this is only reported; the same fixed type is returned either way.
    if (!gs_bInitPS2Reverb)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot return reverb, no sound project loaded.");
    return SND_RESERVED_REVERB_TYPE;
}

// Needs no reverb initialisation, so the SPU limits can be worked out before SND_fn_eInitSpuReverb
// has run.
INT SND_fn_lGetSpuBiggestReverbSize()
{
    return gs_aEffectSizes[SND_RESERVED_REVERB_TYPE];
}
