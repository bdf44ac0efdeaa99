#include "render/XnSceneHooks.h"

FCoronaRender GCoronaRender;

UBOOL (*GRequiresSortingAnswer)(AActor* Actor) = nullptr;

UBOOL RequiresSorting(AActor* Actor)
{
    return GRequiresSortingAnswer ? GRequiresSortingAnswer(Actor) : 0;
}
