/*
 * Answers the map layer's calls without loading anything: lookups go to two tables that a caller
 * hands in, while the load, init and reload calls are recorded. The tables are kept as pointer and
 * count without a copy, so they must outlive the lookups. Until they are set, the counts are 0 and
 * the lookups give null.
 */
#include "sound/core/SndStandIns.h"

#include "core/XnStandIns.h"
#include "sound/core/SndEvent.h"

namespace
{
void* const* GStandInRes = nullptr;
INT GStandInResCount = 0;
const _SND_tdstBlockEvent* const* GStandInEvents = nullptr;
INT GStandInEventCount = 0;
} // namespace

void SndStandInSetMapRes(void* const* ppRes, INT lCount)
{
    GStandInRes = ppRes;
    GStandInResCount = lCount;
}

void SndStandInSetMapEvents(const _SND_tdstBlockEvent* const* ppEvents, INT lCount)
{
    GStandInEvents = ppEvents;
    GStandInEventCount = lCount;
}

UBOOL SND_fn_bInitDataLoadSnd_Map()
{
    RecordStandInCall("SND_fn_bInitDataLoadSnd_Map", nullptr);
    return 1;
}

UBOOL SND_fn_bDesInitDataLoadSnd_Map()
{
    RecordStandInCall("SND_fn_bDesInitDataLoadSnd_Map", nullptr);
    return 1;
}

void SND_fn_vReloadData_Map()
{
    RecordStandInCall("SND_fn_vReloadData_Map", nullptr);
}

void* SND_fn_pGetBinRes_Map(INT lIndex)
{
    // The range test comes first, so the table pointer isn't touched for a bad index: with 3
    // entries, 2 answers and 3 or -1 gives null.
    return lIndex >= 0 && lIndex < GStandInResCount ? GStandInRes[lIndex] : nullptr;
}

void* SND_fn_pGetBinEvent_Map(INT)
{
    return nullptr;
}

const _SND_tdstBlockEvent* SND_fn_hGetSoundEventHandleFromEditorId_Map(DWORD ulEditorId)
{
    // Null entries are skipped, and the first of two events with the same id wins.
    for (INT i = 0; i < GStandInEventCount; i++)
        if (GStandInEvents[i] && GStandInEvents[i]->ulId == ulEditorId)
            return GStandInEvents[i];
    return nullptr;
}

UBOOL SND_fn_bLoadMap(const char* /*szName*/)
{
    RecordStandInCall("SND_fn_bLoadMap", nullptr);
    return 0;
}
