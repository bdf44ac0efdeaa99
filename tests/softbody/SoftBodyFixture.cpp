/*
 * Builds the level, owner actor and body that the soft-body tests run against, and turns script
 * events into lines of text. The first fixture made registers handlers on the actor classes; these
 * read their parameters from the script frame and append to GSoftBodyEvents, which a new fixture
 * empties. The constructor points g_pEngine at the test engine and the destructor puts the earlier
 * value back, so nested fixtures must end in reverse order. BuildChain then fills the still empty
 * body with vertices and rods.
 */
#include "tests/softbody/SoftBodyFixture.h"

#include <cstdio>

#include "core/XnProp.h"
#include "engine/XnEngineNames.h"
#include "tests/fixtures/EventHandlers.h"

std::vector<std::string> GSoftBodyEvents;

namespace
{
// Changes class records and default objects, which outlive a fixture, so it must run once per
// process; a second run would build the same events on the same classes again.
void AddSoftBodyEvents()
{
    // The names the engine's start-up makes for the bodies' events.
    ENGINE_CollidedBy = FName("CollidedBy");
    ENGINE_ReplicateExplosionHit = FName("ReplicateExplosionHit");
    // As script defaults make actors: unscaled and movable.
    for (UClass* Class : {AKvSoftBodyActor::StaticClass(), AKvSBAttachment::StaticClass(),
                          AKvSBRopeActor::StaticClass(), AKvSBChainActor::StaticClass(),
                          AKvRopeActor::StaticClass(), AKvSBPatchActor::StaticClass(),
                          AKvSBStripDoorActor::StaticClass(), ALevelTestActor::StaticClass(),
                          ALevelTestPawn::StaticClass()})
    {
        AddLevelEvents(Class);
        AActor* Defaults = (AActor*)Class->GetDefaultObject();
        Defaults->Role = ROLE_Authority;
        Defaults->DrawScale = 1.0f;
        Defaults->DrawScale3D = FVector(1, 1, 1);
        Defaults->bMovable = 1;
    }
    FEventBuilder(AKvSoftBodyActor::StaticClass(), "CollidedBy")
        .Object("Other")
        .Done([](UObject*, FFrame& Stack, void*) {
            // The only parameter, so it sits at the start of Locals.
            UObject* Other = *(UObject**)Stack.Locals;
            GSoftBodyEvents.push_back(std::string("CollidedBy ") + (Other ? Other->GetName() : "None"));
        });
    FEventBuilder(AKvSoftBodyActor::StaticClass(), "ReplicateExplosionHit")
        .Vector("Location")
        .Vector("Momentum")
        .Done([](UObject*, FFrame& Stack, void*) {
            // The two vectors lie back to back in Locals: V[0] is Location, V[1] is Momentum.
            const FVector* V = (const FVector*)Stack.Locals;
            char Text[128];
            snprintf(Text, sizeof(Text), "ReplicateExplosionHit (%g %g %g) (%g %g %g)", V[0].X, V[0].Y, V[0].Z,
                     V[1].X, V[1].Y, V[1].Z);
            GSoftBodyEvents.push_back(Text);
        });
    FEventBuilder(AKvSBRopeActor::StaticClass(), "ReplicateBulletHit")
        .Vector("Impulse")
        .Int("A")
        .Int("B")
        .Done([](UObject*, FFrame& Stack, void*) {
            const FVector* I = (const FVector*)Stack.Locals;
            INT AB[2];
            // The integers are found by their property offsets in the running function, not by an
            // assumed place after the vector.
            for (INT n = 0; n < 2; n++)
                appMemcpy(&AB[n], Stack.Locals + FindField<UProperty>(Stack.Node, n ? "B" : "A")->Offset, 4);
            char Text[128];
            snprintf(Text, sizeof(Text), "ReplicateBulletHit (%g %g %g) %d %d", I->X, I->Y, I->Z, AB[0], AB[1]);
            GSoftBodyEvents.push_back(Text);
        });
    // Patches and doors (the door's class looks its events up in its own
    // record).
    for (UClass* Class : {AKvSBPatchActor::StaticClass(), AKvSBStripDoorActor::StaticClass()})
        FEventBuilder(Class, "ReplicateBulletHit")
            .Vector("Impulse")
            .Int("Count")
            .Int("A")
            .Int("B")
            .Int("C")
            .Int("D")
            .Done([](UObject*, FFrame& Stack, void*) {
                const FVector* I = (const FVector*)Stack.Locals;
                INT N[5];
                // This order fixes the text: N[0], the count, is printed before the colon.
                const char* Names[5] = {"Count", "A", "B", "C", "D"};
                for (INT n = 0; n < 5; n++)
                    appMemcpy(&N[n], Stack.Locals + FindField<UProperty>(Stack.Node, Names[n])->Offset, 4);
                char Text[160];
                snprintf(Text, sizeof(Text), "ReplicateBulletHit (%g %g %g) %d: %d %d %d %d", I->X, I->Y, I->Z, N[0],
                         N[1], N[2], N[3], N[4]);
                GSoftBodyEvents.push_back(Text);
            });
}
} // namespace

FSoftBodyFixture::FSoftBodyFixture(FVector Location, FLOAT DeltaSeconds)
{
    // A static local, so only the first fixture registers the events, and does so before any actor
    // is spawned below.
    static const bool Ready = (AddSoftBodyEvents(), true);
    (void)Ready;
    GSoftBodyEvents.clear();
    SavedEngine = g_pEngine;
    g_pEngine = Engine;
    Engine->LastDeltaSeconds = DeltaSeconds;
    Owner = Spawn<AKvSoftBodyActor>(Location);
    // The body gets its actor here; the link back from the actor is set by hand on the next line.
    Body = new (Level->GetOuter()) UKvSoftBody(Owner);
    Owner->SoftBody = Body;
}

FSoftBodyFixture::~FSoftBodyFixture()
{
    g_pEngine = SavedEngine;
}

void FSoftBodyFixture::BuildChain(INT Count, FLOAT Spacing)
{
    // A Count of 3 with Spacing 16 puts vertices at Z 0, -16 and -32, with V 0, 1 and 2, and rods
    // 0-1 and 1-2. A Count of 1 adds no rod.
    for (INT i = 0; i < Count; i++)
        Body->AddVertex(i ? VERTEXFLAG(0) : VERTEXFLAG_Fixed, FVector(0, 0, -Spacing * i), 0.0f, (FLOAT)i);
    for (INT i = 1; i < Count; i++)
        Body->AddRod(i - 1, i, Spacing);
}
