// Host control of the demo-disc launcher (console/DemoDisc.h): the play mode
// it starts the program in (1 = attract mode). Tests and the host entry.
#pragma once

#include "console/BaseTypes.h"

void DemoDiscHostSetPlayMode(_WORD PlayMode);
