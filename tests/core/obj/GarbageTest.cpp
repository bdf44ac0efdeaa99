/*
 * Builds small graphs of objects, runs UObject::CollectGarbage and checks which objects,
 * references and names are left. An object is held by the root list, a keep flag, a class list or
 * another object's reference; whether it survived is mostly read from its slot in GObjObjects,
 * noted beforehand. The test classes differ in how they expose references, through declared
 * properties or their own Serialize, and some write to GEvents so that the order of the
 * collector's steps can be compared. A collection covers the whole process, so what one test
 * leaves rooted or flagged is met again by later ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjTestSupport.h"
#include "core/XnGarbage.h"
#include "tests/fixtures/ScriptPackage.h"
#include "tests/fixtures/StructFixture.h"
#include "core/XnLazyArray.h"
#include "core/XnNativeNames.h"

namespace
{
// Records the order of Destroy calls and deletions across a collection.
std::vector<std::string> GEvents;

class UTracked : public UNativeProps
{
    DECLARE_CLASS(UTracked, UNativeProps, 0, TestPkg)
public:
    UTracked() {}
    ~UTracked() override
    {
        // Logged while the object still has its name. In a collection Destroy has already run, so
        // ConditionalDestroy adds no second entry. It is called here and not left to a base
        // destructor, because there a virtual call would no longer reach this class's Destroy.
        GEvents.push_back(std::string("delete ") + GetName());
        ConditionalDestroy();
    }
    void Destroy() override
    {
        GEvents.push_back(std::string("destroy ") + GetName());
        Super::Destroy();
    }
};

// Holds references and names only inside a struct, dynamic arrays and an
// array of structs, and one reference in a native property, which
// serialisation passes by.
struct FGcPair
{
    FName Name;
    UObject* Object;
};
class UGcHolder : public UObject
{
    DECLARE_CLASS(UGcHolder, UObject, 0, TestPkg)
public:
    FGcPair Pair;
    TArrayNoInit<UObject*> Objects;
    TArrayNoInit<FName> Names;
    TArrayNoInit<FGcPair> Pairs;
    UObject* NativeOnly;
    UGcHolder() {}
    void StaticConstructor();
};

// Forgets to pass Serialize on to its base.
class UNoSerialize : public UObject
{
    DECLARE_CLASS(UNoSerialize, UObject, 0, TestPkg)
public:
    UNoSerialize() {}
    void Serialize(FArchive&) override {}
};

// Holds objects no property declares: only its own Serialize reaches them.
class UGcOwnSerialize : public UObject
{
    DECLARE_CLASS(UGcOwnSerialize, UObject, 0, TestPkg)
public:
    UObject* Hidden;
    TArray<UObject*> MoreHidden;
    UGcOwnSerialize() {}
    void Serialize(FArchive& Ar) override
    {
        // The base call is what marks Serialize as routed; UNoSerialize shows the fatal error that
        // follows without it.
        Super::Serialize(Ar);
        Ar << Hidden;
        for (INT i = 0; i < MoreHidden.Num(); i++)
            Ar << MoreHidden(i);
    }
};

// Holds one typed reference as a record field.
class UGcRecordRef : public UObject
{
    DECLARE_CLASS(UGcRecordRef, UObject, 0, TestPkg)
public:
    UNativeProps* Typed;
    UGcRecordRef() {}
    void Serialize(FArchive& Ar) override
    {
        Super::Serialize(Ar);
        SerializeRecordRef(Ar, Typed);
    }
};

// Records the order in which the collector serialises its objects.
class UGcRecorder : public UObject
{
    DECLARE_CLASS(UGcRecorder, UObject, 0, TestPkg)
public:
    UGcRecorder() {}
    void Serialize(FArchive& Ar) override
    {
        Super::Serialize(Ar);
        // Only an archive that tags objects in use is recorded; serialising the object for another
        // purpose leaves no entry.
        if (Ar.TagUsed)
            GEvents.push_back(GetName());
    }
};
} // namespace

IMPLEMENT_CLASS(UTracked)
IMPLEMENT_CLASS(UGcRecorder)
IMPLEMENT_CLASS(UNoSerialize)
IMPLEMENT_CLASS(UGcOwnSerialize)
IMPLEMENT_CLASS(UGcHolder)
IMPLEMENT_CLASS(UGcRecordRef)

void UGcHolder::StaticConstructor()
{
    UClass* C = GetClass();
    UStruct* PairStruct = new (C, FName("GcPair"), OF_Public) UStruct(nullptr);
    PairStruct->PropertiesSize = (INT)sizeof(FGcPair);
    new (PairStruct, FName("Name"), OF_Public)
        UNameProperty(EC_CppProperty, (INT)offsetof(FGcPair, Name), (INT)sizeof(FName), "", 0);
    new (PairStruct, FName("Object"), OF_Public) UObjectProperty(
        EC_CppProperty, (INT)offsetof(FGcPair, Object), (INT)sizeof(UObject*), "", 0, UObject::StaticClass());
    // PairStruct is linked before the holder's properties refer to it, so they are built on a
    // struct whose layout is settled.
    FArchive ArDummy;
    PairStruct->Link(ArDummy, 0);
    new (C, FName("Pair"), OF_Public) UStructProperty(CPP_PROPERTY(Pair), "", 0, PairStruct);
    UArrayProperty* Objects = new (C, FName("Objects"), OF_Public) UArrayProperty(CPP_PROPERTY(Objects), "", 0);
    // The element property is made with the array property as its outer, and its offset is 0
    // because it counts from the start of an element.
    new (Objects, FName("ObjectsInner"), OF_Public) UObjectProperty(EC_CppProperty, 0, 0, "", 0, UObject::StaticClass());
    UArrayProperty* Names = new (C, FName("Names"), OF_Public) UArrayProperty(CPP_PROPERTY(Names), "", 0);
    new (Names, FName("NamesInner"), OF_Public) UNameProperty(EC_CppProperty, 0, 0, "", 0);
    UArrayProperty* Pairs = new (C, FName("Pairs"), OF_Public) UArrayProperty(CPP_PROPERTY(Pairs), "", 0);
    new (Pairs, FName("PairsInner"), OF_Public)
        UStructProperty(EC_CppProperty, 0, (INT)sizeof(FGcPair), "", 0, PairStruct);
    // PF_Native keeps this reference out of serialisation, so the collector does not see it and
    // the object it points to is not kept.
    new (C, FName("NativeOnly"), OF_Public)
        UObjectProperty(CPP_PROPERTY(NativeOnly), "", PF_Native, UObject::StaticClass());
}

namespace
{
// Class has to be UNativeProps or derive from it, as the result is cast. The object gets no root
// and no keep flag, so it lives only as long as something reaches it.
UNativeProps* MakeProps(const char* Name, UClass* Class = UNativeProps::StaticClass(),
                        UObject* Outer = UObject::GetTransientPackage())
{
    return (UNativeProps*)UObject::StaticConstructObject(Class, Outer, FName(Name));
}

// Object is compared and not dereferenced, so it may already be deleted. The index has to be read
// before the collection, while the object still exists.
bool Alive(UObject* Object, INT Index)
{
    return UObject::GObjObjects(Index) == Object;
}
} // namespace

TEST(GarbageCollection, UnreachedObjectsGoAndEveryDestroyComesBeforeAnyDelete)
{
    UNativeProps* Root = MakeProps("GcRoot");
    UNativeProps* Kept = MakeProps("GcKept");
    Root->Target = Kept;
    Root->AddToRoot();
    UNativeProps* Head = MakeProps("GcHead", UTracked::StaticClass());
    UNativeProps* Tail = MakeProps("GcTail", UTracked::StaticClass());
    Head->Target = Tail; // Tail is reached only through garbage
    const INT RootIndex = Root->GetIndex(), KeptIndex = Kept->GetIndex();
    const INT HeadIndex = Head->GetIndex(), TailIndex = Tail->GetIndex();

    GEvents.clear();
    // The argument is a set of keep flags: an object that carries one of them survives without
    // being reached.
    UObject::CollectGarbage(OF_Native);

    EXPECT_TRUE(Alive(Root, RootIndex));
    EXPECT_TRUE(Alive(Kept, KeptIndex));
    EXPECT_EQ(Root->Target, Kept);
    EXPECT_EQ(UObject::GObjObjects(HeadIndex), nullptr);
    EXPECT_EQ(UObject::GObjObjects(TailIndex), nullptr);
    // In slot order (a slot freed by an earlier test may come first).
    std::vector<std::string> Expected = {"destroy GcHead", "destroy GcTail", "delete GcHead", "delete GcTail"};
    // Slots are handed out again: if Head gets slot 57 and Tail the freed slot 40, Tail is
    // destroyed and deleted first. What holds in either order is that both Destroy calls come
    // before the first delete, so GcHead's Destroy can still follow its reference to GcTail.
    if (TailIndex < HeadIndex)
        Expected = {"destroy GcTail", "destroy GcHead", "delete GcTail", "delete GcHead"};
    EXPECT_EQ(GEvents, Expected);
    EXPECT_FALSE(GIsGarbageCollecting);
    Root->RemoveFromRoot();
}

TEST(GarbageCollection, EliminatedObjectsAreCutOutOfEveryReference)
{
    UNativeProps* Holder = MakeProps("GcHolder");
    UNativeProps* Doomed = MakeProps("GcDoomed");
    Holder->Target = Doomed;
    Holder->AddToRoot();
    // The root list, the standalone flag and Holder's reference would each keep Doomed;
    // OF_EliminateReferences overrules all three.
    Doomed->AddToRoot();
    Doomed->SetFlags(OF_EliminateReferences | OF_Standalone);
    const INT DoomedIndex = Doomed->GetIndex();

    // Kept by its flag, yet never marked: it goes all the same.
    UObject::CollectGarbage(OF_Native | OF_Standalone);

    EXPECT_EQ(Holder->Target, nullptr);
    EXPECT_EQ(UObject::GObjObjects(DoomedIndex), nullptr);
    // Doomed's entry in the root list was set to null like any other reference, and the list was
    // not closed up.
    EXPECT_NE(UObject::GObjRoot.FindItem(nullptr), INDEX_NONE);
    EXPECT_NE(UObject::GObjRoot.FindItem(Holder), INDEX_NONE);

    // A typed reference a record serialises itself is cut out as well.
    UGcRecordRef* Record = ConstructObject<UGcRecordRef>(UGcRecordRef::StaticClass());
    UNativeProps* Gone = MakeProps("GcGone");
    Record->Typed = Gone;
    Record->AddToRoot();
    Gone->SetFlags(OF_EliminateReferences);
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(Record->Typed, nullptr);
    Record->RemoveFromRoot();
}

TEST(GarbageCollection, KeepFlagsClassListsAndNativeObjects)
{
    // Five objects, five cases: a keep flag, a class list, a reference from a listed object, the
    // native flag, and nothing at all for GcLoose.
    UNativeProps* Flagged = MakeProps("GcFlagged");
    Flagged->SetFlags(OF_KeepAlways);
    UNativeProps* Listed = MakeProps("GcListed", UTracked::StaticClass());
    UNativeProps* Reached = MakeProps("GcReached");
    Listed->Target = Reached;
    UNativeProps* Native = MakeProps("GcNative");
    Native->SetFlags(OF_Native);
    UNativeProps* Loose = MakeProps("GcLoose");
    const INT LooseIndex = Loose->GetIndex();

    TArray<UClass*> Classes;
    Classes.AddItem(UNativeProps::StaticClass());
    // Only subclasses of what is listed survive: UTracked derives from it,
    // so every props object stays.
    UObject::CollectGarbage(OF_Native, &Classes);
    EXPECT_TRUE(Alive(Loose, LooseIndex));

    Classes.Empty();
    Classes.AddItem(UTracked::StaticClass());
    // With only UTracked listed, Listed stays for its class and Reached through Listed's Target,
    // while Loose, a plain UNativeProps, loses its only support.
    UObject::CollectGarbage(OF_Native, &Classes);
    EXPECT_EQ(UObject::GObjObjects(LooseIndex), nullptr);
    EXPECT_EQ(FindObject<UObject>(ANY_PACKAGE, "GcFlagged"), Flagged);
    EXPECT_EQ(FindObject<UObject>(ANY_PACKAGE, "GcListed"), Listed);
    EXPECT_EQ(FindObject<UObject>(ANY_PACKAGE, "GcReached"), Reached);
    // Unreached but native: neither destroyed nor deleted outside the exit
    // purge.
    EXPECT_EQ(FindObject<UObject>(ANY_PACKAGE, "GcNative"), Native);
    EXPECT_FALSE(Native->GetFlags() & OF_Destroyed);
    // The survivors go: a later collection must not find them.
    for (UObject* Object : {(UObject*)Flagged, (UObject*)Listed, (UObject*)Reached, (UObject*)Native})
        delete Object;
}

TEST(GarbageCollection, ObjectsKeptByFlagAreSerialisedInSlotOrder)
{
    std::vector<UObject*> Kept;
    for (const char* Name : {"GcKeptA", "GcKeptB", "GcKeptC", "GcKeptD"})
    {
        Kept.push_back(UObject::StaticConstructObject(UGcRecorder::StaticClass(), UObject::GetTransientPackage(),
                                                      FName(Name)));
        Kept.back()->SetFlags(OF_KeepAlways);
    }
    // Creation order need not be slot order, as freed slots are used again: with GcKeptA in slot
    // 90 and GcKeptB in slot 12, GcKeptB is expected first.
    std::sort(Kept.begin(), Kept.end(), [](UObject* A, UObject* B) { return A->GetIndex() < B->GetIndex(); });
    std::vector<std::string> Expected;
    for (UObject* Object : Kept)
        Expected.push_back(Object->GetName());

    GEvents.clear();
    UObject::CollectGarbage(OF_Native);

    std::vector<std::string> Serialised;
    for (const std::string& Event : GEvents)
        if (Event.rfind("GcKept", 0) == 0)
            Serialised.push_back(Event);
    EXPECT_EQ(Serialised, Expected);
    for (UObject* Object : Kept)
        Object->ClearFlags(OF_KeepAlways);
}

TEST(GarbageCollection, NamesOfCollectedObjectsArePurgedAndNativeNamesRebound)
{
    MakeProps("OnlyUsedByGarbage");
    // FNAME_Find looks a name up without adding it and gives NAME_None when it is absent. A plain
    // FName would create the entry, and the later check for its absence would mean nothing.
    ASSERT_NE(FName("OnlyUsedByGarbage", FNAME_Find), FName(NAME_None));
    appBindNativeNames();
    const INT NativeIndex = NativeNameClimbStairs.GetIndex();
    UObject::CollectGarbage(OF_Native);
    // Kept, not made again: a name pool in use never reclaims deleted entries.
    EXPECT_EQ(NativeNameClimbStairs.GetIndex(), NativeIndex);
    EXPECT_EQ(FName("OnlyUsedByGarbage", FNAME_Find), FName(NAME_None));
    EXPECT_STREQ(*NativeNameClimbStairs, "ClimbStairs");
    // The text need not equal the identifier: here two underscores stand for one, and in the next
    // name an underscore stands for a space.
    EXPECT_STREQ(*NativeNameCrouchSprayFireMicroOver__b, "CrouchSprayFireMicroOver_b");
    EXPECT_STREQ(*NativeNameKv_Head, "Kv Head");
    EXPECT_EQ(FName("ClimbStairs", FNAME_Find), NativeNameClimbStairs);
}

TEST(GarbageCollection, NoGCMarksButDestroysNothingWhileTheCommandStillCollects)
{
    UNativeProps* Loose = MakeProps("GcUnderNoGC");
    UNativeProps* Rooted = MakeProps("GcRootedUnderNoGC");
    Rooted->AddToRoot();
    const INT Index = Loose->GetIndex();
    // With GNoGC set the collection still runs its marking, which is why the name entries below
    // carry NAMEF_Unreachable, but it destroys nothing.
    GNoGC = 1;
    UObject::CollectGarbage(OF_Native);
    EXPECT_TRUE(Alive(Loose, Index));
    EXPECT_FALSE(Loose->GetFlags() & OF_Destroyed);
    // Nothing is purged, and the names' entries tell which were reached.
    EXPECT_TRUE(FName::GetEntry(Loose->GetFName().GetIndex())->Flags & NAMEF_Unreachable);
    EXPECT_FALSE(FName::GetEntry(Rooted->GetFName().GetIndex())->Flags & NAMEF_Unreachable);
    Rooted->RemoveFromRoot();

    EXPECT_TRUE(UObject::StaticExec("OBJ GARBAGE", *GNull));
    EXPECT_EQ(UObject::GObjObjects(Index), nullptr);
    EXPECT_TRUE(GNoGC);
    GNoGC = 0;
}

TEST(GarbageCollection, LongChainsAreMarkedWithoutDeepRecursion)
{
    // The name pool is the console's: names repeat across 100 packages.
    const INT Count = 100000, PerPackage = 1000;
    UNativeProps* Head = MakeProps("ChainHead");
    Head->AddToRoot();
    UNativeProps* Link = Head;
    UObject* Package = nullptr;
    // Each link is reached only from the one before, so a marker that called itself per object
    // would go 100,000 calls deep.
    for (INT i = 0; i < Count; i++)
    {
        char Name[32];
        // A new package every 1000 links lets L0 to L999 come round again: link 2005 is L5 in
        // ChainPkg2. Names have to differ only within one outer, so 100,000 objects need 1000 link
        // names and 100 package names.
        if (i % PerPackage == 0)
        {
            appSnprintf(Name, sizeof(Name), "ChainPkg%d", i / PerPackage);
            Package = UObject::StaticConstructObject(UPackage::StaticClass(), nullptr, FName(Name));
        }
        appSnprintf(Name, sizeof(Name), "L%d", i % PerPackage);
        UNativeProps* Next = MakeProps(Name, UNativeProps::StaticClass(), Package);
        Link->Target = Next;
        Link = Next;
    }
    const INT LastIndex = Link->GetIndex();
    UObject::CollectGarbage(OF_Native);
    // The last link alone is enough: it is alive only if the marking passed through the whole
    // chain.
    EXPECT_TRUE(Alive(Link, LastIndex));

    Head->RemoveFromRoot();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(UObject::GObjObjects(LastIndex), nullptr);
}

TEST(GarbageCollection, ReferencesAndNamesInsideStructsAndArraysAreFollowed)
{
    UGcHolder* Holder = (UGcHolder*)UObject::StaticConstructObject(
        UGcHolder::StaticClass(), UObject::GetTransientPackage(), FName("GcHolderOfAll"));
    Holder->AddToRoot();
    UNativeProps* InStruct = MakeProps("GcInStruct");
    UNativeProps* InArray = MakeProps("GcInArray");
    UNativeProps* InStructArray = MakeProps("GcInStructArray");
    UNativeProps* NativeOnly = MakeProps("GcNativeOnly");
    const INT InStructIndex = InStruct->GetIndex(), InArrayIndex = InArray->GetIndex();
    const INT InStructArrayIndex = InStructArray->GetIndex();
    const INT NativeOnlyIndex = NativeOnly->GetIndex();
    Holder->Pair.Name = FName("GcNameInStruct");
    Holder->Pair.Object = InStruct;
    Holder->Objects.AddItem(InArray);
    Holder->Names.AddItem(FName("GcNameInArray"));
    // Element 0 stays zeroed and element 1 is filled, so the walk has to pass an empty pair and
    // step on by the right element size.
    Holder->Pairs.AddZeroed(2);
    Holder->Pairs(1).Name = FName("GcNameInStructArray");
    Holder->Pairs(1).Object = InStructArray;
    Holder->NativeOnly = NativeOnly;
    FName("GcNameHeldByNothing");
    const std::vector<const char*> KeptNames = {"GcHolderOfAll", "GcNameInStruct", "GcNameInArray",
                                                "GcNameInStructArray"};
    // The flags are noted before the collection, which sets NAMEF_Unreachable and clears it again
    // on names it reaches; they must come out equal.
    std::vector<DWORD> KeptFlags;
    for (const char* Kept : KeptNames)
        KeptFlags.push_back(FName::GetEntry(FName(Kept, FNAME_Find).GetIndex())->Flags);

    UObject::CollectGarbage(OF_Native);

    EXPECT_TRUE(Alive(InStruct, InStructIndex));
    EXPECT_TRUE(Alive(InArray, InArrayIndex));
    EXPECT_TRUE(Alive(InStructArray, InStructArrayIndex));
    EXPECT_EQ(UObject::GObjObjects(NativeOnlyIndex), nullptr);
    EXPECT_NE(FName("GcNameInStruct", FNAME_Find), FName(NAME_None));
    EXPECT_NE(FName("GcNameInArray", FNAME_Find), FName(NAME_None));
    EXPECT_NE(FName("GcNameInStructArray", FNAME_Find), FName(NAME_None));
    EXPECT_EQ(FName("GcNameHeldByNothing", FNAME_Find), FName(NAME_None));
    // The kept names' entries lose the unreachable bit, and only that.
    for (size_t i = 0; i < KeptNames.size(); i++)
        EXPECT_EQ(FName::GetEntry(FName(KeptNames[i], FNAME_Find).GetIndex())->Flags, KeptFlags[i]) << KeptNames[i];
    // Survivors keep the collection's mark and lose the unreachable one.
    EXPECT_EQ(InArray->GetFlags() & (OF_TagGarbage | OF_Unreachable), (DWORD)OF_TagGarbage);
    // The collector did not see this reference, so it did not clear it when the object was
    // deleted. It is set to null here, before anything can follow it.
    Holder->NativeOnly = nullptr;
    Holder->RemoveFromRoot();
}

TEST(GarbageCollection, NamesTaggedWhileRunningAreReported)
{
    // Named before the game runs: not reported yet (object names never are).
    const UBOOL WasRunning = GIsRunning;
    GIsRunning = 0;
    UGcHolder* Holder = (UGcHolder*)UObject::StaticConstructObject(UGcHolder::StaticClass(),
                                                                   UObject::GetTransientPackage());
    Holder->AddToRoot();
    Holder->Names.AddItem(FName("GcReportedWhileRunning"));
    // Raised only now: the name was made with the flag at 0 and is tagged for the first time while
    // it is 1, which is the case that gets reported.
    GIsRunning = 1;
    ::testing::internal::CaptureStdout();
    UObject::CollectGarbage(OF_Native);
    const std::string Output = ::testing::internal::GetCapturedStdout();
    GIsRunning = WasRunning;
    EXPECT_NE(Output.find("accessed name: GcReportedWhileRunning\n"), std::string::npos);
    Holder->RemoveFromRoot();
}

TEST(GarbageCollection, APropertyDeclaredSinceLinkingIsStillFollowed)
{
    UStruct* S = MakeStruct("GcLateStruct");
    AddProp<UObjectProperty>(S, "First");
    LinkStruct(S);
    // Declared natively after linking: the struct's chains are out of date
    // until it is linked again.
    new (S, FName("Second"), OF_Public)
        UObjectProperty(EC_CppProperty, (INT)sizeof(UObject*), (INT)sizeof(UObject*), "", 0, UObject::StaticClass());
    // The array stands in for an instance of the struct: First at offset 0, Second one pointer
    // further on.
    UObject* Values[2] = {MakeProps("GcLateFirst"), MakeProps("GcLateSecond")};
    for (UObject* Value : Values)
        Value->SetFlags(OF_Unreachable);

    FArchiveTagUsed Tagger;
    // Tagging clears OF_Unreachable on what it reaches. If only the chains built by linking were
    // followed, Second would be missed and keep its flag.
    S->SerializeBin(Tagger, (BYTE*)Values, 0);

    for (UObject* Value : Values)
        EXPECT_FALSE(Value->GetFlags() & OF_Unreachable) << Value->GetName();
}

TEST(GarbageCollection, ReferencesAreTaggedInPropertyOrderEveryElementIncluded)
{
    // One reference, a fixed array of two and a struct holding one, then one
    // more: tagged in property order, and the work list serialises the last
    // tagged first.
    UStruct* Pair = MakeStruct("GcOrderPair");
    AddProp<UIntProperty>(Pair, "Count");
    AddProp<UObjectProperty>(Pair, "Object");
    LinkStruct(Pair);
    UStruct* S = MakeStruct("GcOrderStruct");
    UProperty* First = AddProp<UObjectProperty>(S, "First");
    UProperty* Fixed = AddProp<UObjectProperty>(S, "Fixed", 2);
    UStructProperty* InPair = AddProp<UStructProperty>(S, "Pair");
    InPair->Struct = Pair;
    UProperty* Last = AddProp<UObjectProperty>(S, "Last");
    LinkStruct(S);
    std::vector<BYTE> Data(S->GetPropertiesSize());
    // Makes a recorder object and writes its pointer into the raw instance at the given offset.
    // The flags put it in the state a collection gives an object not yet reached.
    auto Hold = [&](INT Offset, const char* Name)
    {
        UObject* Object = UObject::StaticConstructObject(UGcRecorder::StaticClass(), UObject::GetTransientPackage(),
                                                         FName(Name));
        Object->SetFlags(OF_Unreachable | OF_TagGarbage);
        appMemcpy(Data.data() + Offset, &Object, sizeof(Object));
    };
    Hold(First->Offset, "GcOrderFirst");
    Hold(Fixed->Offset, "GcOrderFixed0");
    Hold(Fixed->Offset + Fixed->ElementSize, "GcOrderFixed1");
    // The pair's chain starts with Count, so the next property is Object; its offset counts from
    // the start of the pair, which itself lies at InPair's offset.
    Hold(InPair->Offset + Pair->PropertyChain->PropertyChainNext->Offset, "GcOrderInPair");
    Hold(Last->Offset, "GcOrderLast");

    GEvents.clear();
    FArchiveTagUsed Tagger;
    S->SerializeBin(Tagger, Data.data(), 0);
    // SerializeBin only queues what it tags; Drain serialises the queued objects, and that is what
    // fills GEvents.
    Tagger.Drain();

    // Tagged in the order First, Fixed0, Fixed1, InPair, Last and taken from the end of the list,
    // hence the reverse.
    const std::vector<std::string> Expected = {"GcOrderLast", "GcOrderInPair", "GcOrderFixed1", "GcOrderFixed0",
                                               "GcOrderFirst"};
    EXPECT_EQ(GEvents, Expected);
}

TEST(GarbageCollection, OverridesOfSerializeAreCalledAndObjectsWithoutOneAreTaggedWhole)
{
    // True when Serialize is not overridden, so the collector may tag the object from its
    // properties without the virtual call. A class with an override must read false, or references
    // such as Hidden would be missed.
    EXPECT_TRUE(UNativeProps::StaticClass()->SerializesAsObject);
    EXPECT_FALSE(UGcOwnSerialize::StaticClass()->SerializesAsObject);
    // Script classes take it from their native ancestor when bound.
    FScriptPackage OwnScript("GcOwnScriptPkg", "GcOwnScript", UGcOwnSerialize::StaticClass());
    OwnScript.Link();
    OwnScript.Class->Bind();
    FScriptPackage PlainScript("GcPlainScriptPkg", "GcPlainScript", UNativeProps::StaticClass());
    PlainScript.Link();
    PlainScript.Class->Bind();
    EXPECT_FALSE(OwnScript.Class->SerializesAsObject);
    EXPECT_TRUE(PlainScript.Class->SerializesAsObject);

    // Each rooted holder keeps what only its own Serialize tags.
    std::vector<std::pair<UObject*, INT>> Hidden;
    std::vector<UObject*> Roots;
    for (UClass* Class : {UGcOwnSerialize::StaticClass(), OwnScript.Class})
    {
        auto* Holder = (UGcOwnSerialize*)UObject::StaticConstructObject(Class, UObject::GetTransientPackage());
        Holder->AddToRoot();
        Roots.push_back(Holder);
        Holder->Hidden = MakeProps("GcHiddenByOverride");
        Hidden.push_back({Holder->Hidden, Holder->Hidden->GetIndex()});
    }
    // Tagged from inside an override, these grow the work list while the
    // collector drains it.
    auto* Many = (UGcOwnSerialize*)Roots[0];
    for (INT i = 0; i < 1000; i++)
    {
        char Name[32];
        appSnprintf(Name, sizeof(Name), "GcHiddenInBulk%d", i);
        UObject* Object = MakeProps(Name);
        Many->MoreHidden.AddItem(Object);
        Hidden.push_back({Object, Object->GetIndex()});
    }
    // An object of a script class without an override, in a package only it
    // holds, named by a name only it holds.
    UObject* Outer = UObject::StaticConstructObject(UPackage::StaticClass(), nullptr, FName("GcOnlyOuter"));
    // Plain is what ties these together: rooting it must keep its outer, its target, its class
    // with that class's package, and its name.
    UNativeProps* Plain = MakeProps("GcOnlyName", PlainScript.Class, Outer);
    Plain->AddToRoot();
    Roots.push_back(Plain);
    Plain->Target = MakeProps("GcOnlyTarget");
    OwnScript.Pkg->ClearFlags(OF_Standalone);
    PlainScript.Pkg->ClearFlags(OF_Standalone);
    OwnScript.Class->ClearFlags(OF_Standalone);
    PlainScript.Class->ClearFlags(OF_Standalone);
    const INT OuterIndex = Outer->GetIndex(), TargetIndex = Plain->Target->GetIndex();
    const INT ClassIndex = PlainScript.Class->GetIndex(), ClassPkgIndex = PlainScript.Pkg->GetIndex();

    UObject::CollectGarbage(OF_Native);
    for (auto& [Object, Index] : Hidden)
        EXPECT_TRUE(Alive(Object, Index));
    EXPECT_TRUE(Alive(Outer, OuterIndex));
    EXPECT_TRUE(Alive(Plain->Target, TargetIndex));
    EXPECT_TRUE(Alive(PlainScript.Class, ClassIndex));
    EXPECT_TRUE(Alive(PlainScript.Pkg, ClassPkgIndex));
    EXPECT_NE(FName("GcOnlyName", FNAME_Find), FName(NAME_None));
    // OF_SerializeRouted is set although Plain's class has no override, so an object tagged whole
    // passes the same routing check.
    EXPECT_EQ(Plain->GetFlags() & (OF_Unreachable | OF_SerializeRouted | OF_TagGarbage),
              (DWORD)(OF_SerializeRouted | OF_TagGarbage));

    // Unrooted, all of them go.
    for (UObject* Root : Roots)
        Root->RemoveFromRoot();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(UObject::GObjObjects(OuterIndex), nullptr);
    EXPECT_EQ(UObject::GObjObjects(ClassIndex), nullptr);
    EXPECT_EQ(FName("GcOnlyName", FNAME_Find), FName(NAME_None));
}

TEST(GarbageCollection, UnroutedSerializeIsFatal)
{
    UObject* Bad = UObject::StaticConstructObject(UNoSerialize::StaticClass(), UObject::GetTransientPackage(),
                                                  FName("GcUnrouted"));
    Bad->AddToRoot();
    // UNoSerialize's empty override never reaches UObject::Serialize, so the collector finds the
    // object unrouted and stops. The message gives the class without its prefix, then the object's
    // path.
    EXPECT_EQ(FatalMessage([] { UObject::CollectGarbage(OF_Native); }),
              "NoSerialize Transient.GcUnrouted failed to route Serialize");
    // Unrooted, it is no longer reached (and so not serialized) by later collections.
    Bad->RemoveFromRoot();
}

TEST(GarbageCollection, CleaningUpLoadersForbidsLinking)
{
    UObject::CleanUpLiners();
    EXPECT_EQ(UObject::GObjLoaders.Num(), 0);
    EXPECT_TRUE(UObject::GForbidLinkFlag);
    // Cleared by hand: left set, it would forbid linking to the tests that follow.
    UObject::GForbidLinkFlag = 0;
}

TEST(GarbageCollection, ThePackageRemapKeepsItsNames)
{
    // Nothing else refers to these names; the remap does as long as it lives.
    ASSERT_NE(UObject::GObjPackageRemap, nullptr);
    // A collection marks names afresh, so the remap has to report its names each time and not just
    // once.
    UObject::CollectGarbage(OF_Native);
    UObject::CollectGarbage(OF_Native);
    // Looked up with FNAME_Find first: the plain FName on the next line would add the name if it
    // were missing.
    EXPECT_NE(FName("OstralI", FNAME_Find), FName(NAME_None));
    EXPECT_EQ(UObject::GObjPackageRemap->FindRef(FName("OstralI")), FName("OstralShare"));
}
