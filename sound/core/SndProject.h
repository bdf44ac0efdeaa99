// The sound project file ("<name>.SP1"): the engine version it was made
// for, whether its data comes in banks or maps, the engine configuration,
// the table of contents and the sound-memory layout. Loaded once after the
// engine has started; it starts the bank or the map layer. Also the
// project-wide lookups of events and the preparation of event records read
// from disk.
#pragma once

#include "sound/core/SndTypes.h"

struct _SND_tdstBlockEvent;

enum
{
    SND_PROJECT_DESC_SIZE = 176,
    SND_PROJECT_NAME_MAX = 36,      // longer names are refused
    SND_PROJECT_FILE_NAME_MAX = 32, // the name the extension is added to
    SND_MEMORY_CLUSTER_DESC_SIZE = 12,
    SND_MTT_CHANNEL_DESC_SIZE = 260,
    SND_BANK_SET_SIZE = 48,
    SND_BANK_SET_ENTRY_SIZE = 44,
};

// The descriptor: the first 176 bytes of the file, word by word.
struct _SND_tdstProjectDesc
{
    DWORD ulVersion;
    char szLoadMode[8];
    DWORD bLocalised;
    DWORD bReverbEnabled;
    DWORD ulNbStreams;
    DWORD ulNbIOPStreamVoices;
    DWORD ulMaxIOPMemory;
    DWORD ulMaxNbHWStreams;
    INT lStereoFrontVolume;
    INT lStereoRearVolume;
    DWORD ulDataOffset;
    DWORD ulDataSize;
    SndReal rStreamingPrefetchBufferLength;
    DWORD ulReverbPresetsOffset, ulNbReverbPresets;
    DWORD ulMTTChannelsOffset, ulNbMTTChannels;
    DWORD ulBankSetsOffset, ulNbBankSets;
    DWORD ulTocSize, ulTocOffset;
    DWORD eAllocatorType;
    DWORD ulSpuClustersOffset, ulNbSpuClusters;
    DWORD ulIopClustersOffset, ulNbIopClusters;
    SndReal arFadeDurations[6]; // indexed in, indexed out, fade-out, event in, event out, event change volume
    INT aeFadeTypes[6];
    INT alRollOff[4];
    DWORD bEventNamesInBinary;
};
static_assert(sizeof(_SND_tdstProjectDesc) == SND_PROJECT_DESC_SIZE, "the descriptor is 176 bytes");

extern _SND_tdstProjectDesc g_stProjectDesc;

UBOOL SND_fn_bInitDataLoadSnd(const char* szProjectName);
UBOOL SND_fn_bDesInitDataLoadSnd();
UBOOL SND_fn_bIsProjectLoaded();
const _SND_tdstBlockEvent* SND_fn_hGetSoundEventHandleFromEditorId(DWORD ulEditorId);
DWORD SND_fn_ulGetEditorIdFromSoundEventName(const char* szName);
void SND_fn_vReloadData();
// Resolves the references of one event record of the bank or map being
// loaded (indexes into its events and resources, an element table in its
// extra data of ulExtraSize bytes); false, and the record not loaded, when
// its type is unknown or a reference lies outside the data.
UBOOL SND_fn_bInitBinEvent(_SND_tdstBlockEvent* pEvent, char* pExtraData, DWORD ulExtraSize);
// Name + ".SP1" into szOut (at least 40 characters); false for 33 characters or more.
UBOOL fn_bGetProjectFileName(const char* szName, char* szOut);
