// The GS stand-in's trace of a run, and the comparison of two traces: a
// benchmark checks that the engine's path and its reference draw the same.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "console/host/GsHost.h"

// The primitives a run leaves in the GS's trace.
inline std::vector<FGsTraceEntry> Traced(const std::function<void()>& Run)
{
    GsHostTrace(true);
    Run();
    std::vector<FGsTraceEntry> Out = GsHostTraced();
    GsHostTrace(false);
    return Out;
}

inline bool SameTrace(const std::vector<FGsTraceEntry>& A, const std::vector<FGsTraceEntry>& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); i++)
        if (A[i].Type != B[i].Type || std::memcmp(A[i].V, B[i].V, sizeof(A[i].V)) != 0)
            return false;
    return true;
}
