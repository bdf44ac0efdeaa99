// Host control of the speech-recognition kit (console/Gsapi.h): the phrases
// the player says, the calls that fail, and the kit's call log. Tests, the
// input script and the host entry.
#pragma once

#include "console/Gsapi.h"

// The player says Text (words separated by blanks): the next
// gsapi_ExecServer of a listening engine recognises it. Phrases wait in
// order (at most 16; more are not heard); one is recognised per call.
void GsapiHostSay(const char* Text);
// The kit closed, nothing said or failing, the log and the hooks cleared.
void GsapiHostReset();
// The named call ("gsapi_Init", "gsapi_EngineStart", ...) answers -1 from
// now on (null: none fails).
void GsapiHostFail(const char* Call);
// Each call made, with its values: "gsapi_EngineSetParam 1 9 4500" (the
// latest 512).
INT GsapiHostCallCount();
const char* GsapiHostCall(INT Index);
// The calls of gsapi_ExecServer so far (not in the log).
INT GsapiHostExecCount();
// The phrases said and not yet recognised.
INT GsapiHostPending();
