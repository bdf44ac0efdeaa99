// The statistics graph and the temporary line batcher the engine creates
// and releases. Least forms: the graph answers no command yet; the batcher
// only holds its arrays.
#pragma once

#include "core/XnArray.h"
#include "core/XnColor.h"
#include "core/XnGeometry.h"

class FOutputDevice;

class FStatGraph
{
public:
    virtual ~FStatGraph() = default;
    // Whether the command was the graph's.
    virtual UBOOL Exec(const char* /*Cmd*/, FOutputDevice& /*Ar*/) { return 0; }
};

// Lines and boxes queued for one frame; destruction frees the arrays in
// reverse order.
class FLineBatcher
{
public:
    TArray<FVector> LineStarts;
    TArray<FVector> LineEnds;
    TArray<FColor> LineColors;
    TArray<FBox> Boxes;
    TArray<FColor> BoxColors;

    virtual ~FLineBatcher() = default;
};

extern FStatGraph* GStatGraph;
extern FLineBatcher* GTempLineBatcher;
