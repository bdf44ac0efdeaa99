// Composite resources, played by the play layer itself: random (one element
// chosen by weight, or nothing), switch (the element matching a switch value
// of the object), sequence (elements one after another with an optional
// looped section) and multilayer (all layers together, each shaped by curves
// driven by the object's multilayer parameters). Elements play through the
// play layer again, so composites nest. Each player answers its own voice
// record's address as the player voice.
#pragma once

#include <cstdint>

#include "sound/core/SndTypes.h"

struct _SoundParam;
struct _MultiLayerParam;
struct _tdstBlockResourceMem;
struct _tdstBlockResourceDisk;

// A table of ulCount entries of T at ulOffset inside the extra data (pBase,
// ulBaseSize bytes); null when it does not lie inside it or is not
// word-aligned.
template <typename T> T* SndTableInExtra(char* pBase, DWORD ulBaseSize, DWORD ulOffset, DWORD ulCount)
{
    if (!pBase || (ulOffset & 3) || (reinterpret_cast<uintptr_t>(pBase) & 3))
        return nullptr;
    const unsigned long long End = (unsigned long long)ulOffset + (unsigned long long)ulCount * sizeof(T);
    if (End > ulBaseSize)
        return nullptr;
    return reinterpret_cast<T*>(pBase + ulOffset);
}
// A resource reference of the data resolved to the loaded record's 32-bit
// address (0: none).
DWORD SndResolveResourceReference(DWORD ulReference);

// The loaders: element tables are offsets and counts into the extra data
// block (pBase, ulBaseSize bytes); a table outside it fails the load.
UBOOL SND_fn_bLoadResBinaryRandom(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                                  DWORD ulBaseSize);
UBOOL SND_fn_bLoadResBinarySwitch(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                                  DWORD ulBaseSize);
UBOOL SND_fn_bLoadResBinarySeq(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                               DWORD ulBaseSize);
UBOOL SND_fn_bLoadResBinaryMultiLayer(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                                      DWORD ulBaseSize);

// Random.
INT SND_fn_tdGetEffectiveResourceRandom(_tdstBlockResourceMem* pRes); // element index, -1 nothing
// The choice for a random value r in [0, 1.0) (the one the above draws).
INT fn_lChooseRandomElement(_tdstBlockResourceMem* pRes, SndReal r);
INT SND_fn_lPlayRandom(INT lChannelVoice, _tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio,
                       _MultiLayerParam* pML);
UBOOL SND_fn_bSetParamRandom(INT hVoice, _SoundParam* pPar, _MultiLayerParam* pML);
UBOOL SND_fn_bTestIsPlayingRandom(INT hVoice);
void SND_fn_vStopRandom(INT hVoice);
void SND_fn_vPauseRandom(INT hVoice);
void SND_fn_vResumeRandom(INT hVoice);
SndReal SND_fn_rGetPosRandom(INT hVoice);
SndReal SND_fn_rGetLengthRandom(const _tdstBlockResourceMem* pRes);

// Switch.
_tdstBlockResourceMem* SND_fn_tdGetEffectiveResourceSwitch(_tdstBlockResourceMem* pRes, const _SoundParam* pPar,
                                                           SndReal* prVolume);
INT SND_fn_lPlaySwitch(INT lChannelVoice, _tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio,
                       _MultiLayerParam* pML);
UBOOL SND_fn_bSetParamSwitch(INT hVoice, _SoundParam* pPar, _MultiLayerParam* pML);
UBOOL SND_fn_bTestIsPlayingSwitch(INT hVoice);
void SND_fn_vStopSwitch(INT hVoice);
void SND_fn_vPauseSwitch(INT hVoice);
void SND_fn_vResumeSwitch(INT hVoice);
SndReal SND_fn_rGetPosSwitch(INT hVoice);
SndReal SND_fn_rGetLengthSwitch(const _tdstBlockResourceMem* pRes);

// Sequence.
void SND_fn_vInitSeq();
void SND_fn_vDesInitSeq();
INT SND_fn_lPlaySeq(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio);
UBOOL SND_fn_bSetParamSeq(INT hVoice, _SoundParam* pPar, _MultiLayerParam* pML);
UBOOL SND_fn_bTestIsPlayingSeq(INT hVoice);
void SND_fn_vStopSeq(INT hVoice);
void SND_fn_vPauseSeq(INT hVoice);
void SND_fn_vResumeSeq(INT hVoice);
SndReal SND_fn_rGetPosSeq(INT hVoice);
SndReal SND_fn_rGetLengthSeq(const _tdstBlockResourceMem* pRes);

// Multilayer.
INT SND_fn_lPlayMultiLayer(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio, _MultiLayerParam* pML);
UBOOL SND_fn_bSetParamMultiLayer(INT hVoice, _SoundParam* pPar, _MultiLayerParam* pML);
UBOOL SND_fn_bTestIsPlayingMultiLayer(INT hVoice);
void SND_fn_vStopMultiLayer(INT hVoice);
void SND_fn_vPauseMultiLayer(INT hVoice);
void SND_fn_vResumeMultiLayer(INT hVoice);
SndReal SND_fn_rGetPosMultiLayer(INT hVoice);
SndReal SND_fn_rGetLengthMultiLayer(const _tdstBlockResourceMem* pRes);
