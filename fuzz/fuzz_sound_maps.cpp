// Feeds arbitrary bytes as the maps file ("MAPS.SM1") of a map project:
// the map "Fuzz" is loaded (its header block, events, resources and fixed
// sub-map), its first events played a few frames, sub-maps 0 to 2 loaded in
// turn, then the project unloaded. Offsets, counts, ids and sizes outside
// the file or the header block must be refused; the sound memory must come
// back and nothing may crash, read outside the file's blocks or hang.
#include <cstddef>
#include <cstdint>

#include "fixtures/SoundDataBuilder.h"
#include "fuzz/support/FuzzSound.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndMaps.h"
#include "sound/core/SndProject.h"
#include "sound/render/SndSoundMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    const fs::path Host = StartSoundFuzz("xnfuzzsndmaps");
    SoundDataBuilder::FProject P;
    P.Mode = "MAP ";
    const std::string Project = SoundDataBuilder::Project(P);
    WriteSoundFile(Host, "Fuzz.SP1", Project.data(), Project.size());
    WriteSoundFile(Host, "MAPS.SM1", Data, Size);
    if (!SND_fn_bInitDataLoadSnd("Fuzz"))
        __builtin_trap();
    const INT Cursor = SndSpuLinearCursor();
    if (SND_fn_bLoadMap("Fuzz"))
    {
        // The map went to the current slot, or to the map fix's.
        const _tdstMapMem& Slot = gs_stCurrentMap.bLoaded ? gs_stCurrentMap : gs_stMapFix;
        for (INT i = 0; i < 4; i++)
            if (const _SND_tdstBlockEvent* E = static_cast<const _SND_tdstBlockEvent*>(SND_fn_pGetBinEvent_Map(i)))
                if ((E->ulFlags & SND_EVT_LOADED) && SND_fn_hGetSoundEventHandleFromEditorId(E->ulId))
                    SND_fn_lSendSoundRequestOnChannel(-1, 1, 0, E, 0);
        for (INT f = 0; f < 3; f++)
            SND_fn_vSynchroSound();
        for (INT Sub = 0; Sub < 3; Sub++)
            SND_fn_bLoadSubMap(Sub);
        SND_fn_vSynchroSound();
        if (!Slot.bLoaded || !Slot.stNLoc.pHeader)
            __builtin_trap();
    }
    SND_fn_bDesInitDataLoadSnd();
    if (SndSpuLinearCursor() != Cursor || gs_stCurrentMap.bLoaded)
        __builtin_trap();
    return 0;
}
