// Explosion damage: the three passes over the actors around a blast.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fixtures/EventHandlers.h"
#include "WorldTestSupport.h"
#include "core/XnMem.h"
#include "script/XnNative.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnEngineClasses.h"

// A pawn that records the damage it takes and keeps its eyes EyeHeight up.
class ABlastPawn : public APawn
{
    DECLARE_CLASS(ABlastPawn, APawn, 0, LevelTest)
public:
    // Height above the world origin's plane of the point that the EyePosition handler returns as
    // an offset. At 0 the recorded hit location equals the pawn's location.
    FLOAT EyeHeight = 0.0f;
    ABlastPawn() {}
};
IMPLEMENT_CLASS(ABlastPawn)

// A damageable actor.
class ABlastTarget : public AActor
{
    DECLARE_CLASS(ABlastTarget, AActor, 0, LevelTest)
public:
    ABlastTarget() {}
};
IMPLEMENT_CLASS(ABlastTarget)

class AKvDemolitionsUnit : public AActor
{
    // This class is met in a pass of its own, chosen by class: the test clears bExplosionTarget on
    // its unit and still expects the event.
    DECLARE_CLASS(AKvDemolitionsUnit, AActor, 0, LevelTest)
public:
    AKvDemolitionsUnit() {}
};
IMPLEMENT_CLASS(AKvDemolitionsUnit)

class ABlastGame : public AGameInfo
{
    DECLARE_CLASS(ABlastGame, AGameInfo, 0, LevelTest)
public:
    ABlastGame() {}
};
IMPLEMENT_CLASS(ABlastGame)

namespace
{
// Every event of a blast, as "Receiver:Kill,Stun,Instigator@X,Y,Z" and the
// like.
std::vector<std::string> GBlast;

// The cast drops the fraction, which keeps the expected strings free of float digits.
std::string Num(FLOAT V) { return std::to_string((INT)V); }

// Laid over the event's raw parameter memory, so the fields must keep the order and types of the
// FEventBuilder calls below. A parameter added or moved in one place must change in the other.
struct FTakeDamageParms
{
    INT Kill;
    INT Stun;
    APawn* Instigator;
    FVector HitLocation;
    FVector Momentum;
    BYTE DamageKind;
    INT Extra;
    INT ReturnValue;
};

void AddBlastEvents()
{
    for (UClass* Class : {ABlastPawn::StaticClass(), ABlastTarget::StaticClass(), AKvDemolitionsUnit::StaticClass()})
    {
        AddLevelEvents(Class);
        ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
        FEventBuilder(Class, "KvTakeDamage")
            .Int("Kill")
            .Int("Stun")
            .Object("InstigatedBy")
            .Vector("HitLocation")
            .Vector("Momentum")
            .Byte("DamageKind")
            .Int("Extra")
            .ReturnInt()
            .Done([](UObject* Receiver, FFrame& Stack, void*) {
                const FTakeDamageParms& P = *(const FTakeDamageParms*)Stack.Locals;
                // After the hit location come the momentum behind "m", then the damage kind behind
                // "k" and the extra value. The handler only records and leaves the receiver's
                // health alone, which the hit count test depends on.
                GBlast.push_back(std::string(Receiver->GetName()) + ":" + std::to_string(P.Kill) + "," +
                                 std::to_string(P.Stun) + "," + (P.Instigator ? P.Instigator->GetName() : "None") +
                                 "@" + Num(P.HitLocation.X) + "," + Num(P.HitLocation.Y) + "," +
                                 Num(P.HitLocation.Z) + " m" + Num(P.Momentum.X) + "," + Num(P.Momentum.Y) + "," +
                                 Num(P.Momentum.Z) + " k" + std::to_string(P.DamageKind) + "," +
                                 std::to_string(P.Extra));
            });
    }
    FEventBuilder(ABlastPawn::StaticClass(), "EyePosition").ReturnVector().Done([](UObject* Receiver, FFrame&, void* Result) {
        *(FVector*)Result = FVector(0, 0, ((ABlastPawn*)Receiver)->EyeHeight);
    });
    FEventBuilder(ABlastPawn::StaticClass(), "ManageExplosionEffects")
        .Vector("Center")
        .Byte("Kind")
        .Done([](UObject* Receiver, FFrame& Stack, void*) {
            // The kind is read at a fixed offset of 16 bytes, behind the space taken by Center.
            // Changing the parameters in front of it moves this offset.
            GBlast.push_back(std::string(Receiver->GetName()) + ":effects " + std::to_string(Stack.Locals[16]));
        });
    FEventBuilder(ABlastGame::StaticClass(), "IncrementRoundsFired")
        .Object("Instigator")
        .Int("Value")
        .Done([](UObject*, FFrame& Stack, void*) {
            // The instigator is the first parameter and so sits at the start of the locals; it may
            // be null.
            UObject* Instigator = *(UObject**)Stack.Locals;
            GBlast.push_back(std::string("rounds fired ") + (Instigator ? Instigator->GetName() : "None"));
        });
}

struct FBlastFixture : FCollisionFixture
{
    ALevelTestActor* Charge;
    ABlastGame* Game;

    FBlastFixture()
    {
        // The classes outlive a fixture, so a static local adds their events once per process,
        // however many fixtures are built.
        static const bool Ready = (AddBlastEvents(), true);
        (void)Ready;
        // The record is global and would otherwise still hold the events of an earlier fixture.
        GBlast.clear();
        Charge = Spawn(FVector(0, 0, 0));
        Game = NewTestObject<ABlastGame>();
        Game->Level = Info;
        Game->XLevel = Level;
        Info->Game = Game;
    }
    // Unhooks the game before the base fixture takes the level down.
    ~FBlastFixture() { Info->Game = nullptr; }

    // A colliding actor of class T named Name.
    template <class T>
    T* Named(FVector Location, const char* Name)
    {
        // The name is given explicitly because the recorded strings start with it.
        T* A = (T*)Level->SpawnActor(T::StaticClass(), FName(Name), Location, FRotator(0, 0, 0));
        A->SetCollisionSize(10, 10);
        A->SetCollision(1, 0, 0);
        return A;
    }
    ABlastPawn* Pawn(FVector Location, const char* Name) { return Named<ABlastPawn>(Location, Name); }
    template <class T>
    T* Target(FVector Location, const char* Name)
    {
        T* A = Named<T>(Location, Name);
        A->bExplosionTarget = 1;
        return A;
    }

    // The blast through the native, its optional arguments left out when
    // negative.
    void Blast(INT Damage, FLOAT Inner, FLOAT Outer, UBOOL bCountHits, FLOAT ConeDot = -2.0f, INT Effect = -1)
    {
        FScriptAssembler A;
        A.Token(EX_VectorConst).Float(0).Float(0).Float(0);
        A.Token(EX_FloatConst).Float(Inner).Token(EX_FloatConst).Float(Outer).IntConst(Damage);
        A.Token(bCountHits ? EX_True : EX_False);
        // A dot product of unit vectors lies between -1 and 1, so -2 is free to mean "left out".
        // The exact comparison works because the default is that same literal.
        if (ConeDot != -2.0f)
            A.Token(EX_FloatConst).Float(ConeDot);
        else
            A.Token(EX_Nothing);
        if (Effect >= 0)
            A.Token(EX_ByteConst).Byte((BYTE)Effect);
        else
            A.Token(EX_Nothing);
        A.EndParms().Token(EX_Nothing);
        FFrame Stack(Charge);
        Stack.Code = A.Code.data();
        // The native may use the temporary memory stack while it gathers actors, but must have
        // returned the cursor to this mark when it ends.
        BYTE* const Top = GMem.Cursor;
        Charge->execExplosionDamage(Stack, nullptr);
        EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
        EXPECT_EQ(GMem.Cursor, Top);
    }
};
} // namespace

TEST(ExplosionDamage, PawnsFallOffWithDistanceAndEyesCount)
{
    FBlastFixture F;
    F.Pawn(FVector(50, 0, 0), "Near");
    F.Pawn(FVector(0, 200, 0), "Mid");
    ABlastPawn* Hiding = F.Pawn(FVector(0, -150, 0), "Hiding");
    Hiding->EyeHeight = 100;
    // The wall reaches up to z = 40 between the pawn and the blast. A line from the centre to the
    // pawn's location at z = 0 hits it, while the line to the eyes at (0, -150, 100) is at about z
    // = 73 to 80 there and passes over.
    F.AddSolid(FBox(FVector(-50, -120, -50), FVector(50, -110, 40)));
    F.Blast(100, 100, 300, 0);
    std::sort(GBlast.begin(), GBlast.end());
    // Between the radii the kill falls off linearly: Mid at 200 gets 100 * (300 - 200) / (300 -
    // 100) = 50. Hiding is measured to the eyes, about 180.3 away, which gives 59.8, cut to 59.
    // Near lies inside the inner radius and gets the fixed 999999 with a stun of 100.
    EXPECT_EQ(GBlast, (std::vector<std::string>{
                          "Hiding:59,79,None@0,-150,100 m0,-150,100 k3,0",
                          "Mid:50,67,None@0,200,0 m0,200,0 k3,0",
                          "Near:999999,100,None@50,0,0 m50,0,0 k3,0",
                      }));
}

TEST(ExplosionDamage, DamageableActorsAndDemolitionUnits)
{
    FBlastFixture F;
    F.Target<ABlastTarget>(FVector(-50, 0, 0), "Walled");
    ABlastTarget* Aimed = F.Target<ABlastTarget>(FVector(250, 0, 0), "Aimed");
    Aimed->bUseVisibilityPoint = 1;
    // The actor's location, 250 away, is within the outer radius, but the distance for the falloff
    // is taken to this point at 400.
    Aimed->VisibilityPoint = FVector(400, 0, 0);
    F.Target<AKvDemolitionsUnit>(FVector(0, 50, 0), "Unit")->bExplosionTarget = 0;
    F.AddSolid(FBox(FVector(-30, -20, -20), FVector(-20, 20, 20)));
    F.Blast(100, 100, 300, 0);
    // The demolition unit's pass comes first.
    ASSERT_EQ(GBlast.size(), 3u);
    EXPECT_EQ(GBlast[0], "Unit:0,0,None@0,0,0 m0,0,0 k3,0");
    // Only the entries after the first are sorted: the unit's place at the front is part of the
    // test, the order of the other two is not.
    std::sort(GBlast.begin() + 1, GBlast.end());
    // 100 * (300 - 400) / (300 - 100) = -50: beyond the outer radius the amount goes negative and
    // is passed on as it is.
    EXPECT_EQ(GBlast[1], "Aimed:-50,0,None@400,0,0 m400,0,0 k3,0");
    // The wall between this actor and the centre does not shield it, and at 50 it gets the full
    // 100 rather than a pawn's 999999.
    EXPECT_EQ(GBlast[2], "Walled:100,0,None@-50,0,0 m-50,0,0 k3,0");
}

TEST(ExplosionDamage, TheConeAndTheStunBehindTheCharge)
{
    FBlastFixture F;
    F.Pawn(FVector(120, 0, 0), "Behind");
    F.Pawn(FVector(-200, 0, 0), "Ahead");
    F.Pawn(FVector(200, 0, 0), "FarBehind");
    // A cone limit of 0 splits the space in two halves at the charge. The pawn at -200 is in the
    // damaged half with the usual 50, the one at 120 gets a stun but no kill, and the one at 200
    // gets nothing, although it is within the outer radius.
    F.Blast(100, 100, 300, 0, 0.0f, 2);
    std::sort(GBlast.begin(), GBlast.end());
    EXPECT_EQ(GBlast, (std::vector<std::string>{
                          "Ahead:50,67,None@-200,0,0 m-200,0,0 k3,0",
                          "Ahead:effects 2",
                          "Behind:0,100,None@120,0,0 m120,0,0 k3,0",
                      }));
}

TEST(ExplosionDamage, FriendsAndHitCounts)
{
    for (BYTE NetMode : {0, 1})
    {
        FBlastFixture F;
        F.Info->NetMode = NetMode;
        // At 500 the thrower is outside the outer radius of 300, so it appears only as the
        // instigator.
        ABlastPawn* Owner = F.Pawn(FVector(0, 0, 500), "Thrower");
        Owner->PawnType = 1;
        F.Charge->Instigator = Owner;
        F.Pawn(FVector(50, 0, 0), "Friend");
        F.Blast(100, 100, 300, 1);
        const bool bHurt = std::find_if(GBlast.begin(), GBlast.end(), [](const std::string& S) {
                               // Searching backwards from position 0 can match only at the start,
                               // so this tests for a prefix.
                               return S.rfind("Friend:", 0) == 0;
                           }) != GBlast.end();
        EXPECT_EQ(bHurt, NetMode == 0) << (INT)NetMode;
        // Nobody hurt (the friend's health does not change): one report.
        EXPECT_EQ(std::count(GBlast.begin(), GBlast.end(), "rounds fired Thrower"), 1) << (INT)NetMode;
    }
    {
        // Without a game info nothing is reported.
        FBlastFixture F;
        // Hits are still to be counted, so only the missing game keeps the report from being
        // recorded.
        F.Info->Game = nullptr;
        F.Blast(100, 100, 300, 1);
        EXPECT_TRUE(GBlast.empty());
    }
    {
        // An inner radius equal to the outer one: the falloff divides by
        // zero, and the amount is still a defined (saturated) integer.
        FBlastFixture F;
        ABlastTarget* Edge = F.Target<ABlastTarget>(FVector(50, 0, 0), "Edge");
        Edge->bUseVisibilityPoint = 1;
        // The location at 50 lets the blast find the actor, while this point at 150 lies past the
        // inner radius and forces the falloff: (100 - 150) / (100 - 100) is minus infinity, which
        // saturates to the lowest 32-bit integer.
        Edge->VisibilityPoint = FVector(150, 0, 0);
        F.Blast(100, 100, 100, 0);
        EXPECT_EQ(GBlast, std::vector<std::string>{"Edge:-2147483648,0,None@150,0,0 m150,0,0 k3,0"});
    }
}
