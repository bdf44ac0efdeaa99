// The names native game code compares against (script functions, states,
// animations, bones): one FName global per text, NativeName followed by the
// text. Bound at start-up and again after every collection, since a purge may
// delete the entries they held.
#pragma once

#include "core/XnName.h"

class FArchive;

#define XN_NATIVE_NAME(Text) extern FName NativeName##Text;
#include "core/XnNativeNames.inl"
#undef XN_NATIVE_NAME

// Binds every native name from its text (appAssignName: "_" reads as a blank,
// "__" as one "_"), in list order.
void appBindNativeNames();
// Passes every native name through Ar: the collector keeps their entries, so
// rebinding after a purge never has to make them again.
void appTagNativeNames(FArchive& Ar);
