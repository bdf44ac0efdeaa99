// Small string functions of the sound engine and its version.
#pragma once

#include "core/CoreTypes.h"

// The engine's version, "10.7.2"; data files carry (major << 16) + minor.
extern const char SND_C_VERSION[];
enum { SND_C_VERSION_WORD = (10 << 16) + 7 };

// Compares with 'A'..'Z' folded to lower case, up to the first difference or
// the end of s2; the difference of the folded characters (signed), 0 when equal.
INT SND_fn_lStriCmp(const char* s1, const char* s2);
// Folds 'A'..'Z' to lower case in place; returns s.
char* SND_fn_lStrLwr(char* s);
// Copies at most n - 1 characters and terminates; a source that does not fit
// is reported (error 8) and the truncated copy kept.
void SND_fn_vStrncpy(char* szDest, const char* szSrc, INT n);
// An optional '-', then decimal digits up to the first other character.
INT SND_fn_lStringToLong(const char* s);

void SND_fn_vGetSoundEngineVersion(INT* pMajor, INT* pMinor, INT* pPatch);
// Parses "major.minor.patch", one leading 'M' skipped; a missing '.' leaves
// the later numbers 0.
void fn_vGetSoundEngineVersionFromString(INT* pMajor, INT* pMinor, INT* pPatch, const char* szText);
