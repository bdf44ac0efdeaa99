// The rigid-body actors without a solver: blocking and trace rules, the
// parameter object a spawned actor gets, the constraint natives and the
// actor's rigid-body natives.
#include <gtest/gtest.h>

#include "core/XnPackage.h"
#include "physics/KConstraint.h"
#include "script/XnStack.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"
#include "world/XnActCol.h"

namespace
{
// Runs a native over assembled arguments; checks it read them all and
// stepped over the end of the list.
template <class S, class T>
DWORD RunKarmaNative(S* Self, void (T::*Exec)(FFrame&, void*), FScriptAssembler& A, DWORD Result = 0xCDCDCDCDu)
{
    // The end of the argument list is added here, so callers assemble only the arguments. The
    // extra EX_Nothing behind it gives the native a place to stop that is still inside the buffer.
    A.EndParms().Token(EX_Nothing);
    FFrame Stack(Self);
    // The pointer is taken only after the last token is in, since appending may move the buffer.
    Stack.Code = A.Code.data();
    (Self->*Exec)(Stack, &Result);
    // Size minus one is the index of the closing EX_Nothing. A native that leaves an argument
    // unread stops before it, and one that reads too much runs past it.
    EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
    // A native that writes no result leaves the caller's fill value, 0xCDCDCDCD by default, so
    // callers can tell "returned 0" from "returned nothing".
    return Result;
}

// Returns the assembler it was given, so calls nest; the innermost call emits its vector first.
FScriptAssembler& VectorConst(FScriptAssembler& A, FVector V)
{
    return A.Token(EX_VectorConst).Float(V.X).Float(V.Y).Float(V.Z);
}
} // namespace

TEST(Karma, BlockingAndTraceRules)
{
    FLevelFixture F;
    AKActor* Body = F.Spawn<AKActor>(FVector(0, 0, 0));
    AKActor* Other = F.Spawn<AKActor>(FVector(200, 0, 0));
    ALevelTestPawn* Pawn = F.Spawn<ALevelTestPawn>(FVector(400, 0, 0));
    AActor* Plain = F.Spawn(FVector(600, 0, 0));
    ASSERT_TRUE(Body && Other && Pawn && Plain);
    ASSERT_NE(Body->KarmaParams, nullptr);
    ASSERT_NE(Other->KarmaParams, nullptr);

    // Parameters block whatever the actor flags say; a pawn without them
    // never does, though it blocks players and actors.
    Other->bBlockActors = Other->bBlockPlayers = 0;
    EXPECT_TRUE(Body->IsBlockedBy(Other));
    EXPECT_TRUE(Other->IsBlockedBy(Body));
    Pawn->bBlockActors = Pawn->bBlockPlayers = 1;
    // Body's own flags are on as well, so the refusal below can't come from them.
    Body->bBlockPlayers = Body->bBlockActors = 1;
    EXPECT_FALSE(Body->IsBlockedBy(Pawn));
    // Others fall to the actor rule.
    Plain->bBlockActors = 1;
    // Body's flags stay set from above; between this check and the next only Plain->bBlockActors
    // changes, and the answer follows it.
    EXPECT_TRUE(Body->IsBlockedBy(Plain));
    Plain->bBlockActors = 0;
    EXPECT_FALSE(Body->IsBlockedBy(Plain));

    // Both the source and the flags decide: TRACE_Others finds Body for Other but not for Plain,
    // and Pawn sees it with TRACE_Bullets but not with TRACE_Pawns. Plain->bBlockActors is 0 by
    // now.
    struct FCase
    {
        AActor* Source;
        DWORD Flags;
        UBOOL Seen;
    } Cases[] = {
        {Pawn, TRACE_Pawns, 0},          {Pawn, TRACE_Bullets, 1},  {Pawn, TRACE_AllHits, 1},
        {nullptr, TRACE_AllHits, 1},     {nullptr, TRACE_Pawns, 0}, {Plain, TRACE_Others, 0},
        {Other, TRACE_Others, 1},
    };
    // A null source is a valid case, so the failure message prints "None" instead of asking it for
    // a name.
    for (const FCase& C : Cases)
        EXPECT_EQ(Body->ShouldTrace(C.Source, C.Flags), C.Seen) << (C.Source ? C.Source->GetName() : "None") << " "
                                                                << C.Flags;
    // A pawn with parameters (a rag doll) is still a pawn.
    Pawn->KarmaParams = Other->KarmaParams;
    EXPECT_FALSE(Body->ShouldTrace(Pawn, TRACE_Pawns));
    // The same pair gave false earlier with the same flags; the borrowed parameters alone turn the
    // answer.
    EXPECT_TRUE(Body->IsBlockedBy(Pawn));
    // The object was only borrowed from Other, so the pointer is dropped before the fixture ends.
    Pawn->KarmaParams = nullptr;
}

TEST(Karma, SpawnedActorsGetParametersConstraintsNone)
{
    FLevelFixture F;
    AKActor* Body = F.Spawn<AKActor>();
    ASSERT_NE(Body, nullptr);
    ASSERT_NE(Body->KarmaParams, nullptr);
    // Compares the exact class, so a subclass of UKarmaParams would fail too.
    EXPECT_EQ(Body->KarmaParams->GetClass(), UKarmaParams::StaticClass());
    // The parameters sit beside the actor in the same outer, not inside the actor.
    EXPECT_EQ(Body->KarmaParams->GetOuter(), Body->GetOuter());
    for (UClass* Class : {AKConstraint::StaticClass(), AKHinge::StaticClass(), AKConeLimit::StaticClass(),
                          AKBSJoint::StaticClass()})
    {
        // The class is passed at run time, so one loop covers all four and the result is held as a
        // plain AActor.
        AActor* Joint = F.Spawn<AActor>(FVector(100, 0, 0), nullptr, Class);
        ASSERT_NE(Joint, nullptr) << Class->GetName();
        // These classes derive from AKActor, so this pins that they don't take over its parameter
        // creation.
        EXPECT_EQ(Joint->KarmaParams, nullptr) << Class->GetName();
    }
    // Parameters already there are kept.
    UKarmaParamsCollision* Kept = Body->KarmaParams;
    // Runs the spawn step a second time on an actor that already went through it; a fresh object
    // here would replace the one in use.
    Body->Spawned();
    EXPECT_EQ(Body->KarmaParams, Kept);
}

TEST(Karma, ClassRecords)
{
    // Super is the direct parent, not just some ancestor: KHinge must name KConstraint, which in
    // turn names KActor.
    struct FCase
    {
        UClass* Class;
        const char* Name;
        UClass* Super;
    } Cases[] = {
        {AKActor::StaticClass(), "KActor", AActor::StaticClass()},
        {AKConstraint::StaticClass(), "KConstraint", AKActor::StaticClass()},
        {AKConeLimit::StaticClass(), "KConeLimit", AKConstraint::StaticClass()},
        {AKHinge::StaticClass(), "KHinge", AKConstraint::StaticClass()},
        {AKBSJoint::StaticClass(), "KBSJoint", AKConstraint::StaticClass()},
        {UKarmaParamsCollision::StaticClass(), "KarmaParamsCollision", UObject::StaticClass()},
        {UKarmaParams::StaticClass(), "KarmaParams", UKarmaParamsCollision::StaticClass()},
        {UKarmaParamsRBFull::StaticClass(), "KarmaParamsRBFull", UKarmaParams::StaticClass()},
        {UKarmaParamsSkel::StaticClass(), "KarmaParamsSkel", UKarmaParams::StaticClass()},
        {UKMeshProps::StaticClass(), "KMeshProps", UObject::StaticClass()},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_STREQ(C.Class->GetName(), C.Name);
        EXPECT_EQ(C.Class->GetSuperClass(), C.Super) << C.Name;
        EXPECT_STREQ(C.Class->GetOuter()->GetName(), "Engine") << C.Name;
    }

    UKMeshProps* Fresh = (UKMeshProps*)UObject::StaticConstructObject(UKMeshProps::StaticClass());
    for (DWORD Value : Fresh->Values)
        EXPECT_EQ(Value, 0u);
    EXPECT_EQ(Fresh->Offset, FVector(0, 0, 0));
    // Counts can't be negative, so a zero sum means that each of the four arrays is empty.
    EXPECT_EQ(Fresh->Spheres.Num() + Fresh->Boxes.Num() + Fresh->Cylinders.Num() + Fresh->Convexes.Num(), 0);
}

TEST(Karma, ConstraintNativesAnswerZeroAndAreFoundByName)
{
    FLevelFixture F;
    AKConstraint* Joint = F.Spawn<AKConstraint>();
    ASSERT_NE(Joint, nullptr);
    // A local vector variable of the calling function.
    UStruct* Vector = MakeStruct("KarmaTestVector");
    for (const char* Name : {"X", "Y", "Z"})
        AddProp<UFloatProperty>(Vector, Name);
    // Vector is linked before Locals uses it, and Out->Struct is set before Locals is linked,
    // because the layout of Out depends on the struct it holds.
    LinkStruct(Vector);
    UStruct* Locals = MakeStruct("KarmaTestLocals");
    UStructProperty* Out = AddProp<UStructProperty>(Locals, "Out");
    Out->Struct = Vector;
    LinkStruct(Locals);
    alignas(16) BYTE Frame[64] = {};
    for (auto Exec : {&AKConstraint::execKGetConstraintTorque, &AKConstraint::execKGetConstraintForce})
    {
        // The local starts as 7, 8, 9 so that the zeros checked below can only come from the
        // native.
        FVector* Local = (FVector*)(Frame + Out->Offset);
        *Local = FVector(7, 8, 9);
        FScriptAssembler A;
        // Assembled by hand because RunKarmaNative sets no Stack.Locals, which a local variable
        // token needs to find its storage in Frame.
        A.Local(Out).EndParms().Token(EX_Nothing);
        FFrame Stack(Joint);
        Stack.Code = A.Code.data();
        Stack.Locals = Frame;
        (Joint->*Exec)(Stack, nullptr);
        EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
        EXPECT_EQ(*Local, FVector(0, 0, 0));
        // A constant in place of a variable: nothing is written anywhere.
        FScriptAssembler B;
        VectorConst(B, FVector(1, 2, 3));
        RunKarmaNative(Joint, Exec, B);
    }
    // Takes no arguments, so the check is only that the native steps over the end of the list.
    FScriptAssembler Update;
    RunKarmaNative(Joint, &AKConstraint::execKUpdateConstraintParams, Update);

    // The table's three by exact name.
    ASSERT_NE(FindEngineAKConstraintNative("intAKConstraintexecKGetConstraintForce"), nullptr);
    // The lookup returns the address of the table entry's Pointer field, so the order of the table
    // matters here: torque is entry 0 and the parameter update entry 2.
    EXPECT_EQ(FindEngineAKConstraintNative("intAKConstraintexecKGetConstraintTorque"), &GEngineAKConstraintNatives[0].Pointer);
    EXPECT_EQ(FindEngineAKConstraintNative("intAKConstraintexecKUpdateConstraintParams"),
              &GEngineAKConstraintNatives[2].Pointer);
    // Differs from a real entry only in case, so a match that ignores case would fail.
    EXPECT_EQ(FindEngineAKConstraintNative("intakconstraintexeckgetconstraintforce"), nullptr);
    EXPECT_EQ(FindEngineAKConstraintNative(nullptr), nullptr);
}

TEST(Karma, ActorNativesReadTheirArgumentsAndChangeNothing)
{
    FLevelFixture F;
    AActor* Actor = F.Spawn();
    ASSERT_NE(Actor, nullptr);
    // Starts set, so a native that stored its argument would show up in the EX_False round below.
    Actor->bBlockKarma = 1;
    for (auto Exec : {&AActor::execKIsAwake, &AActor::execKIsRagdollAvailable})
    {
        FScriptAssembler A;
        // The zero has to be written by the native, since the result starts as 0xCDCDCDCD.
        EXPECT_EQ(RunKarmaNative(Actor, Exec, A), 0u);
    }
    for (auto Exec : {&AActor::execKWake, &AActor::execKMakeRagdollAvailable})
    {
        FScriptAssembler A;
        // The fill value survives, so these two write no result.
        EXPECT_EQ(RunKarmaNative(Actor, Exec, A), 0xCDCDCDCDu);
    }
    for (BYTE Value : {EX_True, EX_False})
    {
        FScriptAssembler A;
        A.Token(Value);
        RunKarmaNative(Actor, &AActor::execKSetBlockKarma, A);
        EXPECT_TRUE(Actor->bBlockKarma);
    }
    // The impulse with and without its optional last argument.
    FScriptAssembler Full;
    // Emits (1, 0, 0), then (0, 0, 1), then the integer 7.
    VectorConst(VectorConst(Full, FVector(1, 0, 0)), FVector(0, 0, 1)).IntConst(7);
    RunKarmaNative(Actor, &AActor::execKAddImpulse, Full);
    FScriptAssembler Skipped;
    // A skipped argument still takes up a token in the code, which the native has to consume.
    VectorConst(VectorConst(Skipped, FVector(1, 0, 0)), FVector(0, 0, 1)).Nothing();
    RunKarmaNative(Actor, &AActor::execKAddImpulse, Skipped);
    FScriptAssembler Short;
    // Here the list ends right after the second vector, so the native meets the end where the
    // integer would be and must not step over it twice.
    VectorConst(VectorConst(Short, FVector(1, 0, 0)), FVector(0, 0, 1));
    RunKarmaNative(Actor, &AActor::execKAddImpulse, Short);

    for (const char* Name : {"intAActorexecKWake", "intAActorexecKIsAwake", "intAActorexecKAddImpulse",
                             "intAActorexecKSetBlockKarma", "intAActorexecKIsRagdollAvailable",
                             "intAActorexecKMakeRagdollAvailable"})
        EXPECT_NE(FindEngineAActorNative(Name), nullptr) << Name;
}
