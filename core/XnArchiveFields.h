// Serialisers of fields whose stored form is wider or differently shaped than
// their memory: narrow fields stored as wider integers or compact indices,
// and the float-to-integer conversions of old stored forms.
#pragma once

#include "core/XnArchive.h"
#include "core/XnMathBase.h"

// A field held narrower in memory than in the file: widened (zero-extended
// for unsigned fields) into a TStored temporary, serialised, and truncated
// back to the field's width.
template <typename TStored, typename TField>
inline void SerializeWidened(FArchive& Ar, TField& Field)
{
    TStored Stored = (TStored)Field;
    Ar << Stored;
    Field = (TField)Stored;
}

// A narrow integer field stored as a compact index; a loaded value that does
// not fit keeps its low bits.
template <typename TField>
inline void SerializeIndexWidened(FArchive& Ar, TField& Field)
{
    INT Stored = (INT)Field;
    Ar << AR_INDEX(Stored);
    Field = (TField)(DWORD)Stored;
}

// A value read and dropped; written as zero.
template <typename TStored>
inline void SerializeDropped(FArchive& Ar)
{
    TStored Dropped{};
    Ar << Dropped;
}

// F truncated toward zero to an unsigned 32-bit value. Values of 2^31 and
// more convert as (F - 2^31) with the top bit set; negative values wrap as
// their signed conversion; out-of-range values saturate as appTrunc.
inline DWORD appTruncDword(FLOAT F)
{
    if (F >= 2147483648.0f)
        return (DWORD)appTrunc(F - 2147483648.0f) | 0x80000000u;
    return (DWORD)appTrunc(F);
}

// F truncated toward zero, keeping the low 16 bits as a signed value
// (40000 gives -25536).
inline SWORD appTruncWord(FLOAT F)
{
    return (SWORD)(_WORD)(DWORD)appTrunc(F);
}

// The licensee version of this program's own packages; serialisers whose
// older forms are read only save in this form.
inline constexpr INT CURRENT_LICENSEE_VERSION = 21;

// The licensee version whose form a record takes: the archive's own when
// loading, the current one otherwise.
inline INT StoredLicenseeVersion(const FArchive& Ar)
{
    return Ar.Loading ? Ar.LicenseeVersion : CURRENT_LICENSEE_VERSION;
}
