/*
 * Mixes the sound tools' output into a ring buffer on the IOP, which the SPU reads in an endless
 * loop, and forwards hardware voices to the SxdWave functions. A timer-gated update finds how far
 * the SPU has read, asks the one child tool for whole 256-frame blocks, splits them into left and
 * right halves in an EE buffer and sends them by DMA. It also turns bank records into the resource
 * descriptions that both kinds of playback use. A single renderer exists at a time, sharing its
 * timer, cursor and transfer queue through globals.
 */
#include "sound/render/RPS2.h"

#include "console/Addr32.h"
#include "console/Kernel.h"
#include "console/Sif.h"
#include "console/Spu.h"
#include "platform/IopLink.h"
#include "platform/SndRpc.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/render/OneChild.h"
#include "sound/render/SndSxdWave.h"
#include "sound/render/SndManager.h"
#include "sound/core/SndThread.h"
#include "sound/render/CTool.h"
#include "sound/render/SndIOPLink.h"
#include "sound/render/SndTimer.h"

#include <bit>
#include <cstring>

// Set by Create_RPS2 once the renderer is fully configured. While it is set, a second renderer and
// any change of output format are refused.
RPS2* gs_pPS2Renderer = nullptr;
INT gs_lTimerId = SND_C_INVALID_VALUE;
// The SPU cursor seen by the last update. An equal reading means nothing has been played since, so
// there is nothing to refill.
DWORD gs_ulPrevPosition = 0;

namespace
{

enum
{
    LATENCY_MS = 600,
    SPU_ATTR_10_VALUE = 0x800,
    HW_MODULES = 2,
};

// Ids of the DMA transfers not yet waited for; the first gs_ulNbTransfersQueued entries are in
// use. One update needs at most two, one for each side of the ring's wrap.
DWORD gs_iSifTransferQueueID[RPS2_QUEUED_TRANSFERS] = {0, 0};
DWORD gs_ulNbTransfersQueued = 0;
_tdstHwModuleInfo gs_stHWModuleInfo[HW_MODULES];
unsigned int gs_ulNumberOfHwModuleInfo = HW_MODULES;
INT gs_ASyncLoadResBinaryHandle = 0;

// The bank record's fields.
DWORD DiskWord(const _tdstBlockResourceDisk* pDisk, INT Offset)
{
    // Reading by byte offset in a fixed little-endian order keeps the record independent of struct
    // layout and host byte order.
    return appGetLE32(pDisk->aucBytes + Offset);
}

enum
{
    DISK_ID = 0,
    DISK_TYPE = 4,
    DISK_MODULE2 = 8,
    DISK_DATA_OFFSET = 16,
    DISK_VOLUME = 20,
    DISK_FLAGS = 24,
    DISK_MODULE0 = 28,
    DISK_CHANNELS = 32,
    DISK_FREQUENCY = 36,
    DISK_MODULE1 = 40,
    DISK_EXTRA = 44,
    DISK_FRAMES = 48,
    DISK_BYTES = 52,
    DISK_LOOP_FRAMES = 56,
    DISK_LOOP_BYTES = 60,
    DISK_FILE_NAME = 64,
    // A length, not an offset like its neighbours: the name fills bytes 64 to 100, just short of
    // the codec word at 104.
    DISK_FILE_NAME_CHARS = 37,
    DISK_CODEC = 104,
};

// The bank's flag bits.
enum
{
    BANK_FLAG_STREAMED = 0x04,
    BANK_FLAG_DECODED = 0x08,
    BANK_FLAG_LOOPING = 0x10,
    // Copied into ulFlags unchanged and tested there as SND_SAMPLE_IOP_STREAM, so the two
    // constants have to stay equal.
    BANK_FLAG_IOP_STREAM = 0x20,
};

bool IsSample(const _tdstBlockResourceMem* pRes)
{
    return pRes && pRes->eType == TYPE_SAMPLE;
}

} // namespace

/*-----------------------------------------------------------------------------
	Transfers to the IOP.
-----------------------------------------------------------------------------*/

unsigned int fn_ulSendToIOP(DWORD ulIOPDest, const void* pSrc, unsigned int ulSize)
{
    // Nothing to send gives 0, the same value as a failure, so a caller whose size may be zero has
    // to test it first, as Send in UpdateBuffer does.
    if (!ulSize)
        return 0;
    // SIF DMA moves 16-byte units, so both addresses and the size must be multiples of 16. An
    // address ending in 8, for example, leaves 8 under the mask and is refused.
    if ((reinterpret_cast<uintptr_t>(pSrc) & 15) || (ulIOPDest & 15))
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Not aligned on 16 bytes");
        return 0;
    }
    if (ulSize & 15)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Not multiple of 16 bytes");
        return 0;
    }
    if (gs_ulNbTransfersQueued >= RPS2_QUEUED_TRANSFERS)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Error: DMA transfer will fail because DMA is still in use.");
        return 0;
    }
    // Writes the data cache back to memory. DMA reads memory directly and would otherwise send
    // stale samples.
    FlushCache(0);
    const SifDmaTransfer Transfer = {PtrToAddr32(pSrc), ulIOPDest, (INT)ulSize, 0};
    // An id of 0 means the transfer was not accepted, so nothing is queued for waiting.
    const DWORD Id = sceSifSetDma(&Transfer, 1);
    if (!Id)
        return 0;
    gs_iSifTransferQueueID[gs_ulNbTransfersQueued++] = Id;
    // The transfer is only started here. The source must stay unchanged until
    // fn_vWaitForLastIOPTransfers returns.
    return ulSize;
}

void fn_vWaitForLastIOPTransfers()
{
    for (DWORD i = 0; i < gs_ulNbTransfersQueued; i++)
    {
        // The status turns negative once a transfer has finished. This spins until then, so the
        // caller is blocked for the whole copy.
        while (sceSifDmaStat(gs_iSifTransferQueueID[i]) >= 0)
        {
        }
        gs_iSifTransferQueueID[i] = 0;
    }
    gs_ulNbTransfersQueued = 0;
}

// Turns interleaved stereo into the SPU's block layout: 512 bytes of left samples, then 512 of
// right, for every 256 frames. Source frame 300 is frame 44 of block 1, so its left sample lands
// at byte 1,024 + 88 = 1,112 and its right one 512 further, at 1,624.
void fn_vConvertLRto512LR(const SWORD* pSrc, unsigned int ulFrames, BYTE* pDest)
{
    SND_ASSERT_MSG(ulFrames % RPS2_BLOCK_FRAMES == 0,
                   "This functions only works for a set of samples multiple of 256.");
    for (unsigned int Block = 0; Block < ulFrames / RPS2_BLOCK_FRAMES; Block++)
    {
        const SWORD* In = pSrc + Block * RPS2_BLOCK_FRAMES * 2;
        BYTE* Left = pDest + Block * RPS2_BLOCK_BYTES;
        BYTE* Right = Left + RPS2_BLOCK_BYTES / 2;
        // The two sides apart, then stored little-endian: in one copy each
        // where the host's own order is that.
        SWORD L[RPS2_BLOCK_FRAMES], R[RPS2_BLOCK_FRAMES];
        for (unsigned int i = 0; i < RPS2_BLOCK_FRAMES; i++)
        {
            L[i] = In[i * 2];
            R[i] = In[i * 2 + 1];
        }
        if constexpr (std::endian::native == std::endian::little)
        {
            std::memcpy(Left, L, sizeof(L));
            std::memcpy(Right, R, sizeof(R));
        }
        else
        {
            for (unsigned int i = 0; i < RPS2_BLOCK_FRAMES; i++)
            {
                appPutLE16(Left + i * 2, (_WORD)L[i]);
                appPutLE16(Right + i * 2, (_WORD)R[i]);
            }
        }
    }
}

// Both sides get the same level, so it also serves the constructor as a mute around its set-up.
void fn_vChangeSoundDataInputAreaVolume(INT lVolume)
{
    sceSdRemote(1, SD_REMOTE_SetParam, SD_P_BVOLL, lVolume);
    sceSdRemote(1, SD_REMOTE_SetParam, SD_P_BVOLR, lVolume);
}

/*-----------------------------------------------------------------------------
	The renderer.
-----------------------------------------------------------------------------*/

RPS2::RPS2()
    : m_bReady(false), m_eAudioModeHW(SND_E_AUDIO_STEREO), m_pChild(nullptr), m_lNbChildren(0), m_ulFrameSize(4),
      m_ulIOPWriteAddr(0), m_ulIOPBufferSizeBytes(0), m_ulIOPBuffAddr(0), m_ulEEBufferOut(nullptr),
      m_pEEBufferBlock(nullptr)
{
    std::memset(m_aScratch, 0, sizeof(m_aScratch));
    // A timer that already exists is kept, so an earlier renderer's handle is not leaked.
    if (gs_lTimerId == SND_C_INVALID_VALUE)
        gs_lTimerId = SND_fn_lCreateTimer();
    gs_ulNbTransfersQueued = 0;
    gs_iSifTransferQueueID[0] = gs_iSifTransferQueueID[1] = 0;

    // 0.6 s of 48 kHz 16-bit stereo, whole 1,024-byte blocks.
    const DWORD Bytes = (48000u * LATENCY_MS * m_ulFrameSize / 1000u + RPS2_BLOCK_BYTES - 1) / RPS2_BLOCK_BYTES *
                        RPS2_BLOCK_BYTES;
    // The 115,200 bytes round up to 113 blocks, or 115,712. Whole blocks let the write position
    // meet the ring's end exactly. The 16 extra bytes leave room to move the start up to a 16-byte
    // boundary.
    m_pEEBufferBlock = SND_fn_pvMallocSnd(Bytes + 16);
    if (!m_pEEBufferBlock)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Cannot create renderer's buffer, not enough memory on EE.");
        return;
    }
    // Rounds up to the next multiple of 16: an address ending in 0x08 moves to 0x10, while an
    // aligned one stays. m_pEEBufferBlock keeps the original pointer, which is the one to free.
    m_ulEEBufferOut =
        reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(m_pEEBufferBlock) + 15) & ~(uintptr_t)15);
    const DWORD Ring = rpcGetMusicIOPBuffer((INT)Bytes + 16);
    if (!Ring)
    {
        // Each early return leaves m_bReady false, which is how Create_RPS2 learns that
        // construction failed.
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Cannot create renderer's buffer, not enough memory on IOP.");
        SND_fn_vFreeSnd(m_pEEBufferBlock);
        m_pEEBufferBlock = nullptr;
        m_ulEEBufferOut = nullptr;
        return;
    }
    m_ulIOPBuffAddr = (Ring + 15) & ~15u;
    m_ulIOPBufferSizeBytes = Bytes;
    // Needs both addresses and the size set above. The ring must hold silence before the SPU
    // starts to loop over it.
    if (!ClearBuffer())
        return;
    // Published for code that clears the ring from outside the renderer, and only once the ring is
    // known to be reachable.
    g_ulIOPBufferSizeBytes = m_ulIOPBufferSizeBytes;
    g_ulIOPBuffAddr = m_ulIOPBuffAddr;
    g_ulEEBufferOut = m_ulEEBufferOut;
    m_ulIOPWriteAddr = m_ulIOPBuffAddr;

    // The input is silent while the core attribute changes and goes to full level only afterwards,
    // so the switch is not heard.
    fn_vChangeSoundDataInputAreaVolume(0);
    sceSdRemote(1, SD_REMOTE_SetCoreAttr, SD_CORE_ATTR_10, SPU_ATTR_10_VALUE);
    fn_vChangeSoundDataInputAreaVolume(SPU_INPUT_VOLUME_MAX);
    // From here the SPU reads the ring round and round by itself, playing the zeros until
    // UpdateBuffer replaces them.
    sceSdRemote(1, SD_REMOTE_BlockTrans, 0, SD_TRANS_MODE_WRITE_LOOP, (int)m_ulIOPBuffAddr, (int)m_ulIOPBufferSizeBytes);
    m_bReady = true;
}

RPS2::~RPS2()
{
    // The loop was started only if construction got to its end, so only then is there one to stop.
    if (m_bReady)
        sceSdRemote(1, SD_REMOTE_BlockTrans, 0, SD_TRANS_MODE_STOP);
    // The ring stays on the IOP until a level change, but its EE buffer goes
    // now: clearing the ring later must not write through it.
    if (g_ulEEBufferOut == m_ulEEBufferOut)
        g_ulEEBufferOut = nullptr;
    SND_fn_vFreeSnd(m_pEEBufferBlock);
    SND_fn_vDestroyTimer(gs_lTimerId);
    gs_lTimerId = SND_C_INVALID_VALUE;
}

// Zeroes the EE buffer, copies all of it over the ring and waits, which leaves the buffer free for
// mixing and the transfer queue empty.
bool RPS2::ClearBuffer()
{
    std::memset(m_ulEEBufferOut, 0, m_ulIOPBufferSizeBytes);
    const unsigned int Sent = fn_ulSendToIOP(m_ulIOPBuffAddr, m_ulEEBufferOut, m_ulIOPBufferSizeBytes);
    fn_vWaitForLastIOPTransfers();
    if (Sent != m_ulIOPBufferSizeBytes)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot create renderer's buffer, cannot initialize IOP buffer.");
        return false;
    }
    return true;
}

// Takes one child, at index 0, and returns -1 when the slot is taken or the format differs. The
// output format must therefore be set before anything is attached.
int RPS2::AddChild(CTool* pChild)
{
    _SND_tdstToolFormat Format;
    pChild->GetOutputFormat(&Format);
    if (m_pChild || !IsInputFormatValid(&Format))
        return -1;
    m_pChild = pChild;
    m_lNbChildren = 1;
    return 0;
}

bool RPS2::RemoveChild(int lIndex)
{
    return RemoveOnlyChild(m_pChild, m_lNbChildren, lIndex);
}

bool RPS2::ChangeChild(CTool* pChild, int lIndex)
{
    // m_pChild is passed by value, so the helper still holds the old child after RemoveChild has
    // cleared the member, and can put it back if the new one is refused.
    return ChangeOnlyChild(*this, m_pChild, pChild, lIndex);
}

// Type, bits, channels and rate must all be equal, because the renderer converts none of them and
// only rearranges the samples.
bool RPS2::IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    const _SND_tdstPCMFormat& Out = m_stOutputFormat.uFormat.stPCM;
    return pFormat && pFormat->eFormatType == m_stOutputFormat.eFormatType &&
           pFormat->uFormat.stPCM.uwNbBitsPerSample == Out.uwNbBitsPerSample &&
           pFormat->uFormat.stPCM.uwNbChannels == Out.uwNbChannels && pFormat->uFormat.stPCM.ulFrequency == Out.ulFrequency;
}

// Works only before the renderer is registered in gs_pPS2Renderer, so Create_RPS2 calls it first
// and assigns the global afterwards.
bool RPS2::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (gs_pPS2Renderer || !CRenderer::SetOutputFormat(pFormat) || pFormat->eFormatType != SND_E_FORMAT_PCM)
        return false;
    // 16-bit stereo gives 16 / 8 * 2 = 4 bytes a frame.
    m_ulFrameSize = pFormat->uFormat.stPCM.uwNbBitsPerSample / 8u * pFormat->uFormat.stPCM.uwNbChannels;
    return true;
}

INT RPS2::GetPositionFormatForRenderer() const
{
    return m_eAudioModeHW == SND_E_AUDIO_SURROUND ? 2 : 0;
}

bool RPS2::SetAudioModeHW(INT eMode)
{
    if (eMode != SND_E_AUDIO_STEREO && eMode != SND_E_AUDIO_SURROUND)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "RPS2::SetAudioModeHW : Invalid hardware audio mode mode");
        return false;
    }
    m_eAudioModeHW = (BYTE)eMode;
    // The sound core has to learn the new position format at once, since it converts each voice's
    // parameters according to it.
    SND_fn_vSetPosFormatUsedByRenderer(GetPositionFormatForRenderer());
    return true;
}

bool RPS2::bIsAudioModeHWSupported(INT eMode)
{
    return eMode == SND_E_AUDIO_STEREO || eMode == SND_E_AUDIO_SURROUND;
}

INT RPS2::GetAudioModeForTool()
{
    if (!bIsAudioModeHWSupported(m_eAudioModeHW))
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "RPS2::GetAudioModeForTool : Invalid hardware audio mode mode");
        // An unsupported stored mode is reported once and replaced by stereo, so the next call
        // finds a valid value.
        m_eAudioModeHW = SND_E_AUDIO_STEREO;
    }
    return m_eAudioModeHW;
}

void RPS2::GetHwModuleInfo(_tdstHwModuleInfo** ppInfo, unsigned int* pulCount)
{
    if (!ppInfo || !pulCount)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid pointer.");
        return;
    }
    // Entry 0 describes the ordinary hardware voices and entry 1 the IOP stream voices, the same
    // numbering that GetHwModuleId returns.
    gs_stHWModuleInfo[0].ulNbVoices = GetMaxAudibleVoices();
    gs_stHWModuleInfo[1].ulNbVoices = SND_fn_ulGetNumberOfIOPStreamVoices();
    // Without stream voices only the first entry is reported.
    if (gs_stHWModuleInfo[1].ulNbVoices == 0)
        gs_ulNumberOfHwModuleInfo = 1;
    *ppInfo = gs_stHWModuleInfo;
    *pulCount = gs_ulNumberOfHwModuleInfo;
}

int RPS2::GetLatency()
{
    return RPS2_LATENCY;
}

int RPS2::GetRendererRate()
{
    // The length of one block in seconds, as fixed point: 256 / 48,000 is about 0.0053.
    return SND_fn_rDivRealRealSnd(RPS2_BLOCK_FRAMES, (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency);
}

unsigned int RPS2::GetMaxAudibleVoices()
{
    return (unsigned int)SND_fn_lGetNbVoiceWishedSxdWave();
}

void RPS2::Synchro()
{
    SND_fn_vSynchroSxdWave();
}

void RPS2::SetDefaultRollOff(_RollOffParam*) {}

void RPS2::SetDopplerFactor(int) {}

void RPS2::CreateMicro(_MicroParam*) {}

void RPS2::SetMicroParam(_MicroParam*) {}

void RPS2::DestroyMicro() {}

INT RPS2::PostInitEngineConf()
{
    return SND_fn_ePostInitEngineConfSxdWave();
}

void RPS2::PostDesInitEngineConf()
{
    SND_fn_vPostDesInitEngineConfSxdWave();
}

void RPS2::SetEffect(int lEffect)
{
    SND_fn_vSetEffectSxdWave(lEffect);
}

INT RPS2::InitSoundMemoryAllocator(_tdstSoundMemoryAllocator* pAllocator)
{
    return SND_fn_eInitSoundMemoryAllocatorSxdWave(pAllocator);
}

UBOOL RPS2::LoadResScript(_tdstBlockResourceDisk*, _tdstBlockResourceMem*)
{
    SND_fn_vDisplayError(SND_ERR_REQUEST, "Script version not implemented on PS2.");
    return 0;
}

// Loading only converts the record; the sample data stays where it is. A streamed sample has no
// data in memory, so it is given no base address.
UBOOL RPS2::LoadResBinary(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase, char*)
{
    ConvertRes(pDisk, pMem, IsResStreamed(pDisk) ? nullptr : pBase);
    return 1;
}

// The work is finished before this returns, so the handle is just a running number.
INT RPS2::ASyncLoadResBinary(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase, char* pName)
{
    if (!LoadResBinary(pDisk, pMem, pBase, pName))
        return -1;
    return gs_ASyncLoadResBinaryHandle++;
}

INT RPS2::TestASyncLoadResBinary(unsigned int)
{
    // With nothing ever pending, the answer is the same for every handle.
    return 3;
}

void RPS2::UnLoadRes(_tdstBlockResourceMem* pMem, int)
{
    // Only the entry's type is cleared. The sample data it points to is not freed here.
    pMem->eType = 0;
}

// Fills a memory entry from a bank record. The totals count the first part plus the loop part of a
// looping sample, while stSource describes the first part alone.
void RPS2::ConvertRes(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, void* pBase)
{
    const DWORD Flags = DiskWord(pDisk, DISK_FLAGS);
    pMem->ulId = DiskWord(pDisk, DISK_ID);
    pMem->eType = (INT)DiskWord(pDisk, DISK_TYPE);
    pMem->rVolume = (SndReal)DiskWord(pDisk, DISK_VOLUME);
    _tdstSampleResMem& S = pMem->uRes.stSample;
    // Clears the nested source description as well, so the fields that only streamed or only
    // resident samples fill are zero in the other kind.
    std::memset(&S, 0, sizeof(S));
    // The low two bits and the IOP stream bit keep their places, while looping and decoded are
    // mapped to the engine's own flags.
    S.ulFlags = (Flags & 0x03) | ((Flags & BANK_FLAG_LOOPING) ? SND_SAMPLE_LOOPING : 0) |
                ((Flags & BANK_FLAG_DECODED) ? SND_SAMPLE_TOOLS : 0) | (Flags & BANK_FLAG_IOP_STREAM);
    S.uwNbChannels = appGetLE16(pDisk->aucBytes + DISK_CHANNELS);
    S.aulModuleWords[0] = DiskWord(pDisk, DISK_MODULE0);
    S.aulModuleWords[1] = DiskWord(pDisk, DISK_MODULE1);
    S.aulModuleWords[2] = DiskWord(pDisk, DISK_MODULE2);
    S.ulFrequency = DiskWord(pDisk, DISK_FREQUENCY);
    const bool Decoded = (Flags & BANK_FLAG_DECODED) != 0, Looping = (Flags & BANK_FLAG_LOOPING) != 0;
    // The codec word counts only for samples the tools decode; the others get 0.
    S.eZip = Decoded ? (INT)DiskWord(pDisk, DISK_CODEC) : 0;
    SND_ASSERT_MSG(!Decoded || (S.eZip >= SAMPLE_PCM && S.eZip <= SAMPLE_OGG), "Invalid codec.");
    const DWORD Bytes = DiskWord(pDisk, DISK_BYTES);
    S.ulTotalBytes = Bytes + (Looping ? DiskWord(pDisk, DISK_LOOP_BYTES) : 0);
    // Uses the channel count as a shift from bytes to 16-bit frames: 4,096 bytes make 2,048 mono
    // frames (shift 1) or 1,024 stereo ones (shift 2). The cap at 31 keeps the shift defined, as
    // shifting a 32-bit value by 32 or more is not.
    const DWORD Shift = S.uwNbChannels < 32 ? S.uwNbChannels : 31;
    // Compressed bytes say nothing about length, so decoded samples take their frame counts from
    // the record.
    const DWORD Frames = Decoded ? DiskWord(pDisk, DISK_FRAMES) : Bytes >> Shift;
    S.ulTotalFrames = Decoded ? Frames + (Looping ? DiskWord(pDisk, DISK_LOOP_FRAMES) : 0) : S.ulTotalBytes >> Shift;
    S.bStreamed = (Flags & BANK_FLAG_STREAMED) ? -1 : 0;
    S.ulExtra = DiskWord(pDisk, DISK_EXTRA);

    _SND_tdstToolSourceFormat& Source = S.stSource;
    Source.bStream = S.bStreamed ? 1 : 0;
    if (Source.bStream)
    {
        std::memcpy(Source.szFileName, pDisk->aucBytes + DISK_FILE_NAME, DISK_FILE_NAME_CHARS);
        // The name in the record may fill all 37 characters, so the terminator is added here.
        Source.szFileName[DISK_FILE_NAME_CHARS] = 0;
        // The same word is a file offset for a streamed sample and an offset from pBase for a
        // resident one.
        Source.ulFileOffset = DiskWord(pDisk, DISK_DATA_OFFSET);
    }
    else
        Source.pvData = static_cast<BYTE*>(pBase) + DiskWord(pDisk, DISK_DATA_OFFSET);
    Source.ulNbBytes = Bytes;
    Source.ulNbFrames = Frames;
    // Bytes a second of the data as stored: the channels' 16-bit samples for
    // PCM, the average rate for compressed data.
    Source.ulBytesPerSecond =
        S.ulTotalFrames ? (DWORD)((QWORD)S.ulTotalBytes * S.ulFrequency / S.ulTotalFrames) : 0;
}

/*-----------------------------------------------------------------------------
	Hardware voices and resource queries.
-----------------------------------------------------------------------------*/

INT RPS2::Play(const _tdstBlockResourceMem* pRes, const _SoundParam* pParam)
{
    // The voice count is the one GetHwModuleInfo last stored, so that has to have run before a
    // stream can play.
    if (IsSample(pRes) && (pRes->uRes.stSample.ulFlags & SND_SAMPLE_IOP_STREAM) && gs_stHWModuleInfo[1].ulNbVoices == 0)
        return -1;
    return SND_fn_lPlaySxdWave(pRes, pParam);
}

UBOOL RPS2::SetParam(INT hVoice, const _SoundParam* pParam)
{
    return SND_fn_bSetParamSxdWave(hVoice, pParam);
}

void RPS2::Pause(INT hVoice)
{
    SND_fn_vPauseSxdWave(hVoice);
}

void RPS2::Resume(INT hVoice)
{
    SND_fn_vResumeSxdWave(hVoice);
}

void RPS2::Stop(INT hVoice)
{
    SND_fn_vStopSxdWave(hVoice);
}

SndReal RPS2::GetPos(INT hVoice)
{
    return SND_fn_rGetPosSxdWave(hVoice);
}

UBOOL RPS2::TestIsPlaying(INT hVoice)
{
    return SND_fn_bTestIsPlayingSxdWave(hVoice);
}

INT RPS2::GetHwModuleId(const _tdstBlockResourceMem* pRes)
{
    if (!IsSample(pRes))
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid resource type.");
        return 0;
    }
    return (pRes->uRes.stSample.ulFlags & SND_SAMPLE_IOP_STREAM) ? 1 : 0;
}

// Length in seconds as 16.16 fixed point: 96,000 frames at 48,000 Hz give 131,072, which is 2.0. A
// frequency of 0 gives 0 instead of a division by zero.
SndReal RPS2::GetResLength(const _tdstBlockResourceMem* pRes)
{
    const _tdstSampleResMem& S = pRes->uRes.stSample;
    if (!S.ulFrequency)
        return 0;
    // In 64 bits: 65,536 times a long sound's frames passes 32 bits.
    return (SndReal)(DWORD)(((QWORD)S.ulTotalFrames << 16) / S.ulFrequency);
}

// Works on the raw record, so LoadResBinary can ask before anything has been converted.
UBOOL RPS2::IsResStreamed(const _tdstBlockResourceDisk* pDisk)
{
    return (DiskWord(pDisk, DISK_FLAGS) & BANK_FLAG_STREAMED) != 0;
}

INT RPS2::GetResNbChannels(const _tdstBlockResourceMem* pRes)
{
    if (!pRes)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid ressource.");
    else if (!IsSample(pRes))
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Resource is not a sample.");
    else
        return pRes->uRes.stSample.uwNbChannels;
    return 0;
}

UBOOL RPS2::IsResLooping(const _tdstBlockResourceMem* pRes)
{
    if (!pRes)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid ressource.");
    else if (!IsSample(pRes))
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Resource is not a sample.");
    else
        return (pRes->uRes.stSample.ulFlags & SND_SAMPLE_LOOPING) != 0;
    return 0;
}

// Decides between mixing in software and a hardware voice. A sample says so in its flags; themes,
// multitracks and silences are always handled by the tools.
UBOOL RPS2::IsResPlayedByTools(const _tdstBlockResourceMem* pRes)
{
    if (!pRes)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid block res mem pointer.");
        return 0;
    }
    if (pRes->eType == TYPE_SAMPLE)
        return (pRes->uRes.stSample.ulFlags & SND_SAMPLE_TOOLS) != 0;
    return pRes->eType == TYPE_THEME || pRes->eType == TYPE_MULTITRACK || pRes->eType == TYPE_SILENCE;
}

INT RPS2::GetNbHWVoice(const _tdstBlockResourceMem* pRes)
{
    if (!pRes)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid resource.");
        return 0;
    }
    return SndResNbChannels(pRes);
}

/*-----------------------------------------------------------------------------
	Mixing.
-----------------------------------------------------------------------------*/

void RPS2::GetDataSample(BYTE* pDest, unsigned int ulFrames)
{
    SND_ASSERT_MSG(!(reinterpret_cast<uintptr_t>(pDest) & 15), "Destination not aligned on 16 bytes.");
    const size_t Bytes = (size_t)ulFrames * m_ulFrameSize;
    if (!m_pChild)
    {
        std::memset(pDest, 0, Bytes);
        return;
    }
    // The child writes interleaved samples into the scratch area, because the block layout in
    // pDest can only be made from a finished block. ulFrames must not exceed what m_aScratch
    // holds.
    _SND_tdstToolBufferSample Buffer = {ulFrames, m_aScratch};
    unsigned int Filled = 0;
    const int Result = m_pChild->GetDataSample(&Buffer, &Filled, PtrToAddr32(this));
    switch (Result)
    {
    case C_TOOL_FAILED:
    case C_TOOL_PAUSED:
    case C_TOOL_DONE:
        // A failed, paused or finished child yields silence, so the ring never replays an old
        // block in its place.
        std::memset(pDest, 0, Bytes);
        break;
    case C_END_OF_STREAM:
    case BUFFER_INCOMPLETE:
        // A short block is padded with silence. With 100 of 256 frames filled, clearing starts at
        // sample 200, two per frame, and covers 156 * 4 = 624 bytes. The clamp keeps the
        // subtraction from wrapping if the child reports too many frames.
        Filled = Filled < ulFrames ? Filled : ulFrames;
        std::memset(m_aScratch + Filled * 2, 0, (ulFrames - Filled) * m_ulFrameSize);
        fn_vConvertLRto512LR(m_aScratch, ulFrames, pDest);
        break;
    case C_TOOL_OK:
    case C_IMMINENT_END_OF_STREAM:
        fn_vConvertLRto512LR(m_aScratch, ulFrames, pDest);
        break;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid return code.");
        break;
    }
}

void RPS2::UpdateBuffer()
{
    ssSndMVolMgr();
    // The low 24 bits of the status are the address the SPU is reading.
    const DWORD Read = (DWORD)sceSdRemote(1, SD_REMOTE_BlockTransStatus, 0) & 0xFFFFFF;
    if (Read == gs_ulPrevPosition)
        return;
    gs_ulPrevPosition = Read;
    const DWORD Start = m_ulIOPBuffAddr, End = m_ulIOPBuffAddr + m_ulIOPBufferSizeBytes;
    if (Read < Start || Read > End)
    {
        // Writing up to a cursor outside the ring would run past it.
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Invalid cursor position in renderer buffer.");
        return;
    }
    // The space from the write position round to the read cursor. With offsets from the ring's
    // start, writing at 102,400 and reading at 2,048 gives 115,712 + 2,048 - 102,400 = 15,360
    // bytes, or 15 blocks. Equal positions count as a whole free ring.
    DWORD Free = Read > m_ulIOPWriteAddr ? Read - m_ulIOPWriteAddr : m_ulIOPBufferSizeBytes + Read - m_ulIOPWriteAddr;
    // The last update's DMA may still be reading the EE buffer that is about to be overwritten.
    // Waiting also empties the queue, making room for the two sends below.
    fn_vWaitForLastIOPTransfers();
    DWORD Done = 0;
    // Only whole blocks are mixed, and a remainder waits for the next update. The EE buffer is as
    // large as the ring, so it holds even a full refill.
    while (Free >= RPS2_BLOCK_BYTES)
    {
        GetDataSample(m_ulEEBufferOut + Done, RPS2_BLOCK_FRAMES);
        Free -= RPS2_BLOCK_BYTES;
        Done += RPS2_BLOCK_BYTES;
    }
    auto Send = [](DWORD Dest, const BYTE* Src, DWORD Bytes) {
        if (Bytes && fn_ulSendToIOP(Dest, Src, Bytes) != Bytes)
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Error while transfering");
    };
    // A batch that would reach the end takes the other branch, so the write position never rests
    // on End.
    if (m_ulIOPWriteAddr + Done < End)
    {
        Send(m_ulIOPWriteAddr, m_ulEEBufferOut, Done);
        m_ulIOPWriteAddr += Done;
    }
    else
    {
        // Splits the batch at the ring's end. Continuing the example, 13,312 of the 15,360 bytes
        // fit, and the other 2,048 go to the start. When the batch ends exactly at the end, the
        // second piece is empty and Send skips it.
        const DWORD First = End - m_ulIOPWriteAddr;
        Send(m_ulIOPWriteAddr, m_ulEEBufferOut, First);
        m_ulIOPWriteAddr += First;
        SND_ASSERT_MSG(m_ulIOPWriteAddr == End, "Invalid write pos.");
        m_ulIOPWriteAddr = Start;
        Send(m_ulIOPWriteAddr, m_ulEEBufferOut + First, Done - First);
        m_ulIOPWriteAddr += Done - First;
    }
}

// Meant to be called often: it refills the ring only when RPS2_MIX_PERIOD has passed, and restarts
// the timer afterwards, so the period runs from the end of the mixing.
void SND_fn_vUpdateRenderer()
{
    TOOL_ENTER_CRITICAL();
    bool Updated = false;
    if (gs_lTimerId == SND_C_INVALID_VALUE)
        _snd_assert_message("gs_lTimerId", __FILE__, __LINE__, "Invalid timer handle.");
    else if (SND_fn_rGetCurrentTime(gs_lTimerId) >= RPS2_MIX_PERIOD)
    {
        if (gs_pPS2Renderer)
            gs_pPS2Renderer->UpdateBuffer();
        SND_fn_vResetTimer(gs_lTimerId);
        Updated = true;
    }
    TOOL_QUIT_CRITICAL();
    // Sent after the critical section is left, so the callbacks do not run with the lock held.
    if (Updated)
        SndManager::SendCallback();
}

int Create_RPS2(CRenderer** ppRenderer, const _SND_tdstToolFormat* pFormat, const _SND_tdstInitStruct* pInit)
{
    // The test for an existing renderer comes first, so a second call does not initialise the
    // hardware voices again.
    if (gs_pPS2Renderer || SND_fn_eInitSxdWave() != 1)
        return -1;
    if (!pInit || (pInit->lVSyncMode != 1 && pInit->lVSyncMode != 2))
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "OVIX engine cannot start, incorrect initialisation parameters.");
        return -1;
    }
    const _SND_tdstPCMFormat& F = pFormat->uFormat.stPCM;
    // Only 16-bit stereo at 48,000 Hz is accepted. The ring's size, the scratch indexing and the
    // block conversion all depend on it.
    if (pFormat->eFormatType != SND_E_FORMAT_PCM || F.uwNbBitsPerSample != 16 || F.uwNbChannels != 2 ||
        F.ulFrequency != 48000)
        return -1;
    RPS2* Renderer = new RPS2;
    if (!Renderer)
        return -1;
    // The constructor cannot return a failure, so m_bReady is checked here, before the renderer
    // becomes visible to the update.
    if (!Renderer->m_bReady || !Renderer->SetOutputFormat(pFormat))
    {
        delete Renderer;
        return -1;
    }
    gs_pPS2Renderer = Renderer;
    *ppRenderer = Renderer;
    return 0;
}

void Destroy_RPS2(CRenderer** ppRenderer)
{
    if (!ppRenderer || !*ppRenderer)
        return;
    // Deleting stops the SPU's loop and frees the timer while the hardware voice layer is still
    // up; that layer is shut down last.
    delete static_cast<RPS2*>(*ppRenderer);
    *ppRenderer = nullptr;
    gs_pPS2Renderer = nullptr;
    SND_fn_vDesInitSxdWave();
}
