// Package loaders on a package of 20,000 names and 10,000 exports: opening
// it (summary, names, imports, exports, hashes), finding every export by
// class and name, and looking up names no export has; each against a
// reference that reads the same bytes and parses them into standard
// containers (names into strings, the tables into structs, an export hash
// map), and finds through that map.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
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
    // Names for the two lookup tests, ExportCount of each, made in advance so that creating them
    // is not timed.
    std::vector<FName> Present, Absent;
    INT FileSize = 0;

    FBenchPackage()
    {
        // mkdtemp writes the final path over the six X characters, so this has to be a writable
        // array.
        char Template[] = "/tmp/xnbenchpkgXXXXXX";
        if (!mkdtemp(Template))
            std::abort();
        Dir = Template;
        // Static because GFileManager keeps pointing at it after the constructor returns.
        static FFileManagerHost Files(Template);
        GFileManager = &Files;
        GIsClient = 1;
        FName::StaticInit();
        UObject::StaticInit();

        FTestPackage Pkg;
        Pkg.Name("None");
        // Imports are referred to by negative numbers, -1 for the first and -2 for the second. The
        // outer -2 therefore means Core, which has to be the next import added.
        const int32_t Class = Pkg.Import("Core", "Class", -2, "Object");
        Pkg.Import("Core", "Package", 0, "Core");
        std::vector<uint8_t> Data;
        FTestPackage::PutIndex(Data, 0);
        for (int i = 0; i < ExportCount; i++)
            Pkg.Export(Class, "Export" + std::to_string(i), Data);
        // Numbering starts at the count of names already there, so the table is filled to exactly
        // NameCount and the last name is Other19999.
        for (int i = (int)Pkg.Names.size(); i < NameCount; i++)
            Pkg.Name("Other" + std::to_string(i));
        const std::vector<uint8_t> Bytes = Pkg.Build();
        FileSize = (INT)Bytes.size();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything opens it.
        std::ofstream(Dir + "/Bench.u", std::ios::binary).write((const char*)Bytes.data(), Bytes.size());

        Package = UObject::CreatePackage(nullptr, "Bench");
        for (int i = 0; i < ExportCount; i++)
            Present.push_back(FName(("Export" + std::to_string(i)).c_str()));
        // These run from Other10003 to Other20002. A name such as Other15000 is in the package's
        // name table but belongs to no export, so its lookup has to fail on the exports.
        for (int i = 0; i < ExportCount; i++)
            Absent.push_back(FName(("Other" + std::to_string(ExportCount + 3 + i)).c_str()));
    }
    ~FBenchPackage() { std::filesystem::remove_all(Dir); }
};

// Set up on first use and shared by all benchmarks here; the directory is deleted when the program
// exits.
FBenchPackage& Bench()
{
    static FBenchPackage B;
    return B;
}

// The reference: the file parsed into standard containers.
struct FRefImport
{
    int32_t ClassPackage, ClassName, Outer, ObjectName;
};
struct FRefExport
{
    int32_t Class, Super, Outer, ObjectName;
    uint32_t Flags;
    int32_t SerialSize, SerialOffset;
};
struct FRefPackage
{
    std::vector<std::string> Names;
    std::vector<uint32_t> NameFlags;
    std::vector<FRefImport> Imports;
    std::vector<FRefExport> Exports;
    // Maps a name's text to the export's position in Exports.
    std::unordered_map<std::string, int32_t> ExportByName;
};

// A forward reader that never moves past End. A failed read sets Bad, which is not cleared again,
// and gives zero or an empty string, so a caller may read several fields and test Bad once.
class FRefReader
{
public:
    const uint8_t* At;
    const uint8_t* End;
    bool Bad = false;
    uint32_t U32()
    {
        uint32_t V = 0;
        if (End - At < 4)
            Bad = true;
        else
        {
            // Copied because the position need not be aligned; the bytes are taken in the
            // machine's own order.
            std::memcpy(&V, At, 4);
            At += 4;
        }
        return V;
    }
    // Reads a signed number of one to five bytes. The first holds the sign in bit 7, a
    // continuation flag in bit 6 and the low six bits; later bytes hold seven bits each with the
    // flag in bit 7. For example, 0x64 0x01 gives 36 plus 1 shifted by 6, which is 100, and 0x81
    // gives -1.
    int32_t Index()
    {
        if (At >= End)
            return Bad = true, 0;
        const uint8_t B0 = *At++;
        uint32_t V = B0 & 0x3F;
        int Shift = 6;
        // Shifts of 6, 13, 20 and 27 are used; stopping before 34 keeps the shift below the width
        // of V, even if the flag is still set.
        for (bool More = B0 & 0x40; More && Shift < 34; Shift += 7)
        {
            if (At >= End)
                return Bad = true, 0;
            const uint8_t B = *At++;
            V |= (uint32_t)(B & 0x7F) << Shift;
            More = B & 0x80;
        }
        return B0 & 0x80 ? -(int32_t)V : (int32_t)V;
    }
    std::string String()
    {
        // The stored length includes the closing zero, which is dropped: "Core" has length 5. An
        // empty text thus has length 1, and a length of 0 or less counts as bad.
        const int32_t Len = Index();
        if (Len <= 0 || End - At < Len)
            return Bad = true, std::string();
        std::string S((const char*)At, (size_t)Len - 1);
        At += Len;
        return S;
    }
};

bool ParseReference(const std::vector<uint8_t>& Bytes, FRefPackage& Out)
{
    FRefReader R{Bytes.data(), Bytes.data() + Bytes.size()};
    if (R.U32() != 0x9E2A83C1)
        return false;
    const uint32_t Version = R.U32();
    R.U32(); // package flags
    const uint32_t NameCount = R.U32(), NameOffset = R.U32(), ExportCount = R.U32(), ExportOffset = R.U32(),
                   ImportCount = R.U32(), ImportOffset = R.U32();
    // The offsets are checked before they are turned into pointers. One equal to the file's size
    // passes, and the first read there then sets Bad.
    if (R.Bad || NameOffset > Bytes.size() || ExportOffset > Bytes.size() || ImportOffset > Bytes.size())
        return false;
    // Names are parsed before the exports, whose map is keyed by the names' text.
    Out.Names.resize(NameCount);
    Out.NameFlags.resize(NameCount);
    R.At = Bytes.data() + NameOffset;
    for (uint32_t i = 0; i < NameCount && !R.Bad; i++)
    {
        Out.Names[i] = R.String();
        Out.NameFlags[i] = R.U32();
    }
    Out.Imports.resize(ImportCount);
    R.At = Bytes.data() + ImportOffset;
    for (FRefImport& I : Out.Imports)
    {
        I.ClassPackage = R.Index();
        I.ClassName = R.Index();
        // The outer is a plain 32-bit value, unlike the variable-length fields around it; reading
        // it as an index would shift everything after it.
        I.Outer = (int32_t)R.U32();
        I.ObjectName = R.Index();
    }
    Out.Exports.resize(ExportCount);
    Out.ExportByName.reserve(ExportCount);
    R.At = Bytes.data() + ExportOffset;
    for (uint32_t i = 0; i < ExportCount && !R.Bad; i++)
    {
        FRefExport& E = Out.Exports[i];
        E.Class = R.Index();
        E.Super = R.Index();
        E.Outer = (int32_t)R.U32();
        E.ObjectName = R.Index();
        E.Flags = R.U32();
        E.SerialSize = R.Index();
        // The offset is stored only when the size is not zero. Reading it regardless would consume
        // the start of the next export.
        E.SerialOffset = E.SerialSize ? R.Index() : 0;
        if (E.ObjectName < 0 || (uint32_t)E.ObjectName >= NameCount)
            return false;
        // emplace keeps the first entry if a name occurs twice. The name alone suffices as key
        // because the package's exports all have different names.
        Out.ExportByName.emplace(Out.Names[(size_t)E.ObjectName], (int32_t)i);
    }
    (void)Version;
    return !R.Bad;
}

// Reads the file through the same file manager and parses it.
bool OpenReference(FRefPackage& Out, std::vector<uint8_t>& Buffer)
{
    FArchive* Reader = GFileManager->CreateFileReader("Bench.u", 0, GError);
    // Reads exactly as many bytes as Buffer holds, so the caller has to size it to the file first.
    Reader->Serialize(Buffer.data(), (INT)Buffer.size());
    delete Reader;
    // Starts from empty containers, so no map entry survives from an earlier parse and each pass
    // pays for its allocations again.
    Out = FRefPackage();
    return ParseReference(Buffer, Out);
}

// An export of the core's class "Class" by that name, as the engine's find
// asks (class name Object in package Core: the import the exports use).
int32_t FindReference(const FRefPackage& P, const std::string& Name)
{
    auto It = P.ExportByName.find(Name);
    if (It == P.ExportByName.end())
        return -1;
    const int32_t Class = P.Exports[(size_t)It->second].Class;
    // Only a negative class refers to an import, at position -Class - 1: -1 is import 0 and -2 is
    // import 1.
    if (Class >= 0 || (size_t)(-Class - 1) >= P.Imports.size())
        return -1;
    const FRefImport& I = P.Imports[(size_t)(-Class - 1)];
    return P.Names[(size_t)I.ClassName] == "Class" && P.Names[(size_t)I.ClassPackage] == "Core" ? It->second : -1;
}

void BM_ParsePackage(benchmark::State& State)
{
    FBenchPackage& B = Bench();
    // Allocated once outside the loop, so the time covers reading and parsing but not this buffer.
    std::vector<uint8_t> Buffer((size_t)B.FileSize);
    FRefPackage Parsed;
    for (auto _ : State)
    {
        if (!OpenReference(Parsed, Buffer))
            State.SkipWithError("the reference could not parse the package");
        benchmark::DoNotOptimize(Parsed.Exports.data());
    }
    // Both sides read the same tables.
    ULinkerLoad* Linker = ULinkerLoad::Open(B.Package, "Bench.u", LOAD_NoVerify);
    // Compares the number of entries in each table, not their contents, and does so after the
    // timing.
    if (Linker->NameMap.Num() != (INT)Parsed.Names.size() || Linker->ExportMap.Num() != (INT)Parsed.Exports.size() ||
        Linker->ImportMap.Num() != (INT)Parsed.Imports.size())
        State.SkipWithError("the reference parsed other tables than the engine");
    UObject::ResetLoaders(B.Package, 0, 0);
}
BENCHMARK(BM_ParsePackage)->Unit(benchmark::kMillisecond);

void BM_OpenPackage(benchmark::State& State)
{
    FBenchPackage& B = Bench();
    for (auto _ : State)
    {
        ULinkerLoad* Linker = ULinkerLoad::Open(B.Package, "Bench.u", LOAD_NoVerify);
        benchmark::DoNotOptimize(Linker);
        // Inside the timed loop, so a pass measures opening and releasing together, and the next
        // one opens the file anew.
        UObject::ResetLoaders(B.Package, 0, 0);
    }
}
BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond);

// Opens the package once before the timing, so only the lookups are measured. Expect is the number
// of hits a pass has to give: 10,000 for Present and 0 for Absent.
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

// The reference's finds, by the names' text through its hash map.
void FindAllReference(benchmark::State& State, const std::vector<FName>& Names, INT Expect)
{
    FBenchPackage& B = Bench();
    std::vector<uint8_t> Buffer((size_t)B.FileSize);
    FRefPackage Parsed;
    if (!OpenReference(Parsed, Buffer))
        State.SkipWithError("the reference could not parse the package");
    // The texts are fetched before the timing, so the loop measures the map lookups and not the
    // conversion from FName.
    std::vector<std::string> Texts;
    for (const FName& Name : Names)
        Texts.push_back(*Name);
    for (auto _ : State)
    {
        INT Found = 0;
        for (const std::string& Text : Texts)
            Found += FindReference(Parsed, Text) >= 0;
        if (Found != Expect)
            State.SkipWithError("wrong exports found");
        benchmark::DoNotOptimize(Found);
    }
}

void BM_FindEveryExportReference(benchmark::State& State)
{
    FindAllReference(State, Bench().Present, ExportCount);
}
BENCHMARK(BM_FindEveryExportReference)->Unit(benchmark::kMillisecond);

void BM_FindAbsentNamesReference(benchmark::State& State)
{
    FindAllReference(State, Bench().Absent, 0);
}
BENCHMARK(BM_FindAbsentNamesReference)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Each entry names the engine's benchmark first and its reference second, spelled as
    // registered above. The last two entries leave the final field at its default.
    return RunBenchmarks(argc, argv,
                         {{"open a package of 20k names and 10k exports vs parsing it into containers",
                           "BM_OpenPackage", "BM_ParsePackage", 3.0},
                          {"find all 10k exports vs a hash map", "BM_FindEveryExport", "BM_FindEveryExportReference"},
                          {"look up 10k absent names vs a hash map", "BM_FindAbsentNames",
                           "BM_FindAbsentNamesReference"}});
}
