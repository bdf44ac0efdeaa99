// The soft body's time loop: the tick's activity window and one step of
// Verlet integration under gravity, wind, drag and impulses, with collision
// and rod relaxation passes.
#include <cmath>

#include "core/XnName.h"
#include "engine/XnEngine.h"
#include "mesh/XnStaticMesh.h"
#include "softbody/XnSoftBody.h"
#include "softbody/XnSoftBodyActor.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Numbers the auxiliary meshes ("SB<n>_pseudo").
INT GPseudoMeshCount = 0;

// Gradient noise in two dimensions over the level's tables. A coordinate
// that is not finite (stored floats) gives 0.
FLOAT Noise2(const FPerlinNoise& Noise, FLOAT X, FLOAT Y)
{
    // The shift makes coordinates above -4096 positive, so that truncation rounds down, and as a
    // multiple of 256 it leaves the table index unchanged. An X of -0.25 becomes 4095.75: cell
    // 255, fraction 0.75.
    const FLOAT TX = X + 4096.0f, TY = Y + 4096.0f;
    // Beyond this the integer part loses the fraction anyway; the
    // truncation below must stay inside an INT.
    if (!(std::fabs(TX) < 1.0e9f) || !(std::fabs(TY) < 1.0e9f))
        return 0.0f;
    const INT IX = (INT)TX, IY = (INT)TY;
    const INT bx0 = IX & 255, bx1 = (bx0 + 1) & 255;
    const INT by0 = IY & 255, by1 = (by0 + 1) & 255;
    const FLOAT rx0 = TX - (FLOAT)IX, rx1 = rx0 - 1.0f;
    const FLOAT ry0 = TY - (FLOAT)IY, ry1 = ry0 - 1.0f;
    const INT* p = Noise.Permutation;
    // The mask limits i and j to 255, so the second lookup reaches index 510 at most. Permutation
    // must be long enough for that.
    const INT i = p[bx0] & 255, j = p[bx1] & 255;
    const INT hLL = p[i + by0], hHL = p[j + by0], hLH = p[i + by1], hHH = p[j + by1];
    const FLOAT(*g)[2] = Noise.Gradient2;
    // Smooth blend weights: 0 at 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends, so
    // neighbouring cells join without a crease.
    const FLOAT sx = rx0 * rx0 * (3.0f - 2.0f * rx0);
    const FLOAT sy = ry0 * ry0 * (3.0f - 2.0f * ry0);
    FLOAT u = rx0 * g[hLL][0] + ry0 * g[hLL][1];
    FLOAT v = rx1 * g[hHL][0] + ry0 * g[hHL][1];
    const FLOAT A = u + sx * (v - u);
    u = rx0 * g[hLH][0] + ry1 * g[hLH][1];
    v = rx1 * g[hHH][0] + ry1 * g[hHH][1];
    const FLOAT B = u + sx * (v - u);
    return A + sy * (B - A);
}

// The noise tables of the owner's level; null without one.
const FPerlinNoise* NoiseOf(const AActor* Owner)
{
    return Owner && Owner->XLevel ? &Owner->XLevel->Noise : nullptr;
}
} // namespace

void UKvSoftBody::Tick()
{
    if (!Actor)
        return;
    // Done once per body: entries without an actor are dropped from both the owner's list and the
    // working one.
    if (!bAttachmentsPurged)
    {
        TArray<FSBAttachment>& Listed = Actor->Attachments;
        for (INT i = 0; i < Listed.Num();)
            if (!Listed(i).Actor)
                Listed.Remove(i);
            else
                i++;
        for (INT i = Attachments.Num() - 1; i >= 0; i--)
            if (!Attachments(i).Actor)
                Attachments.Remove(i);
        bAttachmentsPurged = 1;
    }
    const FLOAT Now = Actor->Level ? Actor->Level->TimeSeconds : 0.0f;
    // A body last drawn at time 10 with a tickFadeOut of 2 simulates until just before 12, then
    // rests until Render stamps a new time.
    if (Now >= LastRenderTime + tickFadeOut)
        return;
    Update();
}

// Runs one step and needs a valid Actor, which Tick has checked. Wind and drag must come before
// AccumulateForces, which consumes them, and the solver before the constraints that correct its
// positions; attachments and bounds then follow the final shape.
void UKvSoftBody::Update()
{
    Attachments.Reset();
    for (const FSBAttachment& Listed : Actor->Attachments)
        if (Listed.Actor && !Listed.Actor->bStatic)
            AddAttachment(Listed.Actor, Listed.Vertex, Listed.XVertex, Listed.ZVertex);

    FLOAT Delta = g_pEngine ? g_pEngine->LastDeltaSeconds : 0.0f;
    // Keeps the step between 0.005 and 0.05 seconds. The negated test also sends a value that is
    // not a number to 0.005.
    if (!(Delta >= 0.005f))
        Delta = 0.005f;
    else if (Delta >= 0.05f)
        Delta = 0.05f;
    // Verlet takes velocity from the last two positions, so an abrupt change of step would disturb
    // the motion. With a damping of 0.1, a smoothed 0.02 and a Delta of 0.05 give 0.023.
    SmoothDeltaTime = SmoothDeltaTime * (1.0f - dTDamping) + dTDamping * Delta;
    DeltaTime = SmoothDeltaTime;

    FindCollidingActors();
    UpdateWind();
    AccumulateForces();
    Solver();
    SatisfyConstraints();
    UpdateAttachments();
    UpdateBounds();
    LocalActors.Reset();
    // Stored last, since UpdateWind in the next step compares against them to see whether the
    // owner has moved.
    LastRotation = Actor->Rotation;
    LastLocation = Actor->Location;

    if (!PseudoMesh)
    {
        char Name[32];
        appSprintf(Name, "SB%d", GPseudoMeshCount++);
        appStrcat(Name, "_pseudo");
        PseudoMesh = new (this, FName(Name), 0x00080004) UStaticMesh();
    }
}

void UKvSoftBody::UpdateWind()
{
    const FPerlinNoise* Noise = NoiseOf(Actor);
    const UBOOL bWindX = WindMax.X != 0.0f || WindMin.X != 0.0f;
    const UBOOL bWindY = WindMax.Y != 0.0f || WindMin.Y != 0.0f;
    const UBOOL bWindZ = WindMax.Z != 0.0f || WindMin.Z != 0.0f;
    // Shifts noise centred on 0 to centre on 0.5. Without tables the constant 0.5 gives the
    // midpoint between WindMin and WindMax.
    auto Sample = [&](FLOAT A, FLOAT B) { return Noise ? 0.5f + 0.5f * Noise2(*Noise, A, B) : 0.5f; };
    for (FSBVertex& Vertex : Vertices)
    {
        if (Vertex.IsFixed())
            continue;
        FLOAT A = appFmod(WindScaleU * (Vertex.U + WindPhaseU), 256.0f);
        FLOAT B = appFmod(WindScaleV * (Vertex.V + WindPhaseV), 256.0f);
        FLOAT WX = 0.0f, WY = 0.0f, WZ = 0.0f;
        if (bWindX)
            WX = Sample(A, B);
        // Moving the sample point for each further axis keeps the components from gusting in
        // unison.
        if (bWindY)
        {
            A = appFmod(A + 12.34f, 256.0f);
            B = appFmod(B + 56.78f, 256.0f);
            WY = Sample(A, B);
        }
        if (bWindZ)
        {
            A = appFmod(A + 90.12f, 256.0f);
            B = appFmod(B + 34.56f, 256.0f);
            WZ = Sample(A, B);
        }
        // Maps the sample onto the axis range: from -10 to 30, a sample of 0.75 gives 20.
        Vertex.WindForce = FVector(WindMin.X + WX * (WindMax.X - WindMin.X), WindMin.Y + WY * (WindMax.Y - WindMin.Y),
                                   WindMin.Z + WZ * (WindMax.Z - WindMin.Z));
    }
    // Wrapping stops the phases from growing until a float loses their fraction.
    WindPhaseU = appFmod(WindPhaseU + WindSpeedU * DeltaTime, 256.0f);
    WindPhaseV = appFmod(WindPhaseV + WindSpeedV * DeltaTime, 256.0f);
    if (Actor && Actor->Base && (Actor->Location != LastLocation || Actor->Rotation != LastRotation))
        UpdateDrag();
}

// Pushes free vertices opposite to the owner's motion, as if they lagged behind. Without rotation,
// a move of 10 along X with a DragFactor of 2 adds (-20, 0, 0) to the impulse.
void UKvSoftBody::UpdateDrag()
{
    FCoords Now = GMath.IdentityCoords;
    Now *= Actor->Rotation;
    FCoords Before = GMath.IdentityCoords;
    Before *= LastRotation;
    const FCoords Back = GMath.IdentityCoords / Actor->Rotation;
    for (FSBVertex& Vertex : Vertices)
    {
        if (Vertex.IsFixed())
            continue;
        const FVector NowAt = Actor->Location + Vertex.Position.TransformVectorBy(Now);
        const FVector BeforeAt = LastLocation + Vertex.Position.TransformVectorBy(Before);
        Vertex.Impulse += ((BeforeAt - NowAt) * DragFactor).TransformVectorBy(Back);
    }
}

void UKvSoftBody::AccumulateForces()
{
    // With bLocalGravity the vector is turned from world into body axes by the inverse rotation;
    // otherwise it already counts as body axes.
    FVector G = Gravity;
    if (bLocalGravity && Actor)
        G = Gravity.TransformVectorBy(GMath.IdentityCoords / Actor->Rotation);
    for (FSBVertex& Vertex : Vertices)
    {
        if (Vertex.IsFixed())
            continue;
        Vertex.Acceleration = (Vertex.WindForce + G) + Vertex.Impulse;
        // An impulse acts for one step only, so it is cleared once it has been added.
        Vertex.Impulse = FVector(0, 0, 0);
    }
}

void UKvSoftBody::Solver()
{
    const FLOAT DT2 = DeltaTime * DeltaTime;
    for (FSBVertex& Vertex : Vertices)
    {
        if (Vertex.IsFixed())
            continue;
        const FVector P = Vertex.Position;
        // The distance covered since OldPosition serves as velocity. At 10, coming from 9, with
        // acceleration 100 and a step of 0.02, the new position is 20 - 9 + 0.04 = 11.04.
        Vertex.Position = (P * 2.0f - Vertex.OldPosition) + Vertex.Acceleration * DT2;
        Vertex.OldPosition = P;
        SBClampVector(Vertex.Position);
        SBClampVector(Vertex.OldPosition);
    }
}

void UKvSoftBody::SatisfyConstraints()
{
    for (INT i = 0; i < Iterations; i++)
    {
        // Rods are relaxed after collision, so they have the last word in each round.
        Collision();
        Normalize();
    }
}

void UKvSoftBody::Normalize()
{
    const INT NumVertices = Vertices.Num();
    FSBVertex* V = Vertices.GetTypedData();
    // Each rod starts from positions that earlier rods have already moved, so further passes
    // spread the correction. Only Position changes, which makes the correction part of the next
    // step's velocity.
    for (INT Pass = 0; Pass < RodIterations; Pass++)
        for (const FSBLengthConstraint& Rod : Rods)
        {
            // Rods are checked at load; a shape may still add a bad one.
            if ((DWORD)Rod.A >= (DWORD)NumVertices || (DWORD)Rod.B >= (DWORD)NumVertices)
                continue;
            FSBVertex& A = V[Rod.A];
            FSBVertex& B = V[Rod.B];
            const FVector D = B.Position - A.Position;
            const FLOAT Len = D.Size();
            // Coinciding ends have no direction to correct along; a nudge of 0.1 gives the next
            // pass one.
            if (!(Len > 0.0f))
            {
                if (!A.IsFixed())
                    A.Position.X += 0.1f;
                else
                    B.Position.X += 0.1f;
                continue;
            }
            if (!A.IsFixed() && !B.IsFixed())
            {
                // Free ends share the error equally: a rod of length 10 stretched to 12 gives K =
                // 1/12, and each end moves 1 unit inward.
                const FLOAT K = 0.5f * (Len - Rod.Length) / Len;
                A.Position += D * K;
                B.Position -= D * K;
            }
            else
            {
                // With one end fixed, the other takes the whole correction, 2 units in the same
                // case.
                const FLOAT K = (Len - Rod.Length) / Len;
                if (!A.IsFixed())
                    A.Position += D * K;
                else
                    B.Position -= D * K;
            }
        }
}
