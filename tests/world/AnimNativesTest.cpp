// The actor's animation and bone natives and its latent waits (time,
// animation end, interpolation end), for actors and for controllers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "WorldTestActor.h"
#include "WorldTestSupport.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "tests/fixtures/LevelFixture.h"
#include "world/XnController.h"

namespace
{
using FActorNative = void (AActor::*)(FFrame&, void*);

// Each test gets a new level and a mesh-drawn actor, then calls natives directly: Run hands a
// native its arguments as assembled bytecode, and Poll advances whatever latent action that native
// left in the actor's state frame. The frame is shared state, so Latent tells a test whether the
// last native is still waiting, with 0 for no wait.
class AnimNativesTest : public ::testing::Test
{
protected:
    AWorldTestActor* Actor = nullptr;

    void SetUp() override
    {
        RegisterWorldTestNatives();
        NewActorState("Animated", FScriptAssembler().Token(EX_Stop));
        NewRecordedEvent("AnimEnd", 1);
        Actor = NewTestActor(NewLevelInfo(1));
        // The state frame is set up before a state is entered, because Latent and Poll later read
        // that frame without a null check.
        Actor->InitExecution();
        EnterState(Actor, FName("Animated"));
        Actor->DrawType = DT_Mesh;
    }

    INT Latent() const { return Actor->GetStateFrame()->LatentAction; }
    USkeletalMeshInstance* GiveMesh()
    {
        // Tests call this part-way through, so that the natives can first be checked on an actor
        // without a mesh.
        Actor->Mesh = NewAnimatedMesh();
        return Cast<USkeletalMeshInstance>(Actor->Mesh->MeshGetInstance(Actor));
    }
    // Runs a native of the actor over its arguments; expects all read.
    void Run(FActorNative Native, const FScriptAssembler& Arguments, void* Result = nullptr)
    {
        FScriptAssembler Code = Arguments;
        // The extra EX_Nothing is a sentinel behind the argument list. A native that reads one
        // token too many steps past it, and one that reads too few stops before it.
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(Actor);
        Stack.Code = Code.Code.data();
        // Stands in for the result when a test passes none, so that natives with a return value
        // still have aligned memory to write to.
        alignas(16) BYTE Scratch[64] = {};
        (Actor->*Native)(Stack, Result ? Result : Scratch);
        // The code pointer must rest exactly on the sentinel, the last byte.
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
    }
    void Poll(FLOAT Delta)
    {
        FFrame Stack(Actor);
        // The latent action number doubles as the index of its polling native, and the frame time
        // travels in the result pointer. Call this only while Latent is not 0, or entry 0 of the
        // table is dispatched.
        GNatives[Latent()](Actor, Stack, &Delta);
    }
    static FScriptAssembler NameArg(const char* Name) { return FScriptAssembler().Token(EX_NameConst).Name(FName(Name)); }
};
} // namespace

TEST_F(AnimNativesTest, SleepEndsWithinHalfAFrame)
{
    struct FCase
    {
        FLOAT Seconds;
        INT Polls;
    };
    const FLOAT Frame = 1.0f / 30.0f;
    // With frames of 1/30 s, 0.1 s leaves about 0.033 s after two polls, more than half a frame,
    // and about nothing after the third. Zero and NaN still start a wait, which the first poll
    // ends.
    for (const FCase& Case : {FCase{0.1f, 3}, FCase{0.0f, 1}, FCase{std::numeric_limits<FLOAT>::quiet_NaN(), 1}})
    {
        Run(&AActor::execSleep, FScriptAssembler().Token(EX_FloatConst).Float(Case.Seconds));
        ASSERT_EQ(Latent(), 384);
        INT Polls = 0;
        // The limit of 10 turns a sleep that never ends into a failed count instead of a hung
        // test.
        while (Latent() && Polls < 10)
            Poll(Frame), Polls++;
        EXPECT_EQ(Polls, Case.Polls) << Case.Seconds;
    }
    // FinishInterpolation waits while the actor interpolates.
    Actor->bInterpolating = 1;
    Run(&AActor::execFinishInterpolation, FScriptAssembler());
    EXPECT_EQ(Latent(), 302);
    // Time alone does not end this wait: the poll leaves 302 in place until the flag is cleared,
    // and the next poll then resets it to 0.
    Poll(Frame);
    EXPECT_EQ(Latent(), 302);
    Actor->bInterpolating = 0;
    Poll(Frame);
    EXPECT_EQ(Latent(), 0);
}

TEST_F(AnimNativesTest, FinishAnimWaitsForTheEndOfTheCycle)
{
    // Without a mesh there is nothing to wait for.
    Run(&AActor::execFinishAnim, FScriptAssembler());
    EXPECT_EQ(Latent(), 0);
    EXPECT_TRUE(Actor->CheckAnimFinished(0));

    USkeletalMeshInstance* I = GiveMesh();
    // Nothing has been played on channel 1, so no latent action is started even though the actor
    // now has a mesh.
    Run(&AActor::execFinishAnim, FScriptAssembler().Token(EX_IntConst).Int(1));
    EXPECT_EQ(Latent(), 0) << "an idle channel";

    Run(&AActor::execLoopAnim, NameArg("Walk"));
    ASSERT_TRUE(I->IsAnimLooping(0));
    // With no argument the native waits on channel 0, the looping one. It has to clear the loop as
    // well, since a looping animation has no end to wait for.
    Run(&AActor::execFinishAnim, FScriptAssembler());
    EXPECT_EQ(Latent(), 385);
    EXPECT_FALSE(I->IsAnimLooping(0)) << "the loop is stopped";
    INT Polls = 0;
    while (Latent() && Polls < 100)
    {
        // The animation moves on before the poll, so that each poll judges the position of the
        // current frame.
        Actor->UpdateAnimation(1.0f / 30.0f);
        Poll(1.0f / 30.0f);
        Polls++;
    }
    EXPECT_EQ(Latent(), 0);
    // Loose bounds around one cycle: at 30/20 = 1.5 cycles a second, the rate expected of this
    // sequence in SequenceNatives, a cycle lasts about 0.67 s or 20 polls.
    EXPECT_GT(Polls, 5);
    EXPECT_LT(Polls, 30);
}

TEST_F(AnimNativesTest, SequenceNatives)
{
    // Starts at a value that is neither 0 nor 1, so the check for 0 proves that the native wrote
    // its result.
    DWORD Has = 7;
    Run(&AActor::execHasAnim, NameArg("Walk"), &Has);
    EXPECT_EQ(Has, 0u) << "no mesh";
    USkeletalMeshInstance* I = GiveMesh();
    Run(&AActor::execHasAnim, NameArg("Walk"), &Has);
    EXPECT_EQ(Has, 1u);
    Run(&AActor::execHasAnim, NameArg("Nowhere"), &Has);
    EXPECT_EQ(Has, 0u);

    // TweenAnim: rate 0, never looping.
    Run(&AActor::execTweenAnim, NameArg("Walk").Token(EX_FloatConst).Float(0.2f));
    EXPECT_EQ(I->GetActiveAnimSequence(0), FName("Walk"));
    EXPECT_EQ(I->GetActiveAnimRate(0), 0.0f);
    EXPECT_FALSE(I->IsAnimLooping(0));

    // PlayAnim's defaults: rate 1, no tween, channel 0.
    Run(&AActor::execPlayAnim, NameArg("Walk").Token(EX_Nothing).Token(EX_Nothing).Token(EX_IntConst).Int(2));
    // Channel 2 was given explicitly and the two skipped arguments took their defaults, so the
    // sequence runs at its own 30/20 = 1.5.
    EXPECT_FLOAT_EQ(I->GetActiveAnimRate(2), 30.0f / 20.0f);
    DWORD Animating = 0;
    Run(&AActor::execIsAnimating, FScriptAssembler().Token(EX_IntConst).Int(2), &Animating);
    EXPECT_EQ(Animating, 1u);

    // LinkMesh: the current mesh changes nothing; another one with the
    // instance kept moves the instance over.
    USkeletalMesh* Old = (USkeletalMesh*)Actor->Mesh;
    Run(&AActor::execLinkMesh, FScriptAssembler().Token(EX_ObjectConst).Object(Old).Token(EX_IntConst).Int(1));
    EXPECT_EQ(I->GetMesh(), Old);
    // Playing on channel 2 had grown the list to channels 0 to 2, and linking the same mesh again
    // must not reset them.
    EXPECT_EQ(I->Channels.Num(), 3);
    USkeletalMesh* Other = NewAnimatedMesh();
    Run(&AActor::execLinkMesh, FScriptAssembler().Token(EX_ObjectConst).Object(Other).Token(EX_IntConst).Int(1));
    EXPECT_EQ(Actor->Mesh, Other);
    Run(&AActor::execLinkMesh, FScriptAssembler().Token(EX_ObjectConst).Object(nullptr));
    EXPECT_EQ(Actor->Mesh, nullptr);
}

TEST_F(AnimNativesTest, BoneNatives)
{
    // Without a skeletal mesh: the unit system and a zero rotation.
    alignas(16) BYTE Result[64];
    // A fill pattern no expected value matches, so the unit axes below must come from the native.
    appMemset(Result, 0xCD, sizeof(Result));
    Run(&AActor::execGetBoneCoords, NameArg("Arm"), Result);
    FCoords C;
    appMemcpy(&C, Result, sizeof(C));
    EXPECT_EQ(C.Origin, FVector(0, 0, 0));
    EXPECT_EQ(C.XAxis, FVector(1, 0, 0));
    EXPECT_EQ(C.ZAxis, FVector(0, 0, 1));

    USkeletalMeshInstance* I = GiveMesh();
    Actor->Location = FVector(5, 0, 0);
    Run(&AActor::execGetBoneCoords, NameArg("Arm"), Result);
    appMemcpy(&C, Result, sizeof(C));
    // The actor's position (5, 0, 0) plus the bone's height of 10 gives world coordinates.
    EXPECT_NEAR(C.Origin.X, 5.0f, 1e-5);
    EXPECT_NEAR(C.Origin.Z, 10.0f, 1e-5);
    // An unknown bone: the first bone's.
    Run(&AActor::execGetBoneCoords, NameArg("Nowhere"), Result);
    appMemcpy(&C, Result, sizeof(C));
    EXPECT_NEAR(C.Origin.Z, 0.0f, 1e-5);
    FRotator R(1, 2, 3);
    Run(&AActor::execGetBoneRotation, NameArg("Nowhere"), &R);
    EXPECT_EQ(R, FRotator(0, 0, 0));
    DWORD Updated = 0;
    Run(&AActor::execWasSkeletonUpdated, FScriptAssembler(), &Updated);
    EXPECT_EQ(Updated, 1u);

    // The setters forward with their defaults.
    Run(&AActor::execSetBoneRotation, NameArg("Arm").Token(EX_RotationConst).Int(0).Int(100).Int(0));
    ASSERT_EQ(I->BoneDirectors.Num(), 1);
    // The left-out alpha becomes 0 here, while SetBoneDirection below defaults to 1.
    EXPECT_EQ(I->BoneDirectors(0).RotationAlpha, 0.0f);
    Run(&AActor::execSetBoneDirection, NameArg("Arm").Token(EX_RotationConst).Int(0).Int(100).Int(0));
    ASSERT_EQ(I->DirectionControllers.Num(), 1);
    EXPECT_EQ(I->DirectionControllers(0).RotationAlpha, 1.0f);
    Run(&AActor::execSetBoneScale, FScriptAssembler().Token(EX_IntConst).Int(2).Token(EX_FloatConst).Float(2.0f)
                                       .Token(EX_NameConst).Name(FName("Arm")));
    // Writing slot 2 of an empty list creates slots 0 and 1 too. The bone is stored as its index,
    // 1 for "Arm".
    EXPECT_EQ(I->BoneScalers.Num(), 3);
    EXPECT_EQ(I->BoneScalers(2).BoneIndex, 1);
    Run(&AActor::execLockRootMotion, FScriptAssembler().Token(EX_IntConst).Int(1));
    EXPECT_EQ(I->bRootMotionLocked, 1);
    EXPECT_EQ(I->RootMotionMode, 1);
    Run(&AActor::execUnLinkSkelAnim, FScriptAssembler());
    EXPECT_EQ(I->AnimLinkups.Num(), 0);
}
