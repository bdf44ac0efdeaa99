// The sound engine's basic types and constants: the 16.16 fixed-point real,
// its vectors, dB volumes and pans, the invalid values and the error codes
// its reports share.
#pragma once

#include "core/CoreTypes.h"

// Signed 32-bit fixed point with 16 fraction bits: times in seconds, pitches,
// distances and dB volumes.
typedef INT SndReal;

enum : SndReal
{
    C_SNDREAL_0 = 0,
    C_SNDREAL_1 = 65536,
    // dB volumes lie in [-96, 0]; -96 is silence.
    C_SOUNDVOL_MINI_DB = -96 * 65536,
    C_SOUNDVOL_MAXI_DB = 0,
};

// Pans run from 0 (left) through 64 (centre) to 128 (right).
enum
{
    C_SOUNDPAN_LEFT = 0,
    C_SOUNDPAN_CENTER = 64,
    C_SOUNDPAN_RIGHT = 128,
};

// A timer that is not running, a roll-off distance not given, an invalid
// index or id of the data layer. Handles use -1 for none.
enum { SND_C_INVALID_VALUE = -2 };

struct _SndVector
{
    SndReal x, y, z;
};

// Positions, speeds and orientations as the game's callbacks deliver them.
struct _SND_tdstVectorFloat
{
    FLOAT x, y, z;
};

// Error codes shared by several parts of the engine.
enum
{
    SND_ERR_NESTED_UPDATE = 3,     // an update inside an update
    SND_ERR_REQUEST = 8,           // a request that cannot be met as asked
    SND_ERR_OUT_OF_MEMORY = 10,
    SND_ERR_NOT_FOUND = 12,        // file or name not found
    SND_ERR_READ = 13,             // read or format error
    SND_ERR_TOO_MANY_ASSOC = 21,
    SND_ERR_UNKNOWN_EVENT = 22,
    SND_ERR_NO_VOICE_SLOT = 23,
    SND_ERR_NO_PLAYER = 24,        // resource type without a player
    SND_ERR_PITCH = 29,            // a pitch out of range
    SND_ERR_DIRECTORY = 47,
};

// The severity the data layer gives to missing files and short reads.
enum { SND_SEVERITY_ERROR = 3 };

// What the sound engine is started with: the vertical-sync mode the mixer
// checks, a word of the tool graph's, and the soft directory.
struct _SND_tdstInitStruct
{
    INT lVSyncMode;
    INT lReserved;
    const char* szSoftDirectory;
};
