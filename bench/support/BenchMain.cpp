/*
 * Runs the registered benchmarks and turns their times into engine to reference ratios. The
 * reporter collects times, allocation counts and failures by name while the benchmarks run;
 * afterwards RunBenchmarks looks up each pair, prints its line and, if asked, appends it to a
 * shared table. Helpers silence stderr around noisy set-up and make scratch directories that go
 * away at exit.
 */
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/XnMem.h"
#include "platform/FMallocAnsi.h"

namespace
{
// Console output, and each benchmark's time per iteration (the median when
// it is repeated) by name, with its heap allocations a frame where it counts
// them (the counter "allocs/frame").
class FRatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> Times;
    std::map<std::string, double> Allocs;
    std::map<std::string, bool> Failed;

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& R : Runs)
        {
            std::string Name = R.run_name.function_name;
            if (!R.run_name.args.empty())
                Name += "/" + R.run_name.args;
            if (R.error_occurred)
                Failed[Name] = true;
            // When a benchmark is repeated, its median is reported after the single runs and so
            // replaces their times in the maps.
            if (R.run_type != Run::RT_Iteration && R.aggregate_name != "median")
                continue;
            // A benchmark timing work outside its own process (a child's)
            // reports that time by hand.
            Times[Name] = R.run_name.time_type == "manual_time" ? R.GetAdjustedRealTime() : R.GetAdjustedCPUTime();
            if (auto It = R.counters.find("allocs/frame"); It != R.counters.end())
                Allocs[Name] = It->second.value;
        }
    }
};

// The saved descriptor between BenchQuietBegin and BenchQuietEnd, -1 when nothing is saved. There
// is one slot, so the calls must not be nested.
int GSavedStderr = -1;
} // namespace

void BenchQuietBegin()
{
    // Flushed first, so that text already buffered still reaches the real stderr.
    std::fflush(stderr);
    GSavedStderr = dup(2);
    const int Null = open("/dev/null", O_WRONLY);
    if (Null >= 0)
    {
        dup2(Null, 2);
        close(Null);
    }
}

void BenchQuietEnd()
{
    std::fflush(stderr);
    if (GSavedStderr >= 0)
    {
        dup2(GSavedStderr, 2);
        close(GSavedStderr);
        GSavedStderr = -1;
    }
}

int RunBenchmarks(int argc, char** argv, std::initializer_list<FBenchRatio> Ratios, bool InstallAllocator)
{
    static FMallocAnsi Malloc;
    appInitHeap(InstallAllocator ? &Malloc : nullptr);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    std::FILE* Table = nullptr;
    // Opened for appending, so several benchmark binaries can add their lines to one table.
    if (const char* Path = std::getenv("XN_BENCH_RATIOS"); Path && *Path)
        Table = std::fopen(Path, "a");
    int Result = 0;
    std::printf("\nengine time / reference time:\n");
    for (const FBenchRatio& R : Ratios)
    {
        const auto E = Reporter.Times.find(R.Engine), Ref = Reporter.Times.find(R.Reference);
        const bool Failed = Reporter.Failed.count(R.Engine) || Reporter.Failed.count(R.Reference);
        // A reference time of zero is treated like a missing one, which keeps the division below
        // defined.
        if (Failed || E == Reporter.Times.end() || Ref == Reporter.Times.end() || Ref->second <= 0.0)
        {
            // A filtered run leaves benchmarks out; under bench/run every one must run.
            std::printf("%-56s no ratio: %s or %s %s\n", R.Label, R.Engine, R.Reference,
                        Failed ? "failed" : "did not run");
            if (Table)
                std::fprintf(Table, "%s\tfailed\t%.2f\n", R.Label, R.Target);
            // A pair left out by a filter is an error only when a table is being written; a failed
            // benchmark is one in both cases.
            if (Failed || Table)
                Result = 1;
            continue;
        }
        const double Ratio = E->second / Ref->second;
        const auto Allocs = Reporter.Allocs.find(R.Engine);
        char AllocText[48] = "";
        if (Allocs != Reporter.Allocs.end())
            std::snprintf(AllocText, sizeof(AllocText), "%.3g allocs/frame", Allocs->second);
        if (R.Target > 0.0)
            std::printf("%-56s %6.2fx  (target <= %.2fx: %s) %s\n", R.Label, Ratio, R.Target,
                        Ratio <= R.Target ? "met" : "MISSED", AllocText);
        else
            std::printf("%-56s %6.2fx %s\n", R.Label, Ratio, AllocText);
        if (Table)
            std::fprintf(Table, "%s\t%.4f\t%.2f\t%s\n", R.Label, Ratio, R.Target, AllocText);
    }
    if (Table)
        std::fclose(Table);
    return Result;
}

std::string BenchScratchDir(const char* Prefix)
{
    // Constructed before the exit handler is registered. Exit runs these in reverse order, so the
    // handler still finds the list alive.
    static std::vector<std::string> Dirs;
    static std::once_flag Registered;
    std::string Template = std::string("/tmp/") + Prefix + "XXXXXX";
    // mkdtemp replaces the six X's in place, so Template holds the real path from here on.
    if (!mkdtemp(Template.data()))
        std::abort();
    std::call_once(Registered, [] {
        std::atexit([] {
            for (const std::string& Dir : Dirs)
                std::filesystem::remove_all(Dir);
        });
    });
    Dirs.push_back(Template);
    return Template;
}
