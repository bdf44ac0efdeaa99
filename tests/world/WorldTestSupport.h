// Shared set-up of the world tests.
#pragma once

#include "core/XnPackage.h"
#include "world/XnActor.h"

// Registers the engine's classes, starts the object system and installs the
// engine's native lookups.
void StartWorldTests();

// A new object of class T built the way the object system builds one.
template <class T>
T* NewTestObject(const char* Name = nullptr)
{
    return (T*)UObject::StaticConstructObject(T::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                              Name ? FName(Name) : NAME_None);
}
