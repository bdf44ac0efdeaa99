#include "core/XnPackage.h"

IMPLEMENT_CLASS(UPackage)

void* UPackage::GetDllExport(const char*, UBOOL)
{
    return nullptr;
}
