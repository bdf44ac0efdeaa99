// Feeds arbitrary bytes to the level's archive loader: the first byte picks
// the package and licensee versions, the rest is the level's stored data.
// Names and object references are one byte each, indexing small tables of
// names and of objects (a level info, an actor, a model, no actor).
#include <cstddef>
#include <cstdint>

#include "core/XnName.h"
#include "mesh/XnPrimitive.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
class FFuzzLevelReader : public FArchive
{
public:
    const uint8_t* Data;
    INT Size;
    INT Offset = 0;
    UObject* const* Objects;
    INT NumObjects;

    FFuzzLevelReader(const uint8_t* InData, INT InSize, UObject* const* InObjects, INT InNumObjects)
        : Data(InData), Size(InSize), Objects(InObjects), NumObjects(InNumObjects)
    {
        Loading = 1;
        Persistent = 1;
    }

    void Serialize(void* V, INT Length) override
    {
        if (Length < 0 || Length > Size - Offset)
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
        static const FName Names[] = {NAME_None, FName("Actors"), FName("Level")};
        BYTE Index = 0;
        Serialize(&Index, 1);
        Name = Names[Index % 3];
        return *this;
    }
    FArchive& operator<<(UObject*& Object) override
    {
        BYTE Index = 0;
        Serialize(&Index, 1);
        Object = Index < NumObjects ? Objects[Index] : nullptr;
        return *this;
    }
    INT Tell() override { return Offset; }
    INT TotalSize() override { return Size; }
};

UObject* Objects[5];

void StartOnce()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    GIsStarted = 1;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    Objects[0] = nullptr;
    Objects[1] = UObject::StaticConstructObject(ALevelInfo::StaticClass());
    Objects[2] = UObject::StaticConstructObject(AActor::StaticClass());
    Objects[3] = UObject::StaticConstructObject(UModel::StaticClass());
    Objects[4] = UObject::StaticConstructObject(UPrimitive::StaticClass());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 16)
        return 0;
    StartOnce();
    FFuzzLevelReader Reader(Data + 1, (INT)Size - 1, Objects, 5);
    static const INT PackageVersions[] = {61, 95, 118, 123};
    Reader.PackageVersion = PackageVersions[Data[0] & 3];
    Reader.LicenseeVersion = (Data[0] >> 2) & 31;
    Reader.Transacting = (Data[0] >> 7) & 1;
    // One name for every run: the name table stays bounded.
    static const FName LevelName("FuzzLevel");
    ULevel* Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass(),
                                                            (UObject*)UObject::GetTransientPackage(), LevelName);
    Level->Serialize(Reader);
    delete Level;
    return 0;
}
