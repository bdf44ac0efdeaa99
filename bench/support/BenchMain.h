// Shared entry of the benchmarks: runs them and prints, for each pair, the
// engine's time divided by the reference's.
#pragma once

#include <initializer_list>

struct FBenchRatio
{
    const char* Label;
    const char* Engine;    // benchmark name (with its arguments, e.g. "BM_X/64")
    const char* Reference; // benchmark name of the reference it is compared with
    double Target = 0.0;   // largest acceptable ratio, 0 for none
};

// Installs the engine allocator first unless told not to (the heap's own
// benchmark compares the heap with the C library and leaves it out).
int RunBenchmarks(int argc, char** argv, std::initializer_list<FBenchRatio> Ratios, bool InstallAllocator = true);
