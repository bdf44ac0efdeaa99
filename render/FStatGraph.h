// The statistics graph the engine creates and releases. Least form: it
// answers no command and draws nothing yet.
#pragma once

#include "core/XnArray.h"

class FOutputDevice;
class FRenderInterface;
class UViewport;

class FStatGraph
{
public:
    virtual ~FStatGraph() = default;
    // Whether the command was the graph's.
    virtual UBOOL Exec(const char* /*Cmd*/, FOutputDevice& /*Ar*/) { return 0; }
    // Draws the graph over the level view.
    virtual void Render(UViewport* /*Viewport*/, FRenderInterface* /*RI*/) {}
};

extern FStatGraph* GStatGraph;
