// A terrorist on the plane level (the floor's top at Z 0, from -1000 to 1000
// on X and Y) driven by a terrorist AI controller, and small navigation
// networks built over that floor with the path builder.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "PawnFixture.h"
#include "tests/fixtures/ScriptAssembler.h"

struct FAIFixture : TPawnFixture<ASteeredTerrorist>
{
    AKvTerroristAI* AI;

    FAIFixture();

    INT Latent() const { return AI->GetStateFrame()->LatentAction; }
    void SetLatent(INT Action) { AI->GetStateFrame()->LatentAction = Action; }
    // Runs the poll of the running latent move once.
    void Poll();
    // Runs a native of Object over the arguments' code; expects it all read.
    template <class C, class O>
    void Run(O* Object, void (C::*Native)(FFrame&, void*), const FScriptAssembler& Arguments,
             void* Result = nullptr)
    {
        FScriptAssembler Code = Arguments;
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(Object);
        Stack.Code = Code.Code.data();
        alignas(16) BYTE Scratch[16] = {};
        ((C*)Object->*Native)(Stack, Result ? Result : Scratch);
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
    }
    // A path node at (X, Y), 100 above the floor (and as high).
    APathNode* Node(FLOAT X, FLOAT Y, const char* Name = nullptr);
    // Builds the paths between the nodes (their chain in spawn order).
    void BuildNetwork();
    // Another terrorist with its controller at Location.
    AKvTerroristAI* AddTerrorist(FVector Location);
};

// The script's vector and rotator constants.
FScriptAssembler& VectorArg(FScriptAssembler& A, FVector V);
FScriptAssembler& ObjectArg(FScriptAssembler& A, UObject* O);

// The events terrorist controllers receive, recorded in GLevelEvents as
// "Name.GotoPointToAttack(X,Y,Z Enemy)", "Name.GotoPointAndSearch(X,Y,Z
// Pace Unused Search Mode)", "Name.GotoStateEngageByThreat(X,Y,Z)", and the
// controller's "KvSetMovement(Pace)".
void AddTerroristAIEvents();
