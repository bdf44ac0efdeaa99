// The engine package's core classes: the object header, math structs and
// the natives the engine's script bodies call.
#include "tools/EngineScript.h"

#include "core/XnPackage.h"
#include "engine/XnClient.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvReplicationInfo.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnKvAnimInfo.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnTerrainInfo.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "tools/SampleDisc.h"
#include "script/XnStack.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/GamePackages.h"
#include "tools/HudPackages.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/KScript.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "render/projectors/AKvLightProjector.h"

namespace EngineScript
{
// Object: the object header (native bytes), the math structs and the
// natives the engine's bodies call (numbered ones declared, as the check of
// loaded code wants every number called declared by its native class).
FCoreScript WriteCore()
{
    // Carries the struct handles and DynamicLoadObject out to the later writers. WriteEffects and
    // WriteMaterials build member types from Core.Vector, Core.Rotator and Core.Color, so this has
    // to run before them.
    FCoreScript Core;
    // One writer spans the whole function. The structs and natives below are added through it, and
    // Finish comes after the last of them.
    FScriptClassWriter Object(XN_NATIVE_SCRIPT(UObject));
    // The header: native, never stored; its references give every object
    // its host alignment.
    XN_SCRIPT_MEMBER(Object, UObject, Outer, T::Object(UObject::StaticClass()), 1, PF_Native);
    // The 1 is the array count, in the place where the cube map's Faces passes its dimension; it
    // is written out because the flags come after it.
    XN_SCRIPT_MEMBER(Object, UObject, ObjectFlags, T::Int(), 1, PF_Native);
    XN_SCRIPT_MEMBER(Object, UObject, Name, T::Name(), 1, PF_Native);
    XN_SCRIPT_MEMBER(Object, UObject, Class, T::Object(UClass::StaticClass()), 1, PF_Native);
    // The math structs have members of a single type, so one Type serves the whole list. Size 0
    // and offset -1 are passed where WriteEffects gives sizeof and STRUCT_OFFSET, which leaves the
    // order of the names as the placement stated here. Reordering a list therefore changes the
    // struct.
    auto Struct = [&](const char* Name, std::initializer_list<const char*> Members, FScriptType Type) {
        UStruct* S = Object.NewStruct(Name);
        FScriptStructWriter W(S, 0);
        for (const char* Member : Members)
            W.Prop(Member, -1, Type);
        W.Finish();
        return S;
    };
    Core.Vector = Struct("Vector", {"X", "Y", "Z"}, T::Float());
    Core.Rotator = Struct("Rotator", {"Pitch", "Yaw", "Roll"}, T::Int());
    // Blue comes first and alpha last. The particle colour scale, the texture's MipZero and
    // MaxColor and the glow's GlowColor reuse this struct, so a change of order here reaches them
    // too.
    Core.Color = Struct("Color", {"B", "G", "R", "A"}, T::Byte());
    // The one function whose handle is kept, to be returned in Core. It is also the one native
    // here declared without a number.
    Core.DynamicLoadObject = Object.Function(
        "DynamicLoadObject",
        {{"ObjectName", T::Str()}, {"ObjectClass", T::ClassOf(UObject::StaticClass())},
         {"MayFail", T::Bool(), P::Optional}, {"ReturnValue", T::Object(UObject::StaticClass()), P::Return}},
        nullptr, FUNC_Native);
    // Both operands are typed as UObject, the root class, so references to any class can be
    // compared through this one declaration.
    Object.Function("NotEqual_ObjectObject",
                    {{"A", T::Object(UObject::StaticClass())},
                     {"B", T::Object(UObject::StaticClass())},
                     {"ReturnValue", T::Bool(), P::Return}},
                    nullptr, FUNC_Native, NativeNotEqualObject);
    Object.Function("EqualEqual_ObjectObject",
                    {{"A", T::Object(UObject::StaticClass())},
                     {"B", T::Object(UObject::StaticClass())},
                     {"ReturnValue", T::Bool(), P::Return}},
                    nullptr, FUNC_Native, NativeEqualObject);
    // The string, comparison and configuration natives of the mission
    // description's, the sample game's and the mission controller's bodies.
    auto Binary = [&](const char* Name, FScriptType Operand, FScriptType Result, INT Number) {
        // Both operands share one type while the result may differ: Less_IntInt takes two ints and
        // gives a bool. Natives whose operands differ in type, such as Left and
        // Multiply_FloatVector, cannot use this and spell out their parameters.
        Object.Function(Name, {{"A", Operand}, {"B", Operand}, {"ReturnValue", Result, P::Return}}, nullptr,
                        FUNC_Native, Number);
    };
    Binary("Concat_StringString", T::Str(), T::Str(), NativeConcat);
    Binary("ComplementEqual_StringString", T::Str(), T::Bool(), NativeComplementEqualStr);
    // Not an operator, but it has the same shape: two strings in, an int out. Its parameters are
    // therefore called A and B as well.
    Binary("InStr", T::Str(), T::Int(), NativeInStr);
    Binary("Less_IntInt", T::Int(), T::Bool(), NativeLessInt);
    Object.Function("Left", {{"S", T::Str()}, {"I", T::Int()}, {"ReturnValue", T::Str(), P::Return}}, nullptr,
                    FUNC_Native, NativeLeft);
    // No ReturnValue parameter is listed, so a call yields nothing; File may be left out.
    Object.Function("LoadConfig", {{"File", T::Str(), P::Optional}}, nullptr, FUNC_Native, NativeLoadConfig);
    Object.Function("Itoa", {{"I", T::Int()}, {"ReturnValue", T::Str(), P::Return}}, nullptr, FUNC_Native,
                    NativeItoa);
    Binary("EqualEqual_IntInt", T::Int(), T::Bool(), NativeEqualInts);
    // The sample mission's shots and wounds.
    Binary("NotEqual_IntInt", T::Int(), T::Bool(), NativeNotEqualInts);
    Binary("LessEqual_IntInt", T::Int(), T::Bool(), NativeLessEqualInts);
    Binary("Subtract_IntInt", T::Int(), T::Int(), NativeSubtractInts);
    Binary("Add_IntInt", T::Int(), T::Int(), NativeAddInts);
    // The vector, rotator and float arithmetic of the sample player's move.
    const FScriptType Vector = T::Struct(Core.Vector), Rotator = T::Struct(Core.Rotator);
    // Vector and Rotator wrap the structs built above, so the Struct calls must already have run
    // when these parameters are made.
    Binary("Add_VectorVector", Vector, Vector, NativeAddVectors);
    Binary("Add_RotatorRotator", Rotator, Rotator, NativeAddRotators);
    Binary("Add_FloatFloat", T::Float(), T::Float(), NativeAddFloats);
    Binary("Multiply_FloatFloat", T::Float(), T::Float(), NativeMultiplyFloats);
    // The swing test of the sample door's answer.
    Binary("Subtract_VectorVector", Vector, Vector, NativeSubtractVectors);
    // Two vectors give a single float here, unlike the cross product below, whose result is again
    // a vector.
    Binary("Dot_VectorVector", Vector, T::Float(), NativeDotVectors);
    Binary("Cross_VectorVector", Vector, Vector, NativeCrossVectors);
    Binary("Greater_FloatFloat", T::Float(), T::Bool(), NativeGreaterFloats);
    // The sample command rose's label boxes.
    Binary("Subtract_FloatFloat", T::Float(), T::Float(), NativeSubtractFloats);
    Binary("XorXor_BoolBool", T::Bool(), T::Bool(), NativeXorBools);
    // The float is the left operand and the vector the right. Swapping A and B would declare a
    // different operator.
    Object.Function("Multiply_FloatVector",
                    {{"A", T::Float()}, {"B", Vector}, {"ReturnValue", Vector, P::Return}}, nullptr, FUNC_Native,
                    NativeScaleVector);
    // The sample grenade's speed.
    Object.Function("VSize", {{"A", Vector}, {"ReturnValue", T::Float(), P::Return}}, nullptr, FUNC_Native,
                    NativeVectorSize);
    // Both names are optional, so a script may give a state alone, a state and a label, or
    // neither.
    Object.Function("GotoState", {{"NewState", T::Name(), P::Optional}, {"Label", T::Name(), P::Optional}}, nullptr,
                    FUNC_Native, NativeGotoState);
    // Comes after the last declaration, the order that the writers in this namespace keep.
    Object.Finish();
    return Core;
}
} // namespace EngineScript
