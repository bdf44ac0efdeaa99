/*
 * Deletes both owned objects with the graph and empties the lines together with their index, so
 * neither outlives the other.
 */
#include "render/util/XnStatGraph.h"

FStatGraph* GStatGraph = nullptr;

FStatGraph::~FStatGraph()
{
    for (FStatGraphOwned*& Object : Owned)
    {
        delete Object;
        Object = nullptr;
    }
}

void FStatGraph::Reset()
{
    Lines.Empty();
    LineIndex.Empty();
}

void FStatGraph::Render(UViewport*, FRenderInterface*) {}

INT FStatGraph::Exec(const char*, FOutputDevice&)
{
    return 0;
}
