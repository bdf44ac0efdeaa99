// The package-loading tests: a host file manager over a fresh directory
// (holding a copy of the core's localised texts and the package files the
// tests write, removed when they end), the in-memory file on the IOP side,
// and the object system running as a client.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PackageTestSupport.h"
#include "console/host/IopService.h"
#include "core/FConfigCacheIni.h"
#include "core/XnFile.h"
#include "core/XnPSX2.h"
#include "platform/FFileManagerHost.h"
#include "platform/FMemFileManagerPSX2.h"
#include "platform/SndRpc.h"
#include "tests/fixtures/HostTree.h"
#include "tests/support/TestBringUp.h"
#include "tests/support/SourceDir.h"

std::string GTestRoot;

void WriteTestFile(const std::string& Name, const std::vector<uint8_t>& Bytes)
{
    std::ofstream Out(GTestRoot + "/" + Name, std::ios::binary | std::ios::trunc);
    Out.write((const char*)Bytes.data(), (std::streamsize)Bytes.size());
}

namespace
{
void Before(int, char**)
{
    GTestRoot = MakeProcessScratchDir("xnpkgtest").string();
    if (GTestRoot.empty())
        abort();
    std::filesystem::copy_file(TestSourceDir() + "/system/Core.int", GTestRoot + "/Core.int");

    static FFileManagerHost Files(GTestRoot.c_str());
    GFileManager = &Files;
    GGetMemFileManager = [] { return (FFileManager*)FMemFileManagerPSX2::Get(); };
    static FConfigCacheIni Config;
    GConfig = &Config;
    GIsClient = 1;
    static TArray<FString> Paths;
    Paths.AddItem(FString("*.u"));
    GPackageSearch.Paths = &Paths;

    // The IOP side, where the in-memory file lives.
    IopServiceStart();
    SND_fn_eInitRPC();
}
} // namespace

const FTestBringUp GTestBringUp = {.Before = Before};
