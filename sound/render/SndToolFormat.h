// What the tools of the mixing graph pass each other: pull results, tool
// states, sample formats, where a source finds its bytes, and the buffers a
// pull fills.
#pragma once

#include "sound/core/SndTypes.h"

// Results of GetDataByte and GetDataSample.
enum
{
    C_TOOL_FAILED = -1,
    C_TOOL_OK = 0,
    C_TOOL_PAUSED = 1,
    C_TOOL_DONE = 2,
    C_TOOL_OK_NO_DATA = 3,                 // time went on, nothing written
    C_END_OF_STREAM = 4,                   // the last data came with this call
    C_IMMINENT_END_OF_STREAM = 5,          // served; the end is near (once per resource)
    BUFFER_INCOMPLETE = 6,                 // a streaming child could not fill the request yet
    C_END_OF_STREAM_NO_DATA = 7,
    C_IMMINENT_END_OF_STREAM_NO_DATA = 8,
};

// Tool states.
enum
{
    SND_E_TOOL_RUNNING = 0,
    SND_E_TOOL_PAUSED = 1,
    SND_E_TOOL_DONE = 2,
};

// Positions in seconds: none, and finished.
enum : SndReal
{
    SND_TOOL_POS_NONE = -65536,
    SND_TOOL_POS_FINISHED = -131072,
};

// Format kinds.
enum
{
    SND_E_FORMAT_PCM = 1,
    SND_E_FORMAT_BYTES = 2, // the raw or compressed bytes of a resource
};

struct _SND_tdstPCMFormat
{
    _WORD uwNbBitsPerSample; // always 16
    _WORD uwNbChannels;      // 1 or 2
    DWORD ulFrequency;       // frames a second
};

struct _SND_tdstToolFormat
{
    BYTE eFormatType;
    union
    {
        _SND_tdstPCMFormat stPCM;
    } uFormat;
};

enum { SND_SOURCE_NAME = 40 };

// Where a source finds the bytes of a resource or of a part of it.
struct _SND_tdstToolSourceFormat
{
    INT bStream; // read from a file, not from memory
    union
    {
        void* pvData;                     // in memory: the first byte
        char szFileName[SND_SOURCE_NAME]; // streamed: the file the stream reader resolves
    };
    DWORD ulFileOffset;
    DWORD ulBytesPerSecond;
    DWORD ulNbBytes;
    DWORD ulNbFrames;
};

struct _SND_tdstToolBufferByte
{
    DWORD ulNbBytes;
    void* pData;
};

// Interleaved 16-bit frames, left then right for stereo.
struct _SND_tdstToolBufferSample
{
    DWORD ulNbSamples;
    SWORD* pData;
};

// How a Sample's data is compressed.
enum _SND_tdeTypeZip
{
    SAMPLE_PCM = 1,
    SAMPLE_ADPCM = 2,
    SAMPLE_IMAADPCM = 3,
    SAMPLE_OGG = 4,
};

// The audio output modes the graph knows.
enum _SND_tdeAudioMode
{
    SND_E_AUDIO_STEREO = 1,
    SND_E_AUDIO_SURROUND = 3,
};
