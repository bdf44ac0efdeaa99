// The memory cache under churn against an LRU cache built from the standard
// library (std::unordered_map + std::list). Both hold 128 KB in at most
// 1,024 items; every step looks a random id up in a working set four times
// larger, creates and fills it when missing, and releases it. The cache ticks
// once every 64 steps (a frame). Prints the time ratio GCache / LRU (below 1
// is faster) and each one's hit rate.
#include <benchmark/benchmark.h>

#include <cstring>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnCache.h"

namespace
{
constexpr INT CacheBytes = 131072;
constexpr INT CacheItems = 1024;
constexpr DWORD WorkingSet = 4096;
constexpr int StepsPerFrame = 64;
constexpr size_t SequenceLength = 1 << 16;

// A fixed sequence of ids, the same for both caches. Each id is an object
// index above a kind byte, like the engine's; its size is 32 to 160 bytes.
struct FStep
{
    QWORD Id;
    INT Size;
};
const std::vector<FStep>& Steps()
{
    static const std::vector<FStep> Sequence = [] {
        std::vector<FStep> Result(SequenceLength);
        DWORD Seed = 12345;
        for (FStep& Step : Result)
        {
            Seed = Seed * 1664525u + 1013904223u;
            const DWORD Index = (Seed >> 8) % WorkingSet;
            Step.Id = (static_cast<QWORD>(Index + 1) << 8) | 0xE1;
            Step.Size = 32 + static_cast<INT>((Index * 2654435761u >> 16) % 129);
        }
        return Result;
    }();
    return Sequence;
}

void BM_GCache(benchmark::State& State)
{
    const std::vector<FStep>& Sequence = Steps();
    GCache.Init(CacheBytes, CacheItems, nullptr, 0);
    size_t Next = 0;
    int64_t Hits = 0;
    int64_t Total = 0;
    for (auto _ : State)
    {
        const FStep& Step = Sequence[Next];
        Next = (Next + 1) & (SequenceLength - 1);
        FMemCache::FCacheItem* Item = nullptr;
        BYTE* Data = GCache.Get(Step.Id, Item, 16);
        if (Data)
            Hits++;
        else
        {
            Data = GCache.Create(Step.Id, Item, Step.Size, 16, 0);
            std::memset(Data, static_cast<int>(Step.Id), static_cast<size_t>(Step.Size));
        }
        benchmark::DoNotOptimize(Data[0]);
        Item->Unlock();
        if (++Total % StepsPerFrame == 0)
            GCache.Tick();
    }
    GCache.Flush(0, 0xFFFFFFFFu, 0);
    GCache.Exit(1);
    State.counters["hit%"] = Total ? 100.0 * static_cast<double>(Hits) / static_cast<double>(Total) : 0.0;
}

// Least recently used first out, bounded like the cache by bytes and items.
class FLruCache
{
public:
    struct FEntry
    {
        QWORD Id;
        INT Size;
        std::unique_ptr<BYTE[]> Data;
    };

    BYTE* Find(QWORD Id)
    {
        const auto Found = Index.find(Id);
        if (Found == Index.end())
            return nullptr;
        Order.splice(Order.begin(), Order, Found->second);
        return Found->second->Data.get();
    }

    BYTE* Add(QWORD Id, INT Size)
    {
        while (!Order.empty() && (Bytes + Size > CacheBytes || static_cast<INT>(Order.size()) >= CacheItems))
        {
            Bytes -= Order.back().Size;
            Index.erase(Order.back().Id);
            Order.pop_back();
        }
        Order.push_front({Id, Size, std::make_unique<BYTE[]>(static_cast<size_t>(Size))});
        Index[Id] = Order.begin();
        Bytes += Size;
        return Order.front().Data.get();
    }

private:
    std::list<FEntry> Order;
    std::unordered_map<QWORD, std::list<FEntry>::iterator> Index;
    INT Bytes = 0;
};

void BM_LruCache(benchmark::State& State)
{
    const std::vector<FStep>& Sequence = Steps();
    FLruCache Cache;
    size_t Next = 0;
    int64_t Hits = 0;
    int64_t Total = 0;
    for (auto _ : State)
    {
        const FStep& Step = Sequence[Next];
        Next = (Next + 1) & (SequenceLength - 1);
        BYTE* Data = Cache.Find(Step.Id);
        if (Data)
            Hits++;
        else
        {
            Data = Cache.Add(Step.Id, Step.Size);
            std::memset(Data, static_cast<int>(Step.Id), static_cast<size_t>(Step.Size));
        }
        benchmark::DoNotOptimize(Data[0]);
        Total++;
    }
    State.counters["hit%"] = Total ? 100.0 * static_cast<double>(Hits) / static_cast<double>(Total) : 0.0;
}

BENCHMARK(BM_GCache);
BENCHMARK(BM_LruCache);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, {{"GCache vs LRU (unordered_map + list)", "BM_GCache", "BM_LruCache"}});
}
