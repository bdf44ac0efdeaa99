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

// Lines and boxes queued for one frame, or a batch of lines drawn on a
// render interface; destruction frees the arrays in reverse order. Least
// form of the line drawer: a flush hands the pending lines to the
// interface as one dynamic stream, two 32-byte vertices a line (position
// with its fourth word, colour, padding), and empties them.
class FLineBatcher
{
public:
    TArray<FVector> LineStarts;
    TArray<FVector> LineEnds;
    TArray<FColor> LineColors;
    TArray<FBox> Boxes;
    TArray<FColor> BoxColors;
    FRenderInterface* RenderInterface = nullptr;

    FLineBatcher() = default;
    FLineBatcher(FRenderInterface* RI, INT /*ZTest*/ = 1, INT /*ZBias*/ = 0) : RenderInterface(RI) {}
    virtual ~FLineBatcher() = default;

    void DrawLine(FVector Start, FVector End, FColor Color)
    {
        LineStarts.AddItem(Start);
        LineEnds.AddItem(End);
        LineColors.AddItem(Color);
    }
    // Nothing without lines or a render interface.
    void Flush(DWORD Unused = 0);
};

extern FStatGraph* GStatGraph;
extern FLineBatcher* GTempLineBatcher;
