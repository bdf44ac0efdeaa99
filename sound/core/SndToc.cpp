/*
 * Answers whether a data file is listed and whether it is localised, from a table copied out of a
 * binary image. Init empties the buckets, SND_fn_vSetSndToc fills them, and a lookup hashes the
 * name to one bucket and scans only that. Two flags guard this order: setting needs the first,
 * lookups need both. The buckets own their entry arrays, which are freed when the table is
 * replaced, refused or shut down.
 */
#include "sound/core/SndToc.h"

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndString.h"

#include <cstring>

// The permutation behind the table's keys: 0 to 255, each once.
const INT gs_Rand[256] = {
      0,  61, 166,  19,  71,  94,  66, 252,  84, 238,  45, 219,   9,   3, 161, 127,
     73, 205,  25, 118, 167, 248, 171, 202, 144,  12, 225,  20,  79, 251,  22,   6,
      8, 147, 134, 169, 186, 102, 100,  10, 230,  57, 220, 141, 245, 160,  98, 241,
     62, 133,  60, 227,  99, 109, 191,  92, 101,  55,  24, 153, 177, 115, 210,  13,
    173,  68, 193, 216,  46, 195, 114, 107,  39, 135, 123, 129,  28, 214, 226, 145,
    132,  30,  91, 187,   2,  37,  29, 229,  32,  85, 165, 174, 130,  93, 206, 113,
      7,  59, 217, 106, 194,  97, 244, 188, 126, 203, 104, 192, 121, 181,  53,  90,
     34, 200,   1, 152, 209, 157, 136,  49, 143,  35, 122, 207, 117, 235, 213, 253,
    255,   5,  86, 232, 211,  75,  15, 254,  40, 164,  21,  76, 111, 116, 240, 231,
    204, 112, 182,  16,  70, 125,  81, 131,  78,  17, 146, 103, 148,  87,  58, 233,
     67, 224, 222, 221,  33, 184,  69, 168,  26,  89, 239, 249, 159, 110,  51,  11,
     52, 175,  41, 156,  74, 142, 137,  96, 201,  50, 197, 208, 247,  48, 236, 185,
     72, 176, 243, 189, 140,  23, 199, 128,  31, 212, 138, 158, 234,  47, 162,  18,
    154, 163, 190, 150, 223, 172,  64, 228,  44,  80,  54,  77,  95, 250,  82, 149,
     63, 242,  83, 215,  88, 183,  65, 179, 178, 151,  42, 218, 120, 105, 108, 170,
     27,  38, 119,  56, 139,   4, 198, 155, 124, 237, 246, 196,  43,  36,  14, 180,
};

namespace
{

_SND_tdstSndTocBucket g_stSndToc[SND_TOC_BUCKETS];
UBOOL gs_bInitSndTocSet = 0;
UBOOL gs_bLoadSndTocSet = 0;

void FreeBuckets()
{
    for (_SND_tdstSndTocBucket& B : g_stSndToc)
    {
        SND_fn_vFreeSnd(B.pEntries);
        B = {0, nullptr};
    }
}

// Reading the binary table without passing its end.
struct FTocReader
{
    const BYTE* Data;
    unsigned int Size;
    // Stays at or below Size, as both readers test the bytes left before moving it; Size - Pos
    // therefore cannot wrap.
    unsigned int Pos;

    bool Count(unsigned int& Out)
    {
        if (Size - Pos < 4)
            return false;
        Out = appGetLE32(Data + Pos);
        Pos += 4;
        return true;
    }
    bool Entries(unsigned int Count, _SND_tdstSndTocEntry* Out)
    {
        // Divides rather than multiplies: a count of 97612894 times 44 would wrap to 40 in 32 bits
        // and pass.
        if (Count > (Size - Pos) / SND_TOC_ENTRY_SIZE)
            return false;
        for (unsigned int i = 0; i < Count; i++, Pos += SND_TOC_ENTRY_SIZE)
        {
            std::memcpy(Out[i].szFileName, Data + Pos, SND_TOC_NAME);
            // A name may fill all 40 bytes without a terminator; the last one is given up for it.
            Out[i].szFileName[SND_TOC_NAME - 1] = 0;
            Out[i].bLocalised = (INT)appGetLE32(Data + Pos + SND_TOC_NAME);
        }
        return true;
    }
};

void Incoherent()
{
    _snd_assert_message("FALSE", __FILE__, __LINE__, "Information obtained are not coherent.");
}

} // namespace

UBOOL SND_fn_bInitSndToc()
{
    // A repeated call keeps the table already loaded.
    if (gs_bInitSndTocSet)
        return 1;
    for (_SND_tdstSndTocBucket& B : g_stSndToc)
        B = {0, nullptr};
    gs_bLoadSndTocSet = 0;
    gs_bInitSndTocSet = 1;
    return 1;
}

void SND_fn_vDesInitSndToc()
{
    FreeBuckets();
    gs_bLoadSndTocSet = 0;
    gs_bInitSndTocSet = 0;
}

void SND_fn_vSetSndToc(const void* pvToc, unsigned int ulSize)
{
    if (!gs_bInitSndTocSet)
    {
        _snd_assert_message("gs_bInitSndTocSet", __FILE__, __LINE__, "We should init the Toc Array before setting it.");
        return;
    }
    FreeBuckets();
    // Set again only at the very end, so a refusal midway leaves lookups answering SND_E_TOC_NONE.
    gs_bLoadSndTocSet = 0;
    // A null table counts as zero bytes, so its first count fails and it is refused whatever
    // ulSize says.
    FTocReader Reader = {static_cast<const BYTE*>(pvToc), pvToc ? ulSize : 0, 0};
    QWORD Total = 0;
    for (_SND_tdstSndTocBucket& B : g_stSndToc)
    {
        unsigned int Count = 0;
        if (!Reader.Count(Count) || Count > (Reader.Size - Reader.Pos) / SND_TOC_ENTRY_SIZE)
        {
            // A count beyond the bytes left: the table is refused.
            Incoherent();
            FreeBuckets();
            return;
        }
        if (Count)
        {
            B.pEntries = static_cast<_SND_tdstSndTocEntry*>(SND_fn_pvMallocSnd(Count * sizeof(_SND_tdstSndTocEntry)));
            if (!B.pEntries)
            {
                _snd_assert_message("FALSE", __FILE__, __LINE__, "memory allocation failed in SND_fn_vSetSndToc()");
                FreeBuckets();
                return;
            }
            // Count was checked above, so the result needs no test. Entries stay in the bucket
            // their place in the data gives and are not rehashed: the data must have been built
            // with the same key as SND_fn_lGenerateSndTocKey.
            Reader.Entries(Count, B.pEntries);
            B.ulNbEntries = Count;
        }
        Total += Count;
    }
    // Ten entries need 1024 + 440 = 1464 bytes. Bytes left over are reported, but the table is
    // still used.
    if (SND_TOC_BUCKETS * 4 + Total * SND_TOC_ENTRY_SIZE != ulSize)
        Incoherent();
    gs_bLoadSndTocSet = 1;
}

// For "ab" the hash starts at 97 + 1 = 98, then 98 ^ 98 = 0 picks gs_Rand[0], so the key is 0. "a"
// alone gives 98.
INT SND_fn_lGenerateSndTocKey(const char* szName)
{
    if (!szName)
    {
        _snd_assert_message("szName", __FILE__, __LINE__, "Invalid file name passed. Cannot generate the sndtoc key.");
        return -1;
    }
    char Copy[SND_TOC_KEY_CHARS + 1];
    SND_fn_vStrncpy(Copy, szName, sizeof(Copy));
    SND_fn_lStrLwr(Copy);
    for (const char* p = Copy; *p; p++)
    {
        if ((BYTE)*p >= 128)
        {
            SND_fn_vDisplayErrorf(SND_ERR_NOT_FOUND, SND_SEVERITY_ERROR,
                                  "Filename %s contains an invalid character for SNDTOC.", szName);
            return -1;
        }
    }
    // Two hashes run side by side, h1 from the first character and h2 from
    // one more; the key, ((h1 << 8) | h2) modulo 256, is h2 alone.
    INT h2 = (BYTE)Copy[0] + 1;
    // An empty name must not step past its terminator; it keeps the starting value and gets key 1.
    for (const char* p = Copy + (Copy[0] ? 1 : 0); *p; p++)
        h2 = gs_Rand[(h2 ^ (BYTE)*p) & 0xFF];
    return h2 & 0xFF;
}

INT fn_eIsFileInTocAndLoc(const char* szName)
{
    if (!gs_bInitSndTocSet || !gs_bLoadSndTocSet)
        return SND_E_TOC_NONE;
    const INT Key = SND_fn_lGenerateSndTocKey(szName);
    if (Key < 0)
        return SND_E_TOC_NONE;
    const _SND_tdstSndTocBucket& B = g_stSndToc[Key];
    // Among duplicates the first entry decides the answer.
    for (unsigned int i = 0; i < B.ulNbEntries; i++)
        if (SND_fn_lStriCmp(B.pEntries[i].szFileName, szName) == 0)
            return B.pEntries[i].bLocalised ? SND_E_TOC_LOCALISED : SND_E_TOC_LISTED;
    return SND_E_TOC_NOT_LISTED;
}

UBOOL SndIsTocLoaded()
{
    return gs_bLoadSndTocSet;
}

const _SND_tdstSndTocBucket& SndTocBucket(INT lKey)
{
    XN_CHECK(lKey >= 0 && lKey < SND_TOC_BUCKETS);
    return g_stSndToc[lKey];
}
