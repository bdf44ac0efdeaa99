#include "render/XnSceneHooks.h"

INT g_frameTick = 0;

UBOOL (*GRequiresSortingAnswer)(AActor* Actor) = nullptr;

UBOOL RequiresSorting(AActor* Actor)
{
    return GRequiresSortingAnswer ? GRequiresSortingAnswer(Actor) : 0;
}
