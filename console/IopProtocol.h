// The protocol of the program's own IOP service (SIF RPC server 0x12345678),
// shared by the main processor's link and the IOP side: the command words,
// the block layouts and the reply sizes. Every word of a block is a
// little-endian 32-bit value; strings are sent with their terminating zero.
//
// A command word has bit 31 set, its group in bits 16-27 (1 system, 2 disc
// image, 4 sound) and its operation in the low bits. Commands with bit 31
// clear belong to the sound engine, served on the same server. Bit 30 asks
// the link to batch a sound-engine command instead of sending it at once.
#pragma once

#include "console/BaseTypes.h"

enum : DWORD
{
    IOP_SERVICE_SERVER = 0x12345678,
};

enum : DWORD
{
    IOPCMD_LINK = 0x80000000u,  // the service's own commands
    IOPCMD_BATCH = 0x40000000u, // sound-engine command to batch

    IOPGROUP_SYSTEM = 1,
    IOPGROUP_DISC = 2,
    IOPGROUP_SOUND = 4,
};

// The group of a service command.
constexpr DWORD IopCommandGroup(DWORD Command)
{
    return (Command >> 16) & 0xFFF;
}

enum : DWORD
{
    // System group.
    IOPCMD_LinkStart = 0x80010003,   // cdMode
    IOPCMD_System6 = 0x80010006,     // four words (not sent)
    IOPCMD_IopToEe = 0x80010008,     // EE destination, IOP source, byte count

    // Disc-image group.
    IOPCMD_Disc1 = 0x80020001,       // one word (not sent)
    IOPCMD_LoadImage = 0x80020002,   // path -> image handle
    IOPCMD_UnloadImage = 0x80020003,
    IOPCMD_SearchFile = 0x80020004,  // name -> file id
    IOPCMD_SearchFileEx = 0x80020005, // name -> file id, four attribute words
    IOPCMD_StartRead = 0x80020010,   // file id, EE buffer, offset, count, request -> read id
    IOPCMD_PollRead = 0x80020011,    // read id -> finished flag, bytes read
    IOPCMD_EndRead = 0x80020012,     // read id, wait flag (1 wait, 0 cancel)
    IOPCMD_Disc13 = 0x80020013,      // string (not sent)
    IOPCMD_ResetFileCache = 0x80020014,
    IOPCMD_Disc15 = 0x80020015,      // two words (not sent)
    IOPCMD_ReadPrefetch = 0x80020016, // EE buffer, byte count
    IOPCMD_Disc20 = 0x80020020,      // one word (not sent)
    IOPCMD_Disc21 = 0x80020021,      // string (not sent)

    // Sound group.
    IOPCMD_MasterVolume = 0x80040001, // volume 0..16383
    IOPCMD_MovInit = 0x80040100,
    IOPCMD_MovCreate = 0x80040101,    // the movie-create block below
    IOPCMD_MovDestroy = 0x80040102,
    IOPCMD_MovDataEnd = 0x80040103,   // end position
    IOPCMD_MovStart = 0x80040104,     // pitch, volume
    IOPCMD_MovStop = 0x80040105,      // final flag
    IOPCMD_MovReset = 0x80040106,
    IOPCMD_Sound107 = 0x80040107,     // -> one word (not sent)
    IOPCMD_PlaySimple = 0x80040108,   // the play-simple-sound block below
    IOPCMD_SimpleVolume = 0x80040109, // volume 0..16383
    IOPCMD_StopSimple = 0x80040110,
};

// Reply sizes in bytes of the commands that answer.
enum
{
    IOPREPLY_LoadImage = 4,
    IOPREPLY_SearchFile = 4,
    IOPREPLY_SearchFileEx = 20,
    IOPREPLY_StartRead = 4,
    IOPREPLY_PollRead = 8,
    IOPREPLY_Sound107 = 4,
};

// Movie-create block (28 bytes): byte offsets of its fields.
enum
{
    IOPMOV_IopSize = 0,     // IOP buffer size per channel
    IOPMOV_IopLeft = 4,     // IOP address of the left buffer
    IOPMOV_IopRight = 8,
    IOPMOV_SpuSize = 12,    // sound-processor buffer size per channel
    IOPMOV_SpuLeft = 16,
    IOPMOV_SpuRight = 20,
    IOPMOV_Channel0 = 24,   // 16-bit channel numbers
    IOPMOV_Channel1 = 26,
    IOPMOV_BlockSize = 28,
};

// Play-simple-sound block: for each of the left and right names, a padded
// length word and the name with its zero, padded to that length (a multiple
// of 4); then word3 and word4.
constexpr INT IopSimpleNamePadded(INT NameLength)
{
    return (NameLength + 1 + 3) & ~3;
}

/*-----------------------------------------------------------------------------
	The sound engine's commands on the same server (bit 31 clear). Send and
	reply blocks are multiples of 16 bytes; every word little-endian.
-----------------------------------------------------------------------------*/

enum : DWORD
{
    SNDCMD_Init = 0,            // version text -> word 0: 1 accepted
    SNDCMD_DesInit = 1,         // the module's voice handling shut down
    SNDCMD_GetNbVoices = 2,     // -> word 0: hardware voices offered
    SNDCMD_PostInitConf = 3,    // reverb enabled, reserved reverb type, IOP stream voices
    SNDCMD_PostDesInitConf = 4,
    SNDCMD_Unused5 = 5,         // never sent
    SNDCMD_Requests = 6,        // the request stack -> the voice-status array
    SNDCMD_MoreRequests = 7,    // a further 4,096-byte block of an oversized stack
    SNDCMD_SpuTransfer = 8,     // 1, IOP source, sound-memory destination, bytes -> transfer id or -2
    SNDCMD_SpuTransferDone = 9, // transfer id -> word 0: nonzero when complete
    SNDCMD_Count = 10,
};

// Block sizes in bytes.
enum
{
    SNDSEND_Init = 32,
    SNDSEND_PostInitConf = 16,
    SNDSEND_SpuTransfer = 16,
    SNDSEND_SpuTransferDone = 16,
    SNDREPLY_Init = 64,
    SNDREPLY_GetNbVoices = 16,
    SNDREPLY_Status = 304,
    SNDREPLY_SpuTransfer = 64,
    SND_STACK_BLOCK = 4096,
    SND_SPU_TRANSFER_UNIT = 64,  // transfers are whole multiples of this
    SND_SPU_TRANSFER_REFUSED = -2,
};

// Requests on the stack: a 32-bit type word (its low 8 bits), then the
// arguments. An end word closes a block of SND_STACK_BLOCK bytes; every block
// after the first starts its requests at offset 4. Voice ids are the main
// processor's addresses of its voice records.
enum _tdeRequestTypes
{
    E_REQUEST_END = 0,
    E_REQUEST_PLAY = 1,
    E_REQUEST_SET_PARAM = 2,
    E_REQUEST_TEST_IS_PLAYING = 3,
    E_REQUEST_STOP = 4,
    E_REQUEST_PAUSE = 5,
    E_REQUEST_RESUME = 6,
    E_REQUEST_SET_EFFECT = 7,
    E_REQUEST_GET_POS = 8,
    E_REQUEST_COUNT = 9,
};

// Argument bytes of each request type (-1: none such).
constexpr INT SndRequestArgSize(DWORD Type)
{
    return Type == E_REQUEST_PLAY ? 40 : Type == E_REQUEST_SET_PARAM ? 16 : Type == E_REQUEST_SET_EFFECT ? 24
         : Type >= E_REQUEST_TEST_IS_PLAYING && Type < E_REQUEST_COUNT ? 4 : -1;
}

// The play request's argument bytes.
enum
{
    SNDPLAY_VoiceId = 0,
    SNDPLAY_Flags = 4,      // bit 0 looping, bit 1 the sample's flag bit 1, bit 2 an IOP stream voice
    SNDPLAY_Module0 = 8,    // the sample's three module words
    SNDPLAY_NbChannels = 12,
    SNDPLAY_Module1 = 16,
    SNDPLAY_Module2 = 20,
    SNDPLAY_DataAddr = 24,
    SNDPLAY_VolLeft = 28,
    SNDPLAY_VolRight = 32,
    SNDPLAY_Pitch = 36,
};

// The voice-status array that answers SNDCMD_Requests.
enum
{
    SNDSTATUS_NbEnded = 0,     // voices ended since the last report
    SNDSTATUS_Ended = 4,       // their ids
    SNDSTATUS_MaxEnded = 24,
    SNDSTATUS_Positions = 100, // {voice id, position (16.16 seconds)}, up to the first id 0
    SNDSTATUS_MaxPositions = 24,
};
