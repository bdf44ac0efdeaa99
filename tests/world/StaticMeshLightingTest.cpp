// What an actor keeps of its static mesh: which lights reach which vertices
// (with the shadow traces they take), and the projectors clipped to the
// mesh's triangles.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/XnStandIns.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "render/projectors/AProjector.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/world/WorldTestSupport.h"

// A level that records its line checks and answers them blocked or clear.
class UTraceRecordingLevel : public UScriptedLevel
{
    DECLARE_CLASS(UTraceRecordingLevel, UScriptedLevel, 0, WorldTest)
public:
    struct FTrace
    {
        FVector Start, End;
        DWORD Flags;
        AActor* Source;
    };
    std::vector<FTrace> Traces;

    UTraceRecordingLevel() {}
    // End comes before Start in the parameters, while FTrace stores Start first. The answer itself
    // is left to the scripted level, so bLineBlocked still decides it.
    UBOOL SingleLineCheck(FCheckResult& Hit, AActor* Source, const FVector& End, const FVector& Start, DWORD Flags,
                          FVector Extent = FVector(0, 0, 0)) override
    {
        // The trace is noted before it is answered, so blocked and clear checks are counted alike.
        Traces.push_back({Start, End, Flags, Source});
        return UScriptedLevel::SingleLineCheck(Hit, Source, End, Start, Flags, Extent);
    }
};
IMPLEMENT_CLASS(UTraceRecordingLevel)

namespace
{
UBOOL Near(const FVector& A, const FVector& B, FLOAT Tolerance = 0.01f)
{
    // The difference is measured as a distance, not axis by axis, and a distance equal to the
    // tolerance still passes.
    return (A - B).Size() <= Tolerance;
}

// A flat mesh of Count vertices along X, all facing up (+Z), its bounds a
// sphere of radius 10 at the origin.
UStaticMesh* FlatMesh(INT Count)
{
    UStaticMesh* Mesh = NewTestObject<UStaticMesh>();
    for (INT i = 0; i < Count; i++)
    {
        FStaticMeshVertex V;
        V.Position = FVector((FLOAT)i, 0, 0);
        V.Normal = FVector(0, 0, 1);
        Mesh->VertexStream.Vertices.AddItem(V);
    }
    // The bounds are fixed and not worked out from the vertices; with 13 of them the last lies at
    // X 12, outside the sphere. The light range test works with this radius of 10.
    Mesh->BoundingSphere = FSphere(FVector(0, 0, 0), 10);
    return Mesh;
}

// The smallest level that can light a mesh: one leaf whose light list starts at entry 0, and one
// actor standing in that leaf. The actor is set up to be lit, so a test has to change only the
// setting it is about.
struct FLightingLevel : FLevelFixture
{
    UTraceRecordingLevel* Traces;
    AStaticMeshActor* Owner;

    FLightingLevel(INT Vertices = 13) : FLevelFixture(UTraceRecordingLevel::StaticClass())
    {
        Traces = (UTraceRecordingLevel*)Level;
        Level->Model->Leaves.Empty();
        new (Level->Model->Leaves) FLeaf;
        // iPermeating is the place in Model->Lights where this leaf's lights begin. The list runs
        // from there to the first null.
        Level->Model->Leaves(0).iPermeating = 0;
        Level->Model->Lights.Empty();
        Owner = NewTestObject<AStaticMeshActor>();
        Owner->XLevel = Level;
        Owner->StaticMesh = FlatMesh(Vertices);
        Owner->DrawType = DT_StaticMesh;
        Owner->DrawScale = 1.0f;
        Owner->DrawScale3D = FVector(1, 1, 1);
        Owner->bStatic = 1;
        Owner->bStaticLit = 1;
        Owner->LightGroups = 1;
        // The owner reaches its lights through the leaves it stands in. Without this entry no
        // light in the list would be considered.
        Owner->Leaves.AddItem(0);
    }

    // A light in the leaf's list: a point light with that radius, or a
    // directional one (Radius < 0) shining along Rotation.
    AActor* AddLight(FVector Location, FLOAT Radius, FRotator Rotation = FRotator(0, 0, 0))
    {
        AActor* Light = NewTestObject<AActor>();
        Light->LightType = 1;
        Light->LightEffect = Radius < 0.0f ? 20 : 0;
        // This inverts the engine's radius formula, 25 times LightRadius plus one: a radius of 200
        // is stored as 7, and 25 * (7 + 1) gives 200 back.
        Light->LightRadius = Radius < 0.0f ? 0.0f : Radius / 25.0f - 1.0f;
        Light->Location = Location;
        Light->Rotation = Rotation;
        Light->LightGroups = 1;
        TArray<AActor*>& Lights = Level->Model->Lights;
        // The closing null is taken off before the new light is added and put back after it, so A,
        // null becomes A, B, null. A light added behind the null would never be reached.
        if (Lights.Num())
            Lights.Remove(Lights.Num() - 1);
        Lights.AddItem(Light);
        Lights.AddItem(nullptr);
        return Light;
    }

    UStaticMeshInstance* Instance() const { return Owner->StaticMeshInstance; }
};
} // namespace

TEST(StaticMeshLighting, VisibilityBitsAndShadowTraces)
{
    FLightingLevel F;
    // Turning one normal over, in the second byte, gives a dark vertex whose bit position can be
    // checked.
    F.Owner->StaticMesh->VertexStream.Vertices(9).Normal = FVector(0, 0, -1);
    // The light stands straight above vertex 4, which makes the expected end of that vertex's
    // trace easy to work out.
    AActor* Above = F.AddLight(FVector(4, 0, 50), 200);

    // Without the shadow flag every vertex facing the light is lit untraced.
    ClearStandInCalls();
    F.Owner->StaticMesh->Illuminate(F.Owner, 0);
    UStaticMeshInstance* Instance = F.Instance();
    ASSERT_NE(Instance, nullptr);
    EXPECT_EQ(Instance->GetOuter(), F.Owner->GetOuter());
    ASSERT_EQ(Instance->LightInfos.Num(), 1);
    const FStaticMeshLightInfo& Info = Instance->LightInfos(0);
    EXPECT_EQ(Info.LightActor, Above);
    // One bit is kept for each vertex and rounded up to whole bytes, so 13 vertices need 2.
    ASSERT_EQ(Info.VisibilityBits.Num(), 2) << "13 vertices";
    EXPECT_EQ(Info.VisibilityBits(0), 0xFF);
    // 0x1D is binary 00011101. Bits 0, 2, 3 and 4 stand for vertices 8, 10, 11 and 12, and the
    // three bits past the last vertex stay clear.
    EXPECT_EQ(Info.VisibilityBits(1), 0x1D) << "vertex 9, bit 1 of byte 1, faces away";
    EXPECT_EQ(Info.Applied, 0);
    EXPECT_TRUE(F.Traces->Traces.empty());
    EXPECT_EQ(Instance->ColorStream.Colors.Num(), 13);
    EXPECT_EQ(Instance->ColorStream.Revision, 2) << "made, then lit";

    // With it, each facing vertex traces from the light to 4 units short of
    // the vertex; a blocked trace leaves the vertex dark.
    F.Owner->bShadowCast = 1;
    F.Level->bLineBlocked = 1;
    F.Owner->StaticMesh->Illuminate(F.Owner, 0);
    EXPECT_NE(F.Instance(), Instance) << "a full relight makes a new instance";
    ASSERT_EQ(F.Traces->Traces.size(), 12u) << "vertex 9 faces away: no trace";
    // Vertices are traced in order and none before number 9 is skipped, so trace 4 belongs to
    // vertex 4. Its line runs from Z 50 towards Z 0 and stops at Z 4, which keeps it from hitting
    // the surface that the vertex lies on.
    const UTraceRecordingLevel::FTrace& T = F.Traces->Traces[4];
    EXPECT_EQ(T.Start, FVector(4, 0, 50));
    EXPECT_EQ(T.End, FVector(4, 0, 4));
    EXPECT_EQ(T.Flags, 0x197u);
    EXPECT_EQ(T.Source, nullptr);
    EXPECT_EQ(F.Instance()->LightInfos(0).VisibilityBits(0) | F.Instance()->LightInfos(0).VisibilityBits(1), 0);
    EXPECT_FALSE(F.Owner->bLightingDirty);
}

TEST(StaticMeshLighting, DirectionalLightsTraceAlongTheirAxisFromAfar)
{
    FLightingLevel F(2);
    const FRotator Down(-16384, 0, 0);
    // Rotations have 65536 units to a turn, so a pitch of -16384 is a quarter turn downwards. The
    // X axis of the turned coordinates is the direction in which the light shines.
    const FVector D = (GMath.IdentityCoords / Down).XAxis;
    ASSERT_LT(D.Z, -0.99f) << "a light pitched down shines down";
    // The location is far outside any range on purpose: a directional light must be kept wherever
    // it stands.
    F.AddLight(FVector(1e6f, 0, 0), -1, Down);
    F.Owner->bShadowCast = 1;
    F.Owner->StaticMesh->Illuminate(F.Owner, 0);
    ASSERT_EQ(F.Instance()->LightInfos.Num(), 1) << "no range test";
    ASSERT_EQ(F.Traces->Traces.size(), 2u);
    const UTraceRecordingLevel::FTrace& T = F.Traces->Traces[1];
    // Here the trace starts at the vertex, unlike that of a point light. For vertex 1 with D close
    // to (0, 0, -1) it goes from about (1, 0, 4) up to (1, 0, 262144), against the light's
    // direction.
    EXPECT_TRUE(Near(T.Start, FVector(1, 0, 0) - D * 4.0f));
    // Floats near 262144 are 1/32 apart, coarser than the default tolerance of 0.01, so this end
    // needs a wider one.
    EXPECT_TRUE(Near(T.End, FVector(1, 0, 0) - D * 262144.0f, 1.0f));
    EXPECT_EQ(F.Instance()->LightInfos(0).VisibilityBits(0), 0x3);

    // Shining up: the up-facing vertices turn away.
    F.Level->Model->Lights(0)->Rotation = FRotator(16384, 0, 0);
    // The traces of the first run are dropped, so that an empty list below shows that the second
    // run made none.
    F.Traces->Traces.clear();
    F.Owner->StaticMesh->Illuminate(F.Owner, 0);
    EXPECT_EQ(F.Instance()->LightInfos(0).VisibilityBits(0), 0);
    EXPECT_TRUE(F.Traces->Traces.empty());
}

TEST(StaticMeshLighting, WhichLightsAreKept)
{
    struct FCase
    {
        const char* Name;
        FVector Location;
        std::function<void(AActor*)> Edit;
        UBOOL bKept;
    };
    // The range limit is the light's 200 plus the mesh's bounding radius of 10, so a light at 205
    // is kept and one at 215 is not. In the last case 0x801 still shares bit 0 with the owner's
    // group 1, and the bit above the low 11 must not turn the light away.
    const FCase Cases[] = {
        {"within radius plus the mesh's", FVector(0, 0, 205), [](AActor*) {}, 1},
        {"beyond", FVector(0, 0, 215), [](AActor*) {}, 0},
        {"emits no light", FVector(0, 0, 50), [](AActor* L) { L->LightType = 0; }, 0},
        {"dynamic", FVector(0, 0, 50), [](AActor* L) { L->bLightIsDynamic = 1; }, 0},
        {"being destroyed", FVector(0, 0, 50), [](AActor* L) { L->bDeleteMe = 1; }, 0},
        {"another light group", FVector(0, 0, 50), [](AActor* L) { L->LightGroups = 2; }, 0},
        {"groups past the low 11 bits", FVector(0, 0, 50), [](AActor* L) { L->LightGroups = 0x801; }, 1},
    };
    for (const FCase& C : Cases)
    {
        // Each case gets a level of its own, so an edited light cannot influence the next case.
        FLightingLevel F;
        C.Edit(F.AddLight(C.Location, 200));
        F.Owner->StaticMesh->Illuminate(F.Owner, 0);
        EXPECT_EQ(F.Instance()->LightInfos.Num(), C.bKept ? 1 : 0) << C.Name;
    }

    // A light listed twice and a list running past the first null.
    FLightingLevel F;
    AActor* Light = F.AddLight(FVector(0, 0, 50), 200);
    F.Level->Model->Lights.Insert(0);
    F.Level->Model->Lights(0) = Light;
    // AddLight leaves L, L, B, null and the outer AddItem appends B once more. Emptying entry 2
    // then gives L, L, null, null, B. The repeated L must count once and the B behind the null
    // must not be reached, so one light remains.
    F.Level->Model->Lights.AddItem(F.AddLight(FVector(0, 0, 60), 200));
    F.Level->Model->Lights(2) = nullptr;
    F.Owner->StaticMesh->Illuminate(F.Owner, 0);
    EXPECT_EQ(F.Instance()->LightInfos.Num(), 1);
}

TEST(StaticMeshLighting, WhichActorsAreLit)
{
    FLightingLevel F;
    F.AddLight(FVector(0, 0, 50), 200);
    // A recognisable instance is put in place by hand, since three outcomes have to be told apart:
    // left alone, removed, and replaced by a new one.
    UStaticMeshInstance* Kept = NewTestObject<UStaticMeshInstance>();

    F.Owner->StaticMeshInstance = Kept;
    F.Owner->bStaticLit = 0;
    F.Owner->StaticMesh->Illuminate(F.Owner, 0);
    EXPECT_EQ(F.Instance(), Kept) << "a static-mesh actor without static lighting is left alone";

    F.Owner->bStaticLit = 1;
    F.Owner->bHiddenEdGroup = 1;
    F.Owner->StaticMesh->Illuminate(F.Owner, 0);
    EXPECT_EQ(F.Instance(), Kept) << "excluded";

    F.Owner->bHiddenEdGroup = 0;
    // An actor that is not entitled to static lighting loses its old instance, so stale light data
    // is not kept. That differs from the two cases above, where the instance stays untouched.
    F.Owner->bStatic = 0;
    F.Owner->StaticMesh->Illuminate(F.Owner, 0);
    EXPECT_EQ(F.Instance(), nullptr) << "neither static nor asking";

    F.Owner->bStaticLighting = 1;
    F.Owner->StaticMesh->Illuminate(F.Owner, 0);
    EXPECT_NE(F.Instance(), nullptr);
}

TEST(StaticMeshLighting, ChangedOnlyRedoesTheChangedLights)
{
    FLightingLevel F;
    AActor* Steady = F.AddLight(FVector(0, 0, 50), 200);
    AActor* Moved = F.AddLight(FVector(5, 0, 50), 200);
    F.Owner->StaticMesh->Illuminate(F.Owner, 0);
    UStaticMeshInstance* Instance = F.Instance();
    ASSERT_EQ(Instance->LightInfos.Num(), 2);
    const INT Revision = Instance->ColorStream.Revision;
    // A stray info without a light goes with the colour calculation.
    new (Instance->LightInfos) FStaticMeshLightInfo;

    // The flag marks this light for redoing. Its new place is below the mesh, where every vertex
    // faces away, so its bits must go from set to clear while the bits of the steady light stay.
    Moved->bLightingDirty = 1;
    Moved->Location = FVector(5, 0, -50);
    F.Owner->StaticMesh->Illuminate(F.Owner, 1);
    EXPECT_EQ(F.Instance(), Instance) << "kept";
    ASSERT_EQ(Instance->LightInfos.Num(), 2);
    EXPECT_EQ(Instance->LightInfos(0).LightActor, Steady);
    EXPECT_EQ(Instance->LightInfos(0).VisibilityBits(0), 0xFF);
    EXPECT_EQ(Instance->LightInfos(1).LightActor, Moved);
    EXPECT_EQ(Instance->LightInfos(1).VisibilityBits(0), 0) << "redone from below";
    // The revision goes up twice in this call, just as it went from 0 to 2 in a full relight, and
    // tells users of the stream that the colours have changed.
    EXPECT_EQ(Instance->ColorStream.Revision, Revision + 2) << "raised, then lit";

    // The actor itself changed: a full relight.
    Moved->bLightingDirty = 0;
    // Only the owner is marked now, as the light's flag was cleared above, so the new instance can
    // only come from the actor's own flag.
    F.Owner->bLightingDirty = 1;
    F.Owner->StaticMesh->Illuminate(F.Owner, 1);
    EXPECT_NE(F.Instance(), Instance);
    EXPECT_EQ(F.Instance()->LightInfos.Num(), 2);
    EXPECT_FALSE(F.Owner->bLightingDirty);
}

/*-----------------------------------------------------------------------------
	Projectors clipped to the mesh.
-----------------------------------------------------------------------------*/

namespace
{
// Four corners of a square at Z 0 and a vertical one; the owner at the
// origin; a projector whose frustum holds everything, shining along
// Direction (pitch).
struct FClipLevel : FLightingLevel
{
    AProjector* Projector;

    // The base is given no vertices, so the six added here have the numbers 0 to 5 used in the
    // index lists below.
    FClipLevel() : FLightingLevel(0)
    {
        UStaticMesh* Mesh = Owner->StaticMesh;
        for (const FVector& P : {FVector(0, 0, 0), FVector(10, 0, 0), FVector(0, 10, 0), FVector(10, 10, 0),
                                 FVector(0, 0, 10), FVector(0, 10, 32)})
        {
            FStaticMeshVertex V;
            // Only positions are filled in. Which way a triangle faces follows from the order of
            // its corners, as 1, 0, 2 and 0, 1, 2 face opposite ways with the same three vertices.
            V.Position = P;
            Mesh->VertexStream.Vertices.AddItem(V);
        }
        Projector = NewProjector(-16384);
    }

    AProjector* NewProjector(INT Pitch)
    {
        AProjector* P = NewTestObject<AProjector>();
        P->Rotation = FRotator(Pitch, 0, 0);
        P->Location = FVector(0, 0, 100);
        // A point's distance to a plane is its dot product with the normal less W. A zero normal
        // and W -1 give 1 for each point, so all points count as inside until a test replaces a
        // plane.
        for (FPlane& Plane : P->VolumePlanes)
            Plane = FPlane(0, 0, 0, -1);
        P->ProjectionRecord = new (appMalloc(sizeof(FProjectorRenderInfo), "Test")) FProjectorRenderInfo;
        // This first reference is the projector's own. Each attachment adds one, so 2 means
        // attached once and 1 means that the mesh has let go.
        P->ProjectionRecord->ReferenceCount = 1;
        P->ProjectionRecord->Projector = P;
        return P;
    }

    void SetIndices(std::initializer_list<_WORD> Indices, UBOOL bStrips)
    {
        Owner->StaticMesh->IndexBuffer.Indices.Empty();
        for (const _WORD I : Indices)
            Owner->StaticMesh->IndexBuffer.Indices.AddItem(I);
        Owner->StaticMesh->UseStrips = bStrips;
    }

    UStaticMeshInstance* Attach(AProjector* P)
    {
        // The instance is made only on the first call. Later calls add to the same one, so that
        // several projectors can share it.
        if (!Owner->StaticMeshInstance)
            Owner->StaticMeshInstance = NewTestObject<UStaticMeshInstance>();
        Owner->StaticMeshInstance->AttachProjectorClipped(Owner, P);
        return Owner->StaticMeshInstance;
    }

    std::vector<_WORD> Kept(INT Entry = 0)
    {
        const TArray<_WORD>& I = Instance()->ClippedProjectors(Entry).IndexBuffer->Indices;
        return std::vector<_WORD>(I.begin(), I.end());
    }
};
} // namespace

TEST(StaticMeshClipping, ListTrianglesFacingTheProjector)
{
    FClipLevel F;
    ASSERT_LT((GMath.IdentityCoords / F.Projector->Rotation).XAxis.Z, -0.99f);
    // Up, down, degenerate, edge-on, steep and up, and a last part-triangle.
    F.SetIndices({1, 0, 2, 0, 1, 2, 0, 0, 2, 0, 1, 4, 1, 0, 5, 3, 2}, 0);
    UStaticMeshInstance* Instance = F.Attach(F.Projector);
    ASSERT_EQ(Instance->ClippedProjectors.Num(), 1);
    EXPECT_EQ(F.Kept(), (std::vector<_WORD>{1, 0, 2, 1, 0, 5}));
    const FProjectorRenderInfoClipped& E = Instance->ClippedProjectors(0);
    // The range covers just the vertices that the kept triangles use, here 0 to 5.
    EXPECT_EQ(E.MinVertexIndex, 0);
    EXPECT_EQ(E.MaxVertexIndex, 5);
    EXPECT_EQ(E.IndexBuffer->Revision, 1);
    EXPECT_EQ(E.RenderInfo, F.Projector->ProjectionRecord);
    EXPECT_EQ(F.Projector->ProjectionRecord->ReferenceCount, 2);

    // A second attach of the same projector changes nothing.
    F.Attach(F.Projector);
    EXPECT_EQ(Instance->ClippedProjectors.Num(), 1);
    EXPECT_EQ(F.Projector->ProjectionRecord->ReferenceCount, 2);

    // Upward faces only: the steep one goes, unless the owner is exempt.
    AProjector* Upward = F.NewProjector(-16384);
    Upward->ProjectorFlags |= AProjector::bOnlyUpFacing;
    F.Attach(Upward);
    EXPECT_EQ(F.Kept(1), (std::vector<_WORD>{1, 0, 2}));
    // The exemption is looked at when a projector is attached, so the entry already made for
    // Upward keeps its single triangle.
    F.Owner->bNoUpwardOnlyProjectors = 1;
    AProjector* Exempt = F.NewProjector(-16384);
    Exempt->ProjectorFlags |= AProjector::bOnlyUpFacing;
    F.Attach(Exempt);
    EXPECT_EQ(F.Kept(2), (std::vector<_WORD>{1, 0, 2, 1, 0, 5}));

    // Detaching releases the entry and its reference.
    Instance->DetachProjectorClipped(F.Projector);
    // Three entries become two and the later ones move down, so an entry's number is not a lasting
    // handle: Upward was entry 1 and is now entry 0.
    EXPECT_EQ(Instance->ClippedProjectors.Num(), 2);
    EXPECT_EQ(F.Projector->ProjectionRecord->ReferenceCount, 1);
    EXPECT_EQ(Instance->ClippedProjectors(0).RenderInfo, Upward->ProjectionRecord);
}

TEST(StaticMeshClipping, StripTrianglesAtOddPlacesAreTurned)
{
    FClipLevel F;
    AProjector* FromBelow = F.NewProjector(16384);
    ASSERT_GT((GMath.IdentityCoords / FromBelow->Rotation).XAxis.Z, 0.99f);
    // Four strip indices give the triangles 0, 1, 2 and 1, 2, 3. Winding alternates along a strip,
    // so the second is written as 2, 1, 3; left as it was it would face up and be dropped for a
    // projector from below. The result is a plain list.
    F.SetIndices({0, 1, 2, 3}, 1);
    F.Attach(FromBelow);
    EXPECT_EQ(F.Kept(), (std::vector<_WORD>{0, 1, 2, 2, 1, 3})) << "4 indices, 2 triangles, the second turned";

    // From above, both face away: nothing is kept and the count is back.
    F.Attach(F.Projector);
    // An attachment that keeps no triangle must leave neither an empty entry nor a reference
    // behind.
    EXPECT_EQ(F.Instance()->ClippedProjectors.Num(), 1);
    EXPECT_EQ(F.Projector->ProjectionRecord->ReferenceCount, 1);
}

TEST(StaticMeshClipping, FrustumExpiryAndFollowing)
{
    FClipLevel F;
    F.SetIndices({1, 0, 2}, 0);
    // All three corners outside one plane (x >= 50): dropped.
    F.Projector->VolumePlanes[3] = FPlane(1, 0, 0, 50);
    F.Attach(F.Projector);
    EXPECT_EQ(F.Instance()->ClippedProjectors.Num(), 0);
    F.Projector->VolumePlanes[3] = FPlane(1, 0, 0, 5);
    F.Attach(F.Projector);
    ASSERT_EQ(F.Instance()->ClippedProjectors.Num(), 1) << "one corner inside keeps it";

    // A past expiry goes at the next attach; expiry 0 never does.
    AProjector* Other = F.NewProjector(-16384);
    // Nothing happens at the moment of expiry. The old entry is swept out, and its reference
    // released, when another projector is attached.
    F.Projector->ProjectionRecord->Expires = (FLOAT)appSeconds() - 1.0f;
    F.Attach(Other);
    ASSERT_EQ(F.Instance()->ClippedProjectors.Num(), 1);
    EXPECT_EQ(F.Instance()->ClippedProjectors(0).RenderInfo, Other->ProjectionRecord);
    EXPECT_EQ(F.Projector->ProjectionRecord->ReferenceCount, 1);
    F.Attach(F.NewProjector(-16384));
    EXPECT_EQ(F.Instance()->ClippedProjectors.Num(), 2);
    EXPECT_GT(Other->ProjectionRecord->LastRenderTime, 0.0f);

    // A following projector keeps its place relative to the turned owner.
    FClipLevel G;
    G.SetIndices({1, 0, 2}, 0);
    G.Owner->Rotation = FRotator(0, 16384, 0);
    G.Owner->bProjectorsFollow = 1;
    G.Projector->ProjectorFlags |= AProjector::bRelativeToMovers;
    // The owner is turned a quarter turn, so its own X axis points along world Y. The world offset
    // (0, 10, 100) is therefore (10, 0, 100) as the owner sees it, and the yaw of 16384 cancels
    // out to 0.
    G.Projector->Location = FVector(0, 10, 100);
    G.Projector->Rotation = FRotator(-16384, 16384, 0);
    G.Attach(G.Projector);
    ASSERT_EQ(G.Instance()->ClippedProjectors.Num(), 1);
    const FProjectorRenderInfoClipped& E = G.Instance()->ClippedProjectors(0);
    EXPECT_TRUE(Near(E.RelativeLocation, FVector(10, 0, 100)));
    EXPECT_EQ(E.RelativeRotation.Yaw & 0xFFFF, 0);
    // Angles wrap at 65536, so only the low 16 bits are compared: -16384 and 49152, or 0xC000, are
    // the same pitch.
    EXPECT_EQ(E.RelativeRotation.Pitch & 0xFFFF, 0xC000);
}

TEST(StaticMeshClipping, ADestroyedInstanceReleasesItsProjectors)
{
    FClipLevel F;
    F.SetIndices({1, 0, 2}, 0);
    UStaticMeshInstance* Instance = F.Attach(F.Projector);
    ASSERT_EQ(F.Projector->ProjectionRecord->ReferenceCount, 2);
    // The block comes from appMalloc because the instance owns it and has to free it when it is
    // destroyed.
    Instance->PS2LightingData = appMalloc(16, "Test");
    // This runs the clean-up but does not free the object itself, so its members can still be read
    // below. The projector's record has to survive too, as the projector still holds its own
    // reference.
    Instance->ConditionalDestroy();
    EXPECT_EQ(F.Projector->ProjectionRecord->ReferenceCount, 1);
    EXPECT_EQ(Instance->ClippedProjectors.Num(), 0);
    EXPECT_EQ(Instance->PS2LightingData, nullptr);
}
