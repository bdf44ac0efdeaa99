// The actor iterator natives driving hand-assembled loops, and the warp
// zone transforms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "core/XnMem.h"
#include "script/XnNative.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"
#include "world/XnEngineClasses.h"

namespace
{
// The native number the loop bodies call: a free slot of the table.
constexpr INT BodyNative = 4000;

// What the body does with the loop variable on each pass.
std::function<void(AActor*)> GBody;
// Points into the Locals of the FLoop built last, so that loop must still be alive whenever a body
// runs.
AActor** GLoopVariable = nullptr;

// Stands in for the loop's statements. It reads the variable afresh on each call, since the
// iterator stores the next actor in the same slot between passes.
void RunBody(UObject*, FFrame& Stack, void*)
{
    Stack.Code++; // end of parameters
    GBody(*GLoopVariable);
}

// A loop over one iterator native: its arguments after the class filter and
// the loop variable come from ExtraArgs; the body calls RunBody and goes on
// (or, with bBreak, leaves the loop).
struct FLoop
{
    UStruct* Node;
    UObjectProperty* Variable;
    UStructProperty* HitLocation;
    UStructProperty* HitNormal;
    // Aligned to 16 bytes for the vectors in it. The block outlives a single Run, so a test can
    // look at the loop variable and the hit values after the loop has ended.
    alignas(16) BYTE Locals[128] = {};
    INT EndOffset = 0;
    INT BreakResume = 0;

    // Vector is linked before Node because its size decides how the two hit properties are laid
    // out. Variable->Offset is read only after Node is linked, when it is final.
    FLoop()
    {
        Node = MakeStruct("IteratorLoop");
        Variable = AddProp<UObjectProperty>(Node, "A");
        Variable->PropertyClass = AActor::StaticClass();
        UStruct* Vector = MakeStruct("Vector");
        for (const char* Axis : {"X", "Y", "Z"})
            AddProp<UFloatProperty>(Vector, Axis);
        LinkStruct(Vector);
        HitLocation = AddProp<UStructProperty>(Node, "HitLocation");
        HitNormal = AddProp<UStructProperty>(Node, "HitNormal");
        HitLocation->Struct = HitNormal->Struct = Vector;
        LinkStruct(Node);
        GLoopVariable = (AActor**)(Locals + Variable->Offset);
        GNatives[BodyNative] = &RunBody;
    }

    AActor*& Var() { return *(AActor**)(Locals + Variable->Offset); }
    FVector& Vec(UStructProperty* P) { return *(FVector*)(Locals + P->Offset); }

    // Runs the native over the loop; answers the actors the body saw.
    template <class S, class T>
    std::vector<AActor*> Run(S* Self, void (T::*Exec)(FFrame&, void*), UClass* Class,
                             std::function<void(FScriptAssembler&)> ExtraArgs = nullptr, bool bBreak = false,
                             std::function<void(AActor*)> Body = nullptr)
    {
        // The script reads: class filter, loop variable, extra arguments, end of parameters, end
        // offset, body call, an optional pop, next, then the closing pop and return. A null Class
        // is passed as no object, which means no class filter.
        FScriptAssembler A;
        if (Class)
            A.Token(EX_ObjectConst).Object(Class);
        else
            A.Token(EX_NoObject);
        A.Local(Variable);
        if (ExtraArgs)
            ExtraArgs(A);
        A.EndParms();
        // The end offset comes before the body in the script but is not known until the body has
        // been assembled, so a hole is left here and patched below.
        const INT EndHole = A.Hole();
        A.Native(BodyNative).EndParms();
        // A script break pops the iterator in the middle of the body; the token after it is where
        // execution must resume.
        if (bBreak)
            A.Token(EX_IteratorPop);
        BreakResume = A.Here();
        A.Token(EX_IteratorNext);
        EndOffset = A.Here();
        A.Token(EX_IteratorPop).Token(EX_Return).Token(EX_Nothing);
        A.Patch(EndHole, EndOffset);
        // Written after the patch, so that Node gets the script with the real end offset.
        A.WriteTo(Node);

        std::vector<AActor*> Seen;
        // The lambda holds references to Seen and Body, so it may be called only while this Run is
        // active. The next Run replaces it.
        GBody = [&](AActor* Actor) {
            Seen.push_back(Actor);
            if (Body)
                Body(Actor);
        };
        // The native is called directly, so the script has no opcode for it and Code starts at its
        // first argument, as it would after the opcode had been read.
        FFrame Stack(Self, Node, 0, Locals);
        (((T*)Self)->*Exec)(Stack, nullptr);
        // A loop that runs out resumes one byte past the closing EX_IteratorPop, hence EndOffset +
        // 1. After a break, Code rests on the EX_IteratorNext behind the body's own pop, which has
        // not been run.
        const INT Resumed = (INT)(Stack.Code - Node->Script.GetTypedData());
        EXPECT_EQ(Resumed, bBreak ? BreakResume : EndOffset + 1);
        return Seen;
    }
};

// Appends a vector constant: the token, then X, Y and Z as raw floats. It returns the assembler so
// that calls can be chained.
FScriptAssembler& VectorArg(FScriptAssembler& A, FVector V)
{
    return A.Token(EX_VectorConst).Float(V.X).Float(V.Y).Float(V.Z);
}
} // namespace

TEST(ActorIterators, AllActorsWalksTheListAndSeesNewcomers)
{
    FLevelFixture F;
    ALevelTestActor* First = F.Spawn(FVector(10, 0, 0));
    ALevelTestActor* Second = F.Spawn(FVector(20, 0, 0));
    First->Tag = FName("Odd");
    FLoop L;
    std::vector<AActor*> All = L.Run(First, &AActor::execAllActors, nullptr);
    // With no class filter the loop must yield as many actors as the level's list has slots,
    // beginning with the level info in slot 0. A loop that runs out leaves its variable null.
    ASSERT_EQ((INT)All.size(), F.Level->Actors.Num());
    EXPECT_EQ(All[0], F.Info);
    EXPECT_EQ(L.Var(), nullptr);

    // By tag.
    EXPECT_EQ(L.Run(First, &AActor::execAllActors, ALevelTestActor::StaticClass(),
                    [](FScriptAssembler& A) { A.Token(EX_NameConst).Name(FName("Odd")); }),
              std::vector<AActor*>{First});

    // An actor of the class spawned in the body is visited later in the same
    // loop; the radius query's set is fixed when it starts.
    ALevelTestActor* Spawned = nullptr;
    // Spawns on the first pass only. Without the guard each visited actor would add another one to
    // the list and the walk would not end.
    auto SpawnOnce = [&](AActor*) {
        if (!Spawned)
            Spawned = F.Spawn(FVector(30, 0, 0));
    };
    std::vector<AActor*> Seen = L.Run(First, &AActor::execAllActors, ALevelTestActor::StaticClass(), nullptr, false, SpawnOnce);
    EXPECT_EQ(Seen, (std::vector<AActor*>{First, Second, Spawned}));

    // A break ends the loop at once with the loop variable kept.
    EXPECT_EQ(L.Run(First, &AActor::execAllActors, ALevelTestActor::StaticClass(), nullptr, true),
              std::vector<AActor*>{First});
    EXPECT_EQ(L.Var(), First);

    // Dynamic actors start at the first dynamic slot.
    F.Level->iFirstDynamicActor = 2;
    // Slot 0 holds the level info, slot 1 First and slot 2 Second, so a start at 2 leaves out
    // First although it is of the class.
    EXPECT_EQ(L.Run(First, &AActor::execDynamicActors, ALevelTestActor::StaticClass()),
              (std::vector<AActor*>{Second, Spawned}));

    // An actor without a level visits nothing.
    ALevelTestActor* Loose = NewTestObject<ALevelTestActor>();
    EXPECT_TRUE(L.Run(Loose, &AActor::execAllActors, nullptr).empty());
}

TEST(ActorIterators, OwnerBaseTouchAndZone)
{
    FLevelFixture F;
    ALevelTestActor* Parent = F.Spawn();
    ALevelTestActor* Child = F.Spawn(FVector(0, 0, 0), Parent);
    ALevelTestActor* Grandchild = F.Spawn(FVector(0, 0, 0), Child);
    ALevelTestActor* Other = F.Spawn();
    FLoop L;
    // The caller itself counts when it is of the class.
    EXPECT_EQ(L.Run(Parent, &AActor::execChildActors, ALevelTestActor::StaticClass()),
              (std::vector<AActor*>{Parent, Child, Grandchild}));
    // An owner loop ends the walk.
    Other->Owner = Grandchild;
    // Grandchild and Other now own each other, and neither chain leads to Parent. A walk up the
    // owners that waited for Parent or null would go round for good; the loop must drop both and
    // still find Child.
    Grandchild->Owner = Other;
    EXPECT_EQ(L.Run(Parent, &AActor::execChildActors, ALevelTestActor::StaticClass()),
              (std::vector<AActor*>{Parent, Child}));
    // Puts the straight chain back, so the ring does not reach the cases below.
    Grandchild->Owner = Child;
    Other->Owner = nullptr;

    Child->Base = Parent;
    EXPECT_EQ(L.Run(Parent, &AActor::execBasedActors, nullptr), std::vector<AActor*>{Child});
    Child->Base = nullptr;

    // An empty slot ahead of the real entry must be skipped, not handed to the body or taken as
    // the end.
    Parent->Touching.AddItem(nullptr);
    Parent->Touching.AddItem(Other);
    EXPECT_EQ(L.Run(Parent, &AActor::execTouchingActors, nullptr), std::vector<AActor*>{Other});
    Parent->Touching.Empty();

    AZoneInfo* Zone = F.AddZone(3, FBox(FVector(900, 900, 900), FVector(1000, 1000, 1000)));
    Parent->Region.Zone = Zone;
    // The zone query is expected to accept an actor whose region zone is the level info as well as
    // one in Zone itself. The two actors with a null zone are left out.
    Child->Region.Zone = F.Info;
    Grandchild->Region.Zone = nullptr;
    Other->Region.Zone = nullptr;
    EXPECT_EQ(L.Run(Zone, &AZoneInfo::execZoneActors, ALevelTestActor::StaticClass()),
              (std::vector<AActor*>{Parent, Child}));
}

TEST(ActorIterators, RadiusAndVisibility)
{
    FCollisionFixture F;
    ALevelTestActor* Self = F.Spawn(FVector(0, 0, 0));
    ALevelTestActor* Near = F.Collider(FVector(50, 0, 0));
    ALevelTestActor* Far = F.Collider(FVector(500, 0, 0));
    ALevelTestActor* Hidden = F.Collider(FVector(0, 60, 0));
    ALevelTestActor* Walled = F.Collider(FVector(-200, 0, 0));
    Hidden->bHidden = 1;
    // The box spans X from -120 to -100, between Self at 0 and Walled at -200, so it cuts the
    // straight line between them.
    F.AddSolid(FBox(FVector(-120, -50, -50), FVector(-100, 50, 50)));
    Near->CollisionRadius = 10;
    FLoop L;
    const UClass* Class = ALevelTestActor::StaticClass();
    // R is captured by value because the returned lambda runs later, inside Run, when this call is
    // over. The optional arguments after the radius are simply left out.
    auto Radius = [](FLOAT R) { return [R](FScriptAssembler& A) { A.Token(EX_FloatConst).Float(R); }; };

    // Radius 0 still finds an actor whose collision radius reaches the
    // location.
    Near->CollisionRadius = 51;
    // Near's centre is 50 units from the queried location and its own radius is 51, so it reaches
    // the point even though the query radius adds nothing.
    EXPECT_EQ(L.Run(Near, &AActor::execRadiusActors, (UClass*)Class, [](FScriptAssembler& A) {
                  A.Token(EX_FloatConst).Float(0);
                  VectorArg(A, FVector(0, 0, 0));
              }),
              std::vector<AActor*>{Near});
    Near->CollisionRadius = 10;

    // Visible actors: never hidden ones, the radius strict, walls block.
    EXPECT_EQ(L.Run(Self, &AActor::execVisibleActors, (UClass*)Class, Radius(500)),
              (std::vector<AActor*>{Self, Near}));
    // Radius 0 means no limit here, so Far comes in. With 500 it was left out, since it lies
    // exactly 500 away and the comparison is strict.
    EXPECT_EQ(L.Run(Self, &AActor::execVisibleActors, (UClass*)Class, Radius(0)),
              (std::vector<AActor*>{Self, Near, Far}));

    // Colliding actors come from the hash; visible ones skip hidden ones only
    // when asked, and aim at the visibility point.
    std::vector<AActor*> Colliding = L.Run(Self, &AActor::execCollidingActors, (UClass*)Class, Radius(300));
    // Near at 50, Hidden at 60 and Walled at 200 lie within 300, while Far at 500 does not.
    // Neither hiding nor the wall matters to this query.
    EXPECT_EQ(Colliding.size(), 3u);
    // EX_Nothing leaves the location argument at its default, so that the hidden flag after it can
    // still be given.
    auto VisibleColliding = [&](UBOOL bIgnoreHidden) {
        return L.Run(Self, &AActor::execVisibleCollidingActors, (UClass*)Class, [=](FScriptAssembler& A) {
            A.Token(EX_FloatConst).Float(300).Token(EX_Nothing).Token(bIgnoreHidden ? EX_True : EX_False);
        });
    };
    std::vector<AActor*> Seen = VisibleColliding(0);
    EXPECT_NE(std::find(Seen.begin(), Seen.end(), Hidden), Seen.end());
    EXPECT_EQ(std::find(Seen.begin(), Seen.end(), Walled), Seen.end());
    Seen = VisibleColliding(1);
    EXPECT_EQ(std::find(Seen.begin(), Seen.end(), Hidden), Seen.end());
    // The point at X -90 is on Self's side of the wall, which begins at -100, so the line to it is
    // clear. The actor itself stays at -200, within the radius of 300.
    Walled->bUseVisibilityPoint = 1;
    Walled->VisibilityPoint = FVector(-90, 0, 0);
    Seen = VisibleColliding(1);
    EXPECT_NE(std::find(Seen.begin(), Seen.end(), Walled), Seen.end());

    // The query's memory is released at the end and at a break.
    BYTE* const Top = GMem.Cursor;
    // The body breaks on its first pass with hits still pending, so the pop alone has to bring the
    // cursor back to the mark.
    L.Run(Self, &AActor::execCollidingActors, (UClass*)Class, Radius(300), true);
    EXPECT_EQ(GMem.Cursor, Top);
}

TEST(ActorIterators, TraceActorsVisitsTheHitsOfTheClass)
{
    FCollisionFixture F;
    ALevelTestActor* Self = F.Spawn(FVector(0, 0, 0));
    // A, B and C stand in a row on the traced line, but B is the one pawn, so the class filter
    // must pass over a hit before it and one after it.
    ALevelTestActor* A = F.Collider(FVector(100, 0, 0));
    ALevelTestPawn* B = F.Collider<ALevelTestPawn>(FVector(200, 0, 0));
    ALevelTestActor* C = F.Collider(FVector(300, 0, 0));
    FLoop L;
    std::vector<FVector> Locations;
    std::vector<AActor*> Seen = L.Run(
        Self, &AActor::execTraceActors, ALevelTestPawn::StaticClass(),
        [&](FScriptAssembler& Args) {
            // The hit location and normal are out parameters, passed as locals so that the native
            // can write to them before each pass. The vector that follows is the end of the trace.
            Args.Local(L.HitLocation).Local(L.HitNormal);
            VectorArg(Args, FVector(1000, 0, 0));
        },
        false, [&](AActor*) { Locations.push_back(L.Vec(L.HitLocation)); });
    EXPECT_EQ(Seen, std::vector<AActor*>{B});
    ASSERT_EQ(Locations.size(), 1u);
    // The trace comes from lower X and meets B's near side, one collision radius short of its
    // centre at 200. The normal there points back along the trace, to -X.
    EXPECT_NEAR(Locations[0].X, 200 - B->CollisionRadius, 1.5f);
    EXPECT_EQ(L.Vec(L.HitNormal), FVector(-1, 0, 0));
    EXPECT_EQ(L.Var(), nullptr);
    (void)A;
    (void)C;
}

TEST(WarpZones, WarpAndUnWarpMapThroughTheFrame)
{
    FLevelFixture F;
    AWarpZoneInfo* Zone = NewTestObject<AWarpZoneInfo>();
    UStruct* Locals = MakeStruct("WarpLocals");
    UStruct* Vector = MakeStruct("Vector");
    for (const char* Axis : {"X", "Y", "Z"})
        AddProp<UFloatProperty>(Vector, Axis);
    // Both member structs are linked before Locals, whose offsets depend on their sizes.
    LinkStruct(Vector);
    UStruct* Rotator = MakeStruct("Rotator");
    for (const char* Axis : {"Pitch", "Yaw", "Roll"})
        AddProp<UIntProperty>(Rotator, Axis);
    LinkStruct(Rotator);
    UStructProperty* Loc = AddProp<UStructProperty>(Locals, "Loc");
    UStructProperty* Vel = AddProp<UStructProperty>(Locals, "Vel");
    UStructProperty* Rot = AddProp<UStructProperty>(Locals, "Rot");
    Loc->Struct = Vel->Struct = Vector;
    Rot->Struct = Rotator;
    LinkStruct(Locals);
    alignas(16) BYTE Frame[128] = {};
    // Copies the three values into the frame, runs the native on them as locals, and copies the
    // results back into the caller's variables. One call's output can therefore be the next call's
    // input.
    auto Apply = [&](void (AWarpZoneInfo::*Exec)(FFrame&, void*), FVector& L, FVector& V, FRotator& R) {
        *(FVector*)(Frame + Loc->Offset) = L;
        *(FVector*)(Frame + Vel->Offset) = V;
        *(FRotator*)(Frame + Rot->Offset) = R;
        FScriptAssembler A;
        // The trailing EX_Nothing is there to be left unread: the check below wants Code to stop
        // on it, which shows that the native consumed its three arguments and the end marker and
        // no more.
        A.Local(Loc).Local(Vel).Local(Rot).EndParms().Token(EX_Nothing);
        FFrame Stack(Zone);
        Stack.Code = A.Code.data();
        Stack.Locals = Frame;
        (Zone->*Exec)(Stack, nullptr);
        EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
        L = *(FVector*)(Frame + Loc->Offset);
        V = *(FVector*)(Frame + Vel->Offset);
        R = *(FRotator*)(Frame + Rot->Offset);
    };
    auto Near = [](FVector A, FVector B) { return (A - B).Size() < 0.01f; };

    // The frame sits at X 100 and is turned a quarter about Z: its X axis is world Y and its Y
    // axis is world -X.
    Zone->WarpCoords = FCoords(FVector(100, 0, 0), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1));
    FVector L(100, 50, 0), V(0, 10, 0);
    FRotator R(0, 0, 0);
    // Taking the origin from (100, 50, 0) leaves (0, 50, 0), which is 50 along the frame's X axis
    // and 0 along the others, so (50, 0, 0). The velocity is just turned, from (0, 10, 0) to (10,
    // 0, 0).
    Apply(&AWarpZoneInfo::execUnWarp, L, V, R);
    EXPECT_TRUE(Near(L, FVector(50, 0, 0))) << L.X << " " << L.Y;
    EXPECT_TRUE(Near(V, FVector(10, 0, 0)));
    // A full turn is 65536 units, so a quarter turn back from 0 is -16384. The mask makes that
    // 49152, whichever of the two forms the native stores.
    EXPECT_EQ(R.Yaw & 0xFFFF, 65536 - 16384);
    // Warp starts from the values UnWarp left, so it must give back the first ones: 50 along world
    // Y from the origin (100, 0, 0) is (100, 50, 0) again.
    Apply(&AWarpZoneInfo::execWarp, L, V, R);
    EXPECT_TRUE(Near(L, FVector(100, 50, 0)));
    EXPECT_TRUE(Near(V, FVector(0, 10, 0)));
    EXPECT_EQ(R.Yaw & 0xFFFF, 0);

    // The unit frame changes nothing; a velocity never moves with the origin.
    Zone->WarpCoords = GMath.IdentityCoords;
    L = FVector(7, 8, 9);
    V = FVector(1, 2, 3);
    Apply(&AWarpZoneInfo::execUnWarp, L, V, R);
    EXPECT_TRUE(Near(L, FVector(7, 8, 9)));
    EXPECT_TRUE(Near(V, FVector(1, 2, 3)));
}
