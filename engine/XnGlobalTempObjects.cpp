#include "engine/XnGlobalTempObjects.h"

#include "core/XnLazyArray.h"

IMPLEMENT_CLASS(UGlobalTempObjects)

UGlobalTempObjects* GGlobalTempObjects = nullptr;

UGlobalTempObjects::UGlobalTempObjects() { AddToRoot(); }

void UGlobalTempObjects::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // Only a collection lets go of the objects (not the names' purge); any
    // other pass keeps them.
    if (GIsGarbageCollecting && !GIsPurgingFNames)
        ClearReferences();
}

void UGlobalTempObjects::Destroy()
{
    Super::Destroy();
    ClearReferences();
}

void UGlobalTempObjects::ClearReferences()
{
    for (INT i = 0; i < GlobalObjects.Num(); i++)
        *GlobalObjects(i) = nullptr;
    GlobalObjects.Empty();
}

void KeepUntilCollected(UObject** Reference)
{
    if (GGlobalTempObjects)
        GGlobalTempObjects->AddGlobalObject(Reference);
    else
        (*Reference)->AddToRoot();
}
