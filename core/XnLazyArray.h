// Lazy arrays: TArrays whose stored data is preceded by a skip offset, so a
// package loader can note where the data lies, skip it, read it on first use
// and drop and read it again later.
//
// Stored form: the absolute file position just behind the array (raw signed
// 32-bit), then the array as a TArray. Saved only from package version 62 on;
// older archives and archives that neither load nor save pass the plain array.
#pragma once

#include "core/XnArchive.h"

// Nonzero: a lazy array being loaded waits for its first Load. Zero after
// start-up; the skeletal and static mesh serialisers raise it around their
// lazy arrays.
extern INT GLazyLoad;
// Flag word read by the serialisers of several subsystems.
extern INT GUglyHackFlags;
// While set, lazy arrays read at once and mip levels load whole.
inline constexpr INT HACK_LoadLazyAtOnce = 8;
// Set while the garbage collector runs: lazy arrays do not load then.
extern UBOOL GIsGarbageCollecting;
// Set while unused names are purged (never, in this build).
extern UBOOL GIsPurgingFNames;

// First package version whose lazy arrays carry the skip offset.
inline constexpr INT VER_LAZY_ARRAY_SKIP = 62;

/*-----------------------------------------------------------------------------
	FLazyLoader.
-----------------------------------------------------------------------------*/

// Base of every lazy array. The archive that reads the data sets both fields
// in its AttachLazyLoader and clears them in DetachLazyLoader.
class FLazyLoader
{
public:
    // The archive that will read the data; null when none is attached.
    FArchive* LoaderArchive;
    // > 0: the data waits at this position; < 0: loaded from -position;
    // 0: no position.
    INT LoaderPosition;

    FLazyLoader() : LoaderArchive(nullptr), LoaderPosition(0) {}

    virtual void Load() = 0;
    virtual void Unload() = 0;

protected:
    ~FLazyLoader() = default;
};

namespace LazyArrayDetail
{
// Reads the skip offset; a position before the current one or beyond the
// archive's end fails the load (both error flags) and answers 0.
UBOOL ReadSkipOffset(FArchive& Ar, INT& SkipPos);
// Writes a placeholder for the skip offset and answers where it lies.
INT BeginSkipOffset(FArchive& Ar);
// Writes the current position over the placeholder at PlaceholderPos.
void EndSkipOffset(FArchive& Ar, INT PlaceholderPos);
} // namespace LazyArrayDetail

/*-----------------------------------------------------------------------------
	TLazyArray.
-----------------------------------------------------------------------------*/

template <typename T>
class TLazyArray : public TArray<T>, public FLazyLoader
{
public:
    explicit TLazyArray(INT InNum = 0) : TArray<T>(InNum) {}
    TLazyArray(const TLazyArray&) = delete;
    TLazyArray& operator=(const TLazyArray&) = delete;
    ~TLazyArray()
    {
        if (LoaderArchive)
            LoaderArchive->DetachLazyLoader(this);
    }

    // Reads the data from the attached archive when it waits there, leaving
    // the archive's position as it was.
    void Load() override
    {
        if (LoaderPosition > 0 && !GIsGarbageCollecting && LoaderArchive)
        {
            FArchive& Ar = *LoaderArchive;
            const INT SavedPos = Ar.Tell();
            Ar.Seek(LoaderPosition);
            Ar << (TArray<T>&)*this;
            LoaderPosition = -LoaderPosition;
            Ar.Seek(SavedPos);
        }
    }
    // Drops loaded data so that the next Load reads it again.
    void Unload() override
    {
        if (LoaderPosition < 0)
        {
            this->Empty();
            LoaderPosition = -LoaderPosition;
        }
    }
    // Whether the data is in memory as far as the loader knows: nothing
    // waits at a file position.
    UBOOL IsLoaded() const { return LoaderPosition <= 0; }
};

template <typename T>
FArchive& operator<<(FArchive& Ar, TLazyArray<T>& Array)
{
    if (Ar.Loading)
    {
        INT SkipPos = 0;
        if (!LazyArrayDetail::ReadSkipOffset(Ar, SkipPos))
            return Ar;
        if (GUglyHackFlags & HACK_LoadLazyAtOnce)
            Ar << (TArray<T>&)Array;
        else
        {
            // Only a package loader takes the array; any other archive
            // leaves it without a position, so its data is skipped. Callers
            // that need the data from such an archive set the hack flag.
            Ar.AttachLazyLoader(&Array);
            if (!GLazyLoad)
                Array.Load();
        }
        if (!Ar.ErrorFlag)
            Ar.Seek(SkipPos);
    }
    else if (Ar.Saving && Ar.Ver() >= VER_LAZY_ARRAY_SKIP)
    {
        const INT PlaceholderPos = LazyArrayDetail::BeginSkipOffset(Ar);
        Ar << (TArray<T>&)Array;
        LazyArrayDetail::EndSkipOffset(Ar, PlaceholderPos);
    }
    else
        Ar << (TArray<T>&)Array;
    return Ar;
}
