// The archives the fuzz targets store and load objects through: names and
// object references are one byte each, indexing small tables; lazy arrays
// attach to the reader as they do to a package loader.
#pragma once

#include "core/FBufferArchive.h"
#include "core/XnName.h"
#include "tests/fixtures/RecordArchive.h"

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

// Reads Size bytes at Data as a persistent loader does, names and objects
// through the tables.
class FFuzzReader : public FRecordReaderBase
{
public:
    const FFuzzTables Tables;

    FFuzzReader(const FFuzzTables& InTables, const BYTE* InData, INT InSize)
        : FRecordReaderBase(InData, InSize), Tables(InTables)
    {
        Persistent = 1;
    }
    using FRecordReaderBase::operator<<;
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

protected:
    BYTE ReadIndex()
    {
        BYTE Index = 0;
        Serialize(&Index, 1);
        return Index;
    }
};
