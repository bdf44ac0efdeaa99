// Dynamic arrays: FArray, the untyped growable array every list of the
// system is built on, and its typed template TArray.
//
// Capacity rules (relied on throughout the engine to keep arrays small):
// - Add grows an array that is full to exactly the new count while that is
//   at most 8, else to the new count + 8: appending one at a time gives
//   capacities 1, 2, ..., 8, then 17, 26, 35, ...
// - Insert grows a full array to the new count + 16.
// - Remove shrinks to fit when (less than two-thirds full, or the slack is
//   16384 bytes or more) and (the slack is over 64 elements, or the array is
//   now empty): removing everything always frees the buffer.
// - Copies and assignments allocate exactly the source's count.
// A size that would overflow 32 bits is a fatal error, never a short buffer.
#pragma once

#include <new>
#include <type_traits>

#include "core/FMalloc.h"
#include "core/XnAnsi.h"

// Constructor argument of types that are members of memory cleared before
// construction (objects): the constructor writes nothing.
enum ENoInit { E_NoInit = 0 };

/*-----------------------------------------------------------------------------
	FArray.
-----------------------------------------------------------------------------*/

// Every operation is told the element size; elements are moved by plain byte
// copies. The three fields keep the names the rest of the system uses.
class FArray
{
public:
    void* Elements; // null while Capacity is 0
    INT Count;      // elements in use
    INT Capacity;   // elements the buffer holds

    FArray(const char* Tag = nullptr) : Elements(nullptr), Count(0), Capacity(0) { (void)Tag; }
    // Count = Capacity = InCount, with a buffer tagged "FArray".
    FArray(INT InCount, INT ElementSize, const char* Tag = nullptr);
    FArray(ENoInit, const char* Tag = nullptr) { (void)Tag; }
    ~FArray();

    FArray(const FArray&) = delete;
    FArray& operator=(const FArray&) = delete;

    INT Num() const { return Count; }
    UBOOL IsValidIndex(INT Index) const { return Index >= 0 && Index < Count; }
    void* GetData() { return Elements; }
    const void* GetData() const { return Elements; }

    // Appends N uninitialised elements; returns the index of the first.
    INT Add(INT N, INT ElementSize)
    {
        const INT Index = Count;
        if (N < 0 || N > 0x7FFFFFFF - Count)
            CountOverflow(N, ElementSize);
        Count += N;
        if (Count > Capacity)
            Grow(ElementSize);
        return Index;
    }
    // Opens N uninitialised elements at Index; the tail moves up.
    void Insert(INT Index, INT N, INT ElementSize);
    void Remove(INT Index, INT N, INT ElementSize);
    // Sets the buffer to Capacity elements (tag "FArray" when null). A
    // capacity of 0 frees it.
    void Realloc(INT ElementSize, const char* Tag = nullptr);
    // Capacity = Count.
    void Shrink(INT ElementSize);

    // Bytes of N elements of ElementSize, or a fatal error when that does not
    // fit in 32 bits.
    static DWORD ByteCount(INT N, INT ElementSize);

private:
    void Grow(INT ElementSize);
    void MoveElements(INT To, INT From, INT N, INT ElementSize);
    [[noreturn]] void CountOverflow(INT N, INT ElementSize) const;
};

/*-----------------------------------------------------------------------------
	TArray.
-----------------------------------------------------------------------------*/

// A typed FArray: the template constructs and destroys elements, FArray moves
// their bytes. Because elements move by byte copy (on growth, insertion and
// removal), no element type may hold a pointer into itself or be referred to
// by address across a change of the array.
template <typename T>
class TArray : public FArray
{
public:
    typedef T ElementType;

    TArray() : FArray() {}
    // InCount default-initialised elements (left as they are for plain data).
    explicit TArray(INT InCount) : FArray(InCount, (INT)sizeof(T))
    {
        if constexpr (!std::is_trivially_default_constructible_v<T>)
            for (INT i = 0; i < Count; i++)
                new (&(*this)(i)) T;
    }
    TArray(ENoInit) : FArray(E_NoInit) {}
    ~TArray()
    {
        Remove(0, Count);
    }
    TArray(const TArray& Other) : FArray()
    {
        CopyFrom(Other);
    }
    TArray& operator=(const TArray& Other)
    {
        if (this != &Other)
        {
            DestructAll();
            Count = 0;
            CopyFrom(Other);
        }
        return *this;
    }

    T& operator()(INT Index)
    {
        XN_CHECK(IsValidIndex(Index));
        return GetTypedData()[Index];
    }
    const T& operator()(INT Index) const
    {
        XN_CHECK(IsValidIndex(Index));
        return GetTypedData()[Index];
    }
    T& Last(INT FromEnd = 0) { return (*this)(Count - FromEnd - 1); }
    const T& Last(INT FromEnd = 0) const { return (*this)(Count - FromEnd - 1); }

    T* GetTypedData() { return (T*)Elements; }
    const T* GetTypedData() const { return (const T*)Elements; }
    T* begin() { return GetTypedData(); }
    T* end() { return GetTypedData() + Count; }
    const T* begin() const { return GetTypedData(); }
    const T* end() const { return GetTypedData() + Count; }

    // Appends N uninitialised elements (FArray::Add); the caller constructs
    // them. Returns the index of the first.
    INT Add(INT N = 1) { return FArray::Add(N, (INT)sizeof(T)); }
    // Appends N zero-filled elements.
    INT AddZeroed(INT N = 1)
    {
        const INT Index = Add(N);
        appMemset(GetTypedData() + Index, 0, (INT)ByteCount(N, (INT)sizeof(T)));
        return Index;
    }
    // Appends a copy of Item (which may be an element of this array).
    INT AddItem(const T& Item)
    {
        if (IsInBuffer(&Item))
        {
            const T Copy(Item);
            return AddItem(Copy);
        }
        const INT Index = Add(1);
        new (&(*this)(Index)) T(Item);
        return Index;
    }
    INT AddUniqueItem(const T& Item)
    {
        const INT Index = FindItem(Item);
        return Index != INDEX_NONE ? Index : AddItem(Item);
    }
    // Opens N uninitialised elements at Index (FArray::Insert).
    void Insert(INT Index, INT N = 1) { FArray::Insert(Index, N, (INT)sizeof(T)); }
    void InsertZeroed(INT Index, INT N = 1)
    {
        Insert(Index, N);
        appMemset(GetTypedData() + Index, 0, (INT)ByteCount(N, (INT)sizeof(T)));
    }
    INT InsertItem(const T& Item, INT Index)
    {
        if (IsInBuffer(&Item))
        {
            const T Copy(Item);
            return InsertItem(Copy, Index);
        }
        Insert(Index, 1);
        new (&(*this)(Index)) T(Item);
        return Index;
    }

    // Destroys N elements at Index, then closes the gap (FArray::Remove).
    void Remove(INT Index, INT N = 1)
    {
        for (INT i = Index; i < Index + N; i++)
            (&(*this)(i))->~T();
        FArray::Remove(Index, N, (INT)sizeof(T));
    }
    // Removes every element equal to Item, each by its own Remove; returns
    // how many.
    INT RemoveItem(const T& Item)
    {
        if (IsInBuffer(&Item))
        {
            const T Copy(Item);
            return RemoveItem(Copy);
        }
        INT Removed = 0;
        for (INT i = 0; i < Count; i++)
        {
            if ((*this)(i) == Item)
            {
                Remove(i--, 1);
                Removed++;
            }
        }
        return Removed;
    }
    // Destroys every element and sets the capacity to Slack (0 frees the
    // buffer).
    void Empty(INT Slack = 0, const char* Tag = nullptr)
    {
        DestructAll();
        Count = 0;
        Capacity = Slack;
        Realloc((INT)sizeof(T), Tag);
    }
    void Shrink() { FArray::Shrink((INT)sizeof(T)); }
    // Count = 0, keeping the storage for the elements that come back.
    void Reset()
    {
        DestructAll();
        Count = 0;
    }
    // Destroys the elements from NewCount on, keeping the storage.
    void Truncate(INT NewCount)
    {
        XN_CHECK(NewCount >= 0 && NewCount <= Count);
        for (INT i = NewCount; i < Count; i++)
            (&(*this)(i))->~T();
        Count = NewCount;
    }

    INT FindItem(const T& Item) const
    {
        for (INT i = 0; i < Count; i++)
            if ((*this)(i) == Item)
                return i;
        return INDEX_NONE;
    }
    UBOOL ContainsItem(const T& Item) const { return FindItem(Item) != INDEX_NONE; }

    // Whether P points into this array's buffer.
    bool IsInBuffer(const void* P) const
    {
        const uintptr_t Begin = (uintptr_t)Elements, At = (uintptr_t)P;
        return Begin && At >= Begin && At < Begin + (size_t)Capacity * sizeof(T);
    }

private:
    void DestructAll()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (INT i = 0; i < Count; i++)
                (&(*this)(i))->~T();
    }
    // Into an empty array: exactly Other's count, one reallocation.
    void CopyFrom(const TArray& Other)
    {
        Capacity = Other.Count;
        Realloc((INT)sizeof(T));
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (Other.Count)
                std::memcpy(Elements, Other.Elements, (size_t)Other.Count * sizeof(T));
            Count = Other.Count;
        }
        else
        {
            // Counted as constructed, so a throwing copy leaves a sound array.
            for (INT i = 0; i < Other.Count; i++)
            {
                new (GetTypedData() + i) T(Other(i));
                Count = i + 1;
            }
        }
    }
};

// A TArray whose constructor writes nothing: for members of memory that is
// cleared before construction. Its destructor is TArray's.
template <typename T>
class TArrayNoInit : public TArray<T>
{
public:
    TArrayNoInit() : TArray<T>(E_NoInit) {}
    TArrayNoInit& operator=(const TArrayNoInit& Other)
    {
        TArray<T>::operator=(Other);
        return *this;
    }
    TArrayNoInit& operator=(const TArray<T>& Other)
    {
        TArray<T>::operator=(Other);
        return *this;
    }
};

// The placement append: adds one element by the Add rule and returns its
// memory, on which the caller constructs it: new(Array) T(...). The element
// is counted before its constructor runs, so that constructor must not throw.
template <typename T>
inline void* operator new(size_t Size, TArray<T>& Array)
{
    (void)Size;
    const INT Index = Array.FArray::Add(1, (INT)sizeof(T));
    return &Array(Index);
}

