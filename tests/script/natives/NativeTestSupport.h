// Running natives over hand-assembled code: a frame that records the
// warnings written to it, a block of typed variables the code can name, and
// an object class with properties script reaches by name.
#pragma once

#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/XnMath.h"
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "script/XnNative.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"
#include "tests/fixtures/ThrowingError.h"

class UNativeTestObj : public UObject
{
    DECLARE_CLASS(UNativeTestObj, UObject, 0, NativeTest)
public:
    INT Speed;
    INT Limit;
    FString Title;
    UNativeTestObj() {}
};

class UNativeTestChild : public UNativeTestObj
{
    DECLARE_CLASS(UNativeTestChild, UNativeTestObj, 0, NativeTest)
public:
    UNativeTestChild() {}
};

// Reads its one setting from the configuration "NativeConf".
class UNativeConfigObj : public UObject
{
    DECLARE_CLASS(UNativeConfigObj, UObject, CLASS_Config, NativeTest)
    static const char* StaticConfigName() { return "NativeConf"; }

public:
    INT Rate;
    UNativeConfigObj() {}
};

// The variables code may name: locals of the frame.
struct FTestVars
{
    UStruct* Layout;
    UIntProperty* Int;
    UIntProperty* Int2;
    UByteProperty* Byte;
    UFloatProperty* Float;
    UStructProperty* Vec;
    UStructProperty* Vec2;
    UStructProperty* Vec3;
    UStructProperty* Rot;
    UIntProperty* AfterRot; // must stay untouched by writes to Rot
    UStructProperty* Curve;
    UStrProperty* Str;
    UStrProperty* Str2;
};
FTestVars& Vars();
UStruct* InterpCurvePointStruct();

// A zeroed block of the test variables, destroyed with its owner.
struct FVarBlock
{
    std::vector<BYTE> Storage;
    BYTE* Data;
    FVarBlock() : Storage(Vars().Layout->GetPropertiesSize() + 16, 0)
    {
        Data = (BYTE*)(((uintptr_t)Storage.data() + 15) & ~(uintptr_t)15);
    }
    ~FVarBlock() { DestroyValues(Vars().Layout, Data); }
    template <class T>
    T& At(UProperty* P)
    {
        return *(T*)(Data + P->Offset);
    }
};

// A frame over a copy of the code, recording warnings.
class FTestFrame : public FFrame
{
public:
    std::vector<BYTE> Bytes;
    std::vector<std::string> Warnings;
    FTestFrame(UObject* InObject, const FScriptAssembler& A, BYTE* InLocals) : FFrame(InObject), Bytes(A.Code)
    {
        // Room for the look past the end token.
        Bytes.resize(Bytes.size() + 8, EX_Nothing);
        Code = Bytes.data();
        Locals = InLocals;
    }
    void Serialize(const char* Text, EName) override { Warnings.push_back(Text); }
    INT Consumed() const { return (INT)(Code - Bytes.data()); }
};

UNativeTestObj* TestObject();

// Evaluates one expression into a value of type T, or with a handler, calls
// it over the code as binding a function to it would; expects the code to
// be read to its end exactly. Warnings, when asked for, are returned.
template <class T>
T Eval(const FScriptAssembler& A, FVarBlock* Block = nullptr, UObject* Context = nullptr,
       std::vector<std::string>* Warnings = nullptr, Native Handler = nullptr)
{
    UObject* Object = Context ? Context : TestObject();
    FTestFrame Stack(Object, A, Block ? Block->Data : nullptr);
    // Room for any value, as a statement's scratch has.
    alignas(16) BYTE Storage[sizeof(T) > 64 ? sizeof(T) : 64] = {};
    T* Result = new (Storage) T{};
    if (Handler)
        Handler(Object, Stack, Result);
    else
        Stack.Step(Object, Result);
    EXPECT_EQ(Stack.Consumed(), (INT)A.Code.size());
    if (Warnings)
        *Warnings = Stack.Warnings;
    T Value = *Result;
    Result->~T();
    return Value;
}

// The handler the core's name table gives for Name (a failed test when none).
inline Native NamedHandler(const char* Name)
{
    Native* Handler = FindCoreUObjectNative(Name);
    EXPECT_NE(Handler, nullptr) << Name;
    return Handler ? *Handler : nullptr;
}

// Code builders for constants and variables.
inline FScriptAssembler& FloatConst(FScriptAssembler& A, FLOAT F) { return A.Token(EX_FloatConst).Float(F); }
inline FScriptAssembler& StrConst(FScriptAssembler& A, const char* S) { return A.Token(EX_StringConst).Str(S); }
inline FScriptAssembler& VecConst(FScriptAssembler& A, const FVector& V)
{
    return A.Token(EX_VectorConst).Float(V.X).Float(V.Y).Float(V.Z);
}
inline FScriptAssembler& RotConst(FScriptAssembler& A, const FRotator& R)
{
    return A.Token(EX_RotationConst).Int(R.Pitch).Int(R.Yaw).Int(R.Roll);
}

// A call of a numbered native with the arguments Args writes.
using FArgs = std::function<void(FScriptAssembler&)>;
inline FScriptAssembler Call(INT Native, const FArgs& Args)
{
    FScriptAssembler A;
    A.Native(Native);
    Args(A);
    A.EndParms();
    return A;
}
inline FArgs Ints(std::vector<INT> Values)
{
    return [Values](FScriptAssembler& A) {
        for (INT V : Values)
            A.IntConst(V);
    };
}
