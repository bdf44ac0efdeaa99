// The native-function tests: their test classes, and script allowed to run.
#include "NativeTestSupport.h"
#include "tests/support/TestBringUp.h"

const FTestBringUp GTestBringUp = {
    .After =
        [] {
            UNativeTestObj::StaticClass();
            UNativeTestChild::StaticClass();
            UNativeConfigObj::StaticClass();
            UObject::ProcessRegistrants();
        },
    .Scriptable = true,
};
