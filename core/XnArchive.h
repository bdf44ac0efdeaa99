// Archives: FArchive, the one serialisation stream of the system. Loading and
// saving share one operator<< per type, so every stored format is written
// once; archives that neither load nor save (reference collectors, memory
// counters) walk the same data through the same operators.
//
// Stored data is little-endian. Multi-byte values pass through
// ByteOrderSerialize, which is a plain Serialize on a little-endian host.
#pragma once

#include <bit>
#include <type_traits>

#include "core/XnMap.h"

class FName;
class UObject;
class FLazyLoader;

/*-----------------------------------------------------------------------------
	FArchive.
-----------------------------------------------------------------------------*/

class FArchive
{
public:
    INT PackageVersion;
    INT NetVersion;
    INT LicenseeVersion;
    UBOOL Loading;     // reads
    UBOOL Saving;      // writes
    UBOOL Transacting;
    UBOOL Persistent;  // reads or writes files
    UBOOL EditorFlag;
    UBOOL ClientFlag;
    UBOOL ServerFlag;
    UBOOL ErrorFlag;         // an error happened
    UBOOL CriticalErrorFlag; // an error happened that makes the data unusable
    INT MaxStringLength;     // when loading and non-zero: the longest stored string accepted
    INT StopperPos;          // read position where loading a record stops; -1 for none
    // Tell and TotalSize count the bytes that reads deliver, so a stored count
    // can be checked against the bytes left. Cleared by archives whose
    // positions count something else (compressed bytes).
    UBOOL SizeCountsContent;
    // Set only by the collector's archive (FArchiveTagUsed, final): objects
    // and structs serialise through it by their direct path.
    UBOOL TagUsed;

    FArchive();

    // Virtual operations, in their fixed order.
    virtual ~FArchive() = default;
    virtual void SetOffsetAndSize(INT Offset, INT Size);
    // Raw bytes.
    virtual void Serialize(void* V, INT Length);
    // Length bits held in (Length + 7) / 8 bytes; on loading the unused high
    // bits of the last byte are cleared.
    virtual void SerializeBits(void* V, INT LengthBits);
    // The value's 4 bytes; Max is not used.
    virtual void SerializeInt(DWORD& Value, DWORD Max);
    virtual void Preload(UObject* Object);
    // Memory statistics: bytes in use and bytes reserved.
    virtual void CountBytes(DWORD InNum, DWORD InMax);
    virtual FArchive& operator<<(FName& Name);
    virtual FArchive& operator<<(UObject*& Object);
    virtual INT MapName(FName* Name);
    virtual INT MapObject(UObject* Object);
    // -1 when the archive has no position or size.
    virtual INT Tell();
    virtual INT TotalSize();
    virtual UBOOL AtEnd();
    virtual UBOOL AtStopper();
    virtual void SetStopper(INT InStopperPos);
    virtual void Seek(INT InPos);
    virtual void AttachLazyLoader(FLazyLoader* LazyLoader);
    virtual void DetachLazyLoader(FLazyLoader* LazyLoader);
    virtual void Precache(INT PrecacheSize);
    virtual void DeleteBuffer();
    virtual void Flush();
    // 1 when no error happened.
    virtual UBOOL Close();
    virtual UBOOL GetError();

    UBOOL IsLoading() const { return Loading; }
    UBOOL IsSaving() const { return Saving; }
    INT Ver() const { return PackageVersion; }

    // Serialize of a value stored little-endian: on a big-endian host the
    // bytes are reversed around the transfer.
    void ByteOrderSerialize(void* V, INT Length)
    {
        if constexpr (std::endian::native == std::endian::little)
            Serialize(V, Length);
        else
        {
            ReverseBytes(V, Length);
            Serialize(V, Length);
            ReverseBytes(V, Length);
        }
    }

    // For a loading archive: whether a stored count of Num elements, each
    // taking at least StoredSize bytes in the archive and ElementSize bytes in
    // memory, can be sound. A negative count, one whose memory exceeds 2 GB or
    // (when the archive knows its size and position in the bytes it delivers,
    // SizeCountsContent) one that needs more
    // bytes than are left sets ErrorFlag and CriticalErrorFlag and answers 0;
    // the caller then allocates nothing.
    UBOOL CheckStoredCount(INT Num, INT StoredSize, INT ElementSize);

    // Sets ErrorFlag and CriticalErrorFlag.
    void SetCriticalError() { ErrorFlag = CriticalErrorFlag = 1; }

private:
    static void ReverseBytes(void* V, INT Length);
};

/*-----------------------------------------------------------------------------
	Compact index.
-----------------------------------------------------------------------------*/

// A 32-bit signed value stored in one to five bytes. Byte 0: sign (0x80),
// continue (0x40) and the 6 lowest bits of the magnitude; bytes 1 to 3:
// continue (0x80) and 7 bits each; byte 4: the remaining bits. An archive
// that neither loads nor saves passes the value's 4 bytes instead.
class FCompactIndex
{
public:
    INT Value;
};

// An INT field serialised in place as a compact index: Ar << AR_INDEX(Field).
struct FCompactIndexRef
{
    INT& Value;
};
#define AR_INDEX(Int) FCompactIndexRef{Int}

namespace ArchiveDetail
{
// Saving: the stored bytes did not give back the value (fatal).
[[noreturn]] void CompactIndexMismatch(INT Rebuilt, INT Given);

// The compact-index rule, on any archive type: a final archive class gets its
// byte reads inlined.
template <typename TArchive>
inline void SerializeCompactIndex(TArchive& Ar, INT& Value)
{
    if (!Ar.Loading && !Ar.Saving)
    {
        Ar.ByteOrderSerialize(&Value, 4);
        return;
    }
    // Each byte decides on the following one as it stands after its
    // Serialize, so the same steps write and read.
    DWORD V = Value < 0 ? 0u - (DWORD)Value : (DWORD)Value;
    BYTE B0 = (BYTE)((Value < 0 ? 0x80u : 0u) + (V < 0x40 ? V : (V & 0x3F) + 0x40));
    Ar.Serialize(&B0, 1);
    DWORD Rebuilt = 0;
    if (B0 & 0x40)
    {
        V >>= 6;
        BYTE B1 = (BYTE)(V < 0x80 ? V : (V & 0x7F) + 0x80);
        Ar.Serialize(&B1, 1);
        if (B1 & 0x80)
        {
            V >>= 7;
            BYTE B2 = (BYTE)(V < 0x80 ? V : (V & 0x7F) + 0x80);
            Ar.Serialize(&B2, 1);
            if (B2 & 0x80)
            {
                V >>= 7;
                BYTE B3 = (BYTE)(V < 0x80 ? V : (V & 0x7F) + 0x80);
                Ar.Serialize(&B3, 1);
                if (B3 & 0x80)
                {
                    V >>= 7;
                    BYTE B4 = (BYTE)V;
                    Ar.Serialize(&B4, 1);
                    Rebuilt = B4;
                }
                Rebuilt = (Rebuilt << 7) + (B3 & 0x7Fu);
            }
            Rebuilt = (Rebuilt << 7) + (B2 & 0x7Fu);
        }
        Rebuilt = (Rebuilt << 7) + (B1 & 0x7Fu);
    }
    Rebuilt = (Rebuilt << 6) + (B0 & 0x3Fu);
    if (B0 & 0x80)
        Rebuilt = 0u - Rebuilt;
    if (Ar.Loading)
        Value = (INT)Rebuilt;
    else if ((INT)Rebuilt != Value)
        CompactIndexMismatch((INT)Rebuilt, Value);
}

// Decodes a compact index from memory holding at least 5 bytes; returns the
// bytes it took.
inline INT DecodeCompactIndex(const BYTE* P, INT& Value)
{
    const BYTE B0 = P[0];
    DWORD V = B0 & 0x3Fu;
    INT Used = 1;
    if (B0 & 0x40)
    {
        DWORD Shift = 6;
        BYTE B;
        do
        {
            B = P[Used++];
            V += (DWORD)(B & 0x7F) << Shift;
            Shift += 7;
        } while ((B & 0x80) && Used < 4);
        if (B & 0x80)
            V += (DWORD)P[Used++] << Shift;
    }
    Value = (INT)(B0 & 0x80 ? 0u - V : V);
    return Used;
}

template <typename TArchive, typename T>
inline void SerializeScalar(TArchive& Ar, T& Value)
{
    if constexpr (sizeof(T) == 1)
        Ar.Serialize(&Value, 1);
    else
        Ar.ByteOrderSerialize(&Value, (INT)sizeof(T));
}
} // namespace ArchiveDetail

FArchive& operator<<(FArchive& Ar, FCompactIndex& Index);
inline FArchive& operator<<(FArchive& Ar, FCompactIndexRef Index)
{
    FCompactIndex Compact{Index.Value};
    Ar << Compact;
    Index.Value = Compact.Value;
    return Ar;
}

/*-----------------------------------------------------------------------------
	Basic types: their own bytes, little-endian.
-----------------------------------------------------------------------------*/

#define XN_ARCHIVE_SCALAR(ArchiveType, Type)                                                                           \
    inline ArchiveType& operator<<(ArchiveType& Ar, Type& Value)                                                       \
    {                                                                                                                  \
        ArchiveDetail::SerializeScalar(Ar, Value);                                                                     \
        return Ar;                                                                                                     \
    }
// Every basic type for one archive type (UBOOL is DWORD, UNICHAR is _WORD).
#define XN_ARCHIVE_SCALARS(ArchiveType)                                                                                \
    XN_ARCHIVE_SCALAR(ArchiveType, ANSICHAR)                                                                           \
    XN_ARCHIVE_SCALAR(ArchiveType, BYTE)                                                                               \
    XN_ARCHIVE_SCALAR(ArchiveType, SBYTE)                                                                              \
    XN_ARCHIVE_SCALAR(ArchiveType, _WORD)                                                                              \
    XN_ARCHIVE_SCALAR(ArchiveType, SWORD)                                                                              \
    XN_ARCHIVE_SCALAR(ArchiveType, DWORD)                                                                              \
    XN_ARCHIVE_SCALAR(ArchiveType, INT)                                                                                \
    XN_ARCHIVE_SCALAR(ArchiveType, QWORD)                                                                              \
    XN_ARCHIVE_SCALAR(ArchiveType, SQWORD)                                                                             \
    XN_ARCHIVE_SCALAR(ArchiveType, FLOAT)                                                                              \
    XN_ARCHIVE_SCALAR(ArchiveType, DOUBLE)

XN_ARCHIVE_SCALARS(FArchive)

/*-----------------------------------------------------------------------------
	Strings.
-----------------------------------------------------------------------------*/

// A compact length counting the terminator (0 for an empty string), then the
// characters. A negative stored length means that many 16-bit characters;
// they load as their low byte, or 0x7F when above 255. A loaded string is
// always terminated; a length over a non-zero MaxStringLength, or one that
// cannot be sound, sets both error flags and leaves the string unchanged.
FArchive& operator<<(FArchive& Ar, FString& Str);

/*-----------------------------------------------------------------------------
	Arrays.
-----------------------------------------------------------------------------*/

// Allocation tag of a loaded array's buffer, by element type (null: "FArray").
// Types declared elsewhere add their own specialisation beside them.
template <typename T>
struct TArchiveTag
{
    static constexpr const char* Name = nullptr;
};
template <> struct TArchiveTag<_WORD> { static constexpr const char* Name = "_WORD"; };
template <> struct TArchiveTag<INT> { static constexpr const char* Name = "INT"; };
template <> struct TArchiveTag<DWORD> { static constexpr const char* Name = "DWORD"; };
template <> struct TArchiveTag<FString> { static constexpr const char* Name = "FString"; };
template <> struct TArchiveTag<FName> { static constexpr const char* Name = "FName"; };
template <> struct TArchiveTag<UObject*> { static constexpr const char* Name = "UObject*"; };

// The fewest bytes one stored element takes: the size of a basic type, else
// at least one byte.
template <typename T>
constexpr INT ArchiveStoredSize()
{
    return std::is_arithmetic_v<T> ? (INT)sizeof(T) : 1;
}

// A compact count, then each element by its own operator. Loading empties the
// array with the stored count as slack (one allocation) and appends each
// element default-constructed before reading it; a stored count that cannot
// be sound sets both error flags and leaves the array unchanged.
template <typename T>
FArchive& operator<<(FArchive& Ar, TArray<T>& Array)
{
    Ar.CountBytes((DWORD)Array.Count * (DWORD)sizeof(T), (DWORD)Array.Capacity * (DWORD)sizeof(T));
    if (Ar.Loading)
    {
        INT Num = 0;
        Ar << AR_INDEX(Num);
        if (!Ar.CheckStoredCount(Num, ArchiveStoredSize<T>(), (INT)sizeof(T)))
            return Ar;
        Array.Empty(Num, TArchiveTag<T>::Name);
        // A failed read leaves only the elements read so far.
        for (INT i = 0; i < Num && !Ar.ErrorFlag; i++)
            Ar << *new (Array) T();
    }
    else
    {
        INT Num = Array.Count;
        Ar << AR_INDEX(Num);
        for (INT i = 0; i < Array.Count; i++)
            Ar << Array(i);
    }
    return Ar;
}

// Bytes move in one block after the compact count (tag "BYTE").
FArchive& operator<<(FArchive& Ar, TArray<BYTE>& Array);

/*-----------------------------------------------------------------------------
	Maps.
-----------------------------------------------------------------------------*/

// A map is stored as its pair array: a compact count, then key and value of
// each pair; the bucket links and count are not stored. A loaded map keeps its
// bucket count and has its chains rebuilt for the loaded pairs.
template <typename K, typename V>
FArchive& operator<<(FArchive& Ar, TMapBase<K, V>& Map)
{
    typedef typename TMapBase<K, V>::TPair TPair;
    TArray<TPair>& Pairs = Map.PairList;
    Ar.CountBytes((DWORD)Pairs.Count * (DWORD)sizeof(TPair), (DWORD)Pairs.Capacity * (DWORD)sizeof(TPair));
    if (Ar.Loading)
    {
        INT Num = 0;
        Ar << AR_INDEX(Num);
        if (!Ar.CheckStoredCount(Num, ArchiveStoredSize<K>() + ArchiveStoredSize<V>(), (INT)sizeof(TPair)))
            return Ar;
        Pairs.Empty(Num);
        for (INT i = 0; i < Num && !Ar.ErrorFlag; i++)
        {
            TPair& Pair = *new (Pairs) TPair(K(), V());
            Ar << Pair.Key << Pair.Value;
        }
        Map.Rehash();
    }
    else
    {
        INT Num = Pairs.Count;
        Ar << AR_INDEX(Num);
        for (INT i = 0; i < Pairs.Count; i++)
            Ar << Pairs(i).Key << Pairs(i).Value;
    }
    return Ar;
}
