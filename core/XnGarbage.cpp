#include "core/XnGarbage.h"

#include <algorithm>

#include "core/XnClass.h"
#include "core/XnLazyArray.h"
#include "core/XnNativeNames.h"
#include "script/XnLinker.h"

UBOOL GNoGC = 0;
UBOOL GExitPurge = 0;

/*-----------------------------------------------------------------------------
	Tagging.
-----------------------------------------------------------------------------*/

INT MarkAllUnreachable(TArray<INT>* Kept, DWORD KeepMask, TArray<UClass*>* ClassList)
{
    // Objects lie all over the heap: each one's flags are fetched a few
    // slots ahead.
    constexpr INT Ahead = 32;
    const bool ByClass = ClassList && ClassList->Num();
    UObject** Objects = UObject::GObjObjects.GetTypedData();
    const INT Num = UObject::GObjObjects.Num();
    INT Marked = 0;
    auto ListIfKept = [&](UObject* Object, INT i) __attribute__((noinline))
    {
        if ((Object->GetFlags() & KeepMask) || (ByClass && CheckDeletedClasses(Object, ClassList)))
            Kept->AddItem(i);
    };
    // Few objects can be kept: only those with a flag of Candidates (every
    // object when classes are listed) take the test.
    const DWORD Candidates = !Kept ? 0 : ByClass ? ~0u : KeepMask;
    auto Mark = [&](INT i) __attribute__((always_inline))
    {
        UObject* Object = Objects[i];
        if (!Object)
            return;
        const DWORD Flags = Object->GetFlags() | OF_Unreachable | OF_TagGarbage;
        Object->SetFlags(Flags);
        Marked++;
        if (Flags & Candidates)
            ListIfKept(Object, i);
    };
    // From the last slot down: the first objects, which the walk from the
    // roots tends to reach first, are then the ones still in the cache. The
    // first slots have none ahead to fetch.
    const INT KeptBefore = Kept ? Kept->Num() : 0;
    INT i = Num - 1;
    for (; i >= Ahead; i--)
    {
        if (UObject* Next = Objects[i - Ahead])
            __builtin_prefetch(&Next->ObjectFlags, 1);
        Mark(i);
    }
    for (; i >= 0; i--)
        Mark(i);
    // The kept are listed in slot order.
    if (Kept)
        std::reverse(Kept->GetTypedData() + KeptBefore, Kept->GetTypedData() + Kept->Num());
    for (INT i = 0; i < FName::Names.Num(); i++)
        if (FNameEntry* Entry = FName::Names(i))
            Entry->Flags |= NAMEF_Unreachable;
    return Marked;
}

void FArchiveTagUsed::Grow()
{
    const INT Used = (INT)(Top - Bottom);
    Pending.Count = Used;
    Pending.Add();
    Pending.Count = Used;
    Bottom = Pending.GetTypedData();
    Top = Bottom + Used;
    End = Bottom + Pending.Capacity;
}

void FArchiveTagUsed::TrackNames()
{
    NameUnreached.Empty();
    NameUnreached.Add(FName::Names.Num());
    for (INT i = 0; i < NameUnreached.Num(); i++)
        NameUnreached(i) = ENameTag::Untagged;
}

void FArchiveTagUsed::ReachNames()
{
    // Entries only ever lose the bit here, as the tag on the entry would.
    for (INT i = 0; i < NameUnreached.Num(); i++)
        if (NameUnreached(i) == ENameTag::Tagged)
            if (FNameEntry* Entry = FName::Names(i))
                Entry->Flags &= ~NAMEF_Unreachable;
    NameUnreached.Empty();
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

    // Marking lists the objects kept by flag or class; the walk over them
    // below tests each again where the walk over every slot did. Tagging
    // gives no object a keep flag or another class, so no other object
    // could pass that test.
    const DWORD KeepMask = KeepFlags | OF_KeepAlways;
    TArray<INT> Kept;
    const INT Marked = MarkAllUnreachable(&Kept, KeepMask, ClassList);
    TagUsedAr.TrackNames();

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

    for (INT i = 0; i < Kept.Num(); i++)
    {
        UObject* Object = GObjObjects(Kept(i));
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

    TagUsedAr.ReachNames();
    // Only marking sets OF_Unreachable, so when tagging cleared it on as many
    // objects as were marked, no object is left to purge.
    PurgeGarbage(TagUsedAr.Reached == Marked);
    GIsGarbageCollecting = 0;
    appBindNativeNames();
}

void UObject::PurgeGarbage(UBOOL AllReached)
{
    if (GNoGC)
        return;

    // Every unreached object is destroyed before any is deleted, so a
    // destructor never meets a freed neighbour. Only marking sets
    // OF_Unreachable: the deleting pass visits the slots the first found.
    TArray<INT> Unreached;
    for (INT i = 0; i < GObjObjects.Num() && !AllReached; i++)
    {
        UObject* Object = GObjObjects(i);
        if (!Object || !(Object->GetFlags() & OF_Unreachable))
            continue;
        Unreached.AddItem(i);
        if ((Object->GetFlags() & OF_Native) && !GExitPurge)
            continue;
        Object->ConditionalDestroy();
    }
    for (INT i = 0; i < Unreached.Num(); i++)
    {
        UObject* Object = GObjObjects(Unreached(i));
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
