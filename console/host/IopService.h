// The program's own IOP module on the host: the service answering SIF RPC
// server 0x12345678. Commands with bit 31 set are the link's: copies from
// IOP memory into main memory (group 1), the disc-image file service
// (group 2, console/IopDiscImage.h) and the sound commands (group 4), whose
// effects are kept as state. Commands with bit 31 clear belong to the sound
// engine and go to the handler it registers. Every command is recorded in a
// log for inspection.
#pragma once

#include "console/IopProtocol.h"

enum
{
    IOP_LOG_CAPACITY = 512,
    IOP_LOG_PARAM_BYTES = 128,
    IOP_SIMPLE_SOUND_NAME = 128,
};

// Movie audio as the last commands left it.
struct FIopMovieAudio
{
    INT Initialised;   // IOPCMD_MovInit seen
    INT Created;       // between create and destroy
    INT IopSize;       // per channel
    DWORD IopAddr[2];  // left, right
    INT SpuSize;       // per channel
    DWORD SpuAddr[2];  // left, right
    INT Channel[2];    // channel numbers of the create block
    INT DataEndSet;    // an end position was given since the last reset
    INT DataEnd;       // as sent: may lie past the buffer size, the ring wraps it
    INT Playing;
    INT Pitch;         // 4096 plays at 48 kHz
    INT Volume;
    INT Stops;         // stop commands received
    INT LastStopFinal;
    INT Resets;
};

// The pair of simple loading sounds, one file per stereo channel.
struct FIopSimpleSound
{
    INT Playing;
    char Left[IOP_SIMPLE_SOUND_NAME];
    char Right[IOP_SIMPLE_SOUND_NAME];
    DWORD Word3;
    DWORD Word4;
    INT Volume; // 0..16383
};

struct FIopServiceState
{
    INT LinkStarted; // IOPCMD_LinkStart seen
    INT CdMode;
    INT MasterVolume; // 0..16383
    INT ImageHandle;  // -1 when no image is loaded
    FIopMovieAudio Movie;
    FIopSimpleSound Simple;
};

// One command as it arrived: the command word, the sizes on the wire and the
// start of its parameter block.
struct FIopLogEntry
{
    DWORD Command;
    INT SendSize;
    INT RecvSize;
    BYTE Params[IOP_LOG_PARAM_BYTES + 1]; // always zero-terminated

    // Little-endian 32-bit word Index of the parameter block.
    DWORD Word(INT Index) const;
    // The zero-terminated string at byte Offset of the parameter block.
    const char* String(INT Offset) const;
};

// Answers the sound engine's commands (bit 31 clear) on the same server.
typedef void (*FIopSoundCommandFunc)(DWORD Command, const BYTE* Params, INT ParamSize, BYTE* Reply, INT ReplySize);

// Registers the service on its SIF server, as loading the module does.
void IopServiceStart();
// IOP reboot: forgets every state, the log and the disc image's files and
// reads; keeps the server registration, the sound handler and the image root.
void IopServiceReset();
void IopServiceSetSoundHandler(FIopSoundCommandFunc Handler);

const FIopServiceState& IopServiceState();

// The log, oldest first; it keeps the last IOP_LOG_CAPACITY commands.
INT IopLogCount();
const FIopLogEntry& IopLogEntry(INT Index);
void IopLogClear();
// Index of the first entry at or after From with Command, or -1.
INT IopLogFind(DWORD Command, INT From = 0);
