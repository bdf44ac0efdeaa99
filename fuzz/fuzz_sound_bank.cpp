// Feeds arbitrary bytes as a sound bank through SND_fn_bLoadBank in a bank
// project: its header, events, resources, extra data and waveform blocks
// (sent to sound memory). A bank that loads has its events looked up and
// played a few frames, then is unloaded; its sound memory must come back and
// nothing may crash, read outside the bank's blocks or hang.
#include <cstddef>
#include <cstdint>

#include "console/host/ClockControl.h"
#include "fixtures/SoundDataBuilder.h"
#include "fuzz/support/FuzzSound.h"
#include "sound/core/SndBank.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndProject.h"
#include "sound/render/SndSoundMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    const fs::path Host = StartSoundFuzz("xnfuzzsndbank");
    if (!SND_fn_bIsProjectLoaded())
    {
        const std::string Project = SoundDataBuilder::Project(SoundDataBuilder::FProject());
        WriteSoundFile(Host, "Fuzz.SP1", Project.data(), Project.size());
        if (!SND_fn_bInitDataLoadSnd("Fuzz"))
            __builtin_trap();
    }
    WriteSoundFile(Host, "Fuzz.SB1", Data, Size);
    const INT Cursor = SndSpuLinearCursor();
    if (SND_fn_bLoadBank("Fuzz"))
    {
        const _tdstBankElement* Bank = SndFindBank("Fuzz");
        for (DWORD i = 0; Bank->pEvents && i < Bank->ulNbEventsTable && i < 4; i++)
        {
            const _SND_tdstBlockEvent* E = SND_fn_hGetSoundEventHandleFromEditorId(Bank->pEvents[i].ulId);
            if (!E)
                __builtin_trap();
            if (E->ulFlags & SND_EVT_LOADED)
                SND_fn_lSendSoundRequestOnChannel(-1, 1, 0, E, 0);
        }
        for (INT f = 0; f < 3; f++)
            SND_fn_vSynchroSound();
        if (!SND_fn_bUnLoadBank("Fuzz"))
            __builtin_trap();
    }
    if (SndSpuLinearCursor() != Cursor)
        __builtin_trap();
    return 0;
}
