// Sound memory: the sound processor's 2 MB (waveforms between the stream
// voices' buffers at the bottom and the reverb work area at the top, handed
// out linearly or in fixed clusters), IOP memory for waveforms, the 32 KB
// fast IOP block that stages transfers, and the reverb work-area sizes.
#pragma once

#include "sound/core/SndTypes.h"

enum
{
    SND_SPU_MEMORY_TOP = 0x1FFFFF,
    SND_SPU_RESERVED = 0x5010,        // the sound processor's own areas
    SND_SPU_STREAM_VOICE_BYTES = 16384,
    SND_SPU_NO_REVERB_HIGHEST = 0x1FFF7F,
    SPU_TRANSFER_SIZE_MULTIPLE = 64,
    SPU_TRANSFER_ADDRESS_ALIGNMENT = 16,
    SND_FAST_IOP_BLOCK = 32768,
    SND_REVERB_TYPES = 10,
    SND_RESERVED_REVERB_TYPE = 5,     // hall
};

enum
{
    SND_E_ALLOC_LINEAR = 1,
    SND_E_ALLOC_CLUSTER = 2,
};

// A cluster description as the project stores it (12 bytes).
struct _tdstMemoryClusterDesc
{
    INT lClusterId;
    INT lNbClusters;
    INT lClusterSize; // bytes, a multiple of 64
};

struct _tdstSoundMemoryAllocator
{
    INT eAllocatorType;
    const _tdstMemoryClusterDesc* pstSpuClusters;
    INT lNbSpuClusters;
    const _tdstMemoryClusterDesc* pstIopClusters;
    INT lNbIopClusters;
};

INT SND_fn_eInitSPUMem(const _tdstSoundMemoryAllocator* pAllocator);
void SND_fn_vDesInitSPUMem();
// A sound-memory address as a pointer, or null. Cluster id -2 (no id) takes
// the first free cluster large enough.
void* SND_fn_pvMallocSPU(INT lMallocSize, INT lClusterId);
// In linear mode the block is marked free and the cursor falls back over the
// free blocks at the top only, so later blocks keep their waveforms.
void SND_fn_vFreeSPU(void* ptr);
unsigned int SND_fn_ulGetSPULowestAddressWav();
unsigned int SND_fn_ulGetSPUHighestAddressWav();

// IOP memory for waveforms: clusters in cluster mode, else the IOP heap.
INT SND_fn_eInitIOPMem(const _tdstSoundMemoryAllocator* pAllocator);
void SND_fn_vDesInitIOPMem();
void* SND_fn_pvMallocIOP(INT lMallocSize, INT lClusterId);
void SND_fn_vFreeIOP(void* ptr);

void SND_fn_vInitFastIOPMem();
void SND_fn_vDesInitFastIOPMem();
void* SND_fn_pvFastMallocIOP(unsigned int ulSize);
void SND_fn_vFastFreeIOP(void* ptr);

INT SND_fn_eInitSpuReverb();
INT SND_fn_lGetSpuBiggestReverb();
INT SND_fn_lGetSpuBiggestReverbSize();
// Bytes of a reverb type's work area; 0 (reported) for an unknown type.
INT fn_lGetEffectRequiredSize(INT eType);

// For tests: the linear cursor (-2 before the first start-up).
INT SndSpuLinearCursor();
