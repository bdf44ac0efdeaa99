/*
 * Gives the archive base class neutral defaults, where an unsupported call does nothing or reports
 * an unknown position as -1, and defines the stored form of strings and byte arrays. Loading reads
 * a length first, passes it through CheckStoredCount and allocates afterwards, so a refused length
 * sets the critical error and leaves the destination as it was. Otherwise the same operators write
 * the count followed by the raw bytes.
 */
#include "core/XnArchive.h"

#include <climits>

/*-----------------------------------------------------------------------------
	FArchive.
-----------------------------------------------------------------------------*/

FArchive::FArchive()
    : PackageVersion(123), NetVersion(600), LicenseeVersion(21), Loading(0), Saving(0), Transacting(0), Persistent(0),
      EditorFlag(1), ClientFlag(1), ServerFlag(1), ErrorFlag(0), CriticalErrorFlag(0), MaxStringLength(0),
      StopperPos(-1), SizeCountsContent(1), TagUsed(0)
{
}

void FArchive::SetOffsetAndSize(INT, INT) {}
void FArchive::Serialize(void*, INT) {}

void FArchive::SerializeBits(void* V, INT LengthBits)
{
    if (LengthBits <= 0)
        return;
    // Rounds up to whole bytes: 11 bits take 18 / 8 = 2. The unsigned sum cannot overflow for
    // lengths near INT_MAX.
    const INT Bytes = (INT)(((DWORD)LengthBits + 7) / 8);
    Serialize(V, Bytes);
    // Clears the unused high bits of the last byte: for 11 bits the mask is (1 << 3) - 1 = 7.
    // Whole-byte lengths skip this, since their mask would be 0 and wipe the byte.
    if (Loading && (LengthBits & 7))
        ((BYTE*)V)[Bytes - 1] &= (BYTE)((1u << (LengthBits & 7)) - 1);
}

void FArchive::SerializeInt(DWORD& Value, DWORD)
{
    ByteOrderSerialize(&Value, 4);
}

void FArchive::Preload(UObject*) {}
void FArchive::CountBytes(DWORD, DWORD) {}
FArchive& FArchive::operator<<(FName&) { return *this; }
FArchive& FArchive::operator<<(UObject*&) { return *this; }
INT FArchive::MapName(FName*) { return 0; }
INT FArchive::MapObject(UObject*) { return 0; }
INT FArchive::Tell() { return -1; }
INT FArchive::TotalSize() { return -1; }

UBOOL FArchive::AtEnd()
{
    const INT Pos = Tell();
    return Pos != -1 && Pos >= TotalSize();
}

UBOOL FArchive::AtStopper()
{
    const INT Pos = Tell();
    return Pos != -1 && StopperPos != -1 && Pos >= StopperPos;
}

void FArchive::SetStopper(INT InStopperPos) { StopperPos = InStopperPos; }
void FArchive::Seek(INT) {}
void FArchive::AttachLazyLoader(FLazyLoader*) {}
void FArchive::DetachLazyLoader(FLazyLoader*) {}
void FArchive::Precache(INT) {}
void FArchive::DeleteBuffer() {}
void FArchive::Flush() {}
UBOOL FArchive::Close() { return !ErrorFlag; }
UBOOL FArchive::GetError() { return ErrorFlag; }

// Vets a count before memory is allocated for it: the elements must fit INT_MAX bytes in memory,
// and their stored form must fit in what is left of the archive. With 10 elements of 2 stored
// bytes at position 90 of 100, 20 exceeds 10 and the count is refused. An unknown position or size
// skips the second test.
UBOOL FArchive::CheckStoredCount(INT Num, INT StoredSize, INT ElementSize)
{
    if (Num < 0 || (QWORD)(DWORD)Num * (DWORD)ElementSize > (QWORD)INT_MAX)
    {
        SetCriticalError();
        return 0;
    }
    if (!SizeCountsContent)
        return 1;
    const INT Pos = Tell();
    const INT Size = TotalSize();
    if (Pos != -1 && Size != -1 && (SQWORD)Num * StoredSize > (SQWORD)Size - Pos)
    {
        SetCriticalError();
        return 0;
    }
    return 1;
}

void FArchive::ReverseBytes(void* V, INT Length)
{
    BYTE* Bytes = (BYTE*)V;
    for (INT i = 0, j = Length - 1; i < j; i++, j--)
    {
        const BYTE T = Bytes[i];
        Bytes[i] = Bytes[j];
        Bytes[j] = T;
    }
}

/*-----------------------------------------------------------------------------
	Stored formats.
-----------------------------------------------------------------------------*/

void ArchiveDetail::CompactIndexMismatch(INT Rebuilt, INT Given)
{
    appErrorf("Mismatch: %08X %08X", (DWORD)Rebuilt, (DWORD)Given);
}

FArchive& operator<<(FArchive& Ar, FCompactIndex& Index)
{
    ArchiveDetail::SerializeCompactIndex(Ar, Index.Value);
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FString& Str)
{
    Ar.CountBytes((DWORD)Str.Count, (DWORD)Str.Capacity);
    if (!Ar.Loading)
    {
        INT Stored = Str.Count;
        Ar << AR_INDEX(Stored);
        if (Str.Count > 0)
            Ar.Serialize(Str.Elements, Str.Count);
        return Ar;
    }

    INT Stored = 0;
    Ar << AR_INDEX(Stored);
    // The most negative length has no magnitude in 32 bits: nothing holds it.
    const UBOOL Wide = Stored < 0;
    // A negative length marks 16-bit characters: -5 means five of them in ten bytes. INT_MIN is
    // tested first because negating it would overflow. A MaxStringLength of 0 sets no limit.
    if (Stored == INT_MIN || (Ar.MaxStringLength != 0 && (Wide ? -Stored : Stored) > Ar.MaxStringLength))
    {
        Ar.SetCriticalError();
        return Ar;
    }
    const INT Len = Wide ? -Stored : Stored;
    // Wide characters take two bytes stored but one in memory.
    if (!Ar.CheckStoredCount(Len, Wide ? 2 : 1, 1))
        return Ar;

    Str.Count = Str.Capacity = Len;
    Str.Realloc(1, "FArray");
    char* Chars = (char*)Str.Elements;
    if (Wide)
    {
        for (INT i = 0; i < Len; i++)
        {
            UNICHAR C = 0;
            Ar << C;
            Chars[i] = C < 256 ? (char)C : (char)0x7F;
        }
    }
    else if (Len > 0)
        Ar.Serialize(Chars, Len);
    // Stored data need not end in a zero; the string always does.
    if (Len > 0)
        Chars[Len - 1] = 0;
    // The count includes the terminating zero, so 1 means an empty text, which is held as an
    // emptied array.
    if (Str.Count == 1)
        Str.Empty();
    return Ar;
}

FArchive& operator<<(FArchive& Ar, TArray<BYTE>& Array)
{
    Ar.CountBytes((DWORD)Array.Count, (DWORD)Array.Capacity);
    if (Ar.Loading)
    {
        INT Num = 0;
        Ar << AR_INDEX(Num);
        if (!Ar.CheckStoredCount(Num, 1, 1))
            return Ar;
        Array.Count = Array.Capacity = Num;
        Array.Realloc(1, "BYTE");
    }
    else
        Ar << AR_INDEX(Array.Count);
    if (Array.Count > 0)
        Ar.Serialize(Array.Elements, Array.Count);
    return Ar;
}
