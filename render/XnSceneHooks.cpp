#include "render/XnSceneHooks.h"

FCoronaRender GCoronaRender;

UBOOL RequiresSorting(AActor*)
{
    // No actor has a translucent style until the renderer reads styles.
    return 0;
}
