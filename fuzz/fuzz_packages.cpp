// Opens arbitrary bytes as a package file and loads every object in it:
// fatal errors arrive as exceptions from a throwing error device and count
// as expected outcomes; nothing may crash, overrun or leak into a sanitizer
// report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/FConfigCacheIni.h"
#include "core/XnFile.h"
#include "core/XnPackage.h"
#include "platform/FFileManagerHost.h"
#include "script/XnLinker.h"

namespace
{
class FThrowingError : public FOutputDeviceError
{
public:
    void Serialize(const char* V, EName) override { throw std::string(V); }
    void HandleError() override {}
};

std::string& Root()
{
    static std::string Dir;
    return Dir;
}

void Init()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    char Template[] = "/tmp/xnfuzzpkgXXXXXX";
    if (!mkdtemp(Template))
        std::abort();
    Root() = Template;
    static FThrowingError Error;
    static FOutputDeviceError* const Original = GError;
    GError = &Error;
    // Tables torn down at exit report through the original device.
    std::atexit([] { GError = Original; });
    static FFileManagerHost Files(Template);
    GFileManager = &Files;
    static FConfigCacheIni Config;
    GConfig = &Config;
    GIsClient = 1;
    static TArray<FString> Paths;
    Paths.AddItem(FString("*.u"));
    GPackageSearch.Paths = &Paths;
    FName::StaticInit();
    UObject::StaticInit();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    Init();
    {
        std::ofstream Out(Root() + "/Fuzz.u", std::ios::binary | std::ios::trunc);
        Out.write((const char*)Data, (std::streamsize)Size);
    }
    try
    {
        try
        {
            UObject::LoadPackage(UObject::CreatePackage(nullptr, "Fuzz"), "Fuzz.u", LOAD_Throw);
        }
        catch (const char*)
        {
        }
    }
    catch (const std::string&)
    {
        // A fatal error: the load was cut short where it stood.
        UObject::GObjBeginLoadCount = 0;
        UObject::GObjLoaded.Empty();
    }
    try
    {
        UObject::ResetLoaders(nullptr, 0, 0);
    }
    catch (const std::string&)
    {
    }
    return 0;
}
