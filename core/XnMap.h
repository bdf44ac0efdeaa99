// Hash maps: an array of key-value pairs in insertion order with a separate
// power-of-two table of bucket chain heads. TMap keeps one pair per key,
// TMultiMap every pair added. FString keys hash and compare without regard
// to letter case.
//
// The table starts with 8 buckets, doubles when the pairs exceed
// 2 x buckets + 8 and relaxes (halving while buckets > 2 x pairs + 8) after
// removals. Chains are rebuilt from the pair array, later pairs first, so a
// multi-map's Find yields the value added last.
#pragma once

#include <utility>

#include "core/XnString.h"

/*-----------------------------------------------------------------------------
	Key hashes. Other key types (names, objects) add an overload of
	GetTypeHash beside their own declaration.
-----------------------------------------------------------------------------*/

// Case-insensitive CRC hash of a text ('a' to 'z' fold to upper case).
inline DWORD appStrihash(const char* Str)
{
    DWORD Hash = 0;
    for (const BYTE* P = (const BYTE*)Str; *P; P++)
    {
        const BYTE C = (BYTE)appToUpper((char)*P);
        Hash = (Hash >> 8) ^ GCRCTable[(Hash ^ C) & 255];
    }
    return Hash;
}

inline DWORD GetTypeHash(const char* Str) { return appStrihash(Str); }
inline DWORD GetTypeHash(const FString& Str) { return appStrihash(*Str); }
inline DWORD GetTypeHash(INT Value) { return (DWORD)Value; }
inline DWORD GetTypeHash(DWORD Value) { return Value; }
inline DWORD GetTypeHash(char Value) { return (DWORD)(BYTE)Value; }
inline DWORD GetTypeHash(BYTE Value) { return Value; }
inline DWORD GetTypeHash(QWORD Value) { return (DWORD)Value + 23u * (DWORD)(Value >> 32); }
inline DWORD GetTypeHash(SQWORD Value) { return GetTypeHash((QWORD)Value); }

/*-----------------------------------------------------------------------------
	TMapBase.
-----------------------------------------------------------------------------*/

template <typename K, typename V>
class TMapBase
{
public:
    class TPair
    {
    public:
        INT NextInBucket;
        K Key;
        V Value;

        TPair(const K& InKey, const V& InValue) : NextInBucket(INDEX_NONE), Key(InKey), Value(InValue) {}
    };

    TArray<TPair> PairList; // in insertion order
    INT* Buckets;           // BucketCount chain heads (pair index or -1)
    INT BucketCount;        // a power of two

    TMapBase() : Buckets(nullptr), BucketCount(8)
    {
        Rehash();
    }
    TMapBase(const TMapBase& Other) : PairList(Other.PairList), Buckets(nullptr), BucketCount(Other.BucketCount)
    {
        Rehash();
    }
    TMapBase& operator=(const TMapBase& Other)
    {
        if (this != &Other)
        {
            PairList.Empty(Other.PairList.Num());
            for (const TPair& Pair : Other.PairList)
                new (PairList) TPair(Pair);
        }
        BucketCount = Other.BucketCount;
        Rehash();
        return *this;
    }
    ~TMapBase()
    {
        appFree(Buckets);
        Buckets = nullptr;
        BucketCount = 0;
    }

    INT Num() const { return PairList.Num(); }

    // The first pair with an equal key in chain order, or null.
    V* Find(const K& Key) { return FindValue(Key); }
    const V* Find(const K& Key) const { return const_cast<TMapBase*>(this)->FindValue(Key); }
    V* Find(const char* Key)
        requires std::is_same_v<K, FString>
    {
        return FindValue(Key);
    }
    const V* Find(const char* Key) const
        requires std::is_same_v<K, FString>
    {
        return const_cast<TMapBase*>(this)->FindValue(Key);
    }
    // The value of Key, or a default-constructed value.
    V FindRef(const K& Key) const
    {
        const V* Value = Find(Key);
        return Value ? *Value : V();
    }

    // Replaces the value of the pair with an equal key, or adds a pair (an
    // existing key keeps its first spelling). Returns the stored value.
    V& Set(const K& Key, const V& Value) { return SetValue(Key, Value); }
    // For string keys: the key given as text.
    V& Set(const char* Key, const V& Value)
        requires std::is_same_v<K, FString>
    {
        return SetValue(Key, Value);
    }

    // Removes every pair with an equal key; returns how many.
    INT Remove(const K& Key) { return RemoveKey(Key); }
    INT Remove(const char* Key)
        requires std::is_same_v<K, FString>
    {
        return RemoveKey(Key);
    }

    void Empty()
    {
        PairList.Empty();
        BucketCount = 8;
        Rehash();
    }

    // Rebuilds the chains for the current BucketCount.
    void Rehash()
    {
        INT* NewBuckets = (INT*)appMalloc(FArray::ByteCount(BucketCount, (INT)sizeof(INT)), "HashMapHash");
        if (!NewBuckets)
            appErrorf("Out of memory: hash table of %i buckets", BucketCount);
        for (INT b = 0; b < BucketCount; b++)
            NewBuckets[b] = INDEX_NONE;
        const DWORD Mask = (DWORD)(BucketCount - 1);
        for (INT i = 0; i < PairList.Num(); i++)
        {
            TPair& Pair = PairList(i);
            const DWORD Bucket = GetTypeHash(Pair.Key) & Mask;
            Pair.NextInBucket = NewBuckets[Bucket];
            NewBuckets[Bucket] = i;
        }
        appFree(Buckets);
        Buckets = NewBuckets;
    }

    // Visits the pairs in insertion order; can remove the current pair.
    class TIterator
    {
    public:
        TIterator(TMapBase& InMap) : Map(InMap), Pairs(InMap.PairList), Index(0), Removed(0) {}
        ~TIterator()
        {
            if (Removed)
                Map.Relax();
        }
        TIterator(const TIterator&) = delete;
        TIterator& operator=(const TIterator&) = delete;

        void operator++() { ++Index; }
        explicit operator bool() const { return Index < Pairs.Num(); }
        const K& Key() const { return Pairs(Index).Key; }
        V& Value() const { return Pairs(Index).Value; }
        void RemoveCurrent()
        {
            Pairs.Remove(Index--, 1);
            Removed++;
        }

    private:
        TMapBase& Map;
        TArray<TPair>& Pairs;
        INT Index;
        INT Removed;
    };

    class TConstIterator
    {
    public:
        TConstIterator(const TMapBase& InMap) : Pairs(InMap.PairList), Index(0) {}
        void operator++() { ++Index; }
        explicit operator bool() const { return Index < Pairs.Num(); }
        const K& Key() const { return Pairs(Index).Key; }
        const V& Value() const { return Pairs(Index).Value; }

    private:
        const TArray<TPair>& Pairs;
        INT Index;
    };

protected:
    // Appends a pair and links it at the head of its chain; doubles the table
    // once the pairs exceed 2 x buckets + 8.
    V& Add(const K& Key, const V& Value)
    {
        // Key or value may live in the pair array, which appending can move.
        if (PairList.IsInBuffer(&Key) || PairList.IsInBuffer(&Value))
        {
            const K KeyCopy(Key);
            const V ValueCopy(Value);
            return Add(KeyCopy, ValueCopy);
        }
        TPair& Pair = *new (PairList) TPair(Key, Value);
        const INT Index = PairList.Num() - 1;
        const DWORD Bucket = GetTypeHash(Pair.Key) & (DWORD)(BucketCount - 1);
        Pair.NextInBucket = Buckets[Bucket];
        Buckets[Bucket] = Index;
        if ((SQWORD)PairList.Num() > 2 * (SQWORD)BucketCount + 8)
        {
            BucketCount *= 2;
            Rehash();
        }
        return PairList(Index).Value;
    }

    template <typename KeyArg>
    V* FindValue(const KeyArg& Key)
    {
        for (INT i = Buckets[GetTypeHash(Key) & (DWORD)(BucketCount - 1)]; i != INDEX_NONE;
             i = PairList(i).NextInBucket)
            if (PairList(i).Key == Key)
                return &PairList(i).Value;
        return nullptr;
    }

    template <typename KeyArg>
    V& SetValue(const KeyArg& Key, const V& Value)
    {
        if (V* Existing = FindValue(Key))
        {
            *Existing = Value;
            return *Existing;
        }
        if constexpr (std::is_same_v<KeyArg, K>)
            return Add(Key, Value);
        else
            return Add(K(Key), Value);
    }

    template <typename KeyArg>
    INT RemoveKey(const KeyArg& Key)
    {
        INT Removed = 0;
        for (INT i = PairList.Num() - 1; i >= 0; i--)
        {
            if (PairList(i).Key == Key)
            {
                PairList.Remove(i, 1);
                Removed++;
            }
        }
        if (Removed)
            Relax();
        return Removed;
    }

    void Relax()
    {
        while ((SQWORD)BucketCount > 2 * (SQWORD)PairList.Num() + 8)
            BucketCount /= 2;
        Rehash();
    }
};

// One pair per key.
template <typename K, typename V>
class TMap : public TMapBase<K, V>
{
};

// Every pair added is kept; Find yields the value added last.
template <typename K, typename V>
class TMultiMap : public TMapBase<K, V>
{
public:
    // Always adds a pair; returns its value.
    V& Add(const K& Key, const V& Value) { return TMapBase<K, V>::Add(Key, Value); }
    V& Add(const char* Key, const V& Value)
        requires std::is_same_v<K, FString>
    {
        return TMapBase<K, V>::Add(FString(Key), Value);
    }

    // Appends every value of Key to Values, in insertion order.
    void MultiFind(const K& Key, TArray<V>& Values) const
    {
        for (const auto& Pair : this->PairList)
            if (Pair.Key == Key)
                Values.AddItem(Pair.Value);
    }
};
