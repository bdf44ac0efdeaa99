// Resource records as the engine keeps them loaded (_tdstBlockResourceMem),
// with the part of a Sample that its conversion from the bank fills.
#pragma once

#include "sound/render/SndToolFormat.h"

// Resource types.
enum
{
    TYPE_SAMPLE = 1,
    TYPE_SEQUENCE = 4,
    TYPE_SWITCH = 8,
    TYPE_RANDOM = 10,
    TYPE_THEME = 12,
    TYPE_MULTITRACK = 13,
    TYPE_MULTILAYER = 14,
    TYPE_SILENCE = 15,
};

// A Sample's flag byte in memory.
enum
{
    SND_SAMPLE_NOT_CENTRED = 0x01, // multichannel material placed as its parameters say
    SND_SAMPLE_MODULE_FLAG = 0x02, // handed on to the IOP module
    SND_SAMPLE_LOOPING = 0x08,
    SND_SAMPLE_TOOLS = 0x10,       // decoded by the tool graph
    SND_SAMPLE_IOP_STREAM = 0x20,  // played through an IOP stream voice
};

struct _tdstSampleResMem
{
    DWORD ulFlags; // word 4 of the record: the flag byte
    _WORD uwNbChannels;
    DWORD aulModuleWords[3]; // handed to the IOP module unchanged
    DWORD ulFrequency;
    INT eZip;                // _SND_tdeTypeZip when decoded by tools, else 0
    DWORD ulTotalBytes;      // with the loop
    DWORD ulTotalFrames;
    INT bStreamed;           // -1 streamed, 0 not
    DWORD ulExtra;
    // Where the data lies: its bytes and frames without the loop.
    _SND_tdstToolSourceFormat stSource;
};

struct _tdstSilenceResMem
{
    SndReal rDuration; // seconds
};

struct _tdstBlockResourceMem
{
    DWORD ulId;      // the editor id
    INT eType;
    SndReal rVolume; // dB offset
    UBOOL bIsLoaded;
    union
    {
        _tdstSampleResMem stSample;
        _tdstSilenceResMem stSilence;
    } uRes;
};

// A resource as its bank stores it: 108 little-endian bytes.
enum { SND_RESOURCE_DISK_SIZE = 108 };
struct _tdstBlockResourceDisk
{
    BYTE aucBytes[SND_RESOURCE_DISK_SIZE];
};

// Channels of a Sample resource (1 for any other type).
inline INT SndResNbChannels(const _tdstBlockResourceMem* pRes)
{
    return pRes && pRes->eType == TYPE_SAMPLE ? pRes->uRes.stSample.uwNbChannels : 1;
}
