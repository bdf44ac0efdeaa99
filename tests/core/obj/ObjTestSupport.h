// Test classes of the object-system tests and a fatal-error device that
// throws the message, so a fatal path can be checked and the run goes on.
#pragma once

#include <string>
#include <vector>

#include "core/XnPackage.h"
#include "core/XnProp.h"

#include "tests/fixtures/ThrowingError.h"

// Class names whose static constructors ran, in order.
extern std::vector<std::string> GStaticConstructed;

class UTestObj : public UObject
{
    DECLARE_CLASS(UTestObj, UObject, 0, TestPkg)
public:
    INT Value;
    UTestObj() {}
};

class UTestSub : public UTestObj
{
    DECLARE_CLASS(UTestSub, UTestObj, 0, TestPkg)
public:
    UTestSub() {}
};

class UTestOther : public UObject
{
    DECLARE_CLASS(UTestOther, UObject, 0, TestPkg)
public:
    UTestOther() {}
};

class UTestAbstract : public UObject
{
    DECLARE_CLASS(UTestAbstract, UObject, CLASS_Abstract, TestPkg)
public:
    UTestAbstract() {}
};

class UTestTransient : public UObject
{
    DECLARE_CLASS(UTestTransient, UObject, CLASS_Transient, TestPkg)
public:
    UTestTransient() {}
};

class UTestWithin : public UObject
{
    DECLARE_CLASS(UTestWithin, UObject, 0, TestPkg)
    DECLARE_WITHIN(UTestObj)
public:
    UTestWithin() {}
};

// Forgets to pass Destroy and PostLoad on to its base.
class UTestNoRoute : public UObject
{
    DECLARE_CLASS(UTestNoRoute, UObject, 0, TestPkg)
public:
    UTestNoRoute() {}
    void Destroy() override {}
    void PostLoad() override {}
};

class ULight12 : public UObject
{
    DECLARE_CLASS(ULight12, UObject, 0, TestPkg)
public:
    ULight12() {}
};

// A chain whose middle class has a static constructor and whose last class
// inherits it.
class UTestMid : public UTestObj
{
    DECLARE_CLASS(UTestMid, UTestObj, 0, TestPkg)
public:
    UTestMid() {}
    void StaticConstructor();
};
class UTestDeep : public UTestMid
{
    DECLARE_CLASS(UTestDeep, UTestMid, 0, TestPkg)
public:
    UTestDeep() {}
};

// Built before the object system starts.
class UTestQueued : public UTestMid
{
    DECLARE_CLASS(UTestQueued, UTestMid, 0, TestPkg)
public:
    UTestQueued() {}
    void StaticConstructor();
};

class AActor : public UObject
{
    DECLARE_CLASS(AActor, UObject, 0, Engine)
public:
    AActor() {}
};
class ATestPawn : public AActor
{
    DECLARE_CLASS(ATestPawn, AActor, 0, TestPkg)
public:
    ATestPawn() {}
};

// A native class whose properties are declared on its C++ members.
class UNativeProps : public UObject
{
    DECLARE_CLASS(UNativeProps, UObject, 0, TestPkg)
public:
    INT Count;
    FLOAT Scale;
    UBOOL bActive;
    FStringNoInit Label;
    UObject* Target;
    TArrayNoInit<INT> Values;
    UNativeProps() {}
    void StaticConstructor();
};

// Declares an integer property on a one-byte member: its layout is wrong.
class UBadNative : public UObject
{
    DECLARE_CLASS(UBadNative, UObject, 0, TestPkg)
public:
    BYTE Small;
    UBadNative() {}
    void StaticConstructor();
};
