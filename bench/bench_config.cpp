// Configuration look-ups: 1,000,000 GConfig->GetString calls over a cached
// file of 2,000 keys, against one case-insensitive std::unordered_map of the
// same pairs with the value copied into the same buffer. GConfig does more
// per call (name rules, then the file, section and key maps), as every
// client pays it. The shared entry prints the time ratio GConfig /
// unordered_map (below 1 is faster).
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/FConfigCacheIni.h"
#include "core/FFileManager.h"
#include "core/XnArchive.h"
#include "tests/fixtures/HeldBytes.h"

namespace
{
constexpr int KeyCount = 2000;
constexpr int Lookups = 1000000;
constexpr int ValueSize = 256;

// Serves one file from memory; nothing is ever written, and the rest
// answers 0 or empty.
class FOneFile : public FFileManagerError
{
public:
    std::string Name, Text;
    FHeldBytes Readers;

    FArchive* CreateFileReader(const char* Filename, DWORD, FOutputDevice*) override
    {
        return Name == Filename ? Readers.Reader(Text.data(), Text.size()) : nullptr;
    }
    FArchive* CreateFileWriter(const char*, DWORD, FOutputDevice*) override { return nullptr; }
    INT FileExist(const char* Filename) override { return Name == Filename; }
    INT FileSize(const char* Filename) override { return Name == Filename ? (INT)Text.size() : -1; }
};

struct FNoCaseHash
{
    using is_transparent = void;
    size_t operator()(std::string_view S) const
    {
        size_t Hash = 14695981039346656037ull;
        for (char C : S)
            Hash = (Hash ^ (unsigned char)(C >= 'a' && C <= 'z' ? C - 32 : C)) * 1099511628211ull;
        return Hash;
    }
};
struct FNoCaseEqual
{
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const
    {
        return A.size() == B.size() && strncasecmp(A.data(), B.data(), A.size()) == 0;
    }
};

struct FData
{
    std::vector<std::string> Keys;  // as stored
    std::vector<std::string> Asked; // the same keys in another letter case, shuffled
    FOneFile Disc;
};

// Built on first use, once the allocator is in, and never freed (the
// allocator goes before the program's other statics).
FData& Data()
{
    static FData* D = nullptr;
    if (D)
        return *D;
    D = new FData;
    D->Disc.Name = "Bench.ini";
    D->Disc.Text = "[Engine.Engine]\r\nLanguage=int\r\n\r\n[Bench.Section]\r\n";
    for (int i = 0; i < KeyCount; i++)
    {
        char Key[32], Value[64];
        std::snprintf(Key, sizeof(Key), "SettingKey%04d", i);
        std::snprintf(Value, sizeof(Value), "Value number %d of the benchmark", i);
        D->Keys.push_back(Key);
        D->Disc.Text += std::string(Key) + "=" + Value + "\r\n";
        std::string Upper = Key;
        for (char& C : Upper)
            C = (char)toupper((unsigned char)C);
        D->Asked.push_back(Upper);
    }
    D->Disc.Text += "\r\n";
    for (int i = KeyCount - 1; i > 0; i--)
        std::swap(D->Asked[i], D->Asked[(i * 7919) % (i + 1)]);
    return *D;
}

void BM_GConfigGetString(benchmark::State& State)
{
    FData& D = Data();
    FFileManager* Saved = GFileManager;
    GFileManager = &D.Disc;
    GConfig = FConfigCacheIni::Factory();
    GConfig->Init("Bench.ini", "BenchUser.ini", 0);
    char Value[ValueSize];
    GConfig->GetString("Bench.Section", "SettingKey0000", Value, ValueSize); // caches the file
    for (auto _ : State)
    {
        for (int i = 0; i < Lookups; i++)
        {
            UBOOL Found = GConfig->GetString("Bench.Section", D.Asked[i % KeyCount].c_str(), Value, ValueSize);
            benchmark::DoNotOptimize(Found);
            benchmark::DoNotOptimize(Value);
        }
    }
    delete GConfig;
    GConfig = nullptr;
    GFileManager = Saved;
}

void BM_UnorderedMap(benchmark::State& State)
{
    FData& D = Data();
    std::unordered_map<std::string, std::string, FNoCaseHash, FNoCaseEqual> Map;
    for (int i = 0; i < KeyCount; i++)
        Map.emplace(D.Keys[i], "Value number " + std::to_string(i) + " of the benchmark");
    char Value[ValueSize];
    for (auto _ : State)
    {
        for (int i = 0; i < Lookups; i++)
        {
            Value[0] = 0;
            const auto It = Map.find(std::string_view(D.Asked[i % KeyCount]));
            const bool Found = It != Map.end();
            if (Found)
                appStrncpy(Value, It->second.c_str(), ValueSize);
            benchmark::DoNotOptimize(Found);
            benchmark::DoNotOptimize(Value);
        }
    }
}

BENCHMARK(BM_GConfigGetString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"GetString (1M, 2000 keys, other case) vs unordered_map", "BM_GConfigGetString",
                           "BM_UnorderedMap"}});
}
