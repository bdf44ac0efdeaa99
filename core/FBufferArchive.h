// Archives over byte arrays in memory: FBufferWriter writes into an array it
// is given, FBufferArchive into one of its own, FBufferReader reads one.
#pragma once

#include "core/XnArchive.h"

// Writes at Offset into Target, growing it as needed. A write after a seek
// past the end zero-fills the gap.
class FBufferWriter : public FArchive
{
public:
    TArray<BYTE>& Target;
    INT Offset;

    explicit FBufferWriter(TArray<BYTE>& InTarget) : Target(InTarget), Offset(0) { Saving = 1; }

    void Serialize(void* V, INT Length) override;
    INT Tell() override { return Offset; }
    INT TotalSize() override { return Target.Count; }
    void Seek(INT InPos) override { Offset = InPos; }
};

// A writer that holds its byte array; the bytes go with the archive.
class FBufferArchive : public FBufferWriter
{
public:
    TArray<BYTE> Bytes;

    FBufferArchive() : FBufferWriter(Bytes) {}
    FBufferArchive(const FBufferArchive&) = delete;
    FBufferArchive& operator=(const FBufferArchive&) = delete;
};

// Reads Source from Offset. A read past the end sets ErrorFlag, yields zero
// bytes and leaves the reader at the end.
class FBufferReader final : public FArchive
{
public:
    const TArray<BYTE>& Source;
    INT Offset;

    explicit FBufferReader(const TArray<BYTE>& InSource) : Source(InSource), Offset(0) { Loading = 1; }

    void Serialize(void* V, INT Length) override
    {
        if (Offset >= 0 && Length >= 0 && Length <= Source.Count - Offset)
        {
            if (Length)
                appMemcpy(V, (const BYTE*)Source.Elements + Offset, Length);
            Offset += Length;
        }
        else
            ReadPastEnd(V, Length);
    }
    INT Tell() override { return Offset; }
    INT TotalSize() override { return Source.Count; }
    void Seek(INT InPos) override { Offset = InPos; }
    UBOOL AtEnd() override { return Offset >= Source.Count; }

private:
    void ReadPastEnd(void* V, INT Length);
};

// The reader is final, so these read its bytes inline; any other archive takes
// the FArchive operators.
XN_ARCHIVE_SCALARS(FBufferReader)

// Away from the end of the data a compact index is decoded in place.
inline FBufferReader& operator<<(FBufferReader& Ar, FCompactIndexRef Index)
{
    if (Ar.Offset >= 0 && Ar.Source.Count - Ar.Offset >= 5)
        Ar.Offset += ArchiveDetail::DecodeCompactIndex((const BYTE*)Ar.Source.Elements + Ar.Offset, Index.Value);
    else
        ArchiveDetail::SerializeCompactIndex(Ar, Index.Value);
    return Ar;
}
inline FBufferReader& operator<<(FBufferReader& Ar, FCompactIndex& Index)
{
    return Ar << AR_INDEX(Index.Value);
}
