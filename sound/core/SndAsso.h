// Associations: one per sent event for as long as it sounds. A play
// association owns a voice of the play layer and feeds it parameters every
// frame; a switch association owns the association of the event its switch
// chose; a stop-n-go association stops sounds and, once one of them is gone,
// owns the association of the event that follows.
#pragma once

#include "sound/core/SndMicro.h"
#include "sound/core/SndResource.h"

struct _SND_tdstBlockEvent;

enum
{
    SND_MAX_ASSOCIATIONS = 128,
    ASSO_PLAY = 1,
    ASSO_SWITCH = 2,
    ASSO_STOPNGO = 3,
};

struct SND_tdstAssoFadeIn
{
    INT lFadeTimer; // -2 none
    SndReal rDuration;
    SndReal rTimeOffset;
    INT eFadeType;
    UBOOL bWaitForStart;
};

struct SND_tdstAssoFadeOut
{
    INT lFadeTimer;
    SndReal rDuration;
    SndReal rTimeOffset;
    INT eFadeType;
};

struct ASSOCIATION_DESCRIPTION_
{
    UBOOL bLive;
    UBOOL bFinishing;
    const _SND_tdstBlockEvent* pEvent;
    INT lChannel;
    INT lObject;
    INT lType;
    INT lHandle;
    BYTE eType;
    union
    {
        struct
        {
            INT lCanalVoice;
            INT hVoice;
            SndReal rDetunePitch;
            _tdstBlockResourceMem* pRes;
            SND_tdstAssoFadeIn FadeInParam;
            SND_tdstAssoFadeOut FadeOutParam;
        } stPlayParam;
        struct
        {
            INT lValue;
            ASSOCIATION_DESCRIPTION_* pPart;
        } stSwitchParam;
        struct
        {
            INT* plHandles; // the associations being stopped
            INT lNbHandles;
            ASSOCIATION_DESCRIPTION_* pPart;
        } stStopNGoParam;
    } uParam;
    ASSOCIATION_DESCRIPTION_* pNext;
    ASSOCIATION_DESCRIPTION_* pPrev;
    UBOOL bListed;
    UBOOL bSwitchRead;
    INT lPauseCount;
    UBOOL bResumePending;
};

// The engine-wide multilayer block the last event with multilayer masks filled.
extern _MultiLayerParam gs_stMLParam;

void init_association();
INT SndAssoCount();
ASSOCIATION_DESCRIPTION_* SndFirstAsso();

ASSOCIATION_DESCRIPTION_* AllocAsso(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent);
void AddAsso(ASSOCIATION_DESCRIPTION_* pAsso);
ASSOCIATION_DESCRIPTION_* GetAsso(INT hSound);
// Creation from an event: 1 success (pOut the association or null), 0 failure.
INT CreateAsso(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent, INT lReserved,
               FLOAT fSeconds, INT eFadeType, const _SoundParam* pParam, ASSOCIATION_DESCRIPTION_** ppOut);
INT CreateAssoPlay(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent, INT lReserved,
                   FLOAT fSeconds, INT eFadeType, const _SoundParam* pParam, ASSOCIATION_DESCRIPTION_** ppOut);
// Switches nested deeper than this refuse to play (a cycle in a bank).
constexpr INT SND_MAX_SWITCH_DEPTH = 16;
INT CreateAssoSwitch(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent, INT lReserved,
                     FLOAT fSeconds, INT eFadeType, const _SoundParam* pParam, ASSOCIATION_DESCRIPTION_** ppOut);
INT CreateAssoStopNGo(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent, INT lReserved,
                      FLOAT fSeconds, INT eFadeType, const _SoundParam* pParam, ASSOCIATION_DESCRIPTION_** ppOut);
// False when the association was destroyed.
bool SetParamAsso(ASSOCIATION_DESCRIPTION_* pAsso, const _SoundParam* pObjectParam);
void StopAssoWithFade(ASSOCIATION_DESCRIPTION_* pAsso, SndReal rDuration, INT eFadeType);
void KillAndDestroyAsso(ASSOCIATION_DESCRIPTION_* pAsso);
// Whether it still plays; destroyed otherwise.
bool KillAssoIfNotPlaying(ASSOCIATION_DESCRIPTION_* pAsso);
void PauseAsso(ASSOCIATION_DESCRIPTION_* pAsso);
void ResumeAsso(ASSOCIATION_DESCRIPTION_* pAsso);
FLOAT GetPosAsso(ASSOCIATION_DESCRIPTION_* pAsso);
bool IsAssoDynamic(const ASSOCIATION_DESCRIPTION_* pAsso);
bool IsAssoStopable(const ASSOCIATION_DESCRIPTION_* pAsso);

// The event's contribution to a copy of the object's parameters.
void GetEventParam(ASSOCIATION_DESCRIPTION_* pAsso, _SoundParam* pParam);

// The stop rules of stop events: stoppable or paused associations fade out,
// others play to their end without updates.
void StopSoundEventWithFade(INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent, SndReal rDuration,
                            INT eFadeType);
void StopAllSoundWithFade(INT lObject, INT lType, SndReal rDuration, INT eFadeType);

// Every association, those of one type, of every type but one.
void StopAllSoundObjectsWithFade(SndReal rDuration, INT eFadeType);
void StopObjectTypeWithFade(INT lType, SndReal rDuration, INT eFadeType);
void StopAllButOneTypeWithFade(INT lType, SndReal rDuration, INT eFadeType);
// Type -1: every association.
void PauseAssoOfType(INT lType);
void ResumeAssoOfType(INT lType);
// Associations of this event are destroyed (reported).
void StopAssoOfEvent(const _SND_tdstBlockEvent* pEvent);

// The channel voice number for events with that flag (-1 without).
INT GetCanalVoice(INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent);

// Update step 4.
void fn_vSynchroAssociations();
