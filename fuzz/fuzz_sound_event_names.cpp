// Feeds arbitrary bytes as the project's event-name table: the first byte
// picks a map name, the rest is the file. Loading the map's events, looking
// names up and unloading them must stay inside the file's blocks and leave
// the tree empty at the end.
#include <cstddef>
#include <cstdint>

#include "fixtures/SoundDataBuilder.h"
#include "fuzz/support/FuzzSound.h"
#include "sound/core/SndEventName.h"
#include "sound/core/SndProject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 20)
        return 0;
    const fs::path Host = StartSoundFuzz("xnfuzzsndnames");
    if (!SND_fn_bIsProjectLoaded())
    {
        SoundDataBuilder::FProject P;
        P.Mode = "MAP ";
        P.EventNames = 1;
        const std::string Project = SoundDataBuilder::Project(P);
        WriteSoundFile(Host, "Fuzz.SP1", Project.data(), Project.size());
        if (!SND_fn_bInitDataLoadSnd("Fuzz"))
            __builtin_trap();
    }
    static const char* const Maps[] = {"Docks", "docks", "Roofs", ""};
    const char* Map = Maps[Data[0] & 3];
    WriteSoundFile(Host, "Fuzz.ET1", Data + 1, Size - 1);
    if (fn_bLoadEventNameTableForSpecificMap(Map))
    {
        for (const char* Name : {"Shot", "Alarm", ""})
            (void)SND_fn_ulGetEditorIdFromSoundEventName(Name);
        fn_bUnloadEventNameTableForSpecificMap(Map);
    }
    if (g_pEventNameConverter)
    {
        g_pEventNameConverter->bUnloadAllEvents();
        fn_vDestroyEventNameConverter();
    }
    return 0;
}
