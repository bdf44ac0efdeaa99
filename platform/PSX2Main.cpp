#include "platform/PSX2Main.h"

#include "console/KeptState.h"

UBOOL GLoadGVs = 0;
XN_KEPT UBOOL GSplitScreenMenu = 0;
UBOOL GSplitScreen = 0;

INT loop_count = 0;
