/*
 * Offers plain byte-by-byte string helpers that fold only ASCII letters, whatever the locale, and
 * splits a version text into three numbers with the help of its own number parser.
 */
#include "sound/core/SndString.h"

#include "sound/core/SndError.h"

#include <cstring>

const char SND_C_VERSION[] = "10.7.2";

namespace
{
char Fold(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}
} // namespace

INT SND_fn_lStriCmp(const char* s1, const char* s2)
{
    for (INT i = 0;; i++)
    {
        const SBYTE c1 = (SBYTE)Fold(s1[i]), c2 = (SBYTE)Fold(s2[i]);
        // Testing the end of s2 is enough: if s1 ends first, its 0 already differs from the
        // character in s2.
        if (c1 != c2 || !s2[i])
            return c1 - c2;
    }
}

char* SND_fn_lStrLwr(char* s)
{
    for (char* p = s; *p; p++)
        *p = Fold(*p);
    return s;
}

void SND_fn_vStrncpy(char* szDest, const char* szSrc, INT n)
{
    if (n <= 0)
        return;
    INT i = 0;
    for (; i < n - 1 && szSrc[i]; i++)
        szDest[i] = szSrc[i];
    // i is at most n - 1 here, so the terminator fits: "abcdef" with n = 4 leaves "abc".
    szDest[i] = 0;
    if (szSrc[i])
        SND_fn_vDisplayErrorEx(SND_ERR_REQUEST, "Could not copy entirely source into destination string.",
                               SND_SEVERITY_ERROR);
}

INT SND_fn_lStringToLong(const char* s)
{
    bool Negative = false;
    if (*s == '-')
    {
        Negative = true;
        s++;
    }
    DWORD Value = 0;
    for (; *s >= '0' && *s <= '9'; s++)
        Value = Value * 10 + (DWORD)(*s - '0');
    // Negating as unsigned lets "-2147483648" through without signed overflow; longer numbers wrap
    // modulo 2^32.
    return (INT)(Negative ? 0u - Value : Value);
}

void SND_fn_vGetSoundEngineVersion(INT* pMajor, INT* pMinor, INT* pPatch)
{
    fn_vGetSoundEngineVersionFromString(pMajor, pMinor, pPatch, SND_C_VERSION);
}

void fn_vGetSoundEngineVersionFromString(INT* pMajor, INT* pMinor, INT* pPatch, const char* szText)
{
    *pMajor = *pMinor = *pPatch = 0;
    if (*szText == 'M')
        szText++;
    char Copy[16];
    std::strncpy(Copy, szText, 15);
    // strncpy adds no terminator when the text fills all 15 characters, and the parsing below
    // needs one.
    Copy[15] = 0;
    INT* Out[3] = {pMajor, pMinor, pPatch};
    const char* p = Copy;
    for (INT i = 0; i < 3; i++)
    {
        *Out[i] = SND_fn_lStringToLong(p);
        p = std::strchr(p, '.');
        if (!p)
            break;
        p++;
    }
}
