// The static rope's tube, drawing, stored form and bounds, and its actor.
#include "softbody/XnKvRope.h"

#include <cmath>

#include "core/FMalloc.h"
#include "engine/XnEngine.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "render/FRenderInterface.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FLineBatcher.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

// Wraps a stored polyline in a six-sided tube and draws it under the owner actor's transform. The
// points start at the origin or come from a load, which also empties both render buffers. Render,
// finding a buffer empty, has UpdateBuffers fill them from the points and the owner's radius and
// texture scales, and later draws reuse the result, so a moved point shows after the next
// UpdateBuffers call. The point block belongs to the rope and is released through FreePoints, both
// on destruction and before a load replaces it.
IMPLEMENT_CLASS(UKvRope)
IMPLEMENT_CLASS(AKvRopeActor)

namespace
{
// The wireframe views' material, shared by every rope; made on first use
// and kept among the global temporary objects.
UShader* GRopeWireframeShader = nullptr;

// The viewer's show flags the rope reads: bounding boxes, selection.
constexpr DWORD ROPE_SHOW_Bounds = 0x2;
constexpr DWORD ROPE_SHOW_Selection = 0x20000;
// Lights a rope draws with, at most.
constexpr INT ROPE_MAX_LIGHTS = 6;

// Gives the zero vector when the length is under about 0.0003, so coincident points lead to a zero
// direction rather than a division by zero. UpdateBuffers relies on this when it averages
// directions.
FVector StaticRopeUnit(const FVector& V)
{
    const FLOAT SizeSquared = V.SizeSquared();
    return SizeSquared < 1e-7f ? FVector(0, 0, 0) : V / appSqrt(SizeSquared);
}

// The frame's third axis turned k x 1.0471976 rad about its first:
// W_k = W cos + S sin.
constexpr FLOAT StaticRopeCos[6] = {1.0f, 0.499999958f, -0.500000085f, -1.0f, -0.499999831f, 0.500000211f};
constexpr FLOAT StaticRopeSin[6] = {0.0f, 0.866025428f, 0.866025355f, -1.46410207e-07f, -0.866025501f, -0.866025282f};
} // namespace

UKvRope::UKvRope(INT InNumSegments)
{
    // The upper limit keeps the tube within 16-bit indices: 9361 segments make 7 x 9362 = 65534
    // vertices, the last at index 65533.
    if (InNumSegments < 0 || InNumSegments > ROPE_MAX_SEGMENTS)
    {
        GLog->Logf(NAME_Warning, "%s: %i segments; a rope has 0 to %i", GetFullName(), InNumSegments,
                   ROPE_MAX_SEGMENTS);
        InNumSegments = 0;
    }
    NumSegments = InNumSegments;
    // N segments have N + 1 ends, so a rope of no segment still asks for a block of one point.
    const INT Bytes = (NumSegments + 1) * (INT)sizeof(FVector);
    Points = (FVector*)GMalloc->Malloc(Bytes, "UKvRope");
    appMemset(Points, 0, Bytes);
}

// NumSegments keeps its value here, so code that walks the points has to test Points as well, as
// Serialize and UpdateBuffers do.
void UKvRope::FreePoints()
{
    if (Points)
        GMalloc->Free(Points);
    Points = nullptr;
}

void UKvRope::Destroy()
{
    FreePoints();
    UPrimitive::Destroy();
}

void UKvRope::Serialize(FArchive& Ar)
{
    UPrimitive::Serialize(Ar);
    if (Ar.IsLoading())
    {
        INT Stored = 0;
        Ar.Serialize(&Stored, 4);
        // Tested before FreePoints and before the count sizes a block, so a bad count costs the
        // rope none of the points it had.
        if (Stored < 0 || Stored > ROPE_MAX_SEGMENTS)
            appThrowf("%s: the stored segment count %i is outside 0 to %i", GetFullName(), Stored,
                      ROPE_MAX_SEGMENTS);
        // Exactly the stored points, whatever the rope held before.
        FreePoints();
        NumSegments = Stored;
        const INT Bytes = (NumSegments + 1) * (INT)sizeof(FVector);
        Points = (FVector*)GMalloc->Malloc(Bytes, "UKvRope");
        appMemset(Points, 0, Bytes);
        // A loaded rope builds its tube at its first draw.
        RenderVertices.Vertices.Empty();
        RenderIndices.Indices.Empty();
    }
    else
    {
        INT Count = Points ? NumSegments : 0;
        Ar.Serialize(&Count, 4);
    }
    // A rope without points writes the count 0 and one zero point. The loading side reads count +
    // 1 points, so leaving that point out would shift the data that follows.
    const INT NumPoints = Points ? NumSegments + 1 : 1;
    for (INT i = 0; i < NumPoints; i++)
    {
        FVector Zero(0, 0, 0);
        FVector& P = Points ? Points[i] : Zero;
        Ar.Serialize(&P.X, 4);
        Ar.Serialize(&P.Y, 4);
        Ar.Serialize(&P.Z, 4);
    }
    if (!Ar.IsLoading() && !Ar.IsSaving())
    {
        Ar << RenderVertices.Vertices;
        Ar.Serialize(&RenderVertices.Revision, 4);
        Ar << RenderIndices;
    }
}

FBox UKvRope::GetRenderBoundingBox(const AActor*)
{
    return BoundingBox;
}

FSphere UKvRope::GetRenderBoundingSphere(const AActor*)
{
    return BoundingSphere;
}

FBox UKvRope::GetCollisionBoundingBox(const AActor* Owner) const
{
    if (!Owner)
        return BoundingBox;
    const FMatrix L = Owner->LocalToWorld();
    FBox Result(0);
    // Each corner is placed, because under a rotation a corner other than Min or Max can become
    // the outermost. The bits of Corner choose the sides: 5 is binary 101 and takes Max.X, Min.Y,
    // Max.Z.
    for (INT Corner = 0; Corner < 8; Corner++)
        Result += L.TransformFVector(FVector(Corner & 4 ? BoundingBox.Max.X : BoundingBox.Min.X,
                                             Corner & 2 ? BoundingBox.Max.Y : BoundingBox.Min.Y,
                                             Corner & 1 ? BoundingBox.Max.Z : BoundingBox.Min.Z));
    return Result;
}

void UKvRope::UpdateBuffers(AKvRopeActor* Owner)
{
    const INT N = NumSegments;
    if (N < 1 || !Points || !Owner)
        return;

    // The indices depend on the segment count alone, so later calls keep them and refill just the
    // vertices. The first quad gives 0, 1, 7 and 7, 1, 8; the sixth, k = 5, ends on vertices 6 and
    // 13 instead of wrapping to 0 and 7.
    if (RenderIndices.Indices.Num() == 0)
    {
        RenderIndices.Indices.Empty(36 * N);
        RenderIndices.Indices.Add(36 * N);
        _WORD* Index = RenderIndices.Indices.GetTypedData();
        for (INT s = 0; s < N; s++)
            for (INT k = 0; k < 6; k++)
            {
                const INT a = 7 * s + k, b = 7 * (s + 1) + k;
                const INT Triangles[6] = {a, a + 1, b, b, a + 1, b + 1};
                for (INT t = 0; t < 6; t++)
                    *Index++ = (_WORD)Triangles[t];
            }
        NextRevision(RenderIndices.Revision);
    }

    TArray<FSBRenderVertex>& Out = RenderVertices.Vertices;
    Out.Empty(7 * (N + 1));
    Out.Add(7 * (N + 1));
    FSBRenderVertex* V = Out.GetTypedData();
    const FVector* P = Points;
    FLOAT Length = 0.0f;
    for (INT i = 0; i <= N; i++)
    {
        FVector D;
        if (i == 0)
            D = StaticRopeUnit(P[1] - P[0]);
        else
        {
            // Inner rings face along the mean of the two unit directions, so a long segment weighs
            // no more than a short one. Where the rope doubles straight back, (1, 0, 0) and (-1,
            // 0, 0) cancel and Mean is zero; the incoming direction is then used.
            const FVector Back = P[i] - P[i - 1];
            Length += Back.Size();
            if (i == N)
                D = StaticRopeUnit(Back);
            else
            {
                const FVector In = StaticRopeUnit(Back);
                const FVector Mean = StaticRopeUnit((StaticRopeUnit(P[i + 1] - P[i]) + In) * 0.5f);
                D = Mean.SizeSquared() > 0.01f ? Mean : In;
            }
        }
        // The helper axis must not be parallel to D or the cross product vanishes, hence the
        // switch to X for a nearly vertical rope. For D = (1, 0, 0) this gives S = (0, 1, 0) and W
        // = (0, 0, 1), so vertex 0 of the ring lies on top. A zero D makes S and W zero too, and
        // the ring shrinks to its point.
        const FVector Up = std::fabs(D.Z) < 0.99f ? FVector(0, 0, 1) : FVector(1, 0, 0);
        const FVector S = StaticRopeUnit(Up ^ D);
        const FVector W = StaticRopeUnit(D ^ S);
        // Length is the distance along the rope up to this ring: at 150 with a TexVLength of 50, V
        // is 3.
        const FLOAT Vi = i == 0 ? 0.0f : Length / Owner->TexVLength;
        FSBRenderVertex* Ring = V + 7 * i;
        for (INT k = 0; k < 6; k++)
        {
            const FVector Direction = W * StaticRopeCos[k] + S * StaticRopeSin[k];
            Ring[k].Position = P[i] + Direction * Owner->RopeRadius;
            Ring[k].Normal = Direction;
            Ring[k].U = (FLOAT)k * 0.1666667f * Owner->TexUScale;
            Ring[k].V = Vi;
        }
        // The seam vertex shares the first one's position and normal but ends the turn in U.
        // Without it the last quad would run its texture from 5/6 of the turn back to 0.
        Ring[6] = Ring[0];
        Ring[6].U = Owner->TexUScale;
    }
    NextRevision(RenderVertices.Revision);
}

void UKvRope::Render(FDynamicActor* DynamicActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                     FRenderInterface* RI)
{
    AActor* Drawn = DynamicActor ? DynamicActor->Actor : nullptr;
    // The tube's radius, texture and scales come from a rope actor, so nothing is drawn for
    // another class. Past this test DynamicActor is known to be non-null, which the ambient light
    // below depends on.
    AKvRopeActor* Owner = Drawn && Drawn->IsA(AKvRopeActor::StaticClass()) ? (AKvRopeActor*)Drawn : nullptr;
    if (!Owner)
        return;
    FMatrix LocalToWorld = Owner->LocalToWorld();
    // Set before PushState, so that it is not part of the state PopState takes back; the box and
    // normals drawn afterwards are in the owner's frame too.
    RI->SetTransform(TT_LocalToWorld, LocalToWorld);
    if (RenderVertices.Vertices.Num() == 0 || RenderIndices.Indices.Num() == 0)
        UpdateBuffers(Owner);
    // Still empty after the build means a rope of no segment or without points. Leaving here keeps
    // PushState and PopState paired.
    if (RenderVertices.Vertices.Num() == 0 || RenderIndices.Indices.Num() == 0)
        return;

    UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
    const APlayerController* ViewActor = Viewport ? Viewport->Actor : nullptr;
    const DWORD ShowFlags = ViewActor ? ViewActor->ShowFlags : 0;
    const FSphere NoSphere(FVector(0, 0, 0), 0.0f);
    RI->PushState();
    RI->SetCullMode(CM_Normal);
    RI->EnableLighting(1, 0, 1, nullptr, ViewActor && ViewActor->RenderMode == 7, NoSphere);
    // The order matters: the stream's return value is the base for the index buffer, whose own
    // return value is where the draw starts.
    const INT Base = RI->SetDynamicStream(EVertexShader(0), &RenderVertices);
    const INT First = RI->SetDynamicIndexBuffer(&RenderIndices, Base);
    INT NumLights = 0;
    if (Viewport && Viewport->IsWire())
    {
        const UBOOL bHighlighted = Owner->bSelected && (ShowFlags & ROPE_SHOW_Selection);
        RI->SetAmbientLight(bHighlighted ? FColor(120, 255, 75, 255) : ENGINE_WIREFRAME_COLOR);
        if (!GRopeWireframeShader)
        {
            GRopeWireframeShader = ConstructObject<UShader>(UShader::StaticClass());
            KeepUntilCollected((UObject**)&GRopeWireframeShader);
            GRopeWireframeShader->bWireframe = 1;
        }
        RI->SetMaterial(GRopeWireframeShader, nullptr, nullptr);
    }
    else
    {
        for (TList<FDynamicLight*>* Light = Lights; Light && NumLights < ROPE_MAX_LIGHTS; Light = Light->Next)
            RI->SetLight(NumLights++, Light->Element);
        RI->SetAmbientLight(DynamicActor->AmbientColor);
        RI->SetMaterial(Owner->Texture, nullptr, nullptr);
    }
    RI->DrawPrimitive(PT_TriangleList, First, RenderIndices.Indices.Num() / 3, -1, -1);
    // Clears just the lights set above, so they do not carry over to later draws; in wireframe
    // views the count is 0.
    for (INT n = 0; n < NumLights; n++)
        RI->SetLight(n, nullptr);
    RI->EnableLighting(0, 1, 0, nullptr, 0, NoSphere);
    RI->PopState();

    const UBOOL bBounds = (ShowFlags & ROPE_SHOW_Bounds) != 0;
    const UBOOL bNormals = Viewport && Viewport->bShowSkinnedNormals;
    if (!bBounds && !bNormals)
        return;
    FLineBatcher Lines(RI);
    if (bBounds)
        Lines.DrawBox(BoundingBox, FColor(120, 120, 0, 255));
    if (bNormals)
        for (const FSBRenderVertex& Vertex : RenderVertices.Vertices)
            Lines.DrawLine(Vertex.Position, Vertex.Position + Vertex.Normal * 15.0f, FColor(0, 0, 128, 255));
}

/*-----------------------------------------------------------------------------
	The actor.
-----------------------------------------------------------------------------*/

AKvRopeActor::AKvRopeActor()
{
    bHasRope = 1;
}

void AKvRopeActor::Spawned()
{
    // A count out of range gives a rope of 0 segments while the actor's NumSegments stays as it
    // was; drawing goes by the rope's count.
    Rope = new (XLevel) UKvRope(NumSegments);
}

UPrimitive* AKvRopeActor::GetPrimitive() const
{
    if (Rope)
        return Rope;
    return XLevel && XLevel->Engine ? XLevel->Engine->DefaultPrimitive : nullptr;
}
