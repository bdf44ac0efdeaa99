// FGuid: a globally unique identifier of four unsigned 32-bit words. Package
// files carry one, and the download cache names its files by it.
#pragma once

#include "core/XnArchive.h"
#include "core/XnString.h"

class FGuid
{
public:
    DWORD A, B, C, D;

    FGuid() : A(0), B(0), C(0), D(0) {}
    FGuid(DWORD InA, DWORD InB, DWORD InC, DWORD InD) : A(InA), B(InB), C(InC), D(InD) {}

    bool operator==(const FGuid& X) const { return A == X.A && B == X.B && C == X.C && D == X.D; }
    bool operator!=(const FGuid& X) const { return !(*this == X); }

    // "%08X%08X%08X%08X": 32 upper-case hexadecimal digits, A first.
    FString String() const { return FString::Printf("%08X%08X%08X%08X", A, B, C, D); }

    // The four words in order, 4 bytes each.
    friend FArchive& operator<<(FArchive& Ar, FGuid& G) { return Ar << G.A << G.B << G.C << G.D; }
};

// A new GUID, distinct from every other one this process has made and, with
// overwhelming likelihood, from those of other runs.
FGuid appCreateGuid();
