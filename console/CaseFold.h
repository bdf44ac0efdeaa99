// Letter case as the system folds it everywhere (names, hashes, file names,
// comparisons): only 'A' to 'Z' and 'a' to 'z', whatever the host's locale.
#pragma once

#include "console/BaseTypes.h"

constexpr char appToUpper(char C)
{
    return C >= 'a' && C <= 'z' ? (char)(C - 'a' + 'A') : C;
}
constexpr char appToLower(char C)
{
    return C >= 'A' && C <= 'Z' ? (char)(C - 'A' + 'a') : C;
}

// At most Count characters compared lower-cased; the difference (as
// unsigned characters) of the first pair that differs, 0 when none does.
INT appStrncasecmp(const char* A, const char* B, INT Count);
inline INT appStricmp(const char* A, const char* B)
{
    return appStrncasecmp(A, B, 0x7FFFFFFF);
}
