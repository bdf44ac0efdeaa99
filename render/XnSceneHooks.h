// What the world asks of the scene renderer: the sorted-pass test, the
// corona renderer's tables and its per-frame counter.
#pragma once

#include "core/XnAnsi.h"

class AActor;

// True when the actor must be drawn in the sorted (translucent) pass. Until
// the renderer reads draw styles it answers what GRequiresSortingAnswer
// (when set) answers, else false.
UBOOL RequiresSorting(AActor* Actor);
extern UBOOL (*GRequiresSortingAnswer)(AActor* Actor);

// The corona renderer: its tables of coronas seen.
struct FCoronaRender
{
    enum { MAX_CORONAS = 64 };
    INT NumCoronas;
    AActor* Coronas[MAX_CORONAS];
    FLOAT Brightness[MAX_CORONAS];

    // Forgets every corona.
    void Reset() { appMemset(this, 0, (INT)sizeof(*this)); }
};
extern FCoronaRender GCoronaRender;

// The scene renderer's count within a frame; every game tick starts it at 0.
extern INT g_frameTick;
