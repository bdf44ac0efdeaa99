// The map layer of a project in map mode: the maps file (one per language
// class: "MAPS.SM1" and, for a localised project, "MAPS.LM1") holds every
// game level's sound map. A map's events and non-sample resources load with
// it; its sample data is split into sub-maps loaded one at a time (the fixed
// sub-map -1 with the map). Two slots: the current map and the map fix.
//
// Ids of resources and events in map mode: bit 31 the map fix (else the
// current map), bit 30 the localised half, bits 0-15 the index.
#pragma once

#include "sound/core/SndTypes.h"

struct _SND_tdstBlockEvent;
struct _tdstBlockResourceDisk;
struct _tdstBlockResourceMem;

enum
{
    SND_MAPS_HEADER_SIZE = 12,
    SND_MAP_DESC_SIZE = 52,
    SND_MAP_NAME = 36,
    SND_MAP_HEADER_SIZE = 36,
    SND_SUBMAP_SIZE = 20,
    SND_SUBMAP_REF_SIZE = 8,
    SND_SUBMAP_BLOCK_SIZE = 16,
    SND_C_SUBMAP_FIX_ID = -1,
    SND_MAP_ID_FIX = (INT)0x80000000,
    SND_MAP_ID_LOC = 0x40000000,
};

// One allocated sub-block of a loaded sub-map.
struct _tdstMapSubBlock
{
    INT eKind;
    void* pAddress;
};

struct _tdstMapSubBlocks
{
    _tdstMapSubBlock* pBlocks;
    INT lCount;
};

// One half (non-localised or localised) of a map slot.
struct _tdstMapHalf
{
    INT lMapIdLoaded;    // -2 none
    INT lSubMapIdLoaded; // -2 none
    UBOOL bSubMapFixLoaded;
    BYTE* pHeader;       // the map header block, owned
    DWORD ulHeaderSize;
    _tdstBlockResourceMem* pResources; // owned, one per resource record
    INT lNbResources;
    _tdstMapSubBlocks stFix, stCurrent;
};

struct _tdstMapMem
{
    _tdstMapHalf stNLoc, stLoc;
    UBOOL bLoaded;
    char szName[SND_MAP_NAME];
};

extern _tdstMapMem gs_stCurrentMap;
extern _tdstMapMem gs_stMapFix;

UBOOL SND_fn_bInitDataLoadSnd_Map();
UBOOL SND_fn_bDesInitDataLoadSnd_Map();
// Loads a map by name into its slot, with its fixed sub-map; true also when
// it is loaded already.
UBOOL SND_fn_bLoadMap(const char* szName);
// Makes Id the loaded sub-map of the current map (else of the map fix).
UBOOL SND_fn_bLoadSubMap(INT lId);
const _SND_tdstBlockEvent* SND_fn_hGetSoundEventHandleFromEditorId_Map(DWORD ulEditorId);
void* SND_fn_pGetBinRes_Map(INT lId);
void* SND_fn_pGetBinEvent_Map(INT lId);
// The resource record as the maps file holds it.
_tdstBlockResourceDisk* fn_pGetDiskRes(INT lId);
// Reloads the loaded maps after a language change (localised projects).
void SND_fn_vReloadData_Map();
