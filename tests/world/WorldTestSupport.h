// Shared set-up of the world tests.
#pragma once

#include "core/XnPackage.h"
#include "world/XnActor.h"

#include <string>
#include <vector>

// The warnings written to GWarn, one line each.
extern std::vector<std::string> GWarnings;

// Before the object system starts: a warning device that keeps the lines
// and the engine's classes.
void RegisterWorldTestClasses();
// After: the engine's numbered natives, the game's hooks and the native
// lookups.
void StartWorldTestNatives();
// The native table as it was before the engine's numbers were registered.
extern Native GNativesBeforeEngine[];

// A new object of class T built the way the object system builds one.
template <class T>
T* NewTestObject(const char* Name = nullptr)
{
    return (T*)UObject::StaticConstructObject(T::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                              Name ? FName(Name) : NAME_None);
}
