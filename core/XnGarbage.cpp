#include "core/XnGarbage.h"

#include "core/XnClass.h"
#include "core/XnLazyArray.h"
#include "core/XnNativeNames.h"
#include "script/XnLinker.h"

UBOOL GNoGC = 0;
UBOOL GExitPurge = 0;

/*-----------------------------------------------------------------------------
	Tagging.
-----------------------------------------------------------------------------*/

FArchive& FArchiveTagUsed::operator<<(UObject*& Object)
{
    if (!Object)
        return *this;
    if (Object->GetFlags() & OF_EliminateReferences)
    {
        Object = nullptr;
        return *this;
    }
    if (Object->GetFlags() & OF_Unreachable)
    {
        Object->ClearFlags(OF_Unreachable | OF_SerializeRouted);
        // Its own references are followed later, from the work list.
        if (Object->GetFlags() & OF_TagGarbage)
            Pending.AddItem(Object);
    }
    return *this;
}

FArchive& FArchiveTagUsed::operator<<(FName& Name)
{
    if (FNameEntry* Entry = FName::GetEntry(Name.GetIndex()))
        Entry->Flags &= ~NAMEF_Unreachable;
    return *this;
}

void FArchiveTagUsed::Drain()
{
    while (Pending.Num())
    {
        UObject* Object = Pending.Last();
        Pending.Remove(Pending.Num() - 1);
        UObject* SavedContext = Context;
        Context = Object;
        Object->Serialize(*this);
        if (!(Object->GetFlags() & OF_SerializeRouted))
            appErrorf("%s failed to route Serialize", Object->GetFullName());
        Context = SavedContext;
    }
}

void MarkAllUnreachable()
{
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
        if (UObject* Object = UObject::GObjObjects(i))
            Object->SetFlags(OF_Unreachable | OF_TagGarbage);
    for (INT i = 0; i < FName::Names.Num(); i++)
        if (FNameEntry* Entry = FName::Names(i))
            Entry->Flags |= NAMEF_Unreachable;
}

UBOOL CheckDeletedClasses(UObject* Object, TArray<UClass*>* ClassList)
{
    if (!ClassList)
        return 0;
    for (INT i = 0; i < ClassList->Num(); i++)
        if (Object->IsA((*ClassList)(i)))
            return 1;
    return 0;
}

/*-----------------------------------------------------------------------------
	Collection.
-----------------------------------------------------------------------------*/

void UObject::CollectGarbage(DWORD KeepFlags, TArray<UClass*>* ClassList)
{
    GIsGarbageCollecting = 1;
    FArchiveTagUsed TagUsedAr;

    MarkAllUnreachable();

    // The root set, element by element, so an eliminated reference clears
    // its slot.
    for (INT i = 0; i < GObjRoot.Num(); i++)
        TagUsedAr << GObjRoot(i);
    TagUsedAr.Drain();
    // Native code holds these names: purging them would only make them again
    // (in the name pool, whose bytes are never reused) when they are rebound.
    appTagNativeNames(TagUsedAr);
    // The package remap's names live as long as the remap.
    if (GObjPackageRemap)
        for (TMultiMap<FName, FName>::TIterator It(*GObjPackageRemap); It; ++It)
        {
            FName Key = It.Key();
            TagUsedAr << Key << It.Value();
        }

    const DWORD KeepMask = KeepFlags | OF_KeepAlways;
    for (INT i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (!Object || !(Object->GetFlags() & OF_TagGarbage))
            continue;
        if ((Object->GetFlags() & KeepMask) || CheckDeletedClasses(Object, ClassList))
        {
            TagUsedAr << Object;
            TagUsedAr.Drain();
        }
    }

    if (GSerializeAllHit)
    {
        GSerializeAllHit(TagUsedAr, KeepMask, OF_TagGarbage, ClassList);
        TagUsedAr.Drain();
    }

    PurgeGarbage();
    GIsGarbageCollecting = 0;
    appBindNativeNames();
}

void UObject::PurgeGarbage()
{
    if (GNoGC)
        return;

    // Every unreached object is destroyed before any is deleted, so a
    // destructor never meets a freed neighbour.
    for (INT i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (!Object || !(Object->GetFlags() & OF_Unreachable))
            continue;
        if ((Object->GetFlags() & OF_Native) && !GExitPurge)
            continue;
        Object->ConditionalDestroy();
    }
    for (INT i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (Object && (Object->GetFlags() & OF_Unreachable) && !(Object->GetFlags() & OF_Native))
            delete Object;
    }
    FName::PurgeUnreachable();
}

void UObject::CleanUpLiners()
{
    // A loader takes itself off the list when it is deleted.
    while (GObjLoaders.Num())
    {
        const INT Before = GObjLoaders.Num();
        delete GObjLoaders(0);
        if (GObjLoaders.Num() == Before)
            GObjLoaders.Remove(0);
    }
    GObjLoaders.Empty();
    GForbidLinkFlag = 1;
}
