/*
 * Manages the raw memory behind the short arrays, keeping each block at exactly Num * ElementSize
 * bytes. Elements are handled as plain bytes, so the typed layer has to run destructors before
 * calling in. To add, a caller raises Num and then calls Realloc; Remove does its own sequence of
 * closing the gap, lowering Num and reallocating. The two forms differ in that FSArray1 must also
 * hand its allocator the old size.
 */
#include "core/XnSArray.h"

#include "core/SmallMalloc.h"

namespace SArrayDetail
{
DWORD BlockSize(INT N, INT ElementSize)
{
    return FArray::ByteCount(N, ElementSize);
}

void CountOverflow(INT ElementSize)
{
    appErrorf("Short array of %i-byte elements cannot take more", ElementSize);
}

void CloseGap(void* Data, INT Num, INT Index, INT Count, INT ElementSize)
{
    // Elements behind the removed run. With Num 5, Index 1 and Count 2, two are left, and they
    // move from index 3 to index 1. The ranges can overlap, hence memmove.
    const DWORD Tail = BlockSize(Num - Index - Count, ElementSize);
    if (Tail)
        std::memmove((BYTE*)Data + (size_t)BlockSize(Index, ElementSize),
                     (BYTE*)Data + (size_t)BlockSize(Index + Count, ElementSize), Tail);
}
} // namespace SArrayDetail

/*-----------------------------------------------------------------------------
	FSArray.
-----------------------------------------------------------------------------*/

FSArray::~FSArray()
{
    Free();
}

void FSArray::Free()
{
    if (Data)
        appFree(Data);
    Data = nullptr;
    Num = 0;
}

void FSArray::Realloc(INT ElementSize)
{
    const DWORD Bytes = SArrayDetail::BlockSize(Num, ElementSize);
    // An empty array holds no block, which keeps Data null while Num is 0.
    if (Bytes == 0)
    {
        if (Data)
            appFree(Data);
        Data = nullptr;
        return;
    }
    void* NewData = appRealloc(Data, Bytes, "FSArray");
    if (!NewData)
        appErrorf("Out of memory: short array of %u bytes", Bytes);
    Data = NewData;
}

void FSArray::Remove(INT Index, INT Count, INT ElementSize)
{
    if (Count == 0)
        return;
    // The tail moves down first, because shrinking the block would cut it off.
    SArrayDetail::CloseGap(Data, Num, Index, Count, ElementSize);
    Num -= Count;
    Realloc(ElementSize);
}

/*-----------------------------------------------------------------------------
	FSArray1.
-----------------------------------------------------------------------------*/

void FSArray1::Realloc(INT ElementSize, INT OldNum)
{
    const DWORD NewSize = SArrayDetail::BlockSize(Num, ElementSize);
    const DWORD OldSize = SArrayDetail::BlockSize(OldNum, ElementSize);
    if (NewSize == 0)
    {
        if (Data)
            SmallFree(Data, OldSize);
        Data = nullptr;
        return;
    }
    // Old and new block exist side by side until the copy is done.
    void* NewData = SmallMalloc(NewSize);
    if (!NewData)
        appErrorf("Out of memory: short array of %u bytes", NewSize);
    if (Data)
    {
        // Only what fits both blocks is copied: growing from 3 to 4 eight-byte elements copies 24
        // bytes, and so does shrinking back to 3.
        const DWORD Kept = OldSize < NewSize ? OldSize : NewSize;
        if (Kept)
            appMemcpy(NewData, Data, (INT)Kept);
        SmallFree(Data, OldSize);
    }
    Data = NewData;
}

void FSArray1::Remove(INT Index, INT Count, INT ElementSize)
{
    if (Count == 0)
        return;
    SArrayDetail::CloseGap(Data, Num, Index, Count, ElementSize);
    // Realloc needs the count the old block was sized for, and Num is about to change.
    const INT OldNum = Num;
    Num -= Count;
    Realloc(ElementSize, OldNum);
}

void FSArray1::Free(INT ElementSize)
{
    // Num still has to match the block here, so it is cleared only afterwards.
    if (Data)
        SmallFree(Data, SArrayDetail::BlockSize(Num, ElementSize));
    Data = nullptr;
    Num = 0;
}
