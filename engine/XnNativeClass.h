// The declaration of the engine's native classes: the object system's
// class declaration with an in-place constructor that leaves a null block
// alone.
#pragma once

#include "core/XnClass.h"

#define DECLARE_ENGINE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                            \
    DECLARE_BASE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                                  \
    static void InternalConstructor(void* X)                                                                         \
    {                                                                                                                \
        if (X)                                                                                                       \
            new ((EInternal*)X) TClass;                                                                              \
    }

// Stops the program naming a native or operation whose body belongs to code
// not built yet; never returns.
[[noreturn]] void appNotBuiltYet(const char* What);
