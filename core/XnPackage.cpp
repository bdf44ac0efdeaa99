#include "core/XnPackage.h"

#include "script/XnNative.h"

IMPLEMENT_CLASS(UPackage)

void* UPackage::GetDllExport(const char* ExportName, UBOOL)
{
    // Native handlers by name; classes are found by their records.
    return FindNativeByName(ExportName);
}
