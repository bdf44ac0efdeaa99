// Shared by the material tests: objects made in the transient package.
#pragma once

#include "core/XnPackage.h"

template <class T>
T* Make(UObject* Outer = (UObject*)UObject::GetTransientPackage())
{
    return ConstructObject<T>(T::StaticClass(), Outer);
}
