// A soft-body actor in a colliding test level, its body built by the
// building operations, with the body's two script events recorded.
#pragma once

#include <string>
#include <vector>

#include "engine/XnEngine.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSBPatch.h"
#include "softbody/XnSBRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "tests/fixtures/LevelFixture.h"

// The script events the bodies sent: "CollidedBy Other",
// "ReplicateExplosionHit (x y z) (x y z)", "ReplicateBulletHit (x y z) A B"
// (ropes) and "ReplicateBulletHit (x y z) Count: A B C D" (patches).
extern std::vector<std::string> GSoftBodyEvents;

struct FSoftBodyFixture : FCollisionFixture
{
    AKvSoftBodyActor* Owner;
    UKvSoftBody* Body;
    UEngine* SavedEngine;

    // An owner at Location with a body of its own (no vertices yet); the
    // engine's frame delta is DeltaSeconds.
    explicit FSoftBodyFixture(FVector Location = FVector(0, 0, 0), FLOAT DeltaSeconds = 0.03333f);
    ~FSoftBodyFixture();

    // A chain of Count vertices Spacing apart down -Z from the origin, the
    // first fixed, joined by rods of that length.
    void BuildChain(INT Count, FLOAT Spacing = 16.0f);
    // Level time Seconds after the body was last drawn.
    void SinceDrawn(FLOAT Seconds) { Info->TimeSeconds = Body->LastRenderTime + Seconds; }
};
