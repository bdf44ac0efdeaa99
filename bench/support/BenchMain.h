// Shared entry of the benchmarks: runs them and prints, for each pair, the
// engine's CPU time divided by the reference's (the median when repeated;
// the hand-reported time of a benchmark timing another process).
// bench/run runs every benchmark binary and gathers these ratios in one table.
#pragma once

#include <initializer_list>
#include <string>

struct FBenchRatio
{
    const char* Label;
    const char* Engine;    // benchmark name (with its arguments, e.g. "BM_X/64")
    const char* Reference; // benchmark name of the reference it is compared with
    double Target = 0.0;   // largest acceptable ratio, 0 for none
};

// Installs the engine allocator first unless told not to (the heap's own
// benchmark compares the heap with the C library and leaves it out).
// Answers 1 when a ratio could not be computed (a benchmark failed or did not
// run), else 0; a missed target is for the caller (bench/run) to judge. With
// XN_BENCH_RATIOS set to a file name, each ratio is also appended to that
// file as a line "label<TAB>ratio<TAB>target".
int RunBenchmarks(int argc, char** argv, std::initializer_list<FBenchRatio> Ratios, bool InstallAllocator = true);

// Silences stderr while a benchmark prepares its next pass (set-up code that
// reports what it did), and brings it back.
void BenchQuietBegin();
void BenchQuietEnd();

// A new empty directory under /tmp named after Prefix, removed with what it
// holds when the process exits (for set-up that lives as long as the
// benchmark binary). Aborts when none can be made.
std::string BenchScratchDir(const char* Prefix);
