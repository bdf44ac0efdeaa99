// Feeds arbitrary bytes to the sound project's table of contents as the
// project loader hands it over, then looks names up: a table whose counts run
// past its bytes must be refused without reading past them; a table taken in
// holds only entries whose names are terminated and that are found again in
// their own bucket.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/core/SndToc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    // A block of exactly the given size, so that a read past it is caught.
    std::vector<uint8_t> Block(Data, Data + Size);
    SND_fn_bInitSndToc();
    SND_fn_vSetSndToc(Block.empty() ? nullptr : Block.data(), (unsigned int)Size);
    size_t Entries = 0;
    for (INT Key = 0; Key < SND_TOC_BUCKETS; Key++)
    {
        const _SND_tdstSndTocBucket& Bucket = SndTocBucket(Key);
        Entries += Bucket.ulNbEntries;
        for (unsigned int i = 0; i < Bucket.ulNbEntries; i++)
        {
            const _SND_tdstSndTocEntry& Entry = Bucket.pEntries[i];
            if (!std::memchr(Entry.szFileName, 0, sizeof(Entry.szFileName)))
                __builtin_trap();
            // An entry filed under its own key is found by its name.
            if (SND_fn_lGenerateSndTocKey(Entry.szFileName) == Key &&
                fn_eIsFileInTocAndLoc(Entry.szFileName) == SND_E_TOC_NOT_LISTED)
                __builtin_trap();
        }
    }
    if (SndIsTocLoaded() ? Size < SND_TOC_BUCKETS * 4 + Entries * SND_TOC_ENTRY_SIZE : Entries != 0)
        __builtin_trap();
    (void)fn_eIsFileInTocAndLoc("Quellbar.SB1");
    SND_fn_vDesInitSndToc();
    return 0;
}
