// Sound events and sound requests. An event is what the game asks the
// engine to perform (play a resource, stop a sound, stop one and start
// another, change a volume, choose an event by a switch value, set an
// effect). The game sends an event for an object of an object type and gets
// a sound handle back; events that keep sounding become associations.
#pragma once

#include "sound/core/SndTypes.h"

struct _tdstBlockResourceMem;

// The 72-byte event record as the engine uses it: 18 little-endian words.
// References to resources and events are the 32-bit addresses of the loaded
// records (0 for none).
struct _SND_tdstBlockEvent
{
    DWORD ulId;
    INT eType;
    DWORD aulWords[10]; // words 2..11, by event type
    INT lPriority;      // word 12
    DWORD ulFlags;      // word 13, low byte
    DWORD ulMLValueMask;
    DWORD ulMLFlagMask;
    DWORD ulSwitchMaskCreate;
    DWORD ulSwitchMaskUpdate;
};
static_assert(sizeof(_SND_tdstBlockEvent) == 72, "the event record is 72 bytes");

// Event flags.
enum
{
    SND_EVT_STOPPABLE = 0x01,
    SND_EVT_DYNAMIC = 0x02,
    SND_EVT_SWITCH = 0x04,
    SND_EVT_CHANNEL_VOICE = 0x08,
    SND_EVT_DOPPLER = 0x10,
    SND_EVT_LOADED = 0x20,
    SND_EVT_3D = 0x40,
};

// Event types.
enum
{
    EVT_SON_PLAY = 1,
    EVT_SON_STOP = 2,
    EVT_SON_STOP_ALL = 3,
    EVT_SON_STOP_N_GO = 4,
    EVT_SON_PITCH = 5,
    EVT_SON_VOLUME = 6,
    EVT_SON_PAN = 7,
    EVT_SON_EFFET = 8,
    EVT_SON_EXTRA = 9,
    EVT_SON_CHANGE_VOLUME = 10,
    EVT_SON_SWITCH = 11,
};

// A fade duration of -1.0 asks for the project's default.
enum : SndReal { SND_M_USE_DEFAULT_FADEDURATION = -65536 };

// A switch event's element: the event's editor id and its switch value.
struct _SND_tdstSwitchElement
{
    DWORD ulEventId;
    INT lValue;
};

// Word n (2..17) of an event.
inline DWORD SndEvtWord(const _SND_tdstBlockEvent* pEvent, INT n)
{
    return reinterpret_cast<const DWORD*>(pEvent)[n];
}
_tdstBlockResourceMem* SndEvtRes(const _SND_tdstBlockEvent* pEvent, INT n);
const _SND_tdstBlockEvent* SndEvtEvent(const _SND_tdstBlockEvent* pEvent, INT n);
// The resource an event of a play kind plays (word 2 of types 1, 5, 6, 7, 9).
_tdstBlockResourceMem* GetResHi(const _SND_tdstBlockEvent* pEvent);
bool SndIsPlayEvent(INT eType);

// -1 when refused, 0 when the creation failed, else a handle.
INT SND_fn_lSendSoundRequestOnChannel(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent,
                                      INT lReserved);
INT fn_lSendSoundRequestOnChannelWithFadeIn(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent,
                                            INT lReserved, FLOAT fSeconds, INT eFadeType);
void SND_fn_vStopSoundRequest(INT hSound);
void fn_vStopSoundRequestWithFade(INT hSound, FLOAT fSeconds, INT eFadeType);
UBOOL SND_fn_bIsSoundRequestPlaying(INT hSound);
FLOAT SND_fn_fGetPosSoundRequest(INT hSound);
FLOAT SND_fn_fGetLengthSoundEvent(const _SND_tdstBlockEvent* pEvent);
void SND_fn_vKillSoundChannel(INT lChannel, INT lObject, INT lType);
void SND_fn_vSetSoundEffect(INT lEffect);
void SND_fn_vStopEventBeforeUnloadSound(const _SND_tdstBlockEvent* pEvent);

// The handle counter: from 1, never -1.
INT GenerateNewSoundHandle();
void SndSetNextSoundHandle(INT hNext);
