// UPackage: the outer of top-level objects. Minimal stand-in: binding to
// native code and the package flags come with package loading.
#pragma once

#include "core/XnClass.h"

class UPackage : public UObject
{
    DECLARE_CLASS(UPackage, UObject, 0, Core)

public:
    // The package's native handle; null until it is bound.
    void* DllHandle;
    DWORD PackageFlags;

    UPackage() {}
    ~UPackage() override { ConditionalDestroy(); }

    // The address of a native export by name. No native lookup functions
    // exist yet: the answer is null and nothing is reported.
    void* GetDllExport(const char* ExportName, UBOOL Checked);
};
