/*
 * Keeps the settings that a sound project gives the engine and answers queries about them.
 * SND_fn_eInitEngineConf must run first, because the setters of the main record drop their value
 * until then; several values also carry a flag telling a given zero from one that was not set.
 * Multitrack channels and reverb presets are heap copies owned here, replaced as a whole by their
 * setters and released by SND_fn_vDesInitEngineConf. The default fades and the event name switch
 * are plain globals outside that life cycle. The remaining functions forward to other layers,
 * choosing banks or maps by the load mode.
 */
#include "sound/core/SndEngineConf.h"

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndBank.h"
#include "sound/core/SndMaps.h"
#include "sound/render/SndXdTool.h"

#include <cstring>

INT gs_eLoadProjectType = SND_E_LOAD_NONE;
char gs_szProjectName[SND_PROJECT_NAME] = "";

namespace
{

struct FDefaultFade
{
    SndReal rDuration;
    INT eType;
};

_SND_tdstEngineConf gs_stEngineConf;
// Gates the setters and asserting getters of gs_stEngineConf; the channel, preset and fade
// functions do not look at it.
UBOOL gs_bInitConfSet = 0;
_SND_tdstReverbPresetList gs_stReverbPresetList = {nullptr, 0};
// Owned array whose length is gs_lNbMTTChannel; the two change together, so loops over the count
// never meet a null array.
_SND_tdstMTTChannel* gs_pstMTTChannelArray = nullptr;
INT gs_lNbMTTChannel = 0;
UBOOL gs_bSupportEventNameInBinaryMode = 0;
// Zero until set, being static, and left alone by both init and de-init.
FDefaultFade gs_stIndexedFadeIn, gs_stIndexedFadeOut, gs_stFadeOut, gs_stEventFadeIn, gs_stEventFadeOut,
    gs_stEventFadeChangeVolume;

// Shared by the stream count and the prefetch length, since the length has no flag of its own and
// counts as given once the number of streams is.
const char NbStreamsFirst[] = "Init of NbStreams must be done before calling this function";

void FreeMTTChannels()
{
    // Each channel's volumes are released before the array that holds them, which would otherwise
    // take the only pointers to them along.
    for (INT i = 0; i < gs_lNbMTTChannel; i++)
        SND_fn_vDesInitMTTrackVolumeArraySxd(&gs_pstMTTChannelArray[i].stTrackVolume);
    SND_fn_vFreeSnd(gs_pstMTTChannelArray);
    gs_pstMTTChannelArray = nullptr;
    gs_lNbMTTChannel = 0;
}

void FreeReverbPresets()
{
    SND_fn_vFreeSnd(gs_stReverbPresetList.pstReverbPresetFirstElement);
    gs_stReverbPresetList = {nullptr, 0};
}

} // namespace

INT SND_fn_eInitEngineConf()
{
    // A repeated call keeps the values already set and still answers 1. Only a call after
    // SND_fn_vDesInitEngineConf clears the record.
    if (gs_bInitConfSet)
        return 1;
    // Also lowers the "given" flags, so values from an earlier project do not pass for current
    // ones.
    std::memset(&gs_stEngineConf, 0, sizeof(gs_stEngineConf));
    gs_bInitConfSet = 1;
    return 1;
}

void SND_fn_vDesInitEngineConf()
{
    // Both lists are released whatever the init flag says, as their setters work without it. The
    // main record keeps its bytes until the next init clears them.
    FreeMTTChannels();
    FreeReverbPresets();
    // The cluster list is never filled in this build: nothing to free.
    gs_bInitConfSet = 0;
}

const _SND_tdstEngineConf& SndEngineConf()
{
    return gs_stEngineConf;
}

UBOOL SndIsEngineConfSet()
{
    return gs_bInitConfSet;
}

// Setting the length alone does not make it readable: the getter also waits for
// SND_fn_vSetNumberOfStreams.
void SND_fn_vSetStreamingPrefetchBufferLength(SndReal rLength)
{
    if (gs_bInitConfSet)
        gs_stEngineConf.rStreamingPrefetchBufferLength = rLength;
}

SndReal SND_fn_rGetStreamingPrefetchBufferLength()
{
    if (gs_bInitConfSet && gs_stEngineConf.bNbStreamsGiven)
        return gs_stEngineConf.rStreamingPrefetchBufferLength;
    _snd_assert_message("gs_bInitConfSet", __FILE__, __LINE__, NbStreamsFirst);
    return 0;
}

void SND_fn_vSetNumberOfStreams(unsigned int ulCount)
{
    if (!gs_bInitConfSet)
        return;
    gs_stEngineConf.ulNbStreams = ulCount;
    // Lets a count of 0 be told from a count that was not set; the getter asserts only for the
    // second.
    gs_stEngineConf.bNbStreamsGiven = 1;
}

unsigned int SND_fn_ulGetNumberOfStreams()
{
    if (gs_bInitConfSet && gs_stEngineConf.bNbStreamsGiven)
        return gs_stEngineConf.ulNbStreams;
    _snd_assert_message("gs_bInitConfSet", __FILE__, __LINE__, NbStreamsFirst);
    return 0;
}

void SND_fn_vEnableReverb(UBOOL bEnable)
{
    if (!gs_bInitConfSet)
        return;
    gs_stEngineConf.bReverbEnabled = bEnable;
    // Needed because a disabled reverb and an unset one both read as 0.
    gs_stEngineConf.bReverbGiven = 1;
}

UBOOL SND_fn_bIsReverbEnabled()
{
    if (gs_bInitConfSet && gs_stEngineConf.bReverbGiven)
        return gs_stEngineConf.bReverbEnabled;
    _snd_assert_message("gs_bInitConfSet", __FILE__, __LINE__, "Init of Reverb must be done before calling this function");
    return 0;
}

void SND_fn_vSetNumberOfIOPStreamVoices(unsigned int ulCount)
{
    if (!gs_bInitConfSet)
        return;
    gs_stEngineConf.ulNbIOPStreamVoices = ulCount;
    gs_stEngineConf.bNbIOPStreamVoicesGiven = 1;
}

unsigned int SND_fn_ulGetNumberOfIOPStreamVoices()
{
    if (gs_bInitConfSet && gs_stEngineConf.bNbIOPStreamVoicesGiven)
        return gs_stEngineConf.ulNbIOPStreamVoices;
    _snd_assert_message("gs_bInitConfSet", __FILE__, __LINE__,
                        "Init of NbIOPStreamVoices must be done before calling this function");
    return 0;
}

// The argument is ignored: whatever size is passed, the same constant is recorded.
void SND_fn_vSetMaxIOPMemory(unsigned int)
{
    if (!gs_bInitConfSet)
        return;
    gs_stEngineConf.ulMaxIOPMemory = SND_MAX_IOP_MEMORY;
    gs_stEngineConf.bMaxIOPMemoryGiven = 1;
}

// Has no "given" flag, so 0 in the record can mean either unset or set to 0. The two stereo
// volumes below work the same way.
void SND_fn_vSetMaxNbHWStreams(unsigned int ulCount)
{
    if (gs_bInitConfSet)
        gs_stEngineConf.ulMaxNbHWStreams = ulCount;
}

void SND_fn_vSetXboxStereoFrontVolume(INT lVolume)
{
    if (gs_bInitConfSet)
        gs_stEngineConf.lStereoFrontVolume = lVolume;
}

void SND_fn_vSetXboxStereoRearVolume(INT lVolume)
{
    if (gs_bInitConfSet)
        gs_stEngineConf.lStereoRearVolume = lVolume;
}

void SND_fn_vSetMTTChannelIDList(const _SND_tdstMTTChannelIdList* pList)
{
    // The old channels go first; a failure below leaves the list empty.
    FreeMTTChannels();
    if (!pList || pList->lCount <= 0)
        return;
    // Filled through a local pointer and published only at the end, so the array and its count
    // change together.
    _SND_tdstMTTChannel* Channels =
        static_cast<_SND_tdstMTTChannel*>(SND_fn_pvMallocSnd(sizeof(_SND_tdstMTTChannel) * (unsigned)pList->lCount));
    if (!Channels)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Cannot allocate memory for MTT Channel ID List.");
        return;
    }
    for (INT i = 0; i < pList->lCount; i++)
    {
        _SND_tdstMTTChannel& C = Channels[i];
        // Zeroes the last byte of szName too, which the copy below relies on for its terminator.
        std::memset(&C, 0, sizeof(C));
        C.lId = pList->pstFirst[i].lId;
        // Copies 255 of the 256 characters, so a name that fills its whole field loses its last
        // character but stays terminated.
        std::memcpy(C.szName, pList->pstFirst[i].szName, SND_MTT_CHANNEL_NAME - 1);
        // Paired with the release call in FreeMTTChannels, which runs once for each channel.
        SND_fn_vInitMTTrackVolumeArraySxd(&C.stTrackVolume);
    }
    gs_pstMTTChannelArray = Channels;
    gs_lNbMTTChannel = pList->lCount;
}

// A linear search by id, not by index; with duplicate ids the first channel wins, and an unknown
// id gives null. The pointer leads into the engine's array, so it must not be kept across
// SND_fn_vSetMTTChannelIDList or SND_fn_vDesInitEngineConf.
_tdstMTTrackVolume* SND_fn_pstGetMTTrackVolume(INT lId)
{
    for (INT i = 0; i < gs_lNbMTTChannel; i++)
        if (gs_pstMTTChannelArray[i].lId == lId)
            return &gs_pstMTTChannelArray[i].stTrackVolume;
    return nullptr;
}

INT SndMTTChannelCount()
{
    return gs_lNbMTTChannel;
}

void SND_fn_vSetReverbPresetList(const _SND_tdstReverbPresetList* pList)
{
    // Happens before pList is read, so pList must not be the list returned by
    // SND_fn_pstGetReverbPresetList, which is emptied here. Any failure below leaves the engine
    // without presets.
    FreeReverbPresets();
    if (!pList || !pList->pstReverbPresetFirstElement || !pList->ulNbReverbPresets)
    {
        SND_ASSERT_MSG(pList && pList->ulNbReverbPresets > 0, "Reverb preset list should be valid.");
        SND_ASSERT_MSG(pList && pList->pstReverbPresetFirstElement, "Reverb preset list should be valid.");
        return;
    }
    // Computed in 64 bits because 32 would wrap: 214748365 presets need 4294967300 bytes, which
    // would become 4. That count is refused below, while 214748364 presets, 4294967280 bytes,
    // still pass the test.
    const QWORD Bytes = (QWORD)pList->ulNbReverbPresets * SND_REVERB_PRESET_SIZE;
    // A size over 32 bits becomes a null copy and so takes the same exit as a failed allocation.
    BYTE* Copy = Bytes <= 0xFFFFFFFFu ? static_cast<BYTE*>(SND_fn_pvMallocSnd((unsigned int)Bytes)) : nullptr;
    if (!Copy)
        return;
    std::memcpy(Copy, pList->pstReverbPresetFirstElement, (size_t)Bytes);
    gs_stReverbPresetList = {Copy, pList->ulNbReverbPresets};
}

// The answer itself is not null; an empty list shows as a null first element and a count of 0. The
// element pointer is good only until the presets are next set or freed.
const _SND_tdstReverbPresetList* SND_fn_pstGetReverbPresetList()
{
    return &gs_stReverbPresetList;
}

void SND_fn_vSupportEventNameInBinaryMode(UBOOL bSupport)
{
    gs_bSupportEventNameInBinaryMode = bSupport;
}

UBOOL SND_fn_bIsEventNameInBinaryModeEnabled()
{
    return gs_bSupportEventNameInBinaryMode;
}

// These fade accessors need no init and do not assert: a value that was not set reads as 0.
// Duration and type are stored separately, so a new fade takes two calls.
void SND_fn_vSetDefaultIndexedFadeInDur(SndReal rDuration) { gs_stIndexedFadeIn.rDuration = rDuration; }
void SND_fn_vSetDefaultTypeOfIndFadeIn(INT eType) { gs_stIndexedFadeIn.eType = eType; }
SndReal SND_fn_rGetDefaultIndexedFadeInDur() { return gs_stIndexedFadeIn.rDuration; }
INT SND_fn_eGetDefaultIndexedFadeInType() { return gs_stIndexedFadeIn.eType; }
void SND_fn_vSetDefaultIndexedFadeOutDur(SndReal rDuration) { gs_stIndexedFadeOut.rDuration = rDuration; }
void SND_fn_vSetDefaultTypeOfIndFadeOut(INT eType) { gs_stIndexedFadeOut.eType = eType; }
SndReal SND_fn_rGetDefaultIndexedFadeOutDur() { return gs_stIndexedFadeOut.rDuration; }
INT SND_fn_eGetDefaultIndexedFadeOutType() { return gs_stIndexedFadeOut.eType; }
void SND_fn_vSetDefaultFadeOutDur(SndReal rDuration) { gs_stFadeOut.rDuration = rDuration; }
void SND_fn_vSetDefaultTypeOfFadeOut(INT eType) { gs_stFadeOut.eType = eType; }
void SND_fn_vSetDefaultEventFadeInDur(SndReal rDuration) { gs_stEventFadeIn.rDuration = rDuration; }
void SND_fn_vSetDefaultTypeOfEvtFadeIn(INT eType) { gs_stEventFadeIn.eType = eType; }
SndReal SND_fn_rGetDefaultEventFadeInDur() { return gs_stEventFadeIn.rDuration; }
INT SND_fn_eGetDefaultEventFadeInType() { return gs_stEventFadeIn.eType; }
void SND_fn_vSetDefaultEventFadeOutDur(SndReal rDuration) { gs_stEventFadeOut.rDuration = rDuration; }
void SND_fn_vSetDefaultTypeOfEvtFadeOut(INT eType) { gs_stEventFadeOut.eType = eType; }
SndReal SND_fn_rGetDefaultEventFadeOutDur() { return gs_stEventFadeOut.rDuration; }
INT SND_fn_eGetDefaultEventFadeOutType() { return gs_stEventFadeOut.eType; }
void SND_fn_vSetDefaultEventFadeChangeVolumeDur(SndReal rDuration) { gs_stEventFadeChangeVolume.rDuration = rDuration; }
void SND_fn_vSetDefaultTypeOfEvtFadeChangeVolume(INT eType) { gs_stEventFadeChangeVolume.eType = eType; }
SndReal SND_fn_rGetDefaultEventFadeChangeVolumeDur() { return gs_stEventFadeChangeVolume.rDuration; }
INT SND_fn_eGetDefaultEventFadeChangeVolumeType() { return gs_stEventFadeChangeVolume.eType; }

// Points at the shared buffer itself, so the text changes when the project name does; it starts
// out empty.
const char* SND_fn_cGetProjectName()
{
    return gs_szProjectName;
}

INT SND_fn_eInitSoundMemoryAllocator(_tdstSoundMemoryAllocator* pAllocator)
{
    return SND_fn_eInitSoundMemoryAllocatorSxd(pAllocator);
}

UBOOL SND_fn_bGetPlatformChar(char* pChar)
{
    *pChar = '1';
    return 1;
}

// The load mode decides how lReference is looked up, so the same number is handed to either the
// bank or the map lookup. The case before any load is kept apart from an invalid mode only to give
// a clearer error; both answer null. lReference is passed on unchecked.
void* SND_fn_pGetBinRes(INT lReference)
{
    switch (gs_eLoadProjectType)
    {
    case SND_E_LOAD_NONE:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot get binary resource, project has not been initialized yet.");
        return nullptr;
    case SND_E_LOAD_BANK:
        return SND_fn_pGetBinRes_Bank(lReference);
    case SND_E_LOAD_MAP:
        return SND_fn_pGetBinRes_Map(lReference);
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot get binary resource, load mode is not valid.");
        return nullptr;
    }
}

// Follows the same choice as SND_fn_pGetBinRes, for events; a new load mode has to be added to
// both switches.
void* SND_fn_pGetBinEvent(INT lReference)
{
    switch (gs_eLoadProjectType)
    {
    case SND_E_LOAD_NONE:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot get binary event, project has not been initialized yet.");
        return nullptr;
    case SND_E_LOAD_BANK:
        return SND_fn_pGetBinEvent_Bank(lReference);
    case SND_E_LOAD_MAP:
        return SND_fn_pGetBinEvent_Map(lReference);
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot get binary event, load mode is not valid.");
        return nullptr;
    }
}

UBOOL SND_bSetAudioMode(INT eMode)
{
    return SND_bSetAudioModeSnd(eMode);
}

INT SND_tdeGetAudioMode()
{
    return SND_tdeGetAudioModeSnd();
}
