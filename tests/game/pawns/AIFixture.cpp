#include "AIFixture.h"

#include <cstdio>

#include "tests/fixtures/EventHandlers.h"
#include "tests/fixtures/EventStandIns.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/objects/XnKvLadder.h"
#include "tools/PathBuilder.h"

namespace
{
// Rounds to whole units, so a pawn's height of 42.15 reads as 42 in the recorded text.
std::string EventVectorText(const FEventVector& V)
{
    char Text[64];
    snprintf(Text, sizeof(Text), "%.0f,%.0f,%.0f", V.X, V.Y, V.Z);
    return Text;
}

void RecordAIEvent(UObject* Receiver, FFrame& Stack, const std::string& Parms)
{
    GLevelEvents.push_back(std::string(Receiver->GetName()) + "." + Stack.Node->GetName() + "(" + Parms + ")");
}
} // namespace

void AddTerroristAIEvents()
{
    // Runs once per process, so each fixture can ask for the events without installing them again.
    static const UBOOL Ready = [] {
        UClass* AI = AKvTerroristAI::StaticClass();
        for (UClass* Class : {AI, AKvLadder::StaticClass(), APathNode::StaticClass(), AScout::StaticClass(),
                              AKvActionSpot::StaticClass(), AKvDeploymentZone::StaticClass()})
            AddLevelEvents(Class);
        AddPhysicsEvents(AScout::StaticClass());
        FEventBuilder(AI, "GotoPointToAttack").Vector("Destination").Object("Enemy").Done([](UObject* R, FFrame& S, void*) {
            UObject* Enemy = EventParm<UObject*>(S, "Enemy");
            RecordAIEvent(R, S, EventVectorText(EventParm<FEventVector>(S, "Destination")) + " " + (Enemy ? Enemy->GetName() : "None"));
        });
        FEventBuilder(AI, "GotoPointAndSearch")
            .Vector("Location")
            .Byte("Pace")
            .Int("Unused")
            .Float("SearchValue")
            .Byte("Mode")
            .Done([](UObject* R, FFrame& S, void*) {
                char Text[64];
                snprintf(Text, sizeof(Text), " %d %d %.0f %d", EventParm<BYTE>(S, "Pace"), EventParm<INT>(S, "Unused"),
                         EventParm<FLOAT>(S, "SearchValue"), EventParm<BYTE>(S, "Mode"));
                RecordAIEvent(R, S, EventVectorText(EventParm<FEventVector>(S, "Location")) + Text);
            });
        FEventBuilder(AI, "GotoStateEngageByThreat").Vector("ThreatLocation").Done([](UObject* R, FFrame& S, void*) {
            RecordAIEvent(R, S, EventVectorText(EventParm<FEventVector>(S, "ThreatLocation")));
        });
        FEventBuilder(AI, "KvSetMovement").Byte("Pace").Done([](UObject* R, FFrame& S, void*) {
            RecordAIEvent(R, S, std::to_string(EventParm<BYTE>(S, "Pace")));
        });
        return 1;
    }();
    (void)Ready;
}

FAIFixture::FAIFixture() : TPawnFixture<ASteeredTerrorist>(EPawnController::None)
{
    AddTerroristAIEvents();
    // The eyes 30 above the middle (other tests may have given the pawns
    // other eyes).
    for (UClass* Class : {(UClass*)ASteeredTerrorist::StaticClass(), AKvTerrorist::StaticClass()})
        FEventBuilder(Class, "EyePosition").ReturnVector().Done([](UObject*, FFrame&, void* Result) {
            *(FVector*)Result = FVector(0, 0, 30);
        });
    AI = Spawn<AKvTerroristAI>();
    // The controller marks a route's end by moving there.
    AI->bMovable = 1;
    AI->m_iRouteCacheIndex = -1;
    // Pawn and controller refer to each other through several fields, generic and game-specific.
    // All of them have to name the same pair, as code may follow whichever it likes.
    AI->Pawn = Pawn;
    AI->m_pawn = Pawn;
    AI->m_pTerrorist = Pawn;
    Pawn->Controller = AI;
    Pawn->m_pTerroristAI = AI;
    Pawn->MaxDesiredSpeed = 1.0f;
    Pawn->bCanWalk = 1;
    Pawn->Team = 1;
    // Bit 0 makes team 0 the enemy. The pawn and those from AddTerrorist are on team 1, so they
    // are not enemies of each other.
    Pawn->EnemyTeamMask = 1u << 0;
    ClearCalls();
}

void FAIFixture::Poll()
{
    FFrame Stack(AI);
    // The poll natives take the frame time through their result pointer, so Delta is an input
    // here. One poll stands for 0.05 seconds.
    FLOAT Delta = 0.05f;
    switch (Latent())
    {
    case KVLATENT_MoveToPosition:
        AI->execPollMoveToPosition(Stack, &Delta);
        break;
    case KVLATENT_FollowPath:
        AI->execPollFollowPath(Stack, &Delta);
        break;
    case KVLATENT_FollowPathBlocked:
        AI->execPollFollowPathBlocked(Stack, &Delta);
        break;
    default:
        ADD_FAILURE() << "no latent move to poll: " << Latent();
    }
}

APathNode* FAIFixture::Node(FLOAT X, FLOAT Y, const char* Name)
{
    // With a half height of 100, a centre at Z 100 puts the node's base on the floor.
    APathNode* Nav =
        (APathNode*)Level->SpawnActor(APathNode::StaticClass(), Name ? FName(Name) : NAME_None, FVector(X, Y, 100));
    Nav->CollisionHeight = 100.0f;
    Nav->bNoBaseRequired = 1;
    Enter(Nav);
    return Nav;
}

void FAIFixture::BuildNetwork()
{
    // The scout is needed just while the paths are built. It is destroyed before the test goes on,
    // and the calls it caused are cleared.
    AScout* Scout = Spawn<AScout>(FVector(-900, -900, 100));
    Enter(Scout);
    BuildPaths(Level, Scout);
    Level->DestroyActor(Scout);
    ClearCalls();
}

AKvTerroristAI* FAIFixture::AddTerrorist(FVector Location)
{
    AKvTerroristAI* Other = Spawn<AKvTerroristAI>();
    AKvTerrorist* Body = Spawn<AKvTerrorist>(Location, Other);
    Enter(Body);
    // Collision is set after the body has entered the level. With a half height of 40, the usual
    // spawn height of 42.15 leaves the feet 2.15 above the floor.
    Body->CollisionRadius = 20.0f;
    Body->CollisionHeight = 40.0f;
    Body->Team = 1;
    Other->Pawn = Body;
    Other->m_pawn = Body;
    Other->m_pTerrorist = Body;
    Body->Controller = Other;
    Body->m_pTerroristAI = Other;
    return Other;
}

FScriptAssembler& VectorArg(FScriptAssembler& A, FVector V)
{
    return A.Token(EX_VectorConst).Float(V.X).Float(V.Y).Float(V.Z);
}

FScriptAssembler& ObjectArg(FScriptAssembler& A, UObject* O)
{
    // A null object has a token of its own and no operand after it.
    return O ? A.Token(EX_ObjectConst).Object(O) : A.Token(EX_NoObject);
}
