/*
 * Loads and unloads maps, which are tables of events and resources, and their sub-maps, which
 * bring the sample data. There are two slots, the map fix and the current map, each with a
 * non-localised and a localised half backed by its own file. A load finds the map's descriptor by
 * name, reads and checks its header block, then reads the sub-blocks of a sub-map and binds
 * resources to them. An id carries slot, half and index, so lookups go straight to a record. The
 * map fix has to be loaded before the current map and unloaded after it, and sounds are stopped
 * before their data goes.
 */
#include "sound/core/SndMaps.h"

#include <cstdio>
#include <cstring>

#include "console/CaseFold.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndError.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndEventName.h"
#include "sound/core/SndFile.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndProject.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndSubBlock.h"
#include "sound/core/SndThread.h"

_tdstMapMem gs_stCurrentMap;
_tdstMapMem gs_stMapFix;

namespace
{
// Equals 0x000A0007; LoadDescTable accepts a file with exactly this first word.
const DWORD MapsVersion = (10u << 16) + 7u;
const INT NoId = SND_C_INVALID_VALUE;

// A maps file's descriptor table, read at its first use.
struct FMapsDesc
{
    UBOOL bLoaded;
    DWORD ulVersion;
    BYTE* pDescs;
    DWORD ulCount;
};
// One cached table per file. An entry that is all zero counts as not read yet.
FMapsDesc gs_stMapsFileDescNLoc, gs_stMapsFileDescLoc;
UBOOL gs_bMapLayerStarted = 0;

// Map header block words.
enum
{
    // Indexes of 32-bit words, not byte offsets: HDR_NB_SUBMAPS is 6, so HeaderWord reads it at
    // byte 24.
    HDR_EVENTS = 1,
    HDR_NB_EVENTS,
    HDR_RESOURCES,
    HDR_NB_RESOURCES,
    HDR_SUBMAPS,
    HDR_NB_SUBMAPS,
    HDR_EXTRA,
    HDR_EXTRA_SIZE,
};

bool Localised()
{
    return g_stProjectDesc.bLocalised != 0;
}

FMapsDesc& DescTable(bool Loc)
{
    return Loc ? gs_stMapsFileDescLoc : gs_stMapsFileDescNLoc;
}

_tdstMapHalf& HalfOf(_tdstMapMem& Slot, bool Loc)
{
    return Loc ? Slot.stLoc : Slot.stNLoc;
}

void ResetHalf(_tdstMapHalf& H)
{
    std::memset(&H, 0, sizeof(H));
    // Zero is not the empty mark for ids: the tests for a loaded map or sub-map compare with NoId,
    // so both are set after the fill.
    H.lMapIdLoaded = NoId;
    H.lSubMapIdLoaded = NoId;
}

void ResetSlot(_tdstMapMem& Slot)
{
    ResetHalf(Slot.stNLoc);
    ResetHalf(Slot.stLoc);
    Slot.bLoaded = 0;
    Slot.szName[0] = 0;
}

void DropDescTables()
{
    for (bool Loc : {false, true})
    {
        FMapsDesc& T = DescTable(Loc);
        SND_fn_vFreeSnd(T.pDescs);
        // With bLoaded back to 0, the next LoadDescTable reads the file again.
        T = FMapsDesc{};
    }
}

// Opens MAPS.SM1, or MAPS.LM1 for the localised half, and gives its size through pSize. An
// unresolved name or a missing file both end as OPENFILESND_FAILED without a report, so the
// callers report it. The caller closes the handle.
INT OpenMapsFile(bool Loc, QWORD* pSize)
{
    char Name[16], Path[256];
    std::snprintf(Name, sizeof(Name), "MAPS.%cM1", Loc ? 'L' : 'S');
    SND_fn_vResolveFileName(Name, Path, sizeof(Path));
    if (!Path[0] || !SND_fn_bGetFileSizeSnd(Path, pSize))
        return OPENFILESND_FAILED;
    return SND_fn_hOpenFileReadSnd(Path);
}

// Reads Size bytes at Offset; false when the file is shorter.
bool ReadAt(INT File, QWORD FileSize, DWORD Offset, DWORD Size, void* Out)
{
    // Added in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and pass.
    if ((QWORD)Offset + Size > FileSize)
        return false;
    return SND_fn_ulSeekFileSnd(File, (INT)Offset, 0) == Offset && SND_fn_ulReadFileSnd(File, Size, Out) == Size;
}

// Reads a file's descriptor table once and answers from the cache afterwards. A failure leaves the
// entry empty, so a later call tries again from the start.
bool LoadDescTable(bool Loc)
{
    FMapsDesc& T = DescTable(Loc);
    if (T.bLoaded)
        return true;
    QWORD FileSize = 0;
    const INT File = OpenMapsFile(Loc, &FileSize);
    if (File == OPENFILESND_FAILED)
    {
        SND_fn_vDisplayErrorf(SND_ERR_NOT_FOUND, 0, "ERROR: Cannot open maps file %s.", Loc ? "MAPS.LM1" : "MAPS.SM1");
        return false;
    }
    // Read into the sound heap: a disc image read lands where the IOP can
    // reach, which a buffer on the stack need not be.
    BYTE* const Header = static_cast<BYTE*>(SND_fn_pvMallocSnd(SND_MAPS_HEADER_SIZE));
    bool Ok = false;
    if (!Header)
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "ERROR: Cannot get maps descriptors, memory allocation failed.");
    else if (!ReadAt(File, FileSize, 0, SND_MAPS_HEADER_SIZE, Header))
        SND_fn_vDisplayErrorf(SND_ERR_READ, 0, "ERROR: Error reading, project file is corrupted %s.",
                              Loc ? "MAPS.LM1" : "MAPS.SM1");
    else if (appGetLE32(Header) != MapsVersion)
        SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Invalid Maps BigFile version number.");
    else
    {
        // The header's second and third words are the table's offset and its number of records.
        // The allocation asks for one byte more than the table, so a count of 0 still makes a
        // request that is not empty.
        const DWORD Offset = appGetLE32(Header + 4), Count = appGetLE32(Header + 8);
        // The table must lie in the file before anything is allocated.
        if ((QWORD)Offset + (QWORD)Count * SND_MAP_DESC_SIZE > FileSize)
            SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Maps file is corrupted.");
        else if (!(T.pDescs = static_cast<BYTE*>(SND_fn_pvMallocSnd(Count * SND_MAP_DESC_SIZE + 1))))
            SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "ERROR: Cannot get maps descriptors, memory allocation failed.");
        else if (!ReadAt(File, FileSize, Offset, Count * SND_MAP_DESC_SIZE, T.pDescs))
            SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Error reading, project file is corrupted.");
        else
        {
            T.ulVersion = MapsVersion;
            T.ulCount = Count;
            T.bLoaded = 1;
            Ok = true;
        }
    }
    // Reached by every outcome after the open, so the handle and the header buffer are released on
    // success and failure alike.
    SND_fn_vCloseFileSnd(File);
    if (Header)
        SND_fn_vFreeSnd(Header);
    if (!Ok)
    {
        // The table may have been allocated before its read failed; when it was not, the pointer
        // is null and the free does nothing.
        SND_fn_vFreeSnd(T.pDescs);
        T = FMapsDesc{};
    }
    return Ok;
}

// A descriptor decoded from its little-endian record: four 32-bit words at bytes 0, 4, 8 and 12,
// then the name at byte 16.
struct FDesc
{
    bool bMapFix;
    INT lMapId;
    DWORD ulOffset, ulSize;
    char szName[SND_MAP_NAME];
};

// Searches the table in file order without regard to case; the first match wins. LoadDescTable has
// to have succeeded before, as an unread table has a count of 0 and matches nothing.
bool FindDesc(bool Loc, const char* Name, FDesc& Out)
{
    const FMapsDesc& T = DescTable(Loc);
    for (DWORD i = 0; i < T.ulCount; i++)
    {
        const BYTE* D = T.pDescs + i * SND_MAP_DESC_SIZE;
        char Stored[SND_MAP_NAME];
        std::memcpy(Stored, D + 16, SND_MAP_NAME);
        // The name in the file need not end in a zero, so the copy is cut at its last character
        // before it is compared.
        Stored[SND_MAP_NAME - 1] = 0;
        if (appStricmp(Stored, Name) != 0)
            continue;
        Out.bMapFix = appGetLE32(D) != 0;
        Out.lMapId = (INT)appGetLE32(D + 4);
        Out.ulOffset = appGetLE32(D + 8);
        Out.ulSize = appGetLE32(D + 12);
        std::memcpy(Out.szName, Stored, SND_MAP_NAME);
        return true;
    }
    return false;
}

DWORD HeaderWord(const _tdstMapHalf& H, INT Word)
{
    return appGetLE32(H.pHeader + 4 * Word);
}

// A list of Count records of Size bytes at Offset lies inside the block.
bool ListFits(DWORD BlockSize, DWORD Offset, DWORD Count, DWORD Size)
{
    // A count of zero or below passes whatever its offset, so readers must treat it as an empty
    // list, as Count and ViewOf do. Otherwise 2 records of 72 bytes at offset 64 need a block of
    // at least 208 bytes. The offset must be a multiple of 4 because records are used in place as
    // structures.
    return (INT)Count <= 0 || ((QWORD)Offset + (QWORD)Count * Size <= BlockSize && Offset % 4 == 0);
}

// Every offset and count of a header block lies inside it; sub-maps too.
bool HeaderFits(const BYTE* Block, DWORD Size)
{
    // The fixed header has to be present before its words can be read.
    if (Size < SND_MAP_HEADER_SIZE)
        return false;
    auto W = [Block](INT n) { return appGetLE32(Block + 4 * n); };
    // Event and resource counts stop at 0x10000 because an id keeps 16 bits for the index, so
    // 65535 is the last record it can name.
    const INT NbEvents = (INT)W(HDR_NB_EVENTS), NbRes = (INT)W(HDR_NB_RESOURCES), NbSub = (INT)W(HDR_NB_SUBMAPS);
    if (NbEvents > 0x10000 || NbRes > 0x10000 || !ListFits(Size, W(HDR_EVENTS), W(HDR_NB_EVENTS), 72) ||
        !ListFits(Size, W(HDR_RESOURCES), W(HDR_NB_RESOURCES), SND_RESOURCE_DISK_SIZE) ||
        !ListFits(Size, W(HDR_SUBMAPS), W(HDR_NB_SUBMAPS), SND_SUBMAP_SIZE) ||
        (QWORD)W(HDR_EXTRA) + W(HDR_EXTRA_SIZE) > Size)
        return false;
    for (INT i = 0; i < NbSub; i++)
    {
        // The sub-map table itself was checked above, so its records can be read here. Their
        // offsets count from the start of that table, not of the block: with a block of 1000 bytes
        // and the table at 200, a list at offset 300 begins at byte 500 and has to fit in the 800
        // bytes from the table on.
        const BYTE* S = Block + W(HDR_SUBMAPS) + i * SND_SUBMAP_SIZE;
        const QWORD Table = W(HDR_SUBMAPS);
        if (!ListFits((DWORD)(Size - Table), appGetLE32(S + 4), appGetLE32(S + 8), SND_SUBMAP_REF_SIZE) ||
            !ListFits((DWORD)(Size - Table), appGetLE32(S + 12), appGetLE32(S + 16), SND_SUBMAP_BLOCK_SIZE))
            return false;
    }
    return true;
}

// Turns a negative count into 0, in step with ListFits, which lets such counts through.
INT Count(const _tdstMapHalf& H, INT Word)
{
    const INT N = (INT)HeaderWord(H, Word);
    return N > 0 ? N : 0;
}

// Points into the header block rather than copying, so the events are gone once ReleaseHalf frees
// it.
_SND_tdstBlockEvent* Events(const _tdstMapHalf& H)
{
    return reinterpret_cast<_SND_tdstBlockEvent*>(H.pHeader + HeaderWord(H, HDR_EVENTS));
}

_tdstBlockResourceDisk* DiskRes(const _tdstMapHalf& H)
{
    return reinterpret_cast<_tdstBlockResourceDisk*>(H.pHeader + HeaderWord(H, HDR_RESOURCES));
}

char* Extra(const _tdstMapHalf& H)
{
    // Null when the extra area is empty, so its offset is not used then.
    return HeaderWord(H, HDR_EXTRA_SIZE) ? reinterpret_cast<char*>(H.pHeader + HeaderWord(H, HDR_EXTRA)) : nullptr;
}

// The sub-map record of Id, or null.
const BYTE* FindSubMap(const _tdstMapHalf& H, INT Id)
{
    // The half must have a header. Its table was checked by HeaderFits at load, so the records are
    // not checked again.
    const BYTE* Table = H.pHeader + HeaderWord(H, HDR_SUBMAPS);
    for (INT i = 0; i < Count(H, HDR_NB_SUBMAPS); i++)
        if ((INT)appGetLE32(Table + i * SND_SUBMAP_SIZE) == Id)
            return Table + i * SND_SUBMAP_SIZE;
    return nullptr;
}

// The sub-map record of Id for a load or unload, reporting why there is none.
const BYTE* FindSubMapToLoad(const _tdstMapHalf& H, INT Id)
{
    if (!H.pHeader)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Invalid Map header.");
        return nullptr;
    }
    const BYTE* Sub = FindSubMap(H, Id);
    if (!Sub)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot find SubMap.");
    return Sub;
}

// The two lists of a sub-map: references from resource ids to offsets, and the sub-blocks to read.
// Both point into the header block and last as long as it does.
struct FSubMapView
{
    const BYTE* Refs;
    INT NbRefs;
    const BYTE* Blocks;
    INT NbBlocks;
};

FSubMapView ViewOf(const _tdstMapHalf& H, const BYTE* Sub)
{
    // List offsets are relative to the sub-map table, as HeaderFits checked them, and negative
    // counts become 0.
    const BYTE* Table = H.pHeader + HeaderWord(H, HDR_SUBMAPS);
    const INT NbRefs = (INT)appGetLE32(Sub + 8), NbBlocks = (INT)appGetLE32(Sub + 16);
    return {Table + appGetLE32(Sub + 4), NbRefs > 0 ? NbRefs : 0, Table + appGetLE32(Sub + 12),
            NbBlocks > 0 ? NbBlocks : 0};
}

// The slot, half and index an id names; false when outside its records.
bool Decode(INT Id, _tdstMapMem*& Slot, bool& Loc, INT& Index)
{
    // SND_MAP_ID_FIX picks the slot, SND_MAP_ID_LOC the half, and the low 16 bits the index:
    // SND_MAP_ID_FIX | 5 is resource 5 of the map fix's non-localised half. The outputs are
    // written even when the answer is false, so test the answer before using them.
    Slot = (Id & SND_MAP_ID_FIX) ? &gs_stMapFix : &gs_stCurrentMap;
    Loc = (Id & SND_MAP_ID_LOC) != 0;
    Index = Id & 0xFFFF;
    const _tdstMapHalf& H = HalfOf(*Slot, Loc);
    return H.pHeader && H.pResources && Index < H.lNbResources;
}

// Each block is freed with the kind it was allocated as. lCount covers just the blocks obtained,
// so a half-filled list can be passed, and the reset keeps a second call from freeing them again.
void FreeSubBlocks(_tdstMapSubBlocks& L)
{
    for (INT i = 0; i < L.lCount; i++)
        SND_fn_vFreeSubBlock(L.pBlocks[i].pAddress, L.pBlocks[i].eKind);
    SND_fn_vFreeSnd(L.pBlocks);
    L = _tdstMapSubBlocks{};
}

void ReportResource(const char* Fmt, INT Id)
{
    // Splits the id in two: 0x00020005 prints as resource 5 of group 2.
    SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 0, Fmt, Id & 0xFFFF, (INT)((DWORD)Id >> 16));
}

// Loads one sub-map into one half in two passes: it allocates and reads the sub-blocks, then
// points each referenced sample resource into the block of its kind. The half takes over the
// blocks at the very end; any failure unloads the bound samples and frees the blocks. The map's
// header must be loaded already.
bool LoadBlock(INT Id, bool MapFix, bool Loc)
{
    _tdstMapMem& Slot = MapFix ? gs_stMapFix : gs_stCurrentMap;
    _tdstMapHalf& H = HalfOf(Slot, Loc);
    // The fix sub-map and one other can be loaded side by side, but neither place can be filled
    // twice.
    if (Id == SND_C_SUBMAP_FIX_ID && H.bSubMapFixLoaded)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Submap fix of map already loaded.");
        return false;
    }
    if (Id != SND_C_SUBMAP_FIX_ID && H.lSubMapIdLoaded != NoId)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: A SubMap is already loaded.");
        return false;
    }
    const BYTE* Sub = FindSubMapToLoad(H, Id);
    if (!Sub)
        return false;
    const FSubMapView V = ViewOf(H, Sub);
    // Built locally, so stFix and stCurrent stay untouched until the whole load has succeeded.
    _tdstMapSubBlocks List{};
    if (V.NbBlocks &&
        !(List.pBlocks = static_cast<_tdstMapSubBlock*>(SND_fn_pvMallocSnd(V.NbBlocks * sizeof(_tdstMapSubBlock)))))
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "ERROR: Allocation problem.");
        return false;
    }
    QWORD FileSize = 0;
    const INT File = OpenMapsFile(Loc, &FileSize);
    bool Ok = File != OPENFILESND_FAILED;
    if (!Ok)
        SND_fn_vDisplayError(SND_ERR_NOT_FOUND, "ERROR: Cannot open maps file.");
    for (INT i = 0; Ok && i < V.NbBlocks; i++)
    {
        const BYTE* D = V.Blocks + i * SND_SUBMAP_BLOCK_SIZE;
        const INT Kind = D[0];
        // The allocation may be larger than the data: 4096 allocated with 3000 in the file leaves
        // 1096 bytes that are not read. The reverse would overrun the block and is refused before
        // anything is allocated.
        const DWORD Alloc = appGetLE32(D + 4), Bytes = appGetLE32(D + 8), Offset = appGetLE32(D + 12);
        if (Bytes > Alloc || (QWORD)Offset + Bytes > FileSize)
        {
            SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Maps file is corrupted.");
            Ok = false;
            break;
        }
        const INT Parameter = SND_C_INVALID_VALUE;
        void* Address = SND_fn_pvMallocSubBlock(Alloc, &Parameter, Kind);
        if (!Address)
        {
            SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "ERROR: Cannot load submap, memory allocation failed.");
            Ok = false;
            break;
        }
        // Listed before the read, so that the failure path frees this block too.
        List.pBlocks[List.lCount++] = {Kind, Address};
        // A block with no bytes in the file is allocated but not transferred; otherwise a short
        // transfer counts as a failure.
        if (SND_fn_ulSeekFileSnd(File, (INT)Offset, 0) != Offset ||
            (Bytes && SND_fn_lSubBlockTransfer(File, (INT)Bytes, Address, Kind) != (INT)Bytes))
        {
            SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Maps file is corrupted.");
            Ok = false;
        }
    }
    for (INT i = 0; Ok && i < V.NbRefs; i++)
    {
        // A reference is a resource id followed by an offset into the sub-block. Ids equal to NoId
        // are empty entries and are skipped.
        const INT RefId = (INT)appGetLE32(V.Refs + i * SND_SUBMAP_REF_SIZE);
        const DWORD RefOffset = appGetLE32(V.Refs + i * SND_SUBMAP_REF_SIZE + 4);
        if (RefId == NoId)
            continue;
        _tdstMapMem* RefSlot;
        bool RefLoc;
        INT Index;
        // A reference must name a record of this half.
        if (!Decode(RefId, RefSlot, RefLoc, Index) || RefSlot != &Slot || RefLoc != Loc)
        {
            SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Maps file is corrupted.");
            Ok = false;
            break;
        }
        _tdstBlockResourceDisk& Disk = DiskRes(H)[Index];
        _tdstBlockResourceMem& Mem = H.pResources[Index];
        // Resources that need no block were already loaded from the extra area by LoadMapInfo.
        if (!SndDiskNeedsBlock(Disk))
        {
            SND_ASSERT_MSG(Mem.bIsLoaded, "A resource without sample data must be loaded with its map.");
            continue;
        }
        // A second reference to a sample is reported and skipped; the first binding stays.
        if (Mem.bIsLoaded)
        {
            SND_ASSERT_MSG(!Mem.bIsLoaded, "A sample resource is referenced twice.");
            continue;
        }
        // Picks the first block of the resource's kind. List was filled in the order of V.Blocks,
        // so index b fits both, and the word at byte 4 is the allocated size rather than the size
        // read.
        const INT Kind = SND_fn_lGetSubBlockId(&Disk);
        const _tdstMapSubBlock* Block = nullptr;
        DWORD BlockSize = 0;
        for (INT b = 0; b < List.lCount && !Block; b++)
            if (List.pBlocks[b].eKind == Kind)
            {
                Block = &List.pBlocks[b];
                BlockSize = appGetLE32(V.Blocks + b * SND_SUBMAP_BLOCK_SIZE + 4);
            }
        if (!Block)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot find SubBlock in SubMap list.");
            Ok = false;
            break;
        }
        // The data the resource names must lie inside its sub-block.
        if (RefOffset > BlockSize || SndDiskDataEnd(Disk) > BlockSize - RefOffset)
        {
            SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Maps file is corrupted.");
            Ok = false;
            break;
        }
        // The offset was checked against the block's size first, so the subtraction cannot wrap: a
        // 4096-byte block with RefOffset 1024 leaves the resource 3072 bytes.
        char* Base = static_cast<char*>(Block->pAddress) + RefOffset;
        if (!SND_fn_bLoadResBinarySnd(&Disk, &Mem, Base, Base, BlockSize - RefOffset))
        {
            ReportResource("ERROR: Resource %d from the group %d cannot be loaded.", RefId);
            Ok = false;
        }
    }
    if (File != OPENFILESND_FAILED)
        SND_fn_vCloseFileSnd(File);
    if (!Ok)
    {
        // Samples loaded from these blocks are unloaded with them.
        for (INT i = 0; i < V.NbRefs; i++)
        {
            // The pass may have stopped at a bad reference, so each one is checked again before
            // use. This comes before FreeSubBlocks because the samples point into those blocks.
            _tdstMapMem* RefSlot;
            bool RefLoc;
            INT Index;
            const INT RefId = (INT)appGetLE32(V.Refs + i * SND_SUBMAP_REF_SIZE);
            if (RefId != NoId && Decode(RefId, RefSlot, RefLoc, Index) && RefSlot == &Slot && RefLoc == Loc &&
                SndDiskNeedsBlock(DiskRes(H)[Index]) && H.pResources[Index].bIsLoaded)
                SND_fn_vUnLoadResBinarySnd(&H.pResources[Index]);
        }
        FreeSubBlocks(List);
        return false;
    }
    if (Id == SND_C_SUBMAP_FIX_ID)
    {
        H.stFix = List;
        H.bSubMapFixLoaded = 1;
    }
    else
    {
        H.stCurrent = List;
        H.lSubMapIdLoaded = Id;
    }
    return true;
}

// Frees a sub-map's blocks in one half and unloads the sample resources it references. A sub-map
// other than the fix one must be the one that is loaded, and the fix sub-map can't go while
// another is loaded.
bool UnloadBlock(INT Id, bool MapFix, bool Loc)
{
    _tdstMapMem& Slot = MapFix ? gs_stMapFix : gs_stCurrentMap;
    _tdstMapHalf& H = HalfOf(Slot, Loc);
    // Tested first because NoId also marks an empty half: it would equal lSubMapIdLoaded and pass
    // the later check.
    if (Id == NoId)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Can't unload SubMap, SubMap Id specified is invalid.");
        return false;
    }
    if (Id == SND_C_SUBMAP_FIX_ID && H.lSubMapIdLoaded != NoId)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Can't unload SubMapFix because another SubMap is loaded.");
        return false;
    }
    if (Id != SND_C_SUBMAP_FIX_ID && H.lSubMapIdLoaded != Id)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, H.lSubMapIdLoaded != NoId
                                                  ? "ERROR: Can't unload SubMap, another SubMap is loaded."
                                                  : "ERROR: Can't unload SubMap, there's no SubMap currently loaded.");
        return false;
    }
    const BYTE* Sub = FindSubMapToLoad(H, Id);
    if (!Sub)
        return false;
    FreeSubBlocks(Id == SND_C_SUBMAP_FIX_ID ? H.stFix : H.stCurrent);
    // A resource found not loaded turns the answer to false but does not stop the loop; the half
    // is marked empty either way.
    bool Ok = true;
    const FSubMapView V = ViewOf(H, Sub);
    for (INT i = 0; i < V.NbRefs; i++)
    {
        const INT RefId = (INT)appGetLE32(V.Refs + i * SND_SUBMAP_REF_SIZE);
        _tdstMapMem* RefSlot;
        bool RefLoc;
        INT Index;
        // Skips references that name nothing in this half and resources without sample data, which
        // stay loaded until UnloadMapInfo.
        if (RefId == NoId || !Decode(RefId, RefSlot, RefLoc, Index) || RefSlot != &Slot || RefLoc != Loc ||
            !SndDiskNeedsBlock(DiskRes(H)[Index]))
            continue;
        if (!H.pResources[Index].bIsLoaded)
        {
            ReportResource("ERROR: Can't unload resource %d from %d group which is not loaded.", RefId);
            Ok = false;
            continue;
        }
        SND_fn_vUnLoadResBinarySnd(&H.pResources[Index]);
    }
    if (Id == SND_C_SUBMAP_FIX_ID)
        H.bSubMapFixLoaded = 0;
    else
        H.lSubMapIdLoaded = NoId;
    return Ok;
}

// Loads the non-localised half first, then the localised one in a localised project. If the second
// fails, the first is taken back, so both halves hold the same sub-map or neither does.
bool LoadSubMapOf(INT Id, bool MapFix)
{
    if (!LoadBlock(Id, MapFix, false))
        return false;
    if (Localised() && !LoadBlock(Id, MapFix, true))
    {
        UnloadBlock(Id, MapFix, false);
        return false;
    }
    return true;
}

// Stops the sounds of the resources a sub-map references.
void StopSubMapSounds(INT Id, _tdstMapMem& Slot)
{
    for (bool Loc : {false, true})
    {
        // A half with no header or without this sub-map is passed over silently; the unload that
        // follows does the reporting.
        _tdstMapHalf& H = HalfOf(Slot, Loc);
        const BYTE* Sub = H.pHeader ? FindSubMap(H, Id) : nullptr;
        if (!Sub)
            continue;
        const FSubMapView V = ViewOf(H, Sub);
        for (INT i = 0; i < V.NbRefs; i++)
        {
            _tdstMapMem* RefSlot;
            bool RefLoc;
            INT Index;
            const INT RefId = (INT)appGetLE32(V.Refs + i * SND_SUBMAP_REF_SIZE);
            if (RefId != NoId && Decode(RefId, RefSlot, RefLoc, Index) && RefSlot == &Slot && RefLoc == Loc)
                SND_fn_vStopBeforeUnLoadResSnd(&H.pResources[Index]);
        }
    }
}

// Stops the sounds, runs one update so that the engine acts on the stops, and then releases the
// data. If the localised half can't be unloaded, the non-localised one is left loaded.
bool UnLoadSubMapOf(INT Id, bool MapFix)
{
    _tdstMapMem& Slot = MapFix ? gs_stMapFix : gs_stCurrentMap;
    StopSubMapSounds(Id, Slot);
    SND_fn_vSynchroSound();
    if (Localised() && !UnloadBlock(Id, MapFix, true))
        return false;
    return UnloadBlock(Id, MapFix, false);
}

// Frees the half's tables but does not touch its sub-map fields, so loaded sub-maps must be
// unloaded first: finding them again needs the header freed here.
void ReleaseHalf(_tdstMapHalf& H)
{
    SND_fn_vFreeSnd(H.pResources);
    H.pResources = nullptr;
    H.lNbResources = 0;
    SND_fn_vFreeSnd(H.pHeader);
    H.pHeader = nullptr;
    H.ulHeaderSize = 0;
    H.lMapIdLoaded = NoId;
}

// Reads a map's header block into one half, builds the in-memory resource array beside it,
// prepares the events and loads the resources that need no sample block. Sample resources wait for
// LoadBlock. On failure the half is empty again.
bool LoadMapInfo(const FDesc& D, bool Loc)
{
    _tdstMapMem& Slot = D.bMapFix ? gs_stMapFix : gs_stCurrentMap;
    _tdstMapHalf& H = HalfOf(Slot, Loc);
    // The half must be empty. Replacing a map is the caller's work, and SND_fn_bLoadMap unloads
    // the old one first.
    if (D.bMapFix && H.lMapIdLoaded != NoId)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Map fix is already loaded.");
        return false;
    }
    if (H.lMapIdLoaded != NoId)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: A map is already loaded, cannot load more than one map at a time.");
        return false;
    }
    if (D.lMapId == NoId)
    {
        SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Maps file is corrupted.");
        return false;
    }
    BYTE* Block = static_cast<BYTE*>(SND_fn_pvMallocSnd(D.ulSize ? D.ulSize : 1));
    if (!Block)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "ERROR: Cannot allocate sufficient memory to load map descriptor.");
        return false;
    }
    QWORD FileSize = 0;
    const INT File = OpenMapsFile(Loc, &FileSize);
    bool Ok = false;
    if (File == OPENFILESND_FAILED)
        SND_fn_vDisplayError(SND_ERR_NOT_FOUND, "ERROR: Cannot open maps file.");
    else if (!ReadAt(File, FileSize, D.ulOffset, D.ulSize, Block) || !HeaderFits(Block, D.ulSize))
        SND_fn_vDisplayError(SND_ERR_READ, "ERROR: Maps file is corrupted.");
    else
        Ok = true;
    // Attached even when the read failed, so that ReleaseHalf frees it below. Ok keeps the
    // unchecked header from being read: the count is then taken as 0.
    H.pHeader = Block;
    H.ulHeaderSize = D.ulSize;
    const INT NbRes = Ok ? Count(H, HDR_NB_RESOURCES) : 0;
    if (Ok && NbRes &&
        !(H.pResources = static_cast<_tdstBlockResourceMem*>(SND_fn_pvMallocSnd(NbRes * sizeof(_tdstBlockResourceMem)))))
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "ERROR: Cannot load map information, memory allocation failed.");
        Ok = false;
    }
    if (Ok)
    {
        // Set once the array exists. The zero fill matters to the failure path, which looks at
        // bIsLoaded of each record, including those not reached yet.
        H.lNbResources = NbRes;
        if (NbRes)
            std::memset(H.pResources, 0, NbRes * sizeof(_tdstBlockResourceMem));
        for (INT i = 0; i < NbRes; i++)
            H.pResources[i].ulId = SndDiskWord(DiskRes(H)[i], 0);
        // The id is set first so that the events' references resolve.
        H.lMapIdLoaded = D.lMapId;
        for (INT i = 0; i < Count(H, HDR_NB_EVENTS); i++)
            SND_fn_bInitBinEvent(&Events(H)[i], Extra(H), HeaderWord(H, HDR_EXTRA_SIZE));
        for (INT i = 0; Ok && i < NbRes; i++)
        {
            // These resources read their data from the header's extra area, so no file access is
            // needed.
            _tdstBlockResourceDisk& Disk = DiskRes(H)[i];
            if (SndDiskNeedsBlock(Disk))
                continue;
            if (!SND_fn_bLoadResBinarySnd(&Disk, &H.pResources[i], Extra(H), Extra(H), HeaderWord(H, HDR_EXTRA_SIZE)))
            {
                // The id is put together again from slot, half and index, as Decode would take it
                // apart.
                ReportResource("ERROR: Resource %d from the group %d cannot be loaded.",
                               (D.bMapFix ? SND_MAP_ID_FIX : 0) | (Loc ? SND_MAP_ID_LOC : 0) | i);
                Ok = false;
            }
        }
    }
    if (File != OPENFILESND_FAILED)
        SND_fn_vCloseFileSnd(File);
    if (!Ok)
    {
        // Resources loaded before the failure are unloaded while the header they were built from
        // still exists.
        for (INT i = 0; i < H.lNbResources; i++)
            if (H.pResources[i].bIsLoaded)
                SND_fn_vUnLoadResBinarySnd(&H.pResources[i]);
        ReleaseHalf(H);
        return false;
    }
    return true;
}

// Stops every loaded resource of a slot (sub-maps, then the map's own).
void StopSlotSounds(_tdstMapMem& Slot)
{
    for (bool Loc : {false, true})
    {
        _tdstMapHalf& H = HalfOf(Slot, Loc);
        for (INT i = 0; i < H.lNbResources; i++)
            if (H.pResources[i].bIsLoaded)
                SND_fn_vStopBeforeUnLoadResSnd(&H.pResources[i]);
    }
    // The update lets the engine act on the stops before the caller frees anything.
    SND_fn_vSynchroSound();
}

bool UnloadMapInfo(_tdstMapMem& Slot, bool Loc)
{
    // Expects the half's sub-maps to be gone already, as UnLoadMapEx arranges.
    _tdstMapHalf& H = HalfOf(Slot, Loc);
    if (H.lMapIdLoaded == NoId)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Can't unload Map, map Id specified is invalid.");
        return false;
    }
    // The events' associations go first, as a bank's do: one still listed
    // after the header is freed would be read by the next update.
    for (INT i = 0; H.pHeader && i < Count(H, HDR_NB_EVENTS); i++)
    {
        SND_fn_vStopEventBeforeUnloadSound(&Events(H)[i]);
        Events(H)[i].ulFlags &= ~(DWORD)SND_EVT_LOADED;
    }
    // By now these are mainly the resources loaded with the map; each is stopped before it is
    // unloaded, and both happen before the tables are freed.
    for (INT i = 0; i < H.lNbResources; i++)
        if (H.pResources[i].bIsLoaded)
        {
            SND_fn_vStopBeforeUnLoadResSnd(&H.pResources[i]);
            SND_fn_vUnLoadResBinarySnd(&H.pResources[i]);
        }
    ReleaseHalf(H);
    return true;
}

// Unloads in the reverse order of loading: the current sub-map, the fix sub-map, then the map's
// own tables. The call stands before "&& Ok" so that it runs even after an earlier failure, and
// the slot ends up marked as not loaded in any case.
bool UnLoadMapEx(_tdstMapMem& Slot, bool MapFix)
{
    bool Ok = true;
    // Asking the non-localised half is enough, since LoadSubMapOf fills both halves or neither.
    if (Slot.stNLoc.lSubMapIdLoaded != NoId)
        Ok = UnLoadSubMapOf(Slot.stNLoc.lSubMapIdLoaded, MapFix);
    if (Slot.stNLoc.bSubMapFixLoaded)
        Ok = UnLoadSubMapOf(SND_C_SUBMAP_FIX_ID, MapFix) && Ok;
    Ok = UnloadMapInfo(Slot, false) && Ok;
    if (Localised())
        Ok = UnloadMapInfo(Slot, true) && Ok;
    Slot.bLoaded = 0;
    return Ok;
}

bool UnLoadCurrentMap(bool KeepNameTable)
{
    if (!gs_stCurrentMap.bLoaded)
        return true;
    const bool Ok = UnLoadMapEx(gs_stCurrentMap, false);
    if (!Ok)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Error while unloading current map.");
    // The name table goes even when the unload reported an error. SND_fn_vReloadData_Map passes
    // true to keep it, because the same map comes back.
    if (!KeepNameTable)
        fn_bUnloadEventNameTableForSpecificMap(gs_stCurrentMap.szName);
    return Ok;
}

bool UnLoadMapFix(bool KeepNameTable)
{
    if (!gs_stMapFix.bLoaded)
        return true;
    // Refused while a current map is loaded; nothing has been changed at this point.
    if (gs_stCurrentMap.bLoaded)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot unload Map Fix, Current Map must be unloaded first.");
        return false;
    }
    const bool Ok = UnLoadMapEx(gs_stMapFix, true);
    if (!Ok)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Error while unloading map fix.");
    if (!KeepNameTable)
        fn_bUnloadEventNameTableForSpecificMap(gs_stMapFix.szName);
    return Ok;
}

// Loads a map from its descriptors (Loc for a localised project).
bool LoadMapFrom(const FDesc& NLoc, const FDesc* Loc)
{
    _tdstMapMem& Slot = NLoc.bMapFix ? gs_stMapFix : gs_stCurrentMap;
    if (!LoadMapInfo(NLoc, false))
        return false;
    // Each later failure undoes the earlier steps, so the slot ends up with no map loaded.
    if (Loc && !LoadMapInfo(*Loc, true))
    {
        UnloadMapInfo(Slot, false);
        return false;
    }
    // The fix sub-map is loaded with every map: a map whose header lacks it fails to load.
    if (!LoadSubMapOf(SND_C_SUBMAP_FIX_ID, NLoc.bMapFix))
    {
        UnloadMapInfo(Slot, false);
        if (Loc)
            UnloadMapInfo(Slot, true);
        return false;
    }
    // Marked as loaded last, when both halves and the fix sub-map are in place.
    Slot.bLoaded = 1;
    appStrncpy(Slot.szName, NLoc.szName, SND_MAP_NAME);
    return true;
}
} // namespace

UBOOL SND_fn_bInitDataLoadSnd_Map()
{
    // The slots are cleared without freeing what they hold, so SND_fn_bDesInitDataLoadSnd_Map has
    // to run before a second start.
    ResetSlot(gs_stCurrentMap);
    ResetSlot(gs_stMapFix);
    DropDescTables();
    gs_bMapLayerStarted = 1;
    return 1;
}

UBOOL SND_fn_bDesInitDataLoadSnd_Map()
{
    if (!gs_bMapLayerStarted)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot unload project, project has not been initialized yet.");
        return 0;
    }
    // The current map goes first, as UnLoadMapFix requires. If it fails, the map fix is not tried,
    // but the descriptor tables and event names are dropped all the same.
    bool Ok = UnLoadCurrentMap(false);
    if (Ok)
        Ok = UnLoadMapFix(false);
    DropDescTables();
    fn_vDestroyEventNameConverter();
    gs_bMapLayerStarted = 0;
    return Ok;
}

// Loads a map by name, replacing the current one. With "A" loaded, asking for "a" stops its sounds
// and answers true without reading it again, while asking for "B" unloads "A" and then loads "B".
// Asking for the map fix when it is loaded changes nothing, and it can't be loaded while a current
// map is.
UBOOL SND_fn_bLoadMap(const char* szName)
{
    if (!gs_bMapLayerStarted || !szName)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Project has not been initialized yet.");
        return 0;
    }
    SND_ENTER_CRITICAL();
    bool Ok = false, Done = false;
    // Done before the name is looked up, so the current map's sounds stop even if the new map is
    // not found.
    if (appStricmp(szName, "Fix") != 0 && gs_stCurrentMap.bLoaded)
        StopSlotSounds(gs_stCurrentMap);
    FDesc NLoc{}, Loc{};
    if (!LoadDescTable(false) || !FindDesc(false, szName, NLoc))
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot load map, can't find map in Maps BigFile.");
    else if (Localised() && (!LoadDescTable(true) || !FindDesc(true, szName, Loc)))
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot load map, can't find map in localised Maps BigFile.");
    else if (NLoc.bMapFix && gs_stMapFix.bLoaded)
        Ok = Done = true;
    else if (NLoc.bMapFix && gs_stCurrentMap.bLoaded)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot load Map Fix, another Map is already loaded.");
    else if (!NLoc.bMapFix && gs_stCurrentMap.bLoaded && appStricmp(gs_stCurrentMap.szName, NLoc.szName) == 0)
        Ok = Done = true;
    else if (!NLoc.bMapFix && gs_stCurrentMap.bLoaded && !UnLoadCurrentMap(false))
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot unload current Map.");
    else if (LoadMapFrom(NLoc, Localised() ? &Loc : nullptr))
    {
        // Done records that the map is in place, apart from the answer. A return of 0 therefore
        // does not prove that the map is missing.
        Ok = Done = true;
        // A missing event-name table leaves the map loaded.
        Ok = fn_bLoadEventNameTableForSpecificMap(NLoc.szName) != 0;
    }
    // After a failure the descriptor tables are dropped, so the next attempt reads them from the
    // files again.
    if (!Done)
        DropDescTables();
    SND_QUIT_CRITICAL();
    return Ok;
}

UBOOL SND_fn_bLoadSubMap(INT lId)
{
    // Sub-maps go to the current map when there is one, and to the map fix otherwise.
    const bool MapFix = !gs_stCurrentMap.bLoaded;
    _tdstMapMem& Slot = MapFix ? gs_stMapFix : gs_stCurrentMap;
    if (!Slot.bLoaded)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "No map is currenlty loaded; cannot change SubMap.");
        return 0;
    }
    // The sub-map asked for is already there, so its sounds go on undisturbed.
    if (lId != NoId && Slot.stNLoc.lSubMapIdLoaded == lId)
        return 1;
    // The old sub-map leaves first: going from 3 to 7 unloads 3 and then loads 7. If 7 fails, 3 is
    // not brought back.
    if (Slot.stNLoc.lSubMapIdLoaded != NoId && !UnLoadSubMapOf(Slot.stNLoc.lSubMapIdLoaded, MapFix))
        return 0;
    return LoadSubMapOf(lId, MapFix);
}

const _SND_tdstBlockEvent* SND_fn_hGetSoundEventHandleFromEditorId_Map(DWORD ulEditorId)
{
    // Searches the non-localised halves first, the current map before the map fix, then the
    // localised halves in the same order. The first event with the id wins, and its address lasts
    // until that map is unloaded.
    for (bool Loc : {false, true})
    {
        if (Loc && !Localised())
            break;
        for (_tdstMapMem* Slot : {&gs_stCurrentMap, &gs_stMapFix})
        {
            const _tdstMapHalf& H = HalfOf(*Slot, Loc);
            if (H.lMapIdLoaded == NoId || !H.pHeader)
                continue;
            for (INT i = 0; i < Count(H, HDR_NB_EVENTS); i++)
                if (Events(H)[i].ulId == ulEditorId)
                    return &Events(H)[i];
        }
    }
    return nullptr;
}

void* SND_fn_pGetBinRes_Map(INT lId)
{
    if (lId == NoId)
    {
        SND_ASSERT_MSG(lId != NoId, "ERROR: Invalid resource should not be referenced by engine.");
        return nullptr;
    }
    _tdstMapMem* Slot;
    bool Loc;
    INT Index;
    if (!Decode(lId, Slot, Loc, Index))
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot find block resource memory");
        return nullptr;
    }
    // The record is returned whether or not its data is loaded; for a sample resource that depends
    // on the sub-map, so look at bIsLoaded.
    return &HalfOf(*Slot, Loc).pResources[Index];
}

void* SND_fn_pGetBinEvent_Map(INT lId)
{
    if (lId == NoId)
    {
        SND_ASSERT_MSG(lId != NoId, "ERROR: Invalid resource should not be referenced by engine.");
        return nullptr;
    }
    // Does the work of Decode by hand, because Decode checks the index against the resources.
    // Events have their own count, and a map without resources can still have events.
    _tdstMapMem& Slot = (lId & SND_MAP_ID_FIX) ? gs_stMapFix : gs_stCurrentMap;
    const _tdstMapHalf& H = HalfOf(Slot, (lId & SND_MAP_ID_LOC) != 0);
    const INT Index = lId & 0xFFFF;
    if (!H.pHeader || H.lMapIdLoaded == NoId || Index >= Count(H, HDR_NB_EVENTS))
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot find block event.");
        return nullptr;
    }
    return &Events(H)[Index];
}

_tdstBlockResourceDisk* fn_pGetDiskRes(INT lId)
{
    _tdstMapMem* Slot;
    bool Loc;
    INT Index;
    if (lId == NoId || !Decode(lId, Slot, Loc, Index))
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot find block resource disk");
        return nullptr;
    }
    // Points at the record inside the header block, so it must not be used after the map is
    // unloaded.
    return &DiskRes(HalfOf(*Slot, Loc))[Index];
}

// Reloads both slots after a language change: it notes what is loaded, unloads it all, drops the
// cached tables and loads the same maps and sub-maps again by name.
void SND_fn_vReloadData_Map()
{
    if (!Localised())
    {
        SND_ASSERT_MSG(Localised(), "The project should be localised for this function being called");
        return;
    }
    // The map fix first, then the current map, each with its sub-map; the
    // localised halves are read again from the new language's file.
    struct FKept
    {
        bool bLoaded;
        char szName[SND_MAP_NAME];
        INT lSubMap;
    } Kept[2] = {};
    // The map fix has index 0, which the final loop relies on when it passes s == 0 as the map-fix
    // flag.
    _tdstMapMem* Slots[2] = {&gs_stMapFix, &gs_stCurrentMap};
    for (INT s = 0; s < 2; s++)
    {
        if (Slots[s]->bLoaded)
            StopSlotSounds(*Slots[s]);
        // Noted before the unload, which resets the loaded flag and the sub-map id.
        Kept[s].bLoaded = Slots[s]->bLoaded != 0;
        appStrncpy(Kept[s].szName, Slots[s]->szName, SND_MAP_NAME);
        Kept[s].lSubMap = Slots[s]->stNLoc.lSubMapIdLoaded;
    }
    // Unloading takes the current map first, since UnLoadMapFix refuses while one is loaded; the
    // loop below loads in the opposite order. The event-name tables are kept because LoadMapFrom
    // does not load them.
    UnLoadCurrentMap(true);
    UnLoadMapFix(true);
    DropDescTables();
    for (INT s = 0; s < 2; s++)
    {
        FDesc NLoc{}, Loc{};
        // A map that can't be found or loaded again leaves its slot empty, and the loop goes on
        // with the other slot.
        if (!Kept[s].bLoaded || !LoadDescTable(false) || !FindDesc(false, Kept[s].szName, NLoc) ||
            !LoadDescTable(true) || !FindDesc(true, Kept[s].szName, Loc) || !LoadMapFrom(NLoc, &Loc))
            continue;
        // LoadMapFrom already brought the fix sub-map, so just the other one has to be restored.
        if (Kept[s].lSubMap != NoId)
            LoadSubMapOf(Kept[s].lSubMap, s == 0);
    }
}
