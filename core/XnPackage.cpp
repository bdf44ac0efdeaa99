/*
 * Binds packages at construction and resolves native exports by asking the registered lookup
 * functions in slot order; the slot table is static, so every package shares it.
 */
#include "core/XnPackage.h"

#include "core/XnLocalize.h"
#include "core/XnPSX2.h"
#include "core/XnParse.h"

IMPLEMENT_CLASS(UPackage)

FNativeLookup UPackage::GNativeLookupFuncs[MAX_NATIVE_LOOKUPS];

UPackage::UPackage()
{
    BindPackage(this);
    Reserved = 0;
    bModified = 0;
}

UBOOL UPackage::RegisterNativeLookup(FNativeLookup Func)
{
    // Slots fill from the front and are not cleared here, so a repeated Func meets its own slot
    // before a gap and is kept once.
    for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
        if (!GNativeLookupFuncs[i] || GNativeLookupFuncs[i] == Func)
        {
            GNativeLookupFuncs[i] = Func;
            return 1;
        }
    return 0;
}

void* UPackage::GetDllExport(const char* ExportName, UBOOL Checked)
{
    for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
        if (GNativeLookupFuncs[i])
            if (void* Result = GNativeLookupFuncs[i](ExportName))
                return Result;
    if (Checked && !ParseParam(appCmdLine(), "nobind"))
        appErrorf(LocalizeFormat(LocalizeError("NotInDll", "Core"), "Can't bind to native class %s in package %s"),
                  ExportName, GetName());
    return nullptr;
}
