// The engine's holder of on-screen performance graphs: named lines of
// sampled values and named bar statistics. It is passive: nothing adds lines
// or bars, it draws nothing and takes no command; the engine creates it at
// start-up, resets it at every map load, offers it every console command
// and asks it to draw after each level view.
#pragma once

#include "core/XnArray.h"
#include "core/XnMap.h"
#include "core/XnString.h"

class FOutputDevice;
class FRenderInterface;
class UViewport;

// One line of the graph: its samples and its label.
struct FStatGraphLine
{
    TArray<FLOAT> Values;
    FString Name;
    INT Reserved[4] = {};
};

// An object the graph owns and deletes with itself.
class FStatGraphOwned
{
public:
    virtual ~FStatGraphOwned() = default;
};

class FStatGraph
{
public:
    // The value of a named bar statistic.
    struct BarStat
    {
        FLOAT Value = 0.0f;
        FLOAT Peak = 0.0f;
    };

    // Fields nothing reads keep their construction values.
    INT bShow = 1;
    INT bLocked = 0;
    TMap<FString, INT> LineIndex;
    TArray<FStatGraphLine> Lines;
    TArray<INT> Filters;
    FLOAT Left = 250.0f;
    FLOAT Bottom = 150.0f;
    FLOAT Width = 100.0f;
    FLOAT Height = 200.0f;
    INT SampleCount = 100;
    DWORD Unused0 = 0;
    FLOAT Alpha = 0.33f;
    BYTE BackgroundAlpha = 100;
    FString Title;
    DWORD Unused1 = 0;
    TArray<INT> Hidden;
    TMap<FString, BarStat> BarStats;
    FStatGraphOwned* Owned[2] = {nullptr, nullptr};

    FStatGraph() = default;
    ~FStatGraph();
    FStatGraph(const FStatGraph&) = delete;
    FStatGraph& operator=(const FStatGraph&) = delete;

    // Empties the lines and their index (back to 8 buckets); the bars stay.
    void Reset();
    // Draws the graph over the level view: nothing, the graph being empty.
    void Render(UViewport* Viewport, FRenderInterface* RI);
    // Never takes a command: 0.
    INT Exec(const char* Cmd, FOutputDevice& Ar);
};

// The engine's graph: null until the engine's start-up creates it.
extern FStatGraph* GStatGraph;
