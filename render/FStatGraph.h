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

class FRenderInterface;

// A line as it reaches the screen.
struct FDrawnLine
{
    FVector Start, End;
    FColor Color;
};

// Lines and boxes queued for drawing; destruction frees the arrays in reverse
// order. Least form until line drawing lands: Flush appends every line, and
// each box as its twelve edges, to GDrawnLines.
class FLineBatcher
{
public:
    TArray<FVector> LineStarts;
    TArray<FVector> LineEnds;
    TArray<FColor> LineColors;
    TArray<FBox> Boxes;
    TArray<FColor> BoxColors;

    explicit FLineBatcher(FRenderInterface* /*RI*/ = nullptr, INT /*ZTest*/ = 1, INT /*Mode*/ = 0) {}
    virtual ~FLineBatcher() = default;

    void DrawLine(FVector Start, FVector End, FColor Color);
    void DrawBox(FBox Box, FColor Color);
    // A circle of NumSides segments around Base in the plane of X and Y.
    void DrawCircle(FVector Base, FVector X, FVector Y, FColor Color, FLOAT Radius, INT NumSides);
    // Draws what is queued and empties the queue.
    void Flush(DWORD Flags);
};

// Every line drawn through a batcher, in order; whoever reads it empties it.
extern TArray<FDrawnLine> GDrawnLines;

extern FStatGraph* GStatGraph;
extern FLineBatcher* GTempLineBatcher;
