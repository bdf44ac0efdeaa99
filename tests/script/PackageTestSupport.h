// Classes, files and devices of the package-loading tests.
#pragma once

#include <string>
#include <vector>

#include "core/XnPackage.h"
#include "fixtures/PackageWriter.h"
#include "script/XnLinker.h"

#include "tests/fixtures/ThrowingError.h"

// The text Body throws as a recoverable error, or "" when none.
template <class F>
std::string ThrownMessage(F Body)
{
    try
    {
        Body();
    }
    catch (const char* Message)
    {
        return Message;
    }
    return "";
}

// Reading and post-loading events of ULoadObj, in order.
extern std::vector<std::string> GLoadEvents;

// Stored data: tagged properties (none), then one object reference.
class ULoadObj : public UObject
{
    DECLARE_CLASS(ULoadObj, UObject, 0, LoadTest)
public:
    UObject* Ref;
    ULoadObj() {}
    void Serialize(FArchive& Ar) override;
    void PostLoad() override;
};

class ULodMesh : public ULoadObj
{
    DECLARE_CLASS(ULodMesh, ULoadObj, 0, LoadTest)
public:
    ULodMesh() {}
};

class UMesh : public UObject
{
    DECLARE_CLASS(UMesh, UObject, 0, LoadTest)
public:
    UMesh() {}
};

class UCamera : public ULoadObj
{
    DECLARE_CLASS(UCamera, ULoadObj, 0, LoadTest)
public:
    UCamera() {}
};

// The directory the tests' file manager reads and writes.
extern std::string GTestRoot;
void WriteTestFile(const std::string& Name, const std::vector<uint8_t>& Bytes);

// A package whose exports are ULoadObj objects: imports 0 (class LoadObj)
// and 1 (package LoadTest) are set up; Obj adds an export whose reference
// is Ref.
struct FLoadObjPackage : FTestPackage
{
    FLoadObjPackage()
    {
        Name("None");
        Import("Core", "Class", -2, "LoadObj");
        Import("Core", "Package", 0, "LoadTest");
    }
    std::vector<uint8_t> ObjData(int32_t Ref) const
    {
        std::vector<uint8_t> Data;
        PutIndex(Data, 0); // None: end of tagged properties
        PutIndex(Data, Ref);
        return Data;
    }
    int32_t Obj(const std::string& ObjName, int32_t Ref = 0) { return Export(-1, ObjName, ObjData(Ref)); }
};
