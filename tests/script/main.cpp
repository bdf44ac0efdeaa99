// Entry of the package-loading tests: the heap and allocator, a host file
// manager over a fresh directory (holding a copy of the core's localised
// texts and the package files the tests write), a fatal-error device that
// throws, then the object system running as a client.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "PackageTestSupport.h"
#include "core/FConfigCacheIni.h"
#include "core/XnFile.h"
#include "core/XnPSX2.h"
#include "console/host/IopService.h"
#include "core/XnMem.h"
#include "platform/FFileManagerHost.h"
#include "platform/FMallocAnsi.h"
#include "platform/FMemFileManagerPSX2.h"
#include "platform/SndRpc.h"

std::string GTestRoot;

void WriteTestFile(const std::string& Name, const std::vector<uint8_t>& Bytes)
{
    std::ofstream Out(GTestRoot + "/" + Name, std::ios::binary | std::ios::trunc);
    Out.write((const char*)Bytes.data(), (std::streamsize)Bytes.size());
}

int main(int argc, char** argv)
{
    alignas(FMallocAnsi) static unsigned char MallocStorage[sizeof(FMallocAnsi)];
    appInitHeap(new (MallocStorage) FMallocAnsi);

    char Template[] = "/tmp/xnpkgtestXXXXXX";
    if (!mkdtemp(Template))
        return 1;
    GTestRoot = Template;
    std::filesystem::copy_file(XN_SOURCE_DIR "/system/Core.int", GTestRoot + "/Core.int");

    static FThrowingError Error;
    GError = &Error;
    static FFileManagerHost Files(GTestRoot.c_str());
    GFileManager = &Files;
    GGetMemFileManager = [] { return (FFileManager*)FMemFileManagerPSX2::Get(); };
    static FConfigCacheIni Config;
    GConfig = &Config;
    GIsStarted = 1;
    GIsClient = 1;
    static TArray<FString> Paths;
    Paths.AddItem(FString("*.u"));
    GPackageSearch.Paths = &Paths;

    // The IOP side, where the in-memory file lives.
    IopServiceStart();
    SND_fn_eInitRPC();

    FName::StaticInit();
    UObject::StaticInit();

    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    std::filesystem::remove_all(GTestRoot);
    return Result;
}
