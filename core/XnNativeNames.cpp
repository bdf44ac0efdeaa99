/*
 * Defines one global name per list entry, binds them all from their texts, and shows them to an
 * archive so a collection keeps them.
 */
#include "core/XnNativeNames.h"

#include "core/XnArchive.h"
#include "core/XnObj.h"

#define XN_NATIVE_NAME(Text) FName NativeName##Text(NAME_None);
#include "core/XnNativeNames.inl"
#undef XN_NATIVE_NAME

void appBindNativeNames()
{
#define XN_NATIVE_NAME(Text) appAssignName(NativeName##Text, #Text);
#include "core/XnNativeNames.inl"
#undef XN_NATIVE_NAME
}

void appTagNativeNames(FArchive& Ar)
{
#define XN_NATIVE_NAME(Text) Ar << NativeName##Text;
#include "core/XnNativeNames.inl"
#undef XN_NATIVE_NAME
}
