/*
 * Compares folded characters until a pair differs, both strings end or Count runs out.
 */
#include "console/CaseFold.h"

INT appStrncasecmp(const char* A, const char* B, INT Count)
{
    for (INT i = 0; i < Count; i++)
    {
        // Unsigned, so bytes above 127 sort after ASCII.
        const INT CA = (BYTE)appToLower(A[i]);
        const INT CB = (BYTE)appToLower(B[i]);
        if (CA != CB)
            return CA - CB;
        if (CA == 0)
            break;
    }
    return 0;
}
