// Shared set-up of the world tests.
#pragma once

#include "core/XnPackage.h"
#include "world/XnActor.h"

#include <string>
#include <vector>

// The warnings written to GWarn, one line each.
extern std::vector<std::string> GWarnings;

// Registers the engine's classes, starts the object system, registers the
// engine's numbered natives and installs the engine's native lookups.
void StartWorldTests();
// The native table as it was before the engine's numbers were registered.
extern Native GNativesBeforeEngine[];

// A new object of class T built the way the object system builds one.
template <class T>
T* NewTestObject(const char* Name = nullptr)
{
    return (T*)UObject::StaticConstructObject(T::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                              Name ? FName(Name) : NAME_None);
}
