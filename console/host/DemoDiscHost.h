// Host control of the demo-disc launcher (console/DemoDisc.h): the play mode
// it starts the program in (1 = attract mode). Tests and the host entry.
#pragma once

#include "console/BaseTypes.h"

void DemoDiscHostSetPlayMode(_WORD PlayMode);
// What the host does before the program leaves for another executable (the
// demo's end, or an executable loaded in its place), which ends the process
// at once; and that call, made by those two.
void DemoDiscHostSetLeaveHook(void (*Hook)());
void DemoDiscHostLeaving();
