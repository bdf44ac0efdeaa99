// The soft chain: a rope relaxed with a bias toward its fixed top and drawn
// as one rigid link mesh per rod (or as debug lines without a mesh).
#include <algorithm>
#include <cmath>

#include "core/XnPackage.h"
#include "mesh/XnStaticMesh.h"
#include "render/FRenderInterface.h"
#include "render/scene/FDynamicActor.h"
#include "render/util/FLineBatcher.h"
#include "softbody/XnSBRope.h"
#include "world/XnActCol.h"

// Relaxes a chain's rods toward their rest lengths and draws the result. Normalize and the debug
// lines follow the vertex indices held in each rod, whereas the mesh links join vertex i to vertex
// i + 1, so the link drawing counts on vertices stored in chain order. The file also holds the
// trace filter that soft body actors share.
IMPLEMENT_CLASS(UKvSBChain)
IMPLEMENT_CLASS(AKvSBChainActor)

namespace
{
// The class of bullets, found by name (the game registers it).
UClass* ChainBulletClass()
{
    // Looked up at each call, so a class registered later is still found. Null means there is no
    // such class yet, and the trace filter then matches no bullet by class.
    UPackage* Package = FindObject<UPackage>(nullptr, "KvAbstract");
    return Package ? FindObject<UClass>(Package, "KvAbstractBullet") : nullptr;
}

// V over its length when that length is at least 1e-7, else V.
FVector ChainNormal(const FVector& V)
{
    const FLOAT Size = V.Size();
    return Size >= 1e-7f ? V / Size : V;
}
} // namespace

void UKvSBChain::Normalize()
{
    const INT NumVertices = Vertices.Num();
    FSBVertex* V = Vertices.GetTypedData();
    // The pass in which two free ends share the correction 1 : 4.
    const INT Biased = RodIterations / 2;
    // Each correction is applied at once and seen by the next rod, which disturbs rods already
    // done; repeating the passes evens out the error.
    for (INT Pass = 0; Pass < RodIterations; Pass++)
    {
        const FLOAT ShareA = Pass == Biased ? 0.2f : 0.5f;
        const FLOAT ShareB = Pass == Biased ? 0.8f : 0.5f;
        for (const FSBLengthConstraint& Rod : Rods)
        {
            // As a DWORD a negative index becomes a huge one, so one comparison rejects both
            // negative and too large indices.
            if ((DWORD)Rod.A >= (DWORD)NumVertices || (DWORD)Rod.B >= (DWORD)NumVertices)
                continue;
            FSBVertex& A = V[Rod.A];
            FSBVertex& B = V[Rod.B];
            const FVector D = B.Position - A.Position;
            const FLOAT Len = D.Size();
            // Without a length there is no direction to correct along, and E would divide by zero.
            // The nudge along X gives later passes a direction.
            if (!(Len > 0.0f))
            {
                if (A.IsFixed())
                    B.Position.X += 0.1f;
                else
                    A.Position.X += 0.1f;
                continue;
            }
            const FLOAT E = (Len - Rod.Length) / Len;
            if (A.IsFixed())
                B.Position -= D * E;
            else if (B.IsFixed())
                A.Position += D * E;
            else
            {
                // For a rod of rest length 10 stretched to 12, D * E is 2 long: both ends move 1,
                // or in the biased pass A moves 0.4 and B 1.6. A rod that is too short has a
                // negative E and is pushed apart.
                A.Position += D * E * ShareA;
                B.Position -= D * E * ShareB;
            }
        }
    }
}

void UKvSBChain::Render(FDynamicActor* DynamicActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                        FRenderInterface* RI)
{
    UKvSoftBody::Render(DynamicActor, SceneNode, Lights, RI);
    AActor* Drawn = DynamicActor ? DynamicActor->Actor : Actor;
    if (!Drawn || !Actor)
        return;
    FMatrix M = Drawn->LocalToWorld();
    UStaticMesh* Link =
        Actor->IsA(AKvSBChainActor::StaticClass()) ? ((AKvSBChainActor*)Actor)->LinkMesh : nullptr;

    if (!Link)
    {
        RI->SetTransform(TT_LocalToWorld, M);
        FLineBatcher Lines(RI, 1, 0);
        const FColor Color = Actor->bSelected ? FColor(128, 0, 0, 255) : FColor(20, 20, 20, 255);
        const INT NumVertices = Vertices.Num();
        for (const FSBLengthConstraint& Rod : Rods)
            if ((DWORD)Rod.A < (DWORD)NumVertices && (DWORD)Rod.B < (DWORD)NumVertices)
                Lines.DrawLine(Vertices(Rod.A).Position, Vertices(Rod.B).Position, Color);
        return;
    }
    // The debug lines can do without a DynamicActor, but the links are placed through its matrix.
    if (!DynamicActor)
        return;

    // Link i joins vertex i to vertex i + 1: its Z up the chain, its origin
    // at vertex i.
    const INT NumLinks = std::min(Rods.Num(), Vertices.Num() - 1);
    // An empty body gives a count of -1 and the loop does not run.
    for (INT i = 0; i < NumLinks; i++)
    {
        const FVector O = Vertices(i).Position;
        const FVector Diff = Vertices(i + 1).Position - O;
        const UBOOL bCoincident = Diff.X == 0.0f && Diff.Y == 0.0f && Diff.Z == 0.0f;
        // Z runs from vertex i + 1 back to vertex i. For a chain hanging from (0, 0, 0) to (0, 0,
        // -10) it is (0, 0, 1), and the three axes come out as the unit axes.
        const FVector Z = bCoincident ? FVector(0, 0, 1) : -Diff / Diff.Size();
        // A helper axis, swapped when Z lies nearly along X so that the cross product keeps a
        // usable length; X is then recomputed square to Y and Z.
        FVector X = std::fabs(Z.X) > 0.99f ? FVector(0, 1, 0) : FVector(1, 0, 0);
        const FVector Y = ChainNormal(Z ^ X);
        X = ChainNormal(Y ^ Z);
        // Takes the link from its own space to the chain's and then through M. M was fetched
        // before the loop, so one link's placement does not build on the last.
        DynamicActor->LocalToWorld = FMatrix(FPlane(X, 0.0f), FPlane(Y, 0.0f), FPlane(Z, 0.0f), FPlane(O, 1.0f)) * M;
        Drawn->StaticMesh = Link;
        Link->Render(DynamicActor, SceneNode, Lights, RI);
        Drawn->StaticMesh = nullptr;
    }
    Drawn->StaticMesh = nullptr;
}

void AKvSBChainActor::Build()
{
    if (CanBuild())
        BuildBody(new (XLevel) UKvSBChain(this));
}

UBOOL ShouldTraceBulletTarget(AKvSoftBodyActor* Self, AActor* Other, DWORD TraceFlags)
{
    // The order decides: these flags pass even for an actor without a body, while the bullet tests
    // below need one. An actor of the bullet class also needs bProjTarget set, but TRACE_Bullets
    // does not.
    if (TraceFlags & (TRACE_AllHits | TRACE_Projectors))
        return 1;
    if (!Self->SoftBody)
        return 0;
    if (TraceFlags & TRACE_Bullets)
        return 1;
    UClass* Bullet = Other ? ChainBulletClass() : nullptr;
    return Bullet && Other->IsA(Bullet) && Self->bProjTarget;
}

UBOOL AKvSBChainActor::ShouldTrace(AActor* Other, DWORD TraceFlags)
{
    return ShouldTraceBulletTarget(this, Other, TraceFlags);
}
