// Feeds arbitrary bytes as a theme resource of a bank: the first 108 bytes
// are its record, the rest the bank's extra data holding its part table.
// References resolve to a few loaded resources of every kind (reference 0 a
// silence, 1 a sample, 2 a multitrack, 3 a random resource, others none).
// The binding must refuse tables outside the data and play orders past their
// bound; a theme it accepts must expand within it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/FMalloc.h"
#include "fixtures/SoundMemoryMap.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndResource.h"
#include "sound/render/SndTheme.h"

namespace
{
// Installs the resources once as the current map's (references 0-3).
void InstallThemeFuzzResources()
{
    static FSoundMemoryMap* Map = nullptr;
    if (!Map)
    {
        Map = new FSoundMemoryMap;
        const INT Types[4] = {TYPE_SILENCE, TYPE_SAMPLE, TYPE_MULTITRACK, TYPE_RANDOM};
        for (INT i = 0; i < 4; i++)
        {
            _tdstBlockResourceMem Res = {};
            Res.ulId = (DWORD)i;
            Res.eType = Types[i];
            Res.bIsLoaded = 1;
            Map->Add(Res);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < SND_RESOURCE_DISK_SIZE || Size > 1 << 16)
        return 0;
    gs_eLoadProjectType = SND_E_LOAD_MAP;
    InstallThemeFuzzResources();
    _tdstBlockResourceDisk Disk;
    std::memcpy(Disk.aucBytes, Data, SND_RESOURCE_DISK_SIZE);
    // The extra data, word-aligned as a bank keeps it.
    std::vector<DWORD> Extra((Size - SND_RESOURCE_DISK_SIZE + 3) / 4 + 1, 0);
    std::memcpy(Extra.data(), Data + SND_RESOURCE_DISK_SIZE, Size - SND_RESOURCE_DISK_SIZE);
    _tdstBlockResourceMem Mem = {};
    if (SND_fn_bLoadResBinaryTheme(&Disk, &Mem, reinterpret_cast<char*>(Extra.data()),
                                   (DWORD)(Size - SND_RESOURCE_DISK_SIZE)))
    {
        Mem.eType = TYPE_THEME;
        CTheme Theme(&Mem);
        if (Theme.GetNbPart() > SND_THEME_MAX_PLAYED_PARTS)
            __builtin_trap();
        for (DWORD i = 0; i < Theme.GetNbPart(); i++)
            if (!Theme.PartAt(i)->pRes || !Theme.PartAt(i)->pRes->bIsLoaded)
                __builtin_trap();
        // Walking the order, as a channel does, ends or loops within it.
        const CThemePart* Part = Theme.GetFirsPart();
        for (DWORD Step = 0; Part && Step < 2 * Theme.GetNbPart() + 2; Step++)
            Part = Theme.GetNextPart(Part);
    }
    gs_eLoadProjectType = SND_E_LOAD_NONE;
    return 0;
}
