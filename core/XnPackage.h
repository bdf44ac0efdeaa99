// UPackage: the outer of top-level objects and the place where native
// functions and classes are looked up by name.
#pragma once

#include "core/XnClass.h"

// A native lookup function: the address of a native export by name, or null.
typedef void* (*FNativeLookup)(const char* ExportName);
enum { MAX_NATIVE_LOOKUPS = 32 };

class UPackage : public UObject
{
    DECLARE_CLASS(UPackage, UObject, 0, Core)

public:
    // The package's native handle; null until it is bound.
    void* DllHandle;
    UBOOL AttemptedBind;
    DWORD PackageFlags;
    DWORD Reserved;
    // Set when an object of the package was edited since it was loaded.
    UBOOL bModified;

    UPackage();
    ~UPackage() override { ConditionalDestroy(); }

    // The address of a native export: the first answer of the lookup
    // functions in slot order. A checked export nobody knows is fatal
    // ("NotInDll") unless the command line has "nobind".
    void* GetDllExport(const char* ExportName, UBOOL Checked);

    // The lookup functions of the linked-in native code, in registration
    // order; empty slots are null.
    static FNativeLookup GNativeLookupFuncs[MAX_NATIVE_LOOKUPS];
    // Puts Func in the first empty slot; answers 0 when all are taken.
    static UBOOL RegisterNativeLookup(FNativeLookup Func);
};
