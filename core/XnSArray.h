// Short arrays: a data pointer and a count, without spare capacity. Every
// change reallocates the block to its exact size, so small lists built once
// (node projections, compressed animation keys) cost no slack. FSArray takes
// its blocks from GMalloc ("FSArray"), FSArray1 from the small-block
// allocator, which must be told each block's size.
#pragma once

#include <new>
#include <type_traits>

#include "core/XnArchive.h"

/*-----------------------------------------------------------------------------
	FSArray / FSArray1: the untyped forms.
-----------------------------------------------------------------------------*/

class FSArray
{
public:
    void* Data; // null while Num is 0
    INT Num;

    FSArray() : Data(nullptr), Num(0) {}
    ~FSArray();
    FSArray(const FSArray&) = delete;
    FSArray& operator=(const FSArray&) = delete;

    // The block becomes exactly Num * ElementSize bytes; 0 frees it.
    void Realloc(INT ElementSize);
    // Closes a run of Count elements at Index (their bytes only).
    void Remove(INT Index, INT Count, INT ElementSize);
    // Frees the block; Data null, Num 0.
    void Free();
};

class FSArray1
{
public:
    void* Data; // null while Num is 0
    INT Num;

    FSArray1() : Data(nullptr), Num(0) {}
    // The typed destructor has released the block already.
    ~FSArray1() { Data = nullptr; Num = 0; }
    FSArray1(const FSArray1&) = delete;
    FSArray1& operator=(const FSArray1&) = delete;

    // Moves the block to a new one of Num * ElementSize bytes (there is no
    // growing in place); OldNum gives the size the old block was taken with.
    void Realloc(INT ElementSize, INT OldNum);
    void Remove(INT Index, INT Count, INT ElementSize);
    // Gives the block back (its size from Num); Data null, Num 0.
    void Free(INT ElementSize);
};

namespace SArrayDetail
{
// Bytes of N elements, or a fatal error when that leaves 32 bits.
DWORD BlockSize(INT N, INT ElementSize);
[[noreturn]] void CountOverflow(INT ElementSize);
// Moves Count elements behind Index down over the run at Index.
void CloseGap(void* Data, INT Num, INT Index, INT Count, INT ElementSize);
} // namespace SArrayDetail

/*-----------------------------------------------------------------------------
	TSArray / TSArray1.
-----------------------------------------------------------------------------*/

// Typed access, element destruction and serialisation over either base.
template <typename T, typename Base>
class TSArrayBase : public Base
{
public:
    typedef T ElementType;

    TSArrayBase() = default;
    ~TSArrayBase() { Empty(); }

    T& operator()(INT Index) { return ((T*)this->Data)[Index]; }
    const T& operator()(INT Index) const { return ((const T*)this->Data)[Index]; }
    T* begin() { return (T*)this->Data; }
    T* end() { return (T*)this->Data + this->Num; }
    const T* begin() const { return (const T*)this->Data; }
    const T* end() const { return (const T*)this->Data + this->Num; }

    // Adds one uninitialised element at the end (one exact reallocation) and
    // answers its memory.
    void* AddUninitialized()
    {
        const INT OldNum = this->Num;
        if (OldNum == 0x7FFFFFFF)
            SArrayDetail::CountOverflow((INT)sizeof(T));
        this->Num = OldNum + 1;
        Realloc(OldNum);
        return (T*)this->Data + OldNum;
    }
    // Destroys Count elements at Index and closes the gap; Count 0 changes
    // nothing.
    void Remove(INT Index, INT Count = 1)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (INT i = Index; i < Index + Count; i++)
                (*this)(i).~T();
        Base::Remove(Index, Count, (INT)sizeof(T));
    }
    // Destroys every element and releases the block.
    void Empty()
    {
        DestructAll();
        if constexpr (std::is_same_v<Base, FSArray1>)
            Base::Free((INT)sizeof(T));
        else
            Base::Free();
    }

private:
    void Realloc(INT OldNum)
    {
        if constexpr (std::is_same_v<Base, FSArray1>)
            Base::Realloc((INT)sizeof(T), OldNum);
        else
        {
            (void)OldNum;
            Base::Realloc((INT)sizeof(T));
        }
    }
    void DestructAll()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (INT i = 0; i < this->Num; i++)
                (*this)(i).~T();
    }
};

template <typename T>
class TSArray : public TSArrayBase<T, FSArray>
{
};

template <typename T>
class TSArray1 : public TSArrayBase<T, FSArray1>
{
};

// Placement append: new(Array) T(...) constructs the new last element.
template <typename T, typename Base>
inline void* operator new(size_t, TSArrayBase<T, Base>& Array)
{
    return Array.AddUninitialized();
}

// A compact count, then each element by its own operator. Loading empties the
// array and adds the elements one by one, each constructed before it is read
// (one exact reallocation each); a count that cannot be sound sets both error
// flags and leaves the array empty.
template <typename T, typename Base>
FArchive& operator<<(FArchive& Ar, TSArrayBase<T, Base>& Array)
{
    const DWORD Bytes = (DWORD)Array.Num * (DWORD)sizeof(T);
    Ar.CountBytes(Bytes, Bytes);
    if (Ar.Loading)
    {
        INT Num = 0;
        Ar << AR_INDEX(Num);
        Array.Empty();
        if (!Ar.CheckStoredCount(Num, ArchiveStoredSize<T>(), (INT)sizeof(T)))
            return Ar;
        for (INT i = 0; i < Num && !Ar.ErrorFlag; i++)
            Ar << *new (Array) T();
    }
    else
    {
        INT Num = Array.Num;
        Ar << AR_INDEX(Num);
        for (INT i = 0; i < Array.Num; i++)
            Ar << Array(i);
    }
    return Ar;
}
