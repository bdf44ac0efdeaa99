// Sound object types, object volumes and volume lines. The game describes
// every sound source as an object (an id it chooses) of an object type; the
// type's callbacks tell the engine, every frame, where the object is, how it
// moves, its switch values and multilayer parameters, whether it hears
// through a micro and its roll-off. Each type carries a volume with timed
// fades, per-object volumes with timed fades and optionally a volume line.
#pragma once

#include "sound/core/Snd3D.h"

struct _SND_tdstBlockEvent;

typedef void (*SND_td_pfn_vRetObjectSoundVector)(INT lObject, _SND_tdstVectorFloat* pOut);
typedef void (*SND_td_pfn_vRetObjectSoundExtraCoef)(INT lObject, const _SND_tdstBlockEvent* pEvent, FLOAT* pPitch,
                                                    FLOAT* pPan, FLOAT* pVolume);
typedef INT (*SND_td_pfn_lRetObjectSoundSwitch)(INT lObject, INT lSwitchType);
// (object, parameter index 0..31, kind: 0 value, 1 flag) -> value, -1 invalid.
typedef INT (*SND_td_pfn_lRetObjectSoundMultiLayer)(INT lObject, INT lIndex, INT lKind);
typedef UBOOL (*SND_td_pfn_bRetObjectSoundMicroLink)(INT lObject, INT hMicro);
typedef UBOOL (*SND_td_pfn_bRetObjectSoundRollOff)(INT lObject, _SND_tdstRollOffParam* pOut);
typedef void (*SND_td_pfn_vRetObjectSoundInfo)(INT lObject, char* szBuffer, INT lSize);
typedef void (*SND_td_pfn_vRetChannelSoundVector)(INT lObject, INT lChannel, _SND_tdstVectorFloat* pOut);
typedef UBOOL (*SND_td_pfn_bRetChannelSoundActive)(INT lObject, INT lChannel);

// The nine object callbacks; null entries take the defaults.
struct _SND_tdstAllRetSoundObject
{
    SND_td_pfn_vRetObjectSoundVector pfnPosition;
    SND_td_pfn_vRetObjectSoundVector pfnSpeed;
    SND_td_pfn_vRetObjectSoundExtraCoef pfnExtraCoef;
    SND_td_pfn_lRetObjectSoundSwitch pfnSwitch;
    SND_td_pfn_lRetObjectSoundMultiLayer pfnMultiLayer;
    SND_td_pfn_bRetObjectSoundMicroLink pfnMicroLink;
    SND_td_pfn_vRetObjectSoundVector apfnAxis[3];
};

struct _SND_tdstChannelSoundInfos
{
    SND_td_pfn_vRetChannelSoundVector pfnPosition;
    SND_td_pfn_vRetChannelSoundVector pfnSpeed;
    SND_td_pfn_bRetChannelSoundActive pfnActive;
    INT bAbsolute;
};

// A volume with its timed fade.
struct _SND_tdstVolumeFade
{
    SndReal rStartVolume;
    SndReal rTargetVolume;
    BYTE ucFadeState; // 0 none, 1 rising, 2 falling
    INT lFadeTimer;   // -2 none
    SndReal rFadeDuration;
    SndReal rTimeOffset;
    INT eFadeType;
};

struct _SND_tdstObjectVolume
{
    INT lObject;
    _SND_tdstVolumeFade stFade;
    _SND_tdstObjectVolume* pNext;
    _SND_tdstObjectVolume* pPrev;
};

struct _SND_tdstVolumeLine
{
    SndReal rVolume; // dB
    _SND_tdstVolumeLine* pNext;
    _SND_tdstVolumeLine* pPrev;
};

struct _SND_tdstTypeObjectSoundInfo
{
    _SND_tdstAllRetSoundObject stCallbacks;
    _SND_tdstChannelSoundInfos stChannel;
    _SND_tdstVolumeLine* pVolumeLine;
    SND_td_pfn_vRetObjectSoundInfo pfnInfo;
    SND_td_pfn_bRetObjectSoundRollOff pfnRollOff;
    const _SND_tdstBlockEvent* pLastEvent;
    _SND_tdstVolumeFade fadeInfo;
    _SND_tdstObjectVolume* pFirstObject;
    _SND_tdstObjectVolume* pLastObject;
    INT lNbObjects;
};

extern _SND_tdstTypeObjectSoundInfo* g_d_pstTypeObjectSoundInfos;
INT SndObjectTypeCount();
// The record of a type; an index outside the table reads type 0.
const _SND_tdstTypeObjectSoundInfo& SndObjectType(INT lType);

void init_object_type();
void desinit_object_type();
void desinit_volume_lines();

INT SND_fn_lAddSoundObjectType(const _SND_tdstAllRetSoundObject* pCallbacks, INT hVolumeLine);
void SND_fn_vSetRetInfoSoundObjectType(INT lType, SND_td_pfn_vRetObjectSoundInfo pfn);
void SND_fn_vSetRetRollOffSoundObjectType(INT lType, SND_td_pfn_bRetObjectSoundRollOff pfn);
void SetLastEventForSoundObjectType(INT lType, const _SND_tdstBlockEvent* pEvent);
// Types whose last event is this one forget it.
void ForgetLastEventForSoundObjectTypes(const _SND_tdstBlockEvent* pEvent);

// Volumes in dB as floats; each change runs a full engine update.
void SND_fn_vChangeVolumeSoundObjectType(INT lType, FLOAT fVolume);
void SND_fn_vChangeVolumeAllSoundObjectTypes(FLOAT fVolume);
void SND_fn_vChangeVolumeAllSoundObjectTypesButOne(INT lTypeExcluded, FLOAT fVolume);
FLOAT SND_fn_fGetVolumeSoundObjectType(INT lType);
void SND_fn_vChangeVolumeSoundObject(INT lObject, INT lType, FLOAT fVolume);

void ChangeVolumeForType(INT lType, SndReal rVolume);
void ChangeVolumeForTypeWithFade(INT lType, SndReal rVolume, FLOAT fSeconds, INT eFadeType);
SndReal GetDynamicVolumeForType(INT lType, UBOOL bEvaluate);
void ChangeVolumeForObject(INT lObject, INT lType, SndReal rVolume);
void ChangeVolumeForObjectWithFade(INT lObject, INT lType, SndReal rVolume, FLOAT fSeconds, INT eFadeType);
SndReal GetDynamicVolumeForObject(INT lObject, INT lType, UBOOL bEvaluate);
void ResetVolumeForObject(INT lObject, INT lType);

// Volume lines: a handle is the record's address.
INT SND_fn_lAddSoundVolumeLine();
void SND_fn_vSetSoundVolumeLine(INT hLine, FLOAT fVolume);
FLOAT SND_fn_fGetSoundVolumeLine(INT hLine);
INT SndVolumeLineCount();

// Kill, pause and resume requests.
void SND_fn_vKillAllSoundObjects(INT lType);
void fn_vKillAllSoundObjectsWithFade(INT lType, FLOAT fSeconds, INT eFadeType);
void SND_fn_vKillAllSoundObjectTypes();
void fn_vKillAllSoundObjectTypesWithFade(FLOAT fSeconds, INT eFadeType);
void SND_fn_vKillAllSoundObjectTypesButOne(INT lType);
void fn_vKillAllSoundObjectTypesButOneWithFade(INT lType, FLOAT fSeconds, INT eFadeType);
void SND_fn_vPauseAllSoundObjectTypes();
void SND_fn_vResumeAllSoundObjectTypes();
void SND_fn_vPauseSoundObjectType(INT lType);
void SND_fn_vResumeSoundObjectType(INT lType);
