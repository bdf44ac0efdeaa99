// The archives the mesh fuzz targets store and load through: names and
// object references are one byte each, indexing small tables; lazy arrays
// attach to the reader as they do to a package loader.
#pragma once

#include <vector>

#include "core/FBufferArchive.h"
#include "core/XnLazyArray.h"
#include "core/XnName.h"

// The names and objects a stored byte can stand for.
struct FFuzzTables
{
    // Both tables are borrowed, not copied. Each count must be from 1 to 256: the reader takes a
    // stored byte modulo the count, and the writer keeps only one byte of the index.
    const FName* Names;
    INT NumNames;
    UObject* const* Objects;
    INT NumObjects;

    // Linear search where the first match wins. A value the table lacks is stored as 0, so it
    // loads back as the table's first entry.
    template <typename T>
    static BYTE IndexIn(const T* Table, INT Num, const T& Value)
    {
        for (INT i = 0; i < Num; i++)
            if (Table[i] == Value)
                return (BYTE)i;
        return 0;
    }
};

class FFuzzMeshWriter : public FBufferArchive
{
public:
    // Held by reference, so the tables must outlive the archive.
    const FFuzzTables& Tables;
    explicit FFuzzMeshWriter(const FFuzzTables& InTables) : Tables(InTables) {}

    using FBufferArchive::operator<<;
    FArchive& operator<<(FName& Name) override
    {
        BYTE Index = FFuzzTables::IndexIn(Tables.Names, Tables.NumNames, Name);
        Serialize(&Index, 1);
        return *this;
    }
    FArchive& operator<<(UObject*& Object) override
    {
        BYTE Index = FFuzzTables::IndexIn<UObject*>(Tables.Objects, Tables.NumObjects, Object);
        Serialize(&Index, 1);
        return *this;
    }
};

class FFuzzMeshReader : public FArchive
{
public:
    const FFuzzTables& Tables;
    const BYTE* Data;
    INT Size;
    INT Offset = 0;
    std::vector<FLazyLoader*> Loaders;

    FFuzzMeshReader(const FFuzzTables& InTables, const BYTE* InData, INT InSize, INT Licensee)
        : Tables(InTables), Data(InData), Size(InSize)
    {
        Loading = 1;
        Persistent = 1;
        PackageVersion = 123;
        LicenseeVersion = Licensee;
    }
    // Lazy arrays may outlive the reader, so those still attached are cut loose here rather than
    // left pointing at a destroyed archive.
    ~FFuzzMeshReader() override
    {
        for (FLazyLoader* Loader : Loaders)
            Loader->LoaderArchive = nullptr, Loader->LoaderPosition = 0;
    }
    void Serialize(void* V, INT Length) override
    {
        // Comparing with what is left avoids overflow in Offset + Length. With Size 10 and Offset
        // 8, a read of 4 exceeds the 2 left: it yields four zeros, sets ErrorFlag and leaves
        // Offset at 10.
        if (Offset < 0 || Length < 0 || Length > Size - Offset)
        {
            ErrorFlag = 1;
            if (Length > 0)
                appMemset(V, 0, Length);
            Offset = Size;
            return;
        }
        if (Length)
            appMemcpy(V, Data + Offset, Length);
        Offset += Length;
    }
    FArchive& operator<<(FName& Name) override
    {
        BYTE Index = 0;
        Serialize(&Index, 1);
        // The modulo turns any byte into a valid entry: with 8 names, 203 picks entry 3. A failed
        // read zeroes Index and so gives entry 0.
        Name = Tables.Names[Index % Tables.NumNames];
        return *this;
    }
    FArchive& operator<<(UObject*& Object) override
    {
        BYTE Index = 0;
        Serialize(&Index, 1);
        Object = Tables.Objects[Index % Tables.NumObjects];
        return *this;
    }
    INT Tell() override { return Offset; }
    INT TotalSize() override { return Size; }
    // Takes any position unchecked; the next Serialize refuses one outside the data.
    void Seek(INT InPos) override { Offset = InPos; }
    void AttachLazyLoader(FLazyLoader* Loader) override
    {
        Loaders.push_back(Loader);
        Loader->LoaderArchive = this;
        Loader->LoaderPosition = Offset;
    }
    void DetachLazyLoader(FLazyLoader* Loader) override
    {
        // Stepping i back after the erase keeps the next element from being skipped. At i = 0 it
        // wraps around, and the loop's increment brings it back to 0.
        for (size_t i = 0; i < Loaders.size(); i++)
            if (Loaders[i] == Loader)
                Loaders.erase(Loaders.begin() + (long)i--);
        Loader->LoaderArchive = nullptr;
        Loader->LoaderPosition = 0;
    }
};
