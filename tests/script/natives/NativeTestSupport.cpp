/*
 * Builds the reflection data that hand-assembled native calls run against: a struct whose
 * properties serve as a frame's locals, and properties laid over the C++ members of the test
 * object. Each public function builds its result on first call and keeps it in a function-local
 * static, so later callers share the same structs and object. Inner structs are linked before the
 * structs that contain them.
 */
#include "NativeTestSupport.h"

IMPLEMENT_CLASS(UNativeTestObj)
IMPLEMENT_CLASS(UNativeTestChild)
IMPLEMENT_CLASS(UNativeConfigObj)

namespace
{
// Describes a member that already exists in the C++ class, so offset and size come from the caller
// instead of from linking and must match the real member.
template <class T>
T* AddMember(const char* Name, INT Offset, INT Size, DWORD Flags)
{
    T* P = AddProp<T>(UNativeTestObj::StaticClass(), Name);
    P->Offset = Offset;
    P->ElementSize = (_WORD)Size;
    P->PropertyFlags |= Flags;
    P->SetFlags(OF_Public);
    return P;
}

UStruct* MakeFloatStruct(const char* Name, std::initializer_list<const char*> Fields)
{
    UStruct* S = MakeStruct(Name);
    for (const char* F : Fields)
        AddProp<UFloatProperty>(S, F);
    LinkStruct(S);
    return S;
}
} // namespace

UStruct* InterpCurvePointStruct()
{
    static UStruct* Point = MakeFloatStruct("InterpCurvePoint", {"InVal", "OutVal"});
    return Point;
}

FTestVars& Vars()
{
    static FTestVars V = [] {
        FTestVars R;
        UStruct* Vector = MakeFloatStruct("Vector", {"X", "Y", "Z"});
        UStruct* Rotator = MakeStruct("Rotator");
        for (const char* F : {"Pitch", "Yaw", "Roll"})
            AddProp<UIntProperty>(Rotator, F);
        LinkStruct(Rotator);
        UStruct* Curve = MakeStruct("InterpCurve");
        UArrayProperty* Points = AddProp<UArrayProperty>(Curve, "Points");
        UStructProperty* PointInner = MakeInner<UStructProperty>(Points, "PointsInner");
        // Uses the same struct that callers of InterpCurvePointStruct get, so both sides agree on
        // the element type by pointer.
        PointInner->Struct = InterpCurvePointStruct();
        Points->Inner = PointInner;
        LinkStruct(Curve);

        R.Layout = MakeStruct("NativeTestVars");
        R.Int = AddProp<UIntProperty>(R.Layout, "Int");
        R.Int2 = AddProp<UIntProperty>(R.Layout, "Int2");
        R.Byte = AddProp<UByteProperty>(R.Layout, "Byte");
        R.Float = AddProp<UFloatProperty>(R.Layout, "Float");
        R.Vec = AddProp<UStructProperty>(R.Layout, "Vec");
        R.Vec2 = AddProp<UStructProperty>(R.Layout, "Vec2");
        R.Vec3 = AddProp<UStructProperty>(R.Layout, "Vec3");
        R.Rot = AddProp<UStructProperty>(R.Layout, "Rot");
        // Added straight after Rot, so a write that runs past Rot's three ints lands here and
        // shows.
        R.AfterRot = AddProp<UIntProperty>(R.Layout, "AfterRot");
        R.Curve = AddProp<UStructProperty>(R.Layout, "Curve");
        R.Str = AddProp<UStrProperty>(R.Layout, "Str");
        R.Str2 = AddProp<UStrProperty>(R.Layout, "Str2");
        // The struct pointers are set before the layout is linked, because a struct property takes
        // its size from its struct.
        R.Vec->Struct = R.Vec2->Struct = R.Vec3->Struct = Vector;
        R.Rot->Struct = Rotator;
        R.Curve->Struct = Curve;
        LinkStruct(R.Layout);
        return R;
    }();
    return V;
}

UNativeTestObj* TestObject()
{
    static UNativeTestObj* Object = [] {
        // The properties are added to the class before its first object is constructed here.
        AddMember<UIntProperty>("Speed", STRUCT_OFFSET(UNativeTestObj, Speed), 4, 0);
        AddMember<UIntProperty>("Limit", STRUCT_OFFSET(UNativeTestObj, Limit), 4, PF_Const);
        AddMember<UStrProperty>("Title", STRUCT_OFFSET(UNativeTestObj, Title), (INT)sizeof(FString), 0);
        UNativeTestObj* O = ConstructObject<UNativeTestObj>(UNativeTestObj::StaticClass());
        O->InitExecution();
        return O;
    }();
    return Object;
}
