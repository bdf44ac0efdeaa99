// Feeds arbitrary bytes to the level's archive loader: the first byte picks
// the package and licensee versions, the rest is the level's stored data.
// Names and object references are one byte each, indexing small tables of
// names and of objects (a level info, an actor, a model, no actor).
#include <cstddef>
#include <cstdint>

#include "core/XnName.h"
#include "fuzz/support/FuzzArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "mesh/XnPrimitive.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
FName Names[3];
UObject* Objects[5];
const FFuzzTables Tables{Names, 3, Objects, 5};

// A reference past the table reads as none.
class FFuzzLevelReader : public FFuzzReader
{
public:
    using FFuzzReader::FFuzzReader;
    using FFuzzReader::operator<<;
    FArchive& operator<<(UObject*& Object) override
    {
        const BYTE Index = ReadIndex();
        Object = Index < Tables.NumObjects ? Tables.Objects[Index] : nullptr;
        return *this;
    }
};

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    Names[0] = NAME_None;
    Names[1] = FName("Actors");
    Names[2] = FName("Level");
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
    FFuzzLevelReader Reader(Tables, Data + 1, (INT)Size - 1);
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
