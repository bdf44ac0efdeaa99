// Package loaders on a package of 20,000 names and 10,000 exports: opening
// it (summary, names, imports, exports, hashes), finding every export by
// class and name, and looking up names no export has; each against reading
// the same file's bytes with no parsing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnFile.h"
#include "core/XnPackage.h"
#include "platform/FFileManagerHost.h"
#include "script/XnLinker.h"
#include "tests/fixtures/PackageWriter.h"

namespace
{
constexpr int ExportCount = 10000;
constexpr int NameCount = 20000;

struct FBenchPackage
{
    std::string Dir;
    UPackage* Package = nullptr;
    std::vector<FName> Present, Absent;
    INT FileSize = 0;

    FBenchPackage()
    {
        char Template[] = "/tmp/xnbenchpkgXXXXXX";
        if (!mkdtemp(Template))
            std::abort();
        Dir = Template;
        static FFileManagerHost Files(Template);
        GFileManager = &Files;
        GIsClient = 1;
        FName::StaticInit();
        UObject::StaticInit();

        FTestPackage Pkg;
        Pkg.Name("None");
        const int32_t Class = Pkg.Import("Core", "Class", -2, "Object");
        Pkg.Import("Core", "Package", 0, "Core");
        std::vector<uint8_t> Data;
        FTestPackage::PutIndex(Data, 0);
        for (int i = 0; i < ExportCount; i++)
            Pkg.Export(Class, "Export" + std::to_string(i), Data);
        for (int i = (int)Pkg.Names.size(); i < NameCount; i++)
            Pkg.Name("Other" + std::to_string(i));
        const std::vector<uint8_t> Bytes = Pkg.Build();
        FileSize = (INT)Bytes.size();
        std::ofstream(Dir + "/Bench.u", std::ios::binary).write((const char*)Bytes.data(), Bytes.size());

        Package = UObject::CreatePackage(nullptr, "Bench");
        for (int i = 0; i < ExportCount; i++)
            Present.push_back(FName(("Export" + std::to_string(i)).c_str()));
        for (int i = 0; i < ExportCount; i++)
            Absent.push_back(FName(("Other" + std::to_string(ExportCount + 3 + i)).c_str()));
    }
    ~FBenchPackage() { std::filesystem::remove_all(Dir); }
};

FBenchPackage& Bench()
{
    static FBenchPackage B;
    return B;
}

void BM_ReadPackageBytes(benchmark::State& State)
{
    FBenchPackage& B = Bench();
    std::vector<BYTE> Buffer(B.FileSize);
    for (auto _ : State)
    {
        FArchive* Reader = GFileManager->CreateFileReader("Bench.u", 0, GError);
        Reader->Serialize(Buffer.data(), B.FileSize);
        delete Reader;
        benchmark::DoNotOptimize(Buffer.data());
    }
}
BENCHMARK(BM_ReadPackageBytes)->Unit(benchmark::kMillisecond);

void BM_OpenPackage(benchmark::State& State)
{
    FBenchPackage& B = Bench();
    for (auto _ : State)
    {
        ULinkerLoad* Linker = ULinkerLoad::Open(B.Package, "Bench.u", LOAD_NoVerify);
        benchmark::DoNotOptimize(Linker);
        UObject::ResetLoaders(B.Package, 0, 0);
    }
}
BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond);

void FindAll(benchmark::State& State, const std::vector<FName>& Names, INT Expect)
{
    FBenchPackage& B = Bench();
    ULinkerLoad* Linker = ULinkerLoad::Open(B.Package, "Bench.u", LOAD_NoVerify);
    const FName Object(NAME_Object), Core(NAME_Core);
    for (auto _ : State)
    {
        INT Found = 0;
        for (const FName& Name : Names)
            Found += Linker->FindExportIndex(Object, Core, Name, INDEX_NONE) != INDEX_NONE;
        if (Found != Expect)
            State.SkipWithError("wrong exports found");
        benchmark::DoNotOptimize(Found);
    }
    UObject::ResetLoaders(B.Package, 0, 0);
}

void BM_FindEveryExport(benchmark::State& State)
{
    FindAll(State, Bench().Present, ExportCount);
}
BENCHMARK(BM_FindEveryExport)->Unit(benchmark::kMillisecond);

void BM_FindAbsentNames(benchmark::State& State)
{
    FindAll(State, Bench().Absent, 0);
}
BENCHMARK(BM_FindAbsentNames)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"open a package of 20k names and 10k exports vs reading its bytes", "BM_OpenPackage",
                           "BM_ReadPackageBytes"},
                          {"find all 10k exports vs reading the bytes", "BM_FindEveryExport", "BM_ReadPackageBytes"},
                          {"look up 10k absent names vs reading the bytes", "BM_FindAbsentNames",
                           "BM_ReadPackageBytes"}});
}
