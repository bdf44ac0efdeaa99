/*
 * Keeps a linked list of voice records and turns calls on them into requests for the IOP module. A
 * voice's handle is the 32-bit address of its record, and the module names voices by the same
 * number in its reports. Calls push requests on a shared stack; SynchroVoices sends the stack,
 * then marks ended voices and stores positions. Ended records stay until a test, parameter or stop
 * call on the handle frees them. SND_fn_eInitSxdWave must come first; g_bInitSoundDone tells
 * whether it has.
 */
#include "sound/render/SndSxdWave.h"

#include "console/Addr32.h"
#include "console/IopProtocol.h"
#include "platform/IopLink.h"
#include "sound/core/Snd3D.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndVolume.h"
#include "sound/render/RPS2.h"
#include "sound/render/SndIOPLink.h"
#include "sound/render/SndRequestStack.h"
#include "sound/render/SndSoundMemory.h"

#include <cstdio>
#include <cstring>

BYTE g_ePositionFormatForRenderer = SND_POSITION_FORMAT_PAN;

// The first number of a row is the id that SND_fn_pstMyGetReverbPresetFromId searches for; the row
// is sent whole, id included, in the set-effect request.
const INT sReverbPresetList[SND_REVERB_PRESETS][5] = {
    {20, 5, 7000, 0, 0},  {32, 5, 8000, 0, 0},  {57, 2, 13000, 0, 0}, {29, 4, 7000, 0, 0},
    {47, 2, 13000, 0, 0}, {48, 5, 7000, 0, 0},  {49, 2, 13000, 0, 0}, {50, 1, 12000, 0, 0},
    {51, 4, 2000, 0, 0},  {53, 4, 4000, 0, 0},  {5, 1, 13000, 0, 0},
};

namespace
{

enum
{
    gs_ulEEInvalidVoiceArray = SNDREPLY_Status,
    LINEAR_MAX = 16383,
};

struct
{
    _EEVOICE* pHead;
    _EEVOICE* pTail;
    INT lCount;
} g_VoiceList = {nullptr, nullptr, 0};

BYTE* gs_pstEEInvalidVoiceArray = nullptr;

_EEVOICE* Voice(INT hVoice)
{
    // Both -1, the failed-play result, and 0 mean no voice; other values give a bare address that
    // may belong to a record already freed.
    return hVoice == -1 || hVoice == 0 ? nullptr : Addr32ToPtr<_EEVOICE>((DWORD)hVoice);
}

// Compares addresses without reading V, so it can be asked about a handle whose record is gone.
bool InList(const _EEVOICE* V)
{
    for (const _EEVOICE* p = g_VoiceList.pHead; p; p = p->pNext)
        if (p == V)
            return true;
    return false;
}

// Frees the record as well, so V and its pNext must not be read afterwards; where a neighbour is
// missing, the list's head or tail moves instead.
void Unlink(_EEVOICE* V)
{
    (V->pPrev ? V->pPrev->pNext : g_VoiceList.pHead) = V->pNext;
    (V->pNext ? V->pNext->pPrev : g_VoiceList.pTail) = V->pPrev;
    g_VoiceList.lCount--;
    SndFreeKeptRecord(V);
}

// Only handles of live voices are acted on: a stale one is reported.
_EEVOICE* LiveVoice(INT hVoice)
{
    _EEVOICE* V = Voice(hVoice);
    if (!V || !InList(V))
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Voice is not valid.");
        return nullptr;
    }
    return V;
}

void PushVoiceRequest(_tdeRequestTypes eType, const _EEVOICE* V)
{
    BYTE Args[4];
    appPutLE32(Args, PtrToAddr32(V));
    SND_fn_vPushRequest(eType, Args, 4);
}

SndReal NotBelowSilence(SndReal r)
{
    return r < C_SOUNDVOL_MINI_DB ? C_SOUNDVOL_MINI_DB : r;
}

// Left, right and pitch of a voice for its parameters.
void fn_vConvertDolbyParam(_EEVOICE* V, const _SoundParam* pParam, INT Out[3])
{
    INT eFormat = g_ePositionFormatForRenderer;
    // The Dolby angle needs a position, so a sound flagged as having none is mixed by pan even
    // when the renderer works in Dolby.
    if (eFormat == SND_POSITION_FORMAT_DOLBY && (pParam->iFlags & C_SOUNDPARAM_NO_POSITION))
        eFormat = SND_POSITION_FORMAT_PAN;
    _PrivateSoundParam Private = {};
    SND_fn_vSndParToPrivSndPar(pParam, &Private, eFormat == SND_POSITION_FORMAT_DOLBY ? SND_E_CONV_ANGLE : SND_E_CONV_PAN);
    BYTE ucPan = Private.ucPan;
    // Audio mode 0 and force-centred voices switch to pan after the conversion: volume and pitch
    // stay as converted, and the side becomes the centre.
    if (SND_tdeGetAudioMode() == 0 || V->bForceCentre)
    {
        eFormat = SND_POSITION_FORMAT_PAN;
        ucPan = C_SOUNDPAN_CENTER;
    }
    Out[0] = Out[1] = 0;
    if (eFormat == SND_POSITION_FORMAT_DOLBY)
    {
        // The voice's previous angle goes into the computation and the result is kept for the next
        // call; a new voice starts from 0.
        V->lDolbyAngle = SND_fn_lSoundAngleToDolbyAngle(V->lDolbyAngle, Private.lAngle);
        const INT Gain = SND_fn_lConvertDb2LinearVolume(NotBelowSilence(V->lVolume + Private.rVolume), 15);
        Out[0] = (INT)(SND_fn_fGetDolbyLtCoef(V->lDolbyAngle) * (FLOAT)Gain) & 0x7FFF;
        Out[1] = (INT)(SND_fn_fGetDolbyRtCoef(V->lDolbyAngle) * (FLOAT)Gain) & 0x7FFF;
    }
    else if (eFormat == SND_POSITION_FORMAT_PAN)
    {
        SndReal Left = 0, Right = 0;
        SND_fn_vVolPanToVolLR(V->lVolume, ucPan, V->ulNbChannels == 1, &Left, &Right);
        const INT l = SND_fn_lConvertDb2LinearVolume(NotBelowSilence(Left + Private.rVolume), 15);
        const INT r = SND_fn_lConvertDb2LinearVolume(NotBelowSilence(Right + Private.rVolume), 15);
        // Pan levels are capped at 16383: a converted 20000 goes out as 16383.
        Out[0] = l > LINEAR_MAX ? LINEAR_MAX : l;
        Out[1] = r > LINEAR_MAX ? LINEAR_MAX : r;
    }
    else
        SND_fn_vDisplayError(SND_ERR_REQUEST, "fn_vConvertDolbyParam : AudioMode not supported!");
    Out[2] = Private.rPitch;
}

void SynchroVoices();

} // namespace

INT SndSxdWaveVoiceCount()
{
    return g_VoiceList.lCount;
}

INT SND_fn_eInitSxdWave()
{
    if (g_bInitSoundDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Sound engine already initialised.");
        return 1;
    }
    gs_pstEEInvalidVoiceArray = static_cast<BYTE*>(SND_fn_pvMallocSndAligned(gs_ulEEInvalidVoiceArray, 16));
    if (!gs_pstEEInvalidVoiceArray)
        return 0;
    g_VoiceList = {nullptr, nullptr, 0};
    SND_fn_vInitFastIOPMem();
    g_bInitSoundDone = 1;
    SND_fn_bInitStack();
    return 1;
}

void SND_fn_vDesInitSxdWave()
{
    if (!g_bInitSoundDone)
        return;
    // The last synchronisation needs both the status block and the init flag, so it comes before
    // either is dropped; it also sends the requests still on the stack.
    SynchroVoices();
    while (g_VoiceList.pHead)
        Unlink(g_VoiceList.pHead);
    SND_fn_vFreeSndAligned(gs_pstEEInvalidVoiceArray);
    gs_pstEEInvalidVoiceArray = nullptr;
    SND_fn_vDesInitStack();
    SND_fn_iIOPCommandRPC(SNDCMD_DesInit, nullptr, 0, nullptr, 0);
    SND_fn_vDesInitFastIOPMem();
    SND_fn_vDesInitSPUMem();
    SND_fn_vDesInitIOPMem();
    g_bInitSoundDone = 0;
}

// Sends three words: whether reverb is both given and enabled, the biggest reverb type, and the
// number of IOP stream voices, 0 when the configuration gives none. A failed reverb set-up stops
// it before anything is sent.
INT SND_fn_ePostInitEngineConfSxdWave()
{
    if (SND_fn_eInitSpuReverb() != 1)
        return 0;
    // Blocks crossing the link lie in the program's low memory.
    alignas(16) static BYTE Send[SNDSEND_PostInitConf];
    std::memset(Send, 0, sizeof(Send));
    const _SND_tdstEngineConf& Conf = SndEngineConf();
    appPutLE32(Send, Conf.bReverbGiven && Conf.bReverbEnabled ? 1 : 0);
    appPutLE32(Send + 4, (DWORD)SND_fn_lGetSpuBiggestReverb());
    appPutLE32(Send + 8, Conf.bNbIOPStreamVoicesGiven ? Conf.ulNbIOPStreamVoices : 0);
    SND_fn_iIOPCommandRPC(SNDCMD_PostInitConf, Send, sizeof(Send), nullptr, 0);
    return 1;
}

void SND_fn_vPostDesInitEngineConfSxdWave()
{
    SND_fn_iIOPCommandRPC(SNDCMD_PostDesInitConf, nullptr, 0, nullptr, 0);
}

INT SND_fn_eInitSoundMemoryAllocatorSxdWave(_tdstSoundMemoryAllocator* pAllocator)
{
    if (SND_fn_eInitSPUMem(pAllocator) != 1)
        return 0;
    SND_fn_eInitIOPMem(pAllocator);
    return 1;
}

// Builds the record, appends it to the list and queues a 40-byte play request, which reaches the
// module when the stack is sent. Returns the record's address as the handle, or -1.
INT SND_fn_lPlaySxdWave(const _tdstBlockResourceMem* pResource, const _SoundParam* pParam)
{
    if (!g_bInitSoundDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot play sound: sound engine is not initialised.");
        return -1;
    }
    if (!pResource || !pResource->bIsLoaded)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Resource is not loaded.");
        return -1;
    }
    if (!pParam)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Sound parameter should be valid.");
        return -1;
    }
    _EEVOICE* V = static_cast<_EEVOICE*>(SND_fn_pvMallocSndKept(SndKeptBlocksOf<_EEVOICE>()));
    if (!V)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Cannot play sound: memory allocation failed.");
        return -1;
    }
    if (InList(V))
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot play sound: two voices have the same voice id.");
    const _tdstSampleResMem& S = pResource->uRes.stSample;
    std::memset(V, 0, sizeof(*V));
    V->bPlaying = 1;
    V->bJustStarted = 1;
    V->lVolume = pResource->rVolume;
    V->ulNbChannels = S.uwNbChannels;
    // A positioned sound with two or more channels is played centred unless its sample is flagged
    // otherwise; a sound with no position keeps its own pan.
    V->bForceCentre = !(pParam->iFlags & C_SOUNDPARAM_NO_POSITION) && S.uwNbChannels >= 2 &&
                      !(S.ulFlags & SND_SAMPLE_NOT_CENTRED);
    V->pPrev = g_VoiceList.pTail;
    (g_VoiceList.pTail ? g_VoiceList.pTail->pNext : g_VoiceList.pHead) = V;
    g_VoiceList.pTail = V;
    g_VoiceList.lCount++;
    V->pList = &g_VoiceList;

    INT Levels[3];
    fn_vConvertDolbyParam(V, pParam, Levels);
    BYTE Args[40] = {};
    appPutLE32(Args + SNDPLAY_VoiceId, PtrToAddr32(V));
    // Bits 0, 1 and 2 are looping, module and IOP stream: a looping streamed sample without the
    // module flag sends 1 + 4 = 5.
    appPutLE32(Args + SNDPLAY_Flags, ((S.ulFlags & SND_SAMPLE_LOOPING) ? 1u : 0u) |
                                         ((S.ulFlags & SND_SAMPLE_MODULE_FLAG) ? 2u : 0u) |
                                         ((S.ulFlags & SND_SAMPLE_IOP_STREAM) ? 4u : 0u));
    appPutLE32(Args + SNDPLAY_Module0, S.aulModuleWords[0]);
    appPutLE32(Args + SNDPLAY_NbChannels, S.uwNbChannels);
    appPutLE32(Args + SNDPLAY_Module1, S.aulModuleWords[1]);
    appPutLE32(Args + SNDPLAY_Module2, S.aulModuleWords[2]);
    // A streamed sample holds its file's name where a loaded one holds its
    // data: it has no data address.
    appPutLE32(Args + SNDPLAY_DataAddr,
               !S.stSource.bStream && S.stSource.pvData ? PtrToAddr32(S.stSource.pvData) : 0);
    appPutLE32(Args + SNDPLAY_VolLeft, (DWORD)Levels[0]);
    appPutLE32(Args + SNDPLAY_VolRight, (DWORD)Levels[1]);
    appPutLE32(Args + SNDPLAY_Pitch, (DWORD)Levels[2]);
    SND_fn_vPushRequest(E_REQUEST_PLAY, Args, sizeof(Args));
    return (INT)PtrToAddr32(V);
}

// Returns 0 once the voice is stale or has ended, and in the second case frees the record, so the
// handle is dead from then on. A null pParam is reported but returns 1, as the voice is still
// playing.
UBOOL SND_fn_bSetParamSxdWave(INT hVoice, const _SoundParam* pParam)
{
    _EEVOICE* V = LiveVoice(hVoice);
    if (!V)
        return 0;
    if (!V->bPlaying)
    {
        Unlink(V);
        return 0;
    }
    if (!pParam)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Sound parameter should be valid.");
        return 1;
    }
    INT Levels[3];
    fn_vConvertDolbyParam(V, pParam, Levels);
    BYTE Args[16];
    appPutLE32(Args, PtrToAddr32(V));
    for (INT i = 0; i < 3; i++)
        appPutLE32(Args + 4 + i * 4, (DWORD)Levels[i]);
    SND_fn_vPushRequest(E_REQUEST_SET_PARAM, Args, sizeof(Args));
    return 1;
}

// The answer comes from the last synchronisation, not from the module directly; an ended voice is
// freed here, so a caller that gets 0 must drop the handle.
UBOOL SND_fn_bTestIsPlayingSxdWave(INT hVoice)
{
    _EEVOICE* V = LiveVoice(hVoice);
    if (!V)
        return 0;
    if (!V->bPlaying)
    {
        Unlink(V);
        return 0;
    }
    PushVoiceRequest(E_REQUEST_TEST_IS_PLAYING, V);
    return 1;
}

void SND_fn_vStopSxdWave(INT hVoice)
{
    if (!g_bInitSoundDone)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot stop sound, sound engine is not initialised.");
    _EEVOICE* V = LiveVoice(hVoice);
    if (!V)
        return;
    // The request carries the record's address, so it is built before Unlink gives the record up.
    PushVoiceRequest(E_REQUEST_STOP, V);
    Unlink(V);
}

void SND_fn_vPauseSxdWave(INT hVoice)
{
    if (_EEVOICE* V = LiveVoice(hVoice))
        PushVoiceRequest(E_REQUEST_PAUSE, V);
}

void SND_fn_vResumeSxdWave(INT hVoice)
{
    if (_EEVOICE* V = LiveVoice(hVoice))
        PushVoiceRequest(E_REQUEST_RESUME, V);
}

SndReal SND_fn_rGetPosSxdWave(INT hVoice)
{
    _EEVOICE* V = LiveVoice(hVoice);
    if (!V)
        return 0;
    // The module is asked once per voice; this and later calls return the position last stored by
    // SynchroVoices, 0 until a report has come in.
    if (!V->bPosRequested)
    {
        PushVoiceRequest(E_REQUEST_GET_POS, V);
        V->bPosRequested = 1;
    }
    return V->rPosition;
}

const INT* SND_fn_pstMyGetReverbPresetFromId(INT lId)
{
    for (const auto& Preset : sReverbPresetList)
        if (Preset[0] == lId)
            return Preset;
    return nullptr;
}

void SND_fn_vSetEffectSxdWave(INT lEffect)
{
    // Effect 0 skips the search and sends 24 zero bytes; effect 57 sends 57, 57, 2, 13000, 0, 0,
    // since the preset row repeats its id. Negative or unknown ids are refused.
    const INT* Preset = lEffect > 0 ? SND_fn_pstMyGetReverbPresetFromId(lEffect) : nullptr;
    if (lEffect != 0)
        std::printf("### Set effect 0x%x\n", (unsigned)lEffect);
    if (lEffect != 0 && !Preset)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid Reverb Effect ID.\n");
        return;
    }
    BYTE Args[24] = {};
    appPutLE32(Args, (DWORD)lEffect);
    for (INT i = 0; Preset && i < 5; i++)
        appPutLE32(Args + 4 + i * 4, (DWORD)Preset[i]);
    SND_fn_vPushRequest(E_REQUEST_SET_EFFECT, Args, sizeof(Args));
}

INT SND_fn_lGetNbVoiceWishedSxdWave()
{
    alignas(16) static BYTE Reply[SNDREPLY_GetNbVoices];
    std::memset(Reply, 0, sizeof(Reply));
    if (SND_fn_iIOPCommandRPC(SNDCMD_GetNbVoices, nullptr, 0, Reply, sizeof(Reply)) != 0)
        return 0;
    return (INT)appGetLE32(Reply);
}

void SND_fn_vSetPosFormatUsedByRenderer(INT ePositionFormat)
{
    g_ePositionFormatForRenderer = (BYTE)ePositionFormat;
}

namespace
{
// Steps 2 and 3 of the frame: the stack out, the module's report applied.
void SynchroVoices()
{
    if (!g_bInitSoundDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot update voices status, sound engine is not initialised.");
        return;
    }
    if (!gs_pstEEInvalidVoiceArray)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid EE invalid voice array.");
        return;
    }
    BYTE* Status = gs_pstEEInvalidVoiceArray;
    // Zeroed first: a report left unfilled then reads as no ended voice and no position.
    std::memset(Status, 0, gs_ulEEInvalidVoiceArray);
    SND_fn_vSendStackToIOP(Status);
    DWORD NbEnded = appGetLE32(Status + SNDSTATUS_NbEnded);
    // The count comes from the other processor, so it is bounded before it is used to index the
    // block.
    if (NbEnded > SNDSTATUS_MaxEnded)
        NbEnded = SNDSTATUS_MaxEnded;
    for (_EEVOICE* V = g_VoiceList.pHead; V; V = V->pNext)
    {
        const DWORD Id = PtrToAddr32(V);
        // An id is a record's address, which an earlier voice may have had, so the ended list is
        // ignored at a voice's first synchronisation. Records are marked but stay linked, since
        // unlinking would free V before its pNext is read.
        for (DWORD i = 0; i < NbEnded && !V->bJustStarted; i++)
            if (appGetLE32(Status + SNDSTATUS_Ended + i * 4) == Id)
                V->bPlaying = 0;
        V->bJustStarted = 0;
        for (INT i = 0; i < SNDSTATUS_MaxPositions; i++)
        {
            // Positions are pairs of id and value, 8 bytes each; an id of 0 ends the list.
            const DWORD PosId = appGetLE32(Status + SNDSTATUS_Positions + i * 8);
            if (PosId == 0)
                break;
            if (PosId == Id)
            {
                V->rPosition = (SndReal)appGetLE32(Status + SNDSTATUS_Positions + i * 8 + 4);
                break;
            }
        }
    }
}
} // namespace

void SND_fn_vSynchroSxdWave()
{
    if (!g_MovPlaying)
        SND_fn_vUpdateRenderer();
    SynchroVoices();
}
