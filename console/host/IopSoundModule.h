// The sound engine's IOP module ("ovix_re.irx") on the host: it answers the
// sound engine's commands 0 to 9 on the program's IOP server (through
// IopServiceSetSoundHandler), runs the request stack of every frame and keeps
// the voices by id, and copies IOP memory into the sound processor's 2 MB of
// sound memory. This version plays no voice: voices stay at position 0 until
// they are stopped or a test ends them.
#pragma once

#include "console/IopProtocol.h"

enum
{
    IOP_SOUND_VOICES = 48,          // hardware voices the module offers
    IOP_SOUND_MEMORY = 2 * 1024 * 1024,
    IOP_SOUND_MAX_VOICE_IDS = 256,  // voices the module keeps at once
};

// Loading the module: it starts answering the sound engine's commands.
void IopSoundModuleStart();
// An IOP reboot: voices, counts, transfers and sound memory forgotten.
void IopSoundModuleReset();

struct FIopSoundVoice
{
    DWORD Id;
    INT Paused;
    DWORD PlayFlags;
    INT VolLeft, VolRight, Pitch;
    INT Audible;      // its data lies in sound memory: it plays
    INT WantPos;      // its position goes into every status from now on
    DWORD Channels, Rate, LoopStart, Frames, DataAddr;
    QWORD Pos;        // 16.16 frames
};

// One request as the module ran it.
struct FIopSoundRequest
{
    DWORD Type;
    DWORD Word0; // the voice id, or the effect id
    INT Offset;  // where it lay in the stack
};

struct FIopSoundModuleState
{
    INT Opened;            // command 0 accepted
    INT Commands[SNDCMD_Count]; // commands received, by number
    DWORD PostInitConf[3]; // reverb enabled, reserved reverb type, IOP stream voices
    INT Effect;            // the last effect id set
    INT NbVoices;
    FIopSoundVoice Voices[IOP_SOUND_MAX_VOICE_IDS];
    DWORD NextTransferId;  // ids handed out so far
};
const FIopSoundModuleState& IopSoundModuleState();

// The requests run by the last SNDCMD_Requests, in order.
INT IopSoundRequestCount();
const FIopSoundRequest& IopSoundRequest(INT Index);

// Adds the playing voices' next Count frames to Frames (interleaved left,
// right), saturating; the sound processor's output calls it.
void IopSoundModuleMix(SWORD* Frames, INT Count);

// Test control: the voice is reported ended in the next status (a stop of
// that id before then drops the report; a play does not, as a stale report
// of a reused id would reach the main processor on the console too).
void IopSoundModuleEndVoice(DWORD Id);

// The sound processor's memory, as the transfers left it.
const BYTE* IopSoundMemory();
