#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/XnMem.h"
#include "platform/FMallocAnsi.h"

namespace
{
// Console output, and each benchmark's time per iteration (the median when
// it is repeated) by name.
class FRatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> Times;

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& R : Runs)
        {
            if (R.run_type != Run::RT_Iteration && R.aggregate_name != "median")
                continue;
            std::string Name = R.run_name.function_name;
            if (!R.run_name.args.empty())
                Name += "/" + R.run_name.args;
            Times[Name] = R.GetAdjustedRealTime();
        }
    }
};
} // namespace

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

    std::printf("\nengine time / reference time:\n");
    for (const FBenchRatio& R : Ratios)
    {
        const auto E = Reporter.Times.find(R.Engine), Ref = Reporter.Times.find(R.Reference);
        if (E == Reporter.Times.end() || Ref == Reporter.Times.end() || Ref->second <= 0.0)
            continue;
        const double Ratio = E->second / Ref->second;
        if (R.Target > 0.0)
            std::printf("%-48s %6.2fx  (target <= %.2fx: %s)\n", R.Label, Ratio, R.Target, Ratio <= R.Target ? "met" : "MISSED");
        else
            std::printf("%-48s %6.2fx\n", R.Label, Ratio);
    }
    return 0;
}
