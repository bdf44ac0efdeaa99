/*
 * Loads a project file, hands its settings to the sound engine and starts the data layer in map or
 * bank mode. The descriptor is read into a global and checked, then a data block with the lists is
 * read, checked against its own size, passed on and freed. Failures before the file is closed go
 * through one exit that releases what was taken. The load mode and a done flag then steer the
 * later calls for shutdown, event lookup and reload. Binary events have their indices turned into
 * addresses in place.
 */
#include "sound/core/SndProject.h"

#include "console/Addr32.h"
#include "sound/core/Snd3D.h"
#include "sound/core/SndBank.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndEventName.h"
#include "sound/core/SndFile.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndMaps.h"
#include "sound/core/SndString.h"
#include "sound/core/SndThread.h"
#include "sound/core/SndToc.h"
#include "sound/render/SndSoundMemory.h"
#include "sound/render/SndXdTool.h"

#include <cstdio>
#include <cstring>

// Filled from the start of the project file. Its list offsets refer to the data block and are
// cleared once that block is no longer needed; the plain settings remain readable.
_SND_tdstProjectDesc g_stProjectDesc;

namespace
{

// Set as the last step of a successful load; the event lookup by editor id, the reload and the
// shutdown refuse to work without it.
UBOOL gs_bInitProjectDone = 0;

// 10 in the high half and 7 in the low half, 0x000A0007. The file must match it exactly.
const DWORD ProjectVersion = (10u << 16) + 7u;

// Whether Count records of Size bytes at Offset lie inside a block of Block bytes.
bool Inside(DWORD Offset, DWORD Count, DWORD Size, DWORD Block)
{
    // The sum is done in 64 bits, where it cannot wrap. Offset 0xFFFFFFF0 with 2 records of 16
    // bytes gives 0x100000010 and is refused; in 32 bits it would be 0x10 and pass. An empty list
    // passes with any offset.
    return Count == 0 || (QWORD)Offset + (QWORD)Count * Size <= Block;
}

// Keeps later code from following offsets into a data block that is being released.
void ClearListFields()
{
    g_stProjectDesc.ulReverbPresetsOffset = g_stProjectDesc.ulNbReverbPresets = 0;
    g_stProjectDesc.ulMTTChannelsOffset = g_stProjectDesc.ulNbMTTChannels = 0;
    g_stProjectDesc.ulBankSetsOffset = g_stProjectDesc.ulNbBankSets = 0;
    g_stProjectDesc.ulTocSize = g_stProjectDesc.ulTocOffset = 0;
}

// Every list of the data block lies inside it; each bank set's entries too.
bool DataBlockValid(const BYTE* Data, DWORD Size)
{
    // Must run before Configure, which follows these offsets without further checks. The table of
    // contents is measured in bytes, hence the record size of 1.
    const _SND_tdstProjectDesc& D = g_stProjectDesc;
    if (!Inside(D.ulReverbPresetsOffset, D.ulNbReverbPresets, SND_REVERB_PRESET_SIZE, Size) ||
        !Inside(D.ulMTTChannelsOffset, D.ulNbMTTChannels, SND_MTT_CHANNEL_DESC_SIZE, Size) ||
        !Inside(D.ulBankSetsOffset, D.ulNbBankSets, SND_BANK_SET_SIZE, Size) || !Inside(D.ulTocOffset, D.ulTocSize, 1, Size))
        return false;
    // Cluster lists count only for the cluster allocator. The upper limit on the counts keeps them
    // positive when Configure casts them to INT.
    if (D.eAllocatorType == SND_E_ALLOC_CLUSTER &&
        (!Inside(D.ulSpuClustersOffset, D.ulNbSpuClusters, SND_MEMORY_CLUSTER_DESC_SIZE, Size) ||
         !Inside(D.ulIopClustersOffset, D.ulNbIopClusters, SND_MEMORY_CLUSTER_DESC_SIZE, Size) ||
         D.ulNbSpuClusters > 0x7FFFFFFF || D.ulNbIopClusters > 0x7FFFFFFF))
        return false;
    for (DWORD i = 0; i < D.ulNbBankSets; i++)
    {
        // The bank set list itself was checked above, so its records can be read here. Bytes 40
        // and 44 of a set give the offset and count of its entries, and that offset starts at the
        // data block, not at the set.
        const BYTE* Set = Data + D.ulBankSetsOffset + i * SND_BANK_SET_SIZE;
        if (appGetLE32(Set + 44) && !Inside(appGetLE32(Set + 40), appGetLE32(Set + 44), SND_BANK_SET_ENTRY_SIZE, Size))
            return false;
    }
    return true;
}

// The lists of the data block handed to the engine (steps 8 and 9).
bool Configure(BYTE* Data)
{
    // Works from Data directly, and Load frees that block afterwards, so the addresses passed from
    // here are good only during this call.
    const _SND_tdstProjectDesc& D = g_stProjectDesc;
    SND_fn_vSetStreamingPrefetchBufferLength(D.rStreamingPrefetchBufferLength);
    const _SND_tdstReverbPresetList Presets = {D.ulNbReverbPresets ? Data + D.ulReverbPresetsOffset : nullptr,
                                               D.ulNbReverbPresets};
    // An empty preset list is not passed on, so the presets set earlier are left as they are.
    if (Presets.ulNbReverbPresets)
        SND_fn_vSetReverbPresetList(&Presets);
    // Channel names are copied as 256 characters at most and terminated.
    _SND_tdstMTTChannelIdList Channels = {nullptr, (INT)D.ulNbMTTChannels};
    if (D.ulNbMTTChannels)
    {
        // The packed file records are turned into proper structures. The copy is temporary and is
        // freed right after the list has been set.
        _SND_tdstMTTChannelId* Copy = static_cast<_SND_tdstMTTChannelId*>(
            SND_fn_pvMallocSnd(D.ulNbMTTChannels * (unsigned int)sizeof(_SND_tdstMTTChannelId)));
        if (!Copy)
            return false;
        for (DWORD i = 0; i < D.ulNbMTTChannels; i++)
        {
            const BYTE* At = Data + D.ulMTTChannelsOffset + i * SND_MTT_CHANNEL_DESC_SIZE;
            std::memcpy(Copy[i].szName, At, SND_MTT_CHANNEL_NAME);
            Copy[i].szName[SND_MTT_CHANNEL_NAME - 1] = 0;
            // The id follows the fixed-size name directly and is read as little-endian bytes, so
            // its position need not be aligned.
            Copy[i].lId = (INT)appGetLE32(At + SND_MTT_CHANNEL_NAME);
        }
        Channels.pstFirst = Copy;
        SND_fn_vSetMTTChannelIDList(&Channels);
        SND_fn_vFreeSnd(Copy);
    }
    // Data goes along as the base for the entry offsets stored in the sets.
    SND_fn_vSetBankSetList(D.ulNbBankSets ? Data + D.ulBankSetsOffset : nullptr, D.ulNbBankSets, Data);
    SND_fn_vSetSndToc(Data + D.ulTocOffset, D.ulTocSize);
    SND_fn_vSetNumberOfIOPStreamVoices(D.ulNbIOPStreamVoices);
    SND_fn_vSetMaxIOPMemory(D.ulMaxIOPMemory);
    SND_fn_vSetMaxNbHWStreams(D.ulMaxNbHWStreams);
    SND_fn_vSetXboxStereoFrontVolume(D.lStereoFrontVolume);
    SND_fn_vSetXboxStereoRearVolume(D.lStereoRearVolume);
    SND_fn_vSetNumberOfStreams(D.ulNbStreams);
    SND_fn_vEnableReverb(D.bReverbEnabled != 0);

    _tdstMemoryClusterDesc* Spu = nullptr;
    _tdstMemoryClusterDesc* Iop = nullptr;
    _tdstSoundMemoryAllocator Allocator = {(INT)D.eAllocatorType, nullptr, 0, nullptr, 0};
    if (D.eAllocatorType == SND_E_ALLOC_CLUSTER)
    {
        // Copied out of the block: its offsets need not keep 4-byte alignment.
        Spu = static_cast<_tdstMemoryClusterDesc*>(SND_fn_pvMallocSnd(D.ulNbSpuClusters * 12 + 12));
        Iop = static_cast<_tdstMemoryClusterDesc*>(SND_fn_pvMallocSnd(D.ulNbIopClusters * 12 + 12));
        if (Spu && D.ulNbSpuClusters)
            std::memcpy(Spu, Data + D.ulSpuClustersOffset, D.ulNbSpuClusters * 12);
        if (Iop && D.ulNbIopClusters)
            std::memcpy(Iop, Data + D.ulIopClustersOffset, D.ulNbIopClusters * 12);
        Allocator = {(INT)D.eAllocatorType, Spu, (INT)D.ulNbSpuClusters, Iop, (INT)D.ulNbIopClusters};
    }
    // For the cluster allocator both copies must exist before it is started. Other allocator types
    // get null lists and go straight to the init.
    const bool Ok = (D.eAllocatorType != SND_E_ALLOC_CLUSTER || (Spu && Iop)) &&
                    SND_fn_eInitSoundMemoryAllocator(&Allocator) == 1;
    // The copies are released on success and failure alike, and may be null at this point.
    SND_fn_vFreeSnd(Spu);
    SND_fn_vFreeSnd(Iop);
    return Ok;
}

void SetDefaults()
{
    const _SND_tdstProjectDesc& D = g_stProjectDesc;
    // The two arrays share one order: indexed fade in, indexed fade out, fade out, event fade in,
    // event fade out, event volume change. Index n of the durations belongs to index n of the
    // types.
    SND_fn_vSetDefaultIndexedFadeInDur(D.arFadeDurations[0]);
    SND_fn_vSetDefaultIndexedFadeOutDur(D.arFadeDurations[1]);
    SND_fn_vSetDefaultFadeOutDur(D.arFadeDurations[2]);
    SND_fn_vSetDefaultEventFadeInDur(D.arFadeDurations[3]);
    SND_fn_vSetDefaultEventFadeOutDur(D.arFadeDurations[4]);
    SND_fn_vSetDefaultEventFadeChangeVolumeDur(D.arFadeDurations[5]);
    SND_fn_vSetDefaultTypeOfIndFadeIn(D.aeFadeTypes[0]);
    SND_fn_vSetDefaultTypeOfIndFadeOut(D.aeFadeTypes[1]);
    SND_fn_vSetDefaultTypeOfFadeOut(D.aeFadeTypes[2]);
    SND_fn_vSetDefaultTypeOfEvtFadeIn(D.aeFadeTypes[3]);
    SND_fn_vSetDefaultTypeOfEvtFadeOut(D.aeFadeTypes[4]);
    SND_fn_vSetDefaultTypeOfEvtFadeChangeVolume(D.aeFadeTypes[5]);
    FLOAT RollOff[4];
    // The values are fixed point with 16 fraction bits: 98304 becomes 1.5. In entries 1 to 3 a raw
    // -1 is a marker and stays -1.0, where scaling would make it about -0.000015. Entry 0 has no
    // marker and is scaled in every case.
    for (INT i = 0; i < 4; i++)
        RollOff[i] = i > 0 && D.alRollOff[i] == -1 ? -1.0f : (FLOAT)D.alRollOff[i] / 65536.0f;
    SND_fn_vSetDefaultSoundRollOff(RollOff);
    SND_fn_vSupportEventNameInBinaryMode(D.bEventNamesInBinary != 0);
}

// Shared failure exit of Load. It accepts null blocks and a failed file handle, so it can be
// called at any stage, and its 0 is returned directly as the result.
UBOOL Fail(INT hFile, BYTE* Desc, BYTE* Data)
{
    gs_bInitProjectDone = 0;
    SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot initialize project.");
    SND_fn_vFreeSnd(Desc);
    SND_fn_vFreeSnd(Data);
    ClearListFields();
    if (hFile != OPENFILESND_FAILED)
        SND_fn_vCloseFileSnd(hFile);
    return 0;
}

UBOOL Load(const char* szProjectName)
{
    // At most 36 characters pass. This is tested before the name is stored or used to build a file
    // name.
    if (std::strlen(szProjectName) >= 37)
    {
        SND_fn_vDisplayError(SND_ERR_NOT_FOUND, "ERROR: Project name length is too long.");
        return Fail(OPENFILESND_FAILED, nullptr, nullptr);
    }
    std::snprintf(gs_szProjectName, sizeof(gs_szProjectName), "%s", szProjectName);
    char FileName[48];
    if (!fn_bGetProjectFileName(szProjectName, FileName))
        return Fail(OPENFILESND_FAILED, nullptr, nullptr);
    char Path[SND_FILE_NAME];
    SND_fn_vResolveProjectFileName(FileName, Path, sizeof(Path));
    const INT hFile = SND_fn_hOpenFileReadSnd(Path);
    if (hFile == OPENFILESND_FAILED)
    {
        SND_fn_vDisplayError(SND_ERR_NOT_FOUND, "ERROR: Cannot open project file.");
        return Fail(hFile, nullptr, nullptr);
    }
    BYTE* Desc = static_cast<BYTE*>(SND_fn_pvMallocSnd(SND_PROJECT_DESC_SIZE));
    if (!Desc)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "ERROR: Cannot allocate sufficient memory to load project file.");
        return Fail(hFile, Desc, nullptr);
    }
    // The file's length is checked first, then the number of bytes actually read; either one
    // falling short counts as corruption.
    if (!SND_fn_bFileReachesSnd(hFile, SND_PROJECT_DESC_SIZE) ||
        SND_fn_ulReadFileSnd(hFile, SND_PROJECT_DESC_SIZE, Desc) != SND_PROJECT_DESC_SIZE)
    {
        SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Error reading, project file is corrupted.");
        return Fail(hFile, Desc, nullptr);
    }
    // The global is overwritten before its contents are checked. Until the checks below have
    // passed, its offsets must not be followed.
    std::memcpy(&g_stProjectDesc, Desc, sizeof(g_stProjectDesc));
    const _SND_tdstProjectDesc& D = g_stProjectDesc;
    if (D.ulVersion != ProjectVersion)
    {
        SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Obsolet project file; OVIX's version and project's version doesn't match.");
        return Fail(hFile, Desc, nullptr);
    }
    // The seek answers the position reached, so any other value than the one asked for is a
    // failure.
    if (SND_fn_ulSeekFileSnd(hFile, (INT)D.ulDataOffset, SND_E_SEEK_SET) != D.ulDataOffset)
    {
        SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Error seeking, project file is corrupted.");
        return Fail(hFile, Desc, nullptr);
    }
    // The language has to be chosen before a localised project is loaded.
    if (D.bLocalised && !g_czCurrentLang[0])
    {
        SND_fn_vDisplayError(SND_ERR_READ, "ERROR: This project is localised and you have not set any language.");
        return Fail(hFile, Desc, nullptr);
    }
    BYTE* Data = nullptr;
    // Without a data block Data stays null. Such a file is still refused before Data is used:
    // either the table of contents is empty, or its size does not fit a block of 0 bytes.
    if (D.ulDataSize)
    {
        // The size is checked against the file before that much is taken.
        if (!SND_fn_bFileReachesSnd(hFile, (QWORD)D.ulDataOffset + D.ulDataSize))
        {
            SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Error reading, project file is corrupted.");
            return Fail(hFile, Desc, nullptr);
        }
        Data = static_cast<BYTE*>(SND_fn_pvMallocSnd(D.ulDataSize));
        if (!Data)
        {
            SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "ERROR: Cannot allocate sufficient memory to load project file.");
            return Fail(hFile, Desc, Data);
        }
        if (SND_fn_ulReadFileSnd(hFile, D.ulDataSize, Data) != D.ulDataSize)
        {
            SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Error reading, project file is corrupted.");
            return Fail(hFile, Desc, Data);
        }
    }
    // Needs its own test, because the range check accepts an empty list.
    if (D.ulTocSize == 0)
    {
        SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Error reading, Size of SndToc is 0.");
        return Fail(hFile, Desc, Data);
    }
    if (!DataBlockValid(Data, D.ulDataSize))
    {
        SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Error reading, project file is corrupted.");
        return Fail(hFile, Desc, Data);
    }
    if (!Configure(Data))
        return Fail(hFile, Desc, Data);
    // Configure has finished with the offsets, and the block they refer to is freed just below.
    ClearListFields();
    SetDefaults();
    SND_fn_vFreeSnd(Data);
    // Later failures still pass Data to Fail; without the null the block would be freed twice.
    Data = nullptr;
    UBOOL Started = 0;
    // The field in the file has no room for a terminator, so it is copied into a zeroed buffer
    // that is one character longer. The map mode is compared with its trailing space.
    char Mode[sizeof(D.szLoadMode) + 1] = {};
    std::memcpy(Mode, D.szLoadMode, sizeof(D.szLoadMode));
    if (SND_fn_lStriCmp(Mode, "MAP ") == 0)
    {
        gs_eLoadProjectType = SND_E_LOAD_MAP;
        Started = SND_fn_bInitDataLoadSnd_Map();
    }
    else if (SND_fn_lStriCmp(Mode, "BANK") == 0)
    {
        gs_eLoadProjectType = SND_E_LOAD_BANK;
        Started = SND_fn_bInitDataLoadSnd_Bank();
    }
    else
        _snd_assert_message("eLoadMode", __FILE__, __LINE__, "Error unknow mode");
    // The mode was set before the start call, so it must be taken back when that fails.
    if (!Started)
    {
        gs_eLoadProjectType = SND_E_LOAD_NONE;
        return Fail(hFile, Desc, Data);
    }
    SND_fn_vCloseFileSnd(hFile);
    SND_fn_vFreeSnd(Desc);
    // File and descriptor are already released here, so a failure reports by itself instead of
    // going through Fail, which would release them again.
    if (SND_fn_ePostInitEngineConf() != 1)
    {
        gs_bInitProjectDone = 0;
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot initialize project.");
        return 0;
    }
    gs_bInitProjectDone = 1;
    return 1;
}

} // namespace

UBOOL fn_bGetProjectFileName(const char* szName, char* szOut)
{
    // The length is checked before formatting, and the output buffer must have room for 40
    // characters including the terminator.
    const size_t Length = std::strlen(szName);
    if (Length > SND_PROJECT_FILE_NAME_MAX)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Filename is too long.");
        return 0;
    }
    // '1' is used unless the platform call writes another character. "Demo" then gives "Demo.SP1".
    char Platform = '1';
    SND_fn_bGetPlatformChar(&Platform);
    std::snprintf(szOut, 40, "%s.SP%c", szName, Platform);
    return 1;
}

UBOOL SND_fn_bInitDataLoadSnd(const char* szProjectName)
{
    if (!szProjectName)
        return 0;
    // Load has many return points, so the lock is taken and released around it here. The null test
    // comes earlier and needs no lock.
    SND_ENTER_CRITICAL();
    const UBOOL Result = Load(szProjectName);
    SND_QUIT_CRITICAL();
    return Result;
}

UBOOL SND_fn_bIsProjectLoaded()
{
    return gs_bInitProjectDone;
}

UBOOL SND_fn_bDesInitDataLoadSnd()
{
    // A second shutdown, or one without a loaded project, returns 0 and changes nothing.
    if (!gs_bInitProjectDone)
        return 0;
    UBOOL Result = 0;
    switch (gs_eLoadProjectType)
    {
    case SND_E_LOAD_BANK:
        Result = SND_fn_bDesInitDataLoadSnd_Bank();
        break;
    case SND_E_LOAD_MAP:
        Result = SND_fn_bDesInitDataLoadSnd_Map();
        break;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot get binary event, load mode is not valid.");
        break;
    }
    // The lists set during the load are dropped only if the data layer shut down properly.
    if (Result)
    {
        SND_fn_vSetReverbPresetList(nullptr);
        SND_fn_vSetMTTChannelIDList(nullptr);
        SND_fn_vResetBankSetList();
    }
    // The project counts as unloaded whatever the result, so a failed shutdown cannot be repeated
    // through this call.
    gs_bInitProjectDone = 0;
    gs_eLoadProjectType = SND_E_LOAD_NONE;
    SND_fn_vPostDesInitEngineConf();
    return Result;
}

const _SND_tdstBlockEvent* SND_fn_hGetSoundEventHandleFromEditorId(DWORD ulEditorId)
{
    if (!gs_bInitProjectDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST,
                             "ERROR: Cannot resolve event pointer with editor Id, project has not been initialized yet.");
        return nullptr;
    }
    // Bank and map mode keep their events differently, so the id goes to the one that loaded the
    // project.
    switch (gs_eLoadProjectType)
    {
    case SND_E_LOAD_BANK:
        return SND_fn_hGetSoundEventHandleFromEditorId_Bank(ulEditorId);
    case SND_E_LOAD_MAP:
        return SND_fn_hGetSoundEventHandleFromEditorId_Map(ulEditorId);
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot resolve event pointer with editor Id, load mode is not valid.");
        return nullptr;
    }
}

DWORD SND_fn_ulGetEditorIdFromSoundEventName(const char* szName)
{
    // Names can be resolved only if the project enabled them and a converter exists. 0xFFFFFFFF is
    // the answer when either is missing.
    if (!SND_fn_bIsEventNameInBinaryModeEnabled())
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Check if you forget to enable the support of event name in binary !");
        return 0xFFFFFFFFu;
    }
    if (!g_pEventNameConverter)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot find the following event in the *.et? table!");
        return 0xFFFFFFFFu;
    }
    return g_pEventNameConverter->ulGetEditorIdFromSoundEventName(szName);
}

void SND_fn_vReloadData()
{
    // A project that is not localised has nothing to reload, which is not an error.
    if (!gs_bInitProjectDone || !g_stProjectDesc.bLocalised)
        return;
    if (gs_eLoadProjectType == SND_E_LOAD_BANK)
        SND_fn_vReloadData_Bank();
    else if (gs_eLoadProjectType == SND_E_LOAD_MAP)
        SND_fn_vReloadData_Map();
}

namespace
{
// Word n of the event as a reference: -1 becomes 0 (none); an index that
// names no record fails.
bool Resolve(_SND_tdstBlockEvent* pEvent, INT n, bool bEvent)
{
    // The event is treated as an array of 32-bit words, and the index in word n is replaced by an
    // address. This may run once per event: a second pass would take the address for an index.
    DWORD* W = reinterpret_cast<DWORD*>(pEvent);
    if (W[n] == 0xFFFFFFFFu)
    {
        W[n] = 0;
        return true;
    }
    void* Record = bEvent ? SND_fn_pGetBinEvent((INT)W[n]) : SND_fn_pGetBinRes((INT)W[n]);
    if (!Record)
        return false;
    // The word has only 32 bits, so the pointer is stored in its 32-bit form.
    W[n] = PtrToAddr32(Record);
    return true;
}
} // namespace

// Which words hold references depends on the event type, so each case names its own: word 2 is a
// resource for the play and parameter events and an event for the stop events.
UBOOL SND_fn_bInitBinEvent(_SND_tdstBlockEvent* pEvent, char* pExtraData, DWORD ulExtraSize)
{
    DWORD* W = reinterpret_cast<DWORD*>(pEvent);
    bool Ok = true;
    switch (pEvent->eType)
    {
    case EVT_SON_PLAY:
    case EVT_SON_PITCH:
    case EVT_SON_VOLUME:
    case EVT_SON_PAN:
    case EVT_SON_EXTRA:
        Ok = Resolve(pEvent, 2, false);
        break;
    case EVT_SON_STOP:
        Ok = Resolve(pEvent, 2, true);
        break;
    case EVT_SON_STOP_N_GO:
        // Both events must exist. If word 2 fails, word 3 is not converted.
        Ok = Resolve(pEvent, 2, true) && Resolve(pEvent, 3, true);
        break;
    case EVT_SON_SWITCH:
        // Word 5 is the offset of the element table and word 6 its count. Without elements or
        // extra data the offset becomes 0, so it cannot be taken for an address.
        if (W[6] == 0 || !pExtraData)
            W[5] = 0;
        else if (Inside(W[5], W[6], sizeof(_SND_tdstSwitchElement), ulExtraSize) && W[5] % 4 == 0)
            W[5] = PtrToAddr32(pExtraData + W[5]);
        else
        {
            SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Switch event element table outside the extra data.");
            Ok = false;
        }
        // Skipped when the table was refused, so word 4 still holds its index then.
        Ok = Ok && Resolve(pEvent, 4, true);
        break;
    // These types have no index to convert and succeed as they are.
    case EVT_SON_STOP_ALL:
    case EVT_SON_EFFET:
    case EVT_SON_CHANGE_VOLUME:
        break;
    default:
        SND_fn_vDisplayError(SND_ERR_UNKNOWN_EVENT, "ERROR: Cannot init binary event, unknown event type.");
        Ok = false;
    }
    // The flag follows the result in both directions. An event that failed halfway may hold a mix
    // of addresses and indices, and a cleared flag marks it as not loaded.
    if (Ok)
        pEvent->ulFlags |= SND_EVT_LOADED;
    else
        pEvent->ulFlags &= ~(DWORD)SND_EVT_LOADED;
    return Ok;
}
