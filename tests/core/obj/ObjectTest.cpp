/*
 * Exercises the object system through its live global state: the object table and its free slots,
 * name and path lookup, construction and rebuilding, the routing of virtual calls, class
 * registration and IsA. The tests build packages and objects with two small helpers, then check
 * pointers, flags and table indices. Fatal paths run inside FatalMessage, which hands back the
 * error text, or an empty text when nothing failed. Tables, names and registered classes last for
 * the whole process, so tests use their own package or object names and put back the global state
 * they disturb.
 */
#include <gtest/gtest.h>

#include "ObjTestSupport.h"
#include "core/XnLocalize.h"

namespace
{
// A null outer makes the package top-level, so its name can serve as the first part of a path such
// as FindEngine.FindActor.
UPackage* MakePackage(const char* Name)
{
    return new (nullptr, FName(Name)) UPackage;
}

// Passes no template, so the object starts from its class defaults. The result is a plain UObject
// pointer; callers that need a member such as Value cast it themselves.
UObject* Make(UClass* Class, UObject* Outer, const char* Name, DWORD Flags = 0)
{
    return UObject::StaticConstructObject(Class, Outer, FName(Name), Flags);
}
} // namespace

TEST(ObjectTable, GrowsBy8200SlotsOnceFullAndKeepsNewSlotsNull)
{
    TArray<UObject*>& Table = UObject::GObjObjects;
    // The table starts with 32768 slots (earlier tests of this process may
    // have grown it already, by whole steps).
    const INT Full = Table.Capacity;
    // Growth goes by whole steps, so the excess over 32768 must divide by 8200: a table grown once
    // has 40968 slots and leaves 0.
    EXPECT_EQ((Full - 32768) % 8200, 0) << Full;
    // Take every free slot away, then fill the table to its capacity.
    TArray<INT> Saved = UObject::GObjAvailable;
    // A new object takes a free slot before it extends the table. With the list emptied it has to
    // be appended at the end, which is what forces the growth.
    UObject::GObjAvailable.Empty();
    const INT Before = Table.Num();
    // Null entries bring the count up to the capacity without exceeding it. From a fresh table of
    // 32768 slots, the next object then gets index 32768 and the capacity becomes 40968.
    Table.AddZeroed(Table.Capacity - Table.Num());
    UObject* Obj = Make(UTestObj::StaticClass(), UObject::GetTransientPackage(), "Grower");
    EXPECT_EQ(Obj->GetIndex(), Full);
    EXPECT_EQ(Table.Capacity, Full + 8200);
    EXPECT_EQ(Table.Num(), Full + 1);
    // These slots lie past the counted elements, so they are read through the raw data pointer.
    for (INT i = Table.Num(); i < Table.Capacity; i++)
        ASSERT_EQ(((UObject**)Table.GetData())[i], nullptr);
    // The filler slots become free slots again.
    for (INT i = Before; i < Full; i++)
        UObject::GObjAvailable.AddItem(i);
    // The saved slots go on top of the filler slots. Free slots are taken from the end of the
    // list, so later objects use the old low slots first.
    for (INT Slot : Saved)
        UObject::GObjAvailable.AddItem(Slot);
    delete Obj; // made again under its name, it would take this slot
}

TEST(ObjectTable, FreedSlotsAreReusedLastInFirstOut)
{
    UObject* Pkg = MakePackage("SlotPkg");
    UObject* A = Make(UTestObj::StaticClass(), Pkg, "A");
    UObject* B = Make(UTestObj::StaticClass(), Pkg, "B");
    const INT SlotA = A->GetIndex(), SlotB = B->GetIndex();
    // The order of the two deletes decides the result: the free list ends with SlotA, then SlotB,
    // so C takes SlotB and D takes SlotA.
    delete A;
    delete B;
    EXPECT_EQ(UObject::GObjObjects(SlotA), nullptr);
    UObject* C = Make(UTestObj::StaticClass(), Pkg, "C");
    UObject* D = Make(UTestObj::StaticClass(), Pkg, "D");
    EXPECT_EQ(C->GetIndex(), SlotB);
    EXPECT_EQ(D->GetIndex(), SlotA);
    EXPECT_TRUE(C->IsValid());
    // Deleting an object removes it from name lookup too. A is not found although its old slot is
    // in use again, now by D.
    EXPECT_EQ(UObject::StaticFindObject(nullptr, Pkg, "A"), nullptr);
    delete C;
    delete D;
}

TEST(ObjectNames, UniqueNameSkipsTakenNumbersAndKeepsCounting)
{
    UObject* Pkg = MakePackage("LightPkg");
    // The class name is Light12, but its trailing digits are not part of the stem: generated names
    // read Light1 and Light2, not Light121.
    UClass* Light = ULight12::StaticClass();
    UObject* Light0 = Make(Light, Pkg, "Light0");
    // The counter belongs to the class and lasts across tests, so it is set to a known start. From
    // 0, the number 0 is taken by Light0, 1 is free and returned, and 2 is kept as the next number
    // to try.
    Light->UniqueCounter = 0;
    // This call makes a name but no object. The counter still moves on, which is why the unnamed
    // object below becomes Light2 although nothing is called Light1.
    EXPECT_STREQ(*UObject::MakeUniqueObjectName(Pkg, Light), "Light1");
    EXPECT_EQ(Light->UniqueCounter, 2);
    // Unnamed objects take the next free number.
    UObject* Unnamed = UObject::StaticConstructObject(Light, Pkg);
    EXPECT_STREQ(Unnamed->GetName(), "Light2");
    delete Unnamed; // the names are free again
    delete Light0;
}

TEST(ObjectNames, TextForms)
{
    FName Assigned;
    // A single underscore turns into a space and a double one into a single underscore, so A__B_C
    // reads back as A_B C.
    appAssignName(Assigned, "A__B_C");
    EXPECT_STREQ(*Assigned, "A_B C");
    appAssignName(Assigned, "CrouchSprayFireMicroOver__b");
    EXPECT_STREQ(*Assigned, "CrouchSprayFireMicroOver_b");
    // The one underscore sits at index 10 of a 300-character text. Checking just the position of
    // the space keeps the result independent of how much of the long text the name holds.
    std::string Long(300, 'x');
    Long[10] = '_';
    appAssignName(Assigned, Long.c_str());
    EXPECT_EQ(std::string(*Assigned).find(' '), 10u);

    EXPECT_STREQ(GetFullNameSafe(nullptr), "None");
    EXPECT_STREQ(UObject::StaticClass()->GetFullName(), "Class Core.Object");
    EXPECT_STREQ(UObject::StaticClass()->GetPathName(), "Core.Object");
    UObject* Pkg = MakePackage("PathPkg");
    UObject* Obj = Make(UTestObj::StaticClass(), Pkg, "Leaf");
    // The argument is the outer at which the path stops. Stopping at the object itself leaves
    // nothing to print, hence None; stopping at its package leaves just Leaf.
    EXPECT_STREQ(Obj->GetPathName(Obj), "None");
    EXPECT_STREQ(Obj->GetPathName(Pkg), "Leaf");
    // A full name is the class name, a space and the path. The class name goes without its C++
    // prefix: TestObj, not UTestObj.
    EXPECT_STREQ(Obj->GetFullName(), "TestObj PathPkg.Leaf");
}

TEST(ObjectFind, OuterRules)
{
    // Two packages each hold an object named FindActor, so a lookup shows by its result which rule
    // picked the package.
    UObject* EnginePkg = MakePackage("FindEngine");
    UObject* OtherPkg = MakePackage("FindOther");
    UObject* InEngine = Make(UTestObj::StaticClass(), EnginePkg, "FindActor");
    UObject* InOther = Make(UTestObj::StaticClass(), OtherPkg, "FindActor");
    // Any package: the package part is not compared; the newest comes first.
    EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "FindEngine.FindActor"), InOther);
    // With a null outer the first part of the path selects the package, so the text that gave
    // InOther under ANY_PACKAGE gives InEngine here.
    EXPECT_EQ(UObject::StaticFindObject(nullptr, nullptr, "FindEngine.FindActor"), InEngine);
    EXPECT_EQ(UObject::StaticFindObject(nullptr, nullptr, "FindOther.FindActor"), InOther);
    // Without a package part, a null outer matches top-level objects, and neither FindActor is
    // one.
    EXPECT_EQ(UObject::StaticFindObject(nullptr, nullptr, "FindActor"), nullptr);
    // Class filters: exact or by IsA.
    EXPECT_EQ(UObject::StaticFindObject(UTestSub::StaticClass(), EnginePkg, "FindActor"), nullptr);
    EXPECT_EQ(UObject::StaticFindObject(UObject::StaticClass(), EnginePkg, "FindActor"), InEngine);
    // The last argument asks for the exact class. The object is a UTestObj, so the filter UObject
    // accepts it through IsA above but not here.
    EXPECT_EQ(UObject::StaticFindObject(UObject::StaticClass(), EnginePkg, "FindActor", 1), nullptr);
    EXPECT_EQ(UObject::StaticFindObjectByName(nullptr, FName("FindOther"), FName("FindActor")), InOther);

    // An unknown last part finds nothing and adds no name.
    const INT Names = FName::Names.Num();
    EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "FindEngine.NoSuchNameAnywhere"), nullptr);
    // A lookup that registered the text would raise this count. The check has force just as long
    // as no other code in the process has registered that name.
    EXPECT_EQ(FName::Names.Num(), Names);

    const std::string Message = FatalMessage(
        [] { UObject::StaticFindObjectChecked(UTestObj::StaticClass(), ANY_PACKAGE, "NoSuchObject"); });
    // ANY_PACKAGE is a marker and not a real object, so the message prints it as Any.
    EXPECT_EQ(Message, "Failed to find object 'TestObj Any.NoSuchObject'");
}

TEST(ObjectFind, RootSet)
{
    UObject* Obj = Make(UTestObj::StaticClass(), UObject::GetTransientPackage(), "Rooted");
    // Adding twice stores two entries, which the removal count of 2 shows.
    Obj->AddToRoot();
    Obj->AddToRoot();
    EXPECT_EQ(UObject::GObjRoot.RemoveItem(Obj) + 0, 2);
    Obj->AddToRoot();
    Obj->AddToRoot();
    // One call removes both entries. Root membership is therefore not a reference count: a second
    // holder that also added the object loses its hold here.
    Obj->RemoveFromRoot();
    EXPECT_FALSE(UObject::GObjRoot.ContainsItem(Obj));
}

// A request that matches an existing object in name, outer and class reuses its memory and slot,
// so old pointers stay valid but see a fresh object.
TEST(ObjectCreation, SameNameOuterAndClassIsRebuiltInPlace)
{
    UObject* Pkg = MakePackage("ReplacePkg");
    UTestObj* Old = (UTestObj*)Make(UTestObj::StaticClass(), Pkg, "Same", OF_Native | OF_Marked | OF_Public);
    Old->Value = 7;
    const INT Slot = Old->GetIndex();
    UObject* New = Make(UTestObj::StaticClass(), Pkg, "Same", OF_Transactional);
    EXPECT_EQ(New, Old);
    EXPECT_EQ(New->GetIndex(), Slot);
    // OF_Native and OF_Marked survive the rebuild and the newly requested OF_Transactional is
    // added. OF_Public was set on the old object but not asked for again, so it is gone.
    EXPECT_EQ(New->GetFlags(), (DWORD)(OF_Native | OF_Marked | OF_Transactional));
    // The earlier 7 must not show through: the reused memory is set back to the class defaults.
    EXPECT_EQ(((UTestObj*)New)->Value, 0);

    // An unrelated class makes a second object of that name.
    UObject* Other = Make(UTestOther::StaticClass(), Pkg, "Same");
    EXPECT_NE(Other, Old);
    // A subclass under the name asked for with its base class is refused.
    Make(UTestSub::StaticClass(), Pkg, "SubName");
    // The object found is a TestSub, which is also a TestObj, so it counts as a match for the
    // name. Its exact class differs, so it cannot be rebuilt in place and the request is fatal.
    const std::string Message = FatalMessage([&] { Make(UTestObj::StaticClass(), Pkg, "SubName"); });
    EXPECT_EQ(Message, "Can't replace TestSub ReplacePkg.SubName with TestObj");
    // The text above is this localised format with the old object's full name and the requested
    // class name filled in.
    EXPECT_STREQ(LocalizeError("NoReplace", "Engine"), "Can't replace %s with %s");
}

TEST(ObjectCreation, AllocationErrorsGoToTheCallersDevice)
{
    // Each row breaks one precondition: a class is given, the class is not abstract, an ordinary
    // object has an outer, and the outer is of the type the class must live within.
    struct Case
    {
        UClass* Class;
        UObject* Outer;
        const char* Expected;
    };
    UObject* Transient = UObject::GetTransientPackage();
    const Case Cases[] = {
        {nullptr, Transient, "Empty class for object Bad"},
        {UTestAbstract::StaticClass(), Transient, "Can't create object Bad: class TestAbstract is abstract"},
        {UTestObj::StaticClass(), nullptr, "Objects of class TestObj must be in a package: Bad"},
        {UTestWithin::StaticClass(), Transient, "Object TestWithin Bad created in Package instead of TestObj"},
    };
    for (const Case& C : Cases)
    {
        // Each case gets its own device, so its text holds the message of that case alone.
        FStringOutputDevice Out;
        // With a device passed in, the failure is a null result plus a message, not a fatal error,
        // so no FatalMessage wrapper is needed.
        EXPECT_EQ(UObject::StaticAllocateObject(C.Class, C.Outer, FName("Bad"), 0, nullptr, &Out), nullptr);
        EXPECT_STREQ(*Out, C.Expected);
    }
    // The positive side of the last row: the same class is accepted once its outer is a UTestObj.
    UObject* Host = Make(UTestObj::StaticClass(), Transient, "WithinHost");
    EXPECT_NE(Make(UTestWithin::StaticClass(), Host, "Inside"), nullptr);
}

TEST(ObjectCreation, AClassSmallerThanItsNativeObjectBuildsNothing)
{
    // A script class below a native one whose layout (a damaged package's)
    // ends before the native object its constructor builds.
    UPackage* Pkg = MakePackage("ShortPkg");
    UClass* Short = (UClass*)Make(UClass::StaticClass(), Pkg, "Short");
    Short->SuperField = UTestObj::StaticClass();
    // Bind takes over the constructor and the size it needs from the superclass. The class thus
    // runs native code that it did not declare itself.
    Short->Bind();
    ASSERT_EQ(Short->ClassConstructor, UTestObj::StaticClass()->ClassConstructor);
    EXPECT_EQ(Short->ConstructorSize, XN_NATIVE_DATA_SIZE(UTestObj));
    // This leaves room for a bare UObject but not for the Value member of UTestObj, so running the
    // constructor would write past the end of the object.
    Short->PropertiesSize = (INT)sizeof(UObject);
    const std::string Expected = "Class ShortPkg.Short: properties size " + std::to_string(sizeof(UObject)) +
                                 " is smaller than the " + std::to_string(XN_NATIVE_DATA_SIZE(UTestObj)) +
                                 " bytes of its native object; package ShortPkg is damaged";
    // Both routes to the constructor are tried, object creation here and default-object setup
    // below, and both must give the same message.
    EXPECT_EQ(FatalMessage([&] { Make(Short, Pkg, "Object"); }), Expected);
    TArray<BYTE> Block;
    Block.AddZeroed(Short->PropertiesSize);
    // The block is exactly as large as the class claims, so the size has to be refused before the
    // native constructor touches it.
    EXPECT_EQ(FatalMessage([&] { UObject::InitClassDefaultObject(Block.GetTypedData(), Short, 0); }), Expected);
    // Holding the native object is enough.
    Short->PropertiesSize = XN_NATIVE_DATA_SIZE(UTestObj);
    // The limit is inclusive: a size equal to what the constructor needs passes.
    EXPECT_NE(Make(Short, Pkg, "Whole"), nullptr);
}

TEST(ObjectCreation, FlagsDefaultsAndTemplates)
{
    UObject* Transient = UObject::GetTransientPackage();
    // No flags are passed in. OF_Transient on the object comes from CLASS_Transient on its class.
    EXPECT_TRUE(Make(UTestTransient::StaticClass(), Transient, "T")->GetFlags() & OF_Transient);

    UTestObj* Plain = (UTestObj*)Make(UTestObj::StaticClass(), Transient, "Plain");
    // The constructor of UTestObj leaves Value alone, so this zero comes from the defaults laid
    // down before it runs.
    EXPECT_EQ(Plain->Value, 0);
    Plain->Value = 42;
    // With a template, member values come from Plain, while the name and outer still come from the
    // arguments.
    UTestObj* Copy = (UTestObj*)UObject::StaticConstructObject(UTestObj::StaticClass(), Transient, FName("Copy"), 0,
                                                                Plain);
    EXPECT_EQ(Copy->Value, 42);
    EXPECT_STREQ(Copy->GetName(), "Copy");
}

TEST(ObjectProtocols, DestroyAndPostLoadRouting)
{
    UObject* Transient = UObject::GetTransientPackage();
    UObject* Obj = Make(UTestObj::StaticClass(), Transient, "Routed");
    // The first call reports that it did the work and leaves OF_DestroyRouted behind. The second
    // call sees the flag and returns false, so an object is not destroyed twice.
    EXPECT_TRUE(Obj->ConditionalDestroy());
    EXPECT_TRUE(Obj->GetFlags() & OF_DestroyRouted);
    EXPECT_FALSE(Obj->ConditionalDestroy());

    UObject* Bad = Make(UTestNoRoute::StaticClass(), Transient, "Unrouted");
    // The override in UTestNoRoute is empty, so the base version that records the routing does not
    // run. The caller notices this after the virtual call returns.
    EXPECT_EQ(FatalMessage([&] { Bad->ConditionalDestroy(); }),
              "TestNoRoute Transient.Unrouted failed to route Destroy");
    // PostLoad is due just while this flag is set, so the test has to raise it first.
    Bad->SetFlags(OF_NeedPostLoad);
    EXPECT_EQ(FatalMessage([&] { Bad->ConditionalPostLoad(); }),
              "TestNoRoute Transient.Unrouted failed to route PostLoad");
    // The flag is dropped even though the routing failed. A repeated call therefore does nothing,
    // which the empty message below confirms.
    EXPECT_FALSE(Bad->GetFlags() & OF_NeedPostLoad);
    // A second PostLoad is not due.
    EXPECT_EQ(FatalMessage([&] { Bad->ConditionalPostLoad(); }), "");
    delete Bad;
}

TEST(ObjectProtocols, SerializingAStackWithoutFrameCreatesIt)
{
    UObject* Obj = Make(UTestObj::StaticClass(), UObject::GetTransientPackage(), "Stacked");
    Obj->SetFlags(OF_HasStack);
    ASSERT_EQ(Obj->GetStateFrame(), nullptr);
    FArchive Walker; // neither loads nor saves
    // The object claims a stack by its flag but has no frame. Serialising settles the mismatch by
    // building one, with the object's class as its node and all 64 probe bits set.
    Obj->Serialize(Walker);
    ASSERT_NE(Obj->GetStateFrame(), nullptr);
    EXPECT_EQ(Obj->GetStateFrame()->Node, Obj->GetClass());
    EXPECT_EQ(Obj->GetStateFrame()->ProbeMask, ~(QWORD)0);
    EXPECT_TRUE(Obj->GetFlags() & OF_SerializeRouted);
    // The flag decides, not the pointer: once it is cleared, the next Serialize removes the
    // existing frame.
    Obj->ClearFlags(OF_HasStack);
    Obj->Serialize(Walker);
    EXPECT_EQ(Obj->GetStateFrame(), nullptr);
}

TEST(ObjectProtocols, FunctionLookupNeedsScripting)
{
    UObject* Obj = Make(UTestObj::StaticClass(), UObject::GetTransientPackage(), "NoScript");
    // This switch is global. While it is 0 a missing function is a quiet null; while it is 1 the
    // same lookup is fatal. The test leaves it at 0 for those that follow.
    GIsScriptable = 0;
    EXPECT_EQ(Obj->FindFunctionChecked(FName("Anything")), nullptr);
    GIsScriptable = 1;
    EXPECT_EQ(FatalMessage([&] { Obj->FindFunctionChecked(FName("Anything")); }),
              "Failed to find function Anything in TestObj Transient.NoScript");
    GIsScriptable = 0;
}

TEST(ClassRegistration, SuperclassesFirstAndInheritedStaticConstructorsRunOnce)
{
    // Queued before the object system started, registered by it.
    UClass* Queued = UTestQueued::StaticClass();
    // A table index other than INDEX_NONE shows that the class record has been registered as an
    // object.
    EXPECT_NE(Queued->GetIndex(), INDEX_NONE);
    EXPECT_NE(UTestMid::StaticClass()->GetIndex(), INDEX_NONE);
    EXPECT_EQ(Queued->GetOuter()->GetFName(), FName("TestPkg"));
    EXPECT_EQ(Queued->ClassFlags & CLASS_RegisterAdds, (DWORD)CLASS_RegisterAdds);

    // Built now: the record registers at once, its superclass before it.
    UClass* Deep = UTestDeep::StaticClass();
    EXPECT_NE(Deep->GetIndex(), INDEX_NONE);
    EXPECT_EQ(Deep->GetSuperClass(), UTestMid::StaticClass());
    EXPECT_EQ(Deep->GetDefaultObject()->GetClass(), Deep);
    // UTestDeep inherits the static constructor of UTestMid, and its registration must not run it
    // again, so the list stays at two names. TestMid stands first because a superclass registers
    // before the classes derived from it.
    ASSERT_EQ(GStaticConstructed.size(), 2u);
    EXPECT_EQ(GStaticConstructed[0], "TestMid");
    EXPECT_EQ(GStaticConstructed[1], "TestQueued");
}

TEST(ClassRegistration, CoreRecords)
{
    UClass* Class = UClass::StaticClass();
    // The chain of classes closes here: the record that describes classes is itself an instance of
    // UClass.
    EXPECT_EQ(Class->GetClass(), Class);
    EXPECT_EQ(Class->WithinClass, UPackage::StaticClass());
    EXPECT_EQ(UObject::StaticClass()->WithinClass, UObject::StaticClass());
    EXPECT_EQ(UObject::StaticClass()->GetSuperClass(), nullptr);
    EXPECT_EQ(UFunction::StaticClass()->WithinClass, UState::StaticClass());
    EXPECT_EQ(UObject::StaticClass()->ConfigName, FName("System"));
    EXPECT_EQ(Class->GetFlags() & 0x04084004u, 0x04084004u);
    // State and function kinds are inherited by the class records below them.
    EXPECT_TRUE(Class->ClassFlags & CLASS_IsAUState);
    EXPECT_TRUE(UProperty::StaticClass()->ClassFlags & CLASS_Abstract);
    EXPECT_TRUE(UBoolProperty::StaticClass()->ClassFlags & CLASS_IsAUProperty);
    EXPECT_NE(UDelegateProperty::StaticClass()->GetIndex(), INDEX_NONE);

    UObject* Transient = UObject::GetTransientPackage();
    ASSERT_NE(Transient, nullptr);
    EXPECT_STREQ(Transient->GetName(), "Transient");
    EXPECT_EQ(Transient->GetOuter(), nullptr);
    // The package has no outer and nothing else in this test refers to it. The root set is what
    // keeps it alive through garbage collection.
    EXPECT_TRUE(UObject::GObjRoot.ContainsItem(Transient));
}

TEST(ClassTypes, IsACastAndNativeNames)
{
    UObject* Obj = Make(UTestSub::StaticClass(), UObject::GetTransientPackage(), "Typed");
    // A null class counts as no restriction, so the answer is true. Casting a null object, in
    // contrast, simply gives null.
    EXPECT_TRUE(Obj->IsA(nullptr));
    EXPECT_TRUE(Obj->IsA(UTestObj::StaticClass()));
    EXPECT_FALSE(Obj->IsA(UTestOther::StaticClass()));
    EXPECT_EQ(Cast<UTestObj>(nullptr), nullptr);
    EXPECT_EQ(Cast<UTestObj>(Obj), Obj);
    EXPECT_EQ(Cast<UTestSub>(Obj), Obj);
    EXPECT_EQ(Cast<UTestOther>(Obj), nullptr);
    // Cast answers a mismatch with null; CastChecked treats the same mismatch as fatal.
    EXPECT_EQ(FatalMessage([&] { CastChecked<UTestOther>(Obj); }),
              "Cast of TestSub Transient.Typed to TestOther failed");

    // The prefix comes from the ancestry: A for classes derived from AActor and U for the others
    // tried here.
    EXPECT_STREQ(ATestPawn::StaticClass()->GetNameCPP(), "ATestPawn");
    EXPECT_STREQ(UTestSub::StaticClass()->GetNameCPP(), "UTestSub");
    // The qualified call bypasses the virtual override and gets the plain struct form, which puts
    // F in front of the name Struct.
    EXPECT_STREQ(UStruct::StaticClass()->UStruct::GetNameCPP(), "FStruct");
}

TEST(ClassTypes, IsACacheForgetsAReplacedClass)
{
    UObject* Pkg = MakePackage("CachePkg");
    UClass* Dyn = (UClass*)Make(UClass::StaticClass(), Pkg, "Dyn");
    Dyn->SuperField = UTestObj::StaticClass();
    Dyn->PropertiesSize = sizeof(UTestObj);
    // Allocation is enough here, because IsA looks at the class of the object; no constructor
    // needs to run.
    UObject* Before = UObject::StaticAllocateObject(Dyn, Pkg, FName("BeforeObj"));
    EXPECT_TRUE(Before->IsA(UTestObj::StaticClass()));

    // The same record memory now describes a class without that super.
    UClass* Again = (UClass*)Make(UClass::StaticClass(), Pkg, "Dyn");
    // Name, outer and class are the same, so the record is rebuilt at the same address. An IsA
    // answer remembered under that address would now be wrong, and the test has meaning just if
    // the two pointers are equal.
    ASSERT_EQ(Again, Dyn);
    Again->PropertiesSize = sizeof(UObject);
    UObject* After = UObject::StaticAllocateObject(Again, Pkg, FName("AfterObj"));
    // The rebuild cleared SuperField, so UTestObj is no longer an ancestor. A stale cached answer
    // would still say true.
    EXPECT_FALSE(After->IsA(UTestObj::StaticClass()));
}
