/*
 * Manages an untyped element buffer by byte count alone, leaving construction and destruction of
 * elements to the typed template. Capacity is set first, and Realloc then makes the buffer match
 * it. Insert enlarges the buffer before shifting the tail up, while Remove shifts the tail down
 * before it may shrink.
 */
#include "core/XnArray.h"

FArray::FArray(INT InCount, INT ElementSize, const char*)
    : Elements(nullptr), Count(InCount), Capacity(InCount)
{
    if (InCount < 0)
        CountOverflow(InCount, ElementSize);
    Realloc(ElementSize);
}

FArray::~FArray()
{
    // Frees a buffer that still has capacity though Count is 0, as Remove returns early for zero
    // elements.
    if (Elements)
        appFree(Elements);
    Elements = nullptr;
    Count = 0;
    Capacity = 0;
}

DWORD FArray::ByteCount(INT N, INT ElementSize)
{
    // The 64-bit product cannot wrap: 65536 elements of 65536 bytes give 2^32, which is refused
    // instead of becoming 0.
    const QWORD Bytes = (QWORD)(DWORD)N * (QWORD)(DWORD)ElementSize;
    if (N < 0 || ElementSize < 0 || Bytes > 0xFFFFFFFFull)
        appErrorf("Array of %i elements of %i bytes exceeds 32-bit sizes", N, ElementSize);
    return (DWORD)Bytes;
}

void FArray::CountOverflow(INT N, INT ElementSize) const
{
    appErrorf("Array of %i elements of %i bytes cannot take %i more", Count, ElementSize, N);
}

void FArray::MoveElements(INT To, INT From, INT N, INT ElementSize)
{
    const DWORD Bytes = ByteCount(N, ElementSize);
    if (Bytes)
        std::memmove((BYTE*)Elements + (size_t)To * (DWORD)ElementSize, (BYTE*)Elements + (size_t)From * (DWORD)ElementSize,
                     Bytes);
}

void FArray::Realloc(INT ElementSize, const char* Tag)
{
    const DWORD Bytes = ByteCount(Capacity, ElementSize);
    if (Bytes == 0)
    {
        if (Elements)
            appFree(Elements);
        Elements = nullptr;
        return;
    }
    void* NewElements = appRealloc(Elements, Bytes, Tag ? Tag : "FArray");
    if (!NewElements)
        appErrorf("Out of memory: array of %u bytes (%s)", Bytes, Tag ? Tag : "FArray");
    Elements = NewElements;
}

void FArray::Grow(INT ElementSize)
{
    // Count has just passed Capacity: at most 8 spare elements.
    const SQWORD Wanted = Count <= 8 ? (SQWORD)Count : (SQWORD)Count + 8;
    Capacity = (INT)(Wanted < 0x7FFFFFFF ? Wanted : 0x7FFFFFFF);
    Realloc(ElementSize);
}

void FArray::Insert(INT Index, INT N, INT ElementSize)
{
    XN_CHECK(Index >= 0 && Index <= Count);
    const INT OldCount = Count;
    // The extra 16 keeps Count + 16 below from overflowing an INT.
    if (N < 0 || (SQWORD)Count + N + 16 > 0x7FFFFFFF)
        CountOverflow(N, ElementSize);
    Count += N;
    if (Count > Capacity)
    {
        Capacity = Count + 16;
        Realloc(ElementSize);
    }
    // Count already includes N, so the tail length comes from OldCount.
    MoveElements(Index + N, Index, OldCount - Index, ElementSize);
}

void FArray::Remove(INT Index, INT N, INT ElementSize)
{
    XN_CHECK(Index >= 0 && N >= 0 && N <= Count - Index);
    if (N == 0)
        return;
    MoveElements(Index, Index + N, Count - Index - N, ElementSize);
    Count -= N;

    const SQWORD Slack = (SQWORD)Capacity - Count;
    // With Capacity 200, Count 133 is sparse (399 < 400) and its slack of 67 passes the next test,
    // so the buffer shrinks; Count 134 (402) stays unless elements are large.
    const bool Sparse = 3 * (SQWORD)Count < 2 * (SQWORD)Capacity || Slack * ElementSize >= 16384;
    if (Sparse && (Slack > 64 || Count == 0))
    {
        Capacity = Count;
        Realloc(ElementSize, "FArray");
    }
}

void FArray::Shrink(INT ElementSize)
{
    if (Capacity != Count)
    {
        Capacity = Count;
        Realloc(ElementSize);
    }
}
