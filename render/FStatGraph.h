// The statistics graph the engine creates and releases. Least form: it
// answers no command yet.
#pragma once

#include "core/XnArray.h"

class FOutputDevice;

class FStatGraph
{
public:
    virtual ~FStatGraph() = default;
    // Whether the command was the graph's.
    virtual UBOOL Exec(const char* /*Cmd*/, FOutputDevice& /*Ar*/) { return 0; }
};

extern FStatGraph* GStatGraph;
