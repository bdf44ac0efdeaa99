/*
 * Registers the test classes with the object system and supplies their static constructors. Two of
 * these append the class name to a shared list, which lets a test check which constructors ran and
 * in what order. The other two add property objects to their class record, each bound to a C++
 * member of the class.
 */
#include "ObjTestSupport.h"

std::vector<std::string> GStaticConstructed;

IMPLEMENT_CLASS(UTestObj)
IMPLEMENT_CLASS(UTestSub)
IMPLEMENT_CLASS(UTestOther)
IMPLEMENT_CLASS(UTestAbstract)
IMPLEMENT_CLASS(UTestTransient)
IMPLEMENT_CLASS(UTestWithin)
IMPLEMENT_CLASS(UTestNoRoute)
IMPLEMENT_CLASS(ULight12)
IMPLEMENT_CLASS(UTestMid)
IMPLEMENT_CLASS(UTestDeep)
IMPLEMENT_CLASS(UTestQueued)
IMPLEMENT_CLASS(AActor)
IMPLEMENT_CLASS(ATestPawn)

void UTestMid::StaticConstructor()
{
    GStaticConstructed.push_back(GetClass()->GetName());
}

void UTestQueued::StaticConstructor()
{
    GStaticConstructed.push_back(GetClass()->GetName());
}

IMPLEMENT_CLASS(UNativeProps)
IMPLEMENT_CLASS(UBadNative)

void UNativeProps::StaticConstructor()
{
    UClass* C = GetClass();
    new (C, FName("Count"), OF_Public) UIntProperty(CPP_PROPERTY(Count), "Props", 0);
    new (C, FName("Scale"), OF_Public) UFloatProperty(CPP_PROPERTY(Scale), "Props", 0);
    new (C, FName("bActive"), OF_Public) UBoolProperty(CPP_PROPERTY(bActive), "Props", 0);
    new (C, FName("Label"), OF_Public) UStrProperty(CPP_PROPERTY(Label), "Props", 0);
    new (C, FName("Target"), OF_Public) UObjectProperty(CPP_PROPERTY(Target), "Props", 0, UObject::StaticClass());
    UArrayProperty* A = new (C, FName("Values"), OF_Public) UArrayProperty(CPP_PROPERTY(Values), "Props", 0);
    // The element property has the array property as its outer instead of the class, and names no
    // C++ member, because elements live in the array's own storage.
    new (A, FName("ValuesInner"), OF_Public) UIntProperty(EC_CppProperty, 0, 0, "", 0);
    Count = 5;
    Label = "Hello";
}

void UBadNative::StaticConstructor()
{
    new (GetClass(), FName("Small"), OF_Public) UIntProperty(CPP_PROPERTY(Small), "", 0);
}
