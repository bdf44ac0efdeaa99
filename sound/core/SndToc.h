// The sound project's table of contents: every data file by name, with a
// flag saying whether it lies in the language sub-directory. 256 buckets
// keyed by a Pearson hash of the lower-cased name.
#pragma once

#include "core/CoreTypes.h"

enum
{
    SND_TOC_BUCKETS = 256,
    SND_TOC_NAME = 40,
    SND_TOC_ENTRY_SIZE = 44, // name, then the 32-bit localised flag
    // Names longer than this are cut for the key.
    SND_TOC_KEY_CHARS = 36,
};

struct _SND_tdstSndTocEntry
{
    char szFileName[SND_TOC_NAME];
    INT bLocalised;
};

struct _SND_tdstSndTocBucket
{
    unsigned int ulNbEntries;
    _SND_tdstSndTocEntry* pEntries;
};

// How a name stands in the table.
enum
{
    SND_E_TOC_NONE = 0,       // no table, or the name has no key
    SND_E_TOC_LOCALISED = 1,  // listed, in the language sub-directory
    SND_E_TOC_LISTED = 2,     // listed, not localised
    SND_E_TOC_NOT_LISTED = 3,
};

extern const INT gs_Rand[256];

UBOOL SND_fn_bInitSndToc();
void SND_fn_vDesInitSndToc();
// Copies a binary table (per bucket a 32-bit count and that many 44-byte
// entries, ulSize bytes in all). A table whose counts run past its bytes is
// refused; the contents then stay unloaded.
void SND_fn_vSetSndToc(const void* pvToc, unsigned int ulSize);
// The bucket of a name, or -1 (null, or a character of value 128 or more).
INT SND_fn_lGenerateSndTocKey(const char* szName);
INT fn_eIsFileInTocAndLoc(const char* szName);
// Whether the table is loaded, and a bucket, for tests.
UBOOL SndIsTocLoaded();
const _SND_tdstSndTocBucket& SndTocBucket(INT lKey);
