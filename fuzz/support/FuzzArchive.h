// The archives the fuzz targets store and load objects through: names and
// object references are one byte each, indexing small tables; lazy arrays
// attach to the reader as they do to a package loader.
#pragma once

#include <vector>

#include "core/FBufferArchive.h"
#include "core/XnLazyArray.h"
#include "core/XnName.h"

// The names and objects a stored byte can stand for. An empty table reads
// every name as None and every reference as none.
struct FFuzzTables
{
    const FName* Names = nullptr;
    INT NumNames = 0;
    UObject* const* Objects = nullptr;
    INT NumObjects = 0;

    template <typename T>
    static BYTE IndexIn(const T* Table, INT Num, const T& Value)
    {
        for (INT i = 0; i < Num; i++)
            if (Table[i] == Value)
                return (BYTE)i;
        return 0;
    }
    BYTE NameIndex(const FName& Name) const { return IndexIn(Names, NumNames, Name); }
    BYTE ObjectIndex(UObject* Object) const { return IndexIn<UObject*>(Objects, NumObjects, Object); }
    FName Name(BYTE Index) const { return NumNames ? Names[Index % NumNames] : FName(NAME_None); }
    UObject* Object(BYTE Index) const { return NumObjects ? Objects[Index % NumObjects] : nullptr; }
};

class FFuzzWriter : public FBufferArchive
{
public:
    const FFuzzTables Tables;
    explicit FFuzzWriter(const FFuzzTables& InTables) : Tables(InTables) {}

    using FBufferArchive::operator<<;
    FArchive& operator<<(FName& Name) override
    {
        BYTE Index = Tables.NameIndex(Name);
        Serialize(&Index, 1);
        return *this;
    }
    FArchive& operator<<(UObject*& Object) override
    {
        BYTE Index = Tables.ObjectIndex(Object);
        Serialize(&Index, 1);
        return *this;
    }
};

// Reads Size bytes at Data as a persistent loader does; a read past the end
// sets ErrorFlag and yields zero bytes.
class FFuzzReader : public FArchive
{
public:
    const FFuzzTables Tables;
    const BYTE* Data;
    INT Size;
    INT Offset = 0;
    std::vector<FLazyLoader*> Loaders;

    FFuzzReader(const FFuzzTables& InTables, const BYTE* InData, INT InSize)
        : Tables(InTables), Data(InData), Size(InSize)
    {
        Loading = 1;
        Persistent = 1;
    }
    ~FFuzzReader() override
    {
        for (FLazyLoader* Loader : Loaders)
            Loader->LoaderArchive = nullptr, Loader->LoaderPosition = 0;
    }
    void Serialize(void* V, INT Length) override
    {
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
        Name = Tables.Name(ReadIndex());
        return *this;
    }
    FArchive& operator<<(UObject*& Object) override
    {
        Object = Tables.Object(ReadIndex());
        return *this;
    }
    INT Tell() override { return Offset; }
    INT TotalSize() override { return Size; }
    void Seek(INT InPos) override { Offset = InPos; }
    void AttachLazyLoader(FLazyLoader* Loader) override
    {
        Loaders.push_back(Loader);
        Loader->LoaderArchive = this;
        Loader->LoaderPosition = Offset;
    }
    void DetachLazyLoader(FLazyLoader* Loader) override
    {
        for (size_t i = 0; i < Loaders.size(); i++)
            if (Loaders[i] == Loader)
                Loaders.erase(Loaders.begin() + (long)i--);
        Loader->LoaderArchive = nullptr;
        Loader->LoaderPosition = 0;
    }

protected:
    BYTE ReadIndex()
    {
        BYTE Index = 0;
        Serialize(&Index, 1);
        return Index;
    }
};
