// Resource records as the engine keeps them loaded (_tdstBlockResourceMem),
// with the part of a Sample that its conversion from the bank fills.
#pragma once

#include "console/Addr32.h"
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

// One track of a MultiTrack resource's track table (20 bytes in the data).
struct _tdstMTTrackInfo
{
    DWORD ulFrequency;
    _WORD uwNbBitsPerSample;
    _WORD uwNbChannels;
    INT eZip;
    SndReal rVolume; // dB
    DWORD ulNbFrames;
};

struct _tdstMultiTrackResMem
{
    INT lChannel; // the multitrack channel its track volumes come from
    DWORD ulBytesPerSecond;
    DWORD ulNbTracks;
    INT lReverb;
    INT bLoop;
    _SND_tdstToolSourceFormat stSource;
    const _tdstMTTrackInfo* pTracks; // inside the resource's data block
    DWORD ulNbTrackEntries;
};

// Composite resources keep their element tables where the bank's extra data
// holds them: 32-bit little-endian words, element references replaced by the
// 32-bit addresses of the resolved records (0: none) at load.
struct _tdstRandomElement
{
    DWORD ulRes;
    SndReal rWeight; // probability
    INT bMayRepeat;
};
struct _tdstRandomResMem
{
    DWORD ulNbElements;
    SndReal rProbaNothing;
    INT bNothingMayRepeat;
    INT lLastResult;  // -2 none yet, -1 nothing, else an element
    INT lLastElement; // -2 none yet
    _tdstRandomElement* pElements;
    DWORD ulNbElementsTable;
};

struct _tdstSwitchResElement
{
    DWORD ulRes;
    INT lSwitchValue;
};
enum { C_NB_SWITCH_TYPE_MAX = 7 };
struct _tdstSwitchResMem
{
    _tdstSwitchResElement* pElements;
    DWORD ulNbElements;
    DWORD ulNbElementsTable;
    INT lTypeSwitch;
    INT lDefaultValue; // -1 none
    INT bDynamic;
};

struct _tdstSeqResMem
{
    INT bLoop;
    DWORD ulStartLoop;
    DWORD ulEndLoop;
    DWORD ulNbLoops; // 0 endless
    DWORD ulNbElements;
    SndReal rLength;
    SndReal rStartLoopTime;
    DWORD* pElements; // one resource address per element
    DWORD ulNbElementsTable;
};

// Multilayer effects and their curves.
enum _tdeTypeMultiLayerEffects : INT
{
    SND_E_ML_VOLUME = 0,
    SND_E_ML_PITCH = 1,
    SND_E_ML_PAN = 2,
};
struct _tdstCoordinate
{
    INT x;
    INT y; // volume dB or pitch factor as SndReal, pan 0..255
};
struct _tdstEffectGraph
{
    INT eTypeEffect;
    INT lParamIndex;
    DWORD ulNbCoord;
    DWORD ulCoordOffset;
    DWORD ulCoords; // not used: found from the offset at each use
    DWORD ulNbCoordCopy;
};
struct _tdstActivationFlag
{
    INT lParamIndex; // -1 always active
    INT bInverted;
};
struct _tdstLayer
{
    DWORD ulRes;
    DWORD ulNbGraphs;
    DWORD ulGraphOffset;
    _tdstActivationFlag stActivation;
    DWORD ulGraphs; // not used: found from the offset at each use
    DWORD ulNbGraphsCopy;
};
enum { SND_MULTILAYER_MAX_LAYERS = 16, SND_MULTILAYER_PARAMS = 32 };
// The layers' graph and coordinate tables are found from their offsets in
// the extra data, checked at every use: the resolved references written
// into the layer records may land on other tables' words.
struct _tdstMultiLayerResMem
{
    _tdstLayer* pLayers;
    DWORD ulNbLayers;
    DWORD ulNbLayersCopy;
    char* pBase;
    DWORD ulBaseSize;
};

// The object's multilayer parameters handed to a play: 32 values and 32
// activation flags.
struct _MultiLayerParam
{
    INT alValues[SND_MULTILAYER_PARAMS];
    DWORD ulFlags;
};

// A theme's part entry as the bank stores it (16 bytes); the reference is
// replaced by the resolved record's 32-bit address at load (0: none).
struct _tdstThemePart
{
    DWORD ulRes;
    BYTE ucFlags; // SND_THEME_LOOP_START, SND_THEME_LOOP_END
    BYTE aucUnused[3];
    DWORD ulLoopCount;
    DWORD ulUnused;
};
enum
{
    SND_THEME_LOOP_START = 0x01,
    SND_THEME_LOOP_END = 0x02,
    // Longer play orders are refused as corrupt.
    SND_THEME_MAX_PLAYED_PARTS = 65536,
};
struct _tdstThemeResMem
{
    DWORD ulLoopBackIndex;
    INT bPlayOnce;
    SndReal rLength;
    DWORD ulNbParts;
    _tdstThemePart* pOutro; // null: none
    SndReal rFadeInDuration;
    INT eFadeInType;
    SndReal rFadeOutDuration;
    INT eFadeOutType;
    INT bFadeAtOnce;
    DWORD ulTrackMask;
    INT eTransitionType;
    _tdstThemePart* pParts;
    DWORD ulNbPartsTable;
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
        _tdstMultiTrackResMem stMultiTrack;
        _tdstRandomResMem stRandom;
        _tdstSwitchResMem stSwitch;
        _tdstSeqResMem stSeq;
        _tdstMultiLayerResMem stMultiLayer;
        _tdstThemeResMem stTheme;
    } uRes;
};

// A resource as its bank stores it: 108 little-endian bytes.
enum { SND_RESOURCE_DISK_SIZE = 108 };
struct _tdstBlockResourceDisk
{
    BYTE aucBytes[SND_RESOURCE_DISK_SIZE];
};

// Fields of the disk form of a resource record.
enum
{
    SND_DISK_TYPE = 4,
    SND_DISK_DATA_OFFSET = 16,
    SND_DISK_FLAGS = 24,
    SND_DISK_BYTES = 52,
    SND_DISK_LOOP_BYTES = 60,
    SND_DISK_MT_TRACKS_OFFSET = 12,
    SND_DISK_MT_TRACKS = 32,
    SND_DISK_MT_STREAMED = 44,
    SND_DISK_MT_BYTES = 96,
    SND_MT_TRACK_ENTRY = 20,
    SND_DISK_FLAG_STREAMED = 0x04,
    SND_DISK_FLAG_LOOPING = 0x10,
};

inline DWORD SndDiskWord(const _tdstBlockResourceDisk& R, INT Offset)
{
    return appGetLE32(R.aucBytes + Offset);
}

// A Sample or MultiTrack whose data lies in a memory block (not streamed).
inline bool SndDiskNeedsBlock(const _tdstBlockResourceDisk& R)
{
    const DWORD Type = SndDiskWord(R, SND_DISK_TYPE);
    if (Type == TYPE_SAMPLE)
        return (R.aucBytes[SND_DISK_FLAGS] & SND_DISK_FLAG_STREAMED) == 0;
    return Type == TYPE_MULTITRACK && SndDiskWord(R, SND_DISK_MT_STREAMED) == 0;
}

// The end of the data such a resource names, from the start of its block.
inline QWORD SndDiskDataEnd(const _tdstBlockResourceDisk& R)
{
    if (SndDiskWord(R, SND_DISK_TYPE) == TYPE_SAMPLE)
        return (QWORD)SndDiskWord(R, SND_DISK_DATA_OFFSET) + SndDiskWord(R, SND_DISK_BYTES) +
               ((R.aucBytes[SND_DISK_FLAGS] & SND_DISK_FLAG_LOOPING) ? SndDiskWord(R, SND_DISK_LOOP_BYTES) : 0);
    const QWORD Tracks = (QWORD)SndDiskWord(R, SND_DISK_MT_TRACKS_OFFSET) + (QWORD)SndDiskWord(R, SND_DISK_MT_TRACKS) * SND_MT_TRACK_ENTRY;
    return Tracks > SndDiskWord(R, SND_DISK_MT_BYTES) ? Tracks : SndDiskWord(R, SND_DISK_MT_BYTES);
}

// The record a stored 32-bit address names (null for 0).
inline _tdstBlockResourceMem* SndResAt(DWORD ulAddr)
{
    return ulAddr ? Addr32ToPtr<_tdstBlockResourceMem>(ulAddr) : nullptr;
}

// Channels of a Sample resource (1 for any other type).
inline INT SndResNbChannels(const _tdstBlockResourceMem* pRes)
{
    return pRes && pRes->eType == TYPE_SAMPLE ? pRes->uRes.stSample.uwNbChannels : 1;
}
