// The 3D sound space: roll-off of a sound with distance, doppler pitch, pan,
// matrix-surround value and angle around the listener, and the conversion of
// a voice's public sound parameters into the private ones the tool graph
// renders. Distances are pseudo lengths (SndReal.h), not Euclidean ones.
#pragma once

#include "sound/core/SndTypes.h"

struct _SoundParam;
struct _tdstBlockResourceMem;

// Roll-off distances in world units: full volume closer than DistSatur (which
// must be above 0), no quieter beyond DistBackGround, a linear fade to silence
// from DistTransitLinear to DistInaudible. -1 disables a distance; -2 means
// the default is taken.
struct _RollOffParam
{
    SndReal rDistSatur;
    SndReal rDistBackGround;
    SndReal rDistTransitLinear;
    SndReal rDistInaudible;
};

// The same as the game gives it, in floats (-1.0 disabled).
struct _SND_tdstRollOffParam
{
    FLOAT fDistSatur;
    FLOAT fDistBackGround;
    FLOAT fDistTransitLinear;
    FLOAT fDistInaudible;
};

enum { SND_ROLLOFF_DISABLED = -1 };

// How a voice is placed: stereo pan, pan with surround, or an angle.
enum
{
    SND_E_CONV_PAN = 0,
    SND_E_CONV_PAN_SURROUND = 1,
    SND_E_CONV_ANGLE = 2,
};

// What the tool graph renders of a voice.
struct _PrivateSoundParam
{
    SndReal rPitch;
    SndReal rVolume; // dB
    BYTE eMode;
    BYTE ucPan;      // modes 0 and 1: 0..128
    BYTE ucSurround; // mode 1: 0 front .. 128 back
    INT lAngle;      // mode 2: whole degrees 0..359
};

extern INT gs_lSoundSpeed;
extern UBOOL gs_bDopplerActive;
// Set once "You should define a microphone..." has been said: once a run.
extern UBOOL gs_bNoMicroReported;

void SND_fn_vSetDefaultSoundRollOff(const FLOAT afRollOff[4]);
void SND_fn_vSetDefaultRollOff(const _RollOffParam* pRollOff);
void SND_fn_vGetDefaultRollOff(_RollOffParam* pRollOff);

// dB attenuation at a distance, with the default roll-off or a given one
// (null: the default; its -2 values take the default's).
SndReal SND_fn_rDistanceToVolume(SndReal rDistance);
SndReal SND_fn_rDistanceToVolumeEx(SndReal rDistance, const _RollOffParam* pRollOff);
// The table law, not clamped.
SndReal fn_rDist2Vol(SndReal rDistance, SndReal rDistSatur);

SndReal SND_fn_rDopplerPitch(const _SndVector* pSourcePos, const _SndVector* pSourceSpeed, const _SndVector* pMicroPos,
                             const _SndVector* pMicroSpeed);
BYTE SND_fn_ucPositionToPan(const _SndVector* pSourcePos, const _SndVector* pMicroPos, const _SndVector* pMicroNormal,
                            const _SndVector* pMicroTangent);
BYTE SND_fn_ucPositionToDolby(const _SndVector* pSourcePos, const _SndVector* pMicroPos, const _SndVector* pMicroNormal);
// In turns [0, 1) around the single micro.
FLOAT fn_fGetObjectAngleWithMicroNor(const _SndVector* pSourcePos);

// Left and right dB volumes of a volume and a pan; written only when both
// outputs are given.
void SND_fn_vVolPanToVolLR(SndReal rdB, BYTE ucPan, UBOOL bUnused, SndReal* pLeft, SndReal* pRight);

// Coefficients of a Dolby angle (0..719: the second turn negated); 0 for
// any other angle.
FLOAT SND_fn_fGetDolbyLtCoef(INT lAngle);
FLOAT SND_fn_fGetDolbyRtCoef(INT lAngle);
// The next Dolby angle on a double turn, continuous with the previous one.
INT SND_fn_lSoundAngleToDolbyAngle(INT lPreviousDolbyAngle, INT lSoundAngle);

void SND_fn_vSndParToPrivSndPar(const _SoundParam* pPublic, _PrivateSoundParam* pPrivate, INT eMode);
void SND_fn_vBestConvertionForSndParToPrivSndPar(const _SoundParam* pPublic, _PrivateSoundParam* pPrivate, INT eMode,
                                                 const _tdstBlockResourceMem* pResource);
void Snd_ParConv_ConvertWithNoPosition(const _SoundParam* pPublic, _PrivateSoundParam* pPrivate);
void Snd_ParConv_ConvertWithNoMicro(const _SoundParam* pPublic, _PrivateSoundParam* pPrivate);
void Snd_ParConv_ConvertWithOneMicro(const _SoundParam* pPublic, _PrivateSoundParam* pPrivate);
// The loudest a voice is heard through any micro, in dB.
SndReal SND_fn_rGetNormeSxd(const _SoundParam* pPublic);
