// Micros, the sound engine's listeners, and the sound parameter record every
// playing sound carries. The game creates the micros (at most two; the tool
// graph uses only the first) and tells the engine every frame, through four
// callbacks, where each is, how fast it moves and where it faces.
#pragma once

#include "sound/core/Snd3D.h"

enum
{
    C_SOUNDPARAM_NO_POSITION = 0x01, // the pan as given, no distance attenuation
    C_SOUNDPARAM_NO_DOPPLER = 0x02,
    C_SOUNDPARAM_ROLLOFF = 0x04,     // the record's roll-off, not the default
    SND_MAX_MICROS = 2,
    SND_SWITCH_TYPES = 7,
};

struct _SoundMicroLink
{
    INT hMicro; // the tool graph's micro handle
    UBOOL bLinked;
};

struct _SoundParam
{
    SndReal rPitch;  // 1.0 unchanged
    SndReal rVolume; // dB, at most 0
    BYTE ucPan;
    _SndVector stPos;
    _SndVector stSpeed;
    INT iFlags;
    INT iNbLinks; // the active micros when the record was made
    _SoundMicroLink astLinks[SND_MAX_MICROS];
    _RollOffParam stRollOff; // -2 not given, -1 disabled
    UBOOL bSwitchValueValid;
    INT alSwitchValues[SND_SWITCH_TYPES];
};

struct _MicroParam
{
    _SndVector stPos;
    _SndVector stSpeed;
    _SndVector stNormal;  // where the micro faces
    _SndVector stTangent; // to its right
};

// The four micro callbacks, in this order.
typedef void (*SND_td_pfn_vRetMicroSound)(INT hMicro, _SND_tdstVectorFloat* pOut);
enum
{
    SND_MICRO_POS = 0,
    SND_MICRO_SPEED,
    SND_MICRO_NORMAL,
    SND_MICRO_TANGEANT,
    SND_MICRO_CALLBACKS,
};
extern SND_td_pfn_vRetMicroSound g_st_pfnRetMicroSound[SND_MICRO_CALLBACKS];

// The public micros: a handle is the node's address, -1 when refused.
INT SND_fn_lCreateSoundMicro();
void SND_fn_vDestroyAllSoundMicros();
void SND_fn_vSetRetSoundMicros(const SND_td_pfn_vRetMicroSound apfnCallbacks[SND_MICRO_CALLBACKS]);
INT SndActiveMicroCount();
void init_micro_fct();
// The micro's parameters through the callbacks; a zero normal or tangent is
// reported and replaced by (1, 0, 0) or (0, 1, 0).
void GetMicroParam(INT hMicro, _MicroParam* pParam);

// The tool graph's micros: a handle is the record's address.
struct SND_tdstMicroSxd
{
    _SndVector stPos;
    _SndVector stSpeed;
    _SndVector stNormal;
    _SndVector stTangent;
    BYTE ucFlags; // bit 0: inactive, until parameters are first given
    SND_tdstMicroSxd* pNext;
    SND_tdstMicroSxd* pPrev;
};
enum { SND_MICRO_INACTIVE = 0x01 };

INT SND_fn_eInitSxdMic();
INT SND_fn_lCreateMicroSxdMic(const _MicroParam* pParam);
void SND_fn_vSetMicroParamSxdMic(INT hMicro, const _MicroParam* pParam);
void SND_fn_vDestroyMicroSxdMic(INT hMicro);
INT SND_GetNbMicro();
// The first of the tool graph's micros, or null.
const SND_tdstMicroSxd* SND_fn_pstGetFirstMicroSxd();

// The object part of a sound parameter record; the caller sets iNbLinks to
// the active micro count first.
void GetObjectParam(INT lChannel, INT lObject, INT lType, _SoundParam* pParam);
void GetDynamicRollOff(INT lObject, INT lType, _SoundParam* pParam);
void SND_fn_vCopySoundParam(_SoundParam* pDest, const _SoundParam* pSrc);
