/*
 * Exercises the reflection layer: property offsets and defaults of a native class, parameter
 * layout of functions, function lookup through states, and the stored forms of objects, structs
 * and classes. Types are put together by hand from properties, functions and super links, and are
 * linked before a test relies on their offsets or lookups. Round trips write into an FNameWriter
 * and hand its Bytes to an FNameReader, whose ErrorFlag shows whether reading failed. UNativeProps
 * is shared: several tests create their functions, states or properties inside its class object,
 * under names that differ from test to test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ObjTestSupport.h"
#include "tests/fixtures/NameArchive.h"
#include "tests/fixtures/StructFixture.h"

TEST(NativeClass, RegistrationKeepsNativeOffsetsAndDefaults)
{
    UClass* Class = UNativeProps::StaticClass();
    struct Case
    {
        const char* Name;
        INT Offset;
    };
    // The expected offsets come from the compiler's own layout, so a registered offset that drifts
    // from the real member shows up under that member's name.
    const Case Cases[] = {
        {"Count", STRUCT_OFFSET(UNativeProps, Count)},   {"Scale", STRUCT_OFFSET(UNativeProps, Scale)},
        {"bActive", STRUCT_OFFSET(UNativeProps, bActive)}, {"Label", STRUCT_OFFSET(UNativeProps, Label)},
        {"Target", STRUCT_OFFSET(UNativeProps, Target)}, {"Values", STRUCT_OFFSET(UNativeProps, Values)},
    };
    // Native declarations are listed in the reverse of their order.
    ASSERT_NE(Class->Children, nullptr);
    // The head of the list is therefore the property declared last.
    EXPECT_STREQ(Class->Children->GetName(), "Values");
    for (const Case& C : Cases)
    {
        UProperty* P = FindObject<UProperty>(Class, C.Name);
        ASSERT_NE(P, nullptr) << C.Name;
        EXPECT_EQ(P->Offset, C.Offset) << C.Name;
    }
    EXPECT_EQ(Class->GetPropertiesSize(), (INT)sizeof(UNativeProps));
    UArrayProperty* Values = FindObject<UArrayProperty>(Class, "Values");
    ASSERT_NE(Values->Inner, nullptr);

    // Objects start from deep copies of the defaults.
    UNativeProps* A = (UNativeProps*)UObject::StaticConstructObject(Class, UObject::GetTransientPackage());
    UNativeProps* B = (UNativeProps*)UObject::StaticConstructObject(Class, UObject::GetTransientPackage());
    EXPECT_EQ(A->Count, 5);
    EXPECT_STREQ(*A->Label, "Hello");
    // Equal pointers would mean two objects own one string buffer, so that changing or destroying
    // one would damage the other. The next check rules out the same sharing with the default
    // object.
    EXPECT_NE(A->Label.GetData(), B->Label.GetData());
    EXPECT_NE(A->Label.GetData(), ((UNativeProps*)Class->GetDefaultObject())->Label.GetData());

    // Saved against its defaults, only what differs is stored.
    FNameWriter Same;
    A->Serialize(Same);
    // With nothing changed since construction, the whole object comes to a single byte.
    EXPECT_EQ(Same.Bytes.Num(), 1);
    A->Count = 9;
    A->Label = "Changed";
    A->Values.AddItem(3);
    FNameWriter Changed;
    A->Serialize(Changed);
    FNameReader In(Changed.Bytes);
    // B still holds the defaults here, so a Count of 9 instead of 5 can only have come from the
    // archive.
    B->Serialize(In);
    EXPECT_FALSE(In.ErrorFlag);
    EXPECT_EQ(B->Count, 9);
    EXPECT_STREQ(*B->Label, "Changed");
    ASSERT_EQ(B->Values.Num(), 1);
    EXPECT_EQ(B->Values(0), 3);
    delete A;
    delete B;
}

TEST(NativeClass, APropertyLargerThanItsMemberIsFatal)
{
    // The first use builds the class and checks it; a repeated test checks the
    // class built then.
    const std::string Message = FatalMessage([] { UBadNative::StaticClass()->CheckNativeLayout(); });
    EXPECT_NE(Message.find("Native property IntProperty TestPkg.BadNative.Small does not match its member"),
              std::string::npos)
        << Message;
}

TEST(Functions, ParametersComeFirstAndBooleansTakeWordsOfTheirOwn)
{
    UClass* Owner = UNativeProps::StaticClass();
    UFunction* F = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Owner, FName("Compute"));
    AddProp<UIntProperty>(F, "A")->PropertyFlags = PF_Parm;
    AddProp<UBoolProperty>(F, "B")->PropertyFlags = PF_Parm;
    AddProp<UBoolProperty>(F, "C")->PropertyFlags = PF_Parm;
    UIntProperty* Ret = AddProp<UIntProperty>(F, "ReturnValue");
    Ret->PropertyFlags = PF_Parm | PF_ReturnParm;
    // Without PF_Parm this is a plain local: it stays out of the count of 4 (A, B, C and
    // ReturnValue) and out of the parameter size, which ends with the 4 bytes of ReturnValue.
    AddProp<UIntProperty>(F, "Local");
    // Linking comes first because CountParameters reports sizes and offsets that depend on the
    // layout.
    LinkStruct(F);
    F->CountParameters();
    EXPECT_EQ(F->ParameterCount, 4);
    EXPECT_EQ(F->ParameterSize, Ret->Offset + 4);
    EXPECT_EQ(F->ReturnValueOffset, Ret->Offset);
    // A takes bytes 0 to 3 and B takes 4 to 7, so C starts at 8. Were the two booleans packed into
    // one word, C would share offset 4 with B.
    EXPECT_EQ(Cast<UBoolProperty>(FindObject<UProperty>(F, "C"))->Offset, 8);

    UFunction* NoReturn = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Owner, FName("Act"));
    AddProp<UIntProperty>(NoReturn, "X")->PropertyFlags = PF_Parm;
    LinkStruct(NoReturn);
    NoReturn->CountParameters();
    // Zero could not mark a missing return value, since it is a valid offset: X itself lies there.
    EXPECT_EQ(NoReturn->ReturnValueOffset, 0xFFFF);
}

TEST(States, OwnFunctionsHideInheritedOnes)
{
    UClass* Owner = UNativeProps::StaticClass();
    UState* Parent = (UState*)UObject::StaticConstructObject(UState::StaticClass(), Owner, FName("Idle"));
    UState* Child = (UState*)UObject::StaticConstructObject(UState::StaticClass(), Owner, FName("Alert"));
    Child->SuperField = Parent;
    UFunction* ParentFire = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Parent, FName("Fire"));
    UFunction* ChildFire = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Child, FName("Fire"));
    UFunction* Reload = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Parent, FName("Reload"));
    // The field lists are chained by hand: Parent holds Fire and then Reload, Child only its own
    // Fire. Linking follows, once the lists and the super link are in place.
    Parent->Children = ParentFire;
    ParentFire->Next = Reload;
    Child->Children = ChildFire;
    LinkStruct(Parent);
    LinkStruct(Child);
    EXPECT_EQ(Parent->FindHashedField(FName("Fire")), ParentFire);
    EXPECT_EQ(Child->FindHashedField(FName("Fire")), ChildFire);
    // Child has no Reload of its own, so the lookup has to go on to Parent.
    EXPECT_EQ(Child->FindHashedField(FName("Reload")), Reload);

    UObject* Obj = UObject::StaticConstructObject(Owner, UObject::GetTransientPackage());
    // The state frame has to exist before StateNode can be set on it. Setting the node directly
    // puts the object in Child without running any state code.
    Obj->InitExecution();
    Obj->GetStateFrame()->StateNode = Child;
    EXPECT_EQ(Obj->FindFunction(FName("Fire")), ChildFire);
    // With 1 as the second argument the current state's functions are left out, and the class has
    // no Fire of its own.
    EXPECT_EQ(Obj->FindFunction(FName("Fire"), 1), nullptr);
    // The name does exist, but as a function, and a state lookup must not return it.
    EXPECT_EQ(Obj->FindState(FName("Fire")), nullptr);
}

TEST(BinaryForm, ReadLimitLeavesLaterElements)
{
    UStruct* S = MakeStruct("BinaryLimit");
    AddProp<UIntProperty>(S, "Values", 3);
    LinkStruct(S);
    const INT Stored[3] = {1, 2, 3};
    FNameWriter Out;
    S->SerializeBin(Out, (BYTE*)Stored, 0);
    // Three INTs of 4 bytes each make 12, so the binary form adds no tags or header.
    EXPECT_EQ(Out.Bytes.Num(), 12);

    // Limited starts out as sevens so that elements the read leaves alone can be told from those
    // it fills.
    INT All[3] = {0, 0, 0}, Limited[3] = {7, 7, 7};
    FNameReader ReadAll(Out.Bytes);
    S->SerializeBin(ReadAll, (BYTE*)All, 0);
    FNameReader ReadSome(Out.Bytes);
    // The last argument is a limit in bytes, and 0 above means no limit. Four bytes cover element
    // 0 only; elements 1 and 2, at offsets 4 and 8, keep their 7.
    S->SerializeBin(ReadSome, (BYTE*)Limited, 4);
    EXPECT_EQ(All[2], 3);
    EXPECT_EQ(Limited[0], 1);
    EXPECT_EQ(Limited[1], 7);
    EXPECT_EQ(Limited[2], 7);
}

TEST(ClassForm, LoadedDependenciesAreDroppedAndNoneAreSaved)
{
    UClass* Class = (UClass*)UObject::StaticConstructObject(UClass::StaticClass(), UObject::GetTransientPackage(),
                                                            FName("StoredClass"));
    Class->SuperField = UObject::StaticClass();
    FArchive Walker;
    Class->Link(Walker, 1);
    // Gives the saved class a dependency, so that the empty list after loading means something.
    Class->Dependencies.AddItem(FDependency{UObject::StaticClass(), 1, 2});
    FNameWriter Out;
    Class->Serialize(Out);

    UClass* Loaded = (UClass*)UObject::StaticConstructObject(UClass::StaticClass(), UObject::GetTransientPackage(),
                                                             FName("LoadedClass"));
    FNameReader In(Out.Bytes);
    Loaded->Serialize(In);
    EXPECT_FALSE(In.ErrorFlag);
    // The reader must end exactly where the writer stopped; a field handled on one side only would
    // shift this position.
    EXPECT_EQ(In.Offset, Out.Bytes.Num());
    EXPECT_EQ(Loaded->Dependencies.Num(), 0);
    EXPECT_EQ(Loaded->GetSuperClass(), UObject::StaticClass());
    // The class adds no properties, so its size and its defaults block are both exactly those of
    // UObject.
    EXPECT_EQ(Loaded->GetPropertiesSize(), (INT)sizeof(UObject));
    EXPECT_EQ(Loaded->Defaults.Num(), (INT)sizeof(UObject));
}

// A class whose load stopped before its defaults has no defaults block: the
// collector's walk passes over it instead of reading its super's properties
// at no address.
TEST(ClassForm, AClassWithoutDefaultsIsWalkedWithoutThem)
{
    UClass* Class = (UClass*)UObject::StaticConstructObject(UClass::StaticClass(), UObject::GetTransientPackage(),
                                                            FName("CutShortClass"));
    Class->SuperField = UNativeProps::StaticClass();
    ASSERT_EQ(Class->Defaults.Num(), 0);
    FArchive Walker;
    Class->Serialize(Walker);
    EXPECT_FALSE(Walker.ErrorFlag);
    // The class is not deleted here, so its borrowed link to the super is undone before the test
    // ends.
    Class->SuperField = nullptr;
}

TEST(ClassForm, AnArrayRefusedForItsMissingElementStillFreesItsStorage)
{
    // A damaged package's array property without its element: refused at
    // load, then torn down with its class; its value frees its storage only.
    UArrayProperty* Array = (UArrayProperty*)UObject::StaticConstructObject(
        UArrayProperty::StaticClass(), UNativeProps::StaticClass(), FName("ElementlessArray"));
    ASSERT_EQ(Array->Inner, nullptr);
    Array->Offset = (INT)sizeof(UObject); // a member of the class's objects
    FArray Value;
    // The array needs real storage first, or the empty count and null pointer checked below would
    // hold even if nothing were freed.
    Value.Add(4, 4);
    // The argument is the address of the value itself, not of an object that contains it, although
    // Offset is not zero.
    Array->DestroyValue(&Value);
    EXPECT_EQ(Value.Num(), 0);
    EXPECT_EQ(Value.GetData(), nullptr);
}
