// The script-machine tests: their test class and natives, and script allowed
// to run.
#include "ScriptTestSupport.h"
#include "tests/support/TestBringUp.h"

const FTestBringUp GTestBringUp = {
    .After =
        [] {
            UScriptTestObj::StaticClass();
            UObject::ProcessRegistrants();
            RegisterTestNatives();
        },
    .Scriptable = true,
};
