// Feeds arbitrary bytes as the sound project file through the project
// loader: the descriptor, its lists in the data block, the configuration and
// the allocator handed to the engine. A project that loads is unloaded again;
// nothing may crash, read outside the file's blocks or hang.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/FuzzSound.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndProject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    const fs::path Host = StartSoundFuzz("xnfuzzsndproject");
    WriteSoundFile(Host, "Fuzz.SP1", Data, Size);
    // A localised project needs a language.
    SND_fn_vSetCurrentLangDirectory(Size && (Data[0] & 1) ? "English" : "");
    if (SND_fn_bInitDataLoadSnd("Fuzz"))
    {
        (void)SND_fn_hGetSoundEventHandleFromEditorId(1);
        if (!SND_fn_bDesInitDataLoadSnd())
            __builtin_trap();
    }
    if (SND_fn_bIsProjectLoaded() || gs_eLoadProjectType != SND_E_LOAD_NONE)
        __builtin_trap();
    return 0;
}
