/*
 * Finds a float setting by name at run time and returns a pointer into the settings object itself.
 */
#include "engine/XnGameplaySettings.h"

#include "core/XnProp.h"

IMPLEMENT_CLASS(UKvGameplaySettings)

UKvGameplaySettings* GGameplaySettings = nullptr;

FLOAT* UKvGameplaySettings::FindFloat(const char* Name)
{
    // Case is ignored, and an integer setting's name gives null.
    for (TFieldIterator<UFloatProperty> It(GetClass()); It; ++It)
        if (!appStricmp(It->GetName(), Name))
            return (FLOAT*)((BYTE*)this + It->Offset);
    return nullptr;
}
