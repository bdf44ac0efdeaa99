// The native classes start-up registers, in their fixed order, each under
// the package of its group, then the render device. A class of the list
// that is not built yet keeps its place and is skipped.
#pragma once

#include "core/CoreTypes.h"

class UClass;

struct FNativeClassEntry
{
    const char* Name;    // the class's native name
    const char* Package; // the package it registers under
    UClass* (*Register)(); // its record (made on first call); null: not built yet
};

enum { NATIVE_CLASS_COUNT = 285 };
extern const FNativeClassEntry GNativeClassList[NATIVE_CLASS_COUNT];

// Registers every listed class that is not registered yet, in order (a
// record that survived keeps it), then the render device's package.
void RegisterNativeClasses();
