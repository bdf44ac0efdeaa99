// What a soft body does toward the rest of the world: it carries its
// attached actors, takes hits on them and explosions, keeps its bounds and
// its owner's place in the collision hash, and draws the shapes' buffers.
#include "core/XnProp.h"
#include "engine/XnEngineNames.h"
#include "engine/XnViewport.h"
#include "render/scene/FDynamicActor.h"
#include "render/FRawIndexBuffer.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "platform/FMemFileManagerPSX2.h"
#include "softbody/XnSoftBody.h"
#include "softbody/XnSoftBodyActor.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// The unit vector from P0 toward Other, or Fallback when they coincide.
FVector AxisToward(const FVector& P0, const FVector& Other, const FVector& Fallback)
{
    const FVector D = Other - P0;
    const FLOAT Size = D.Size();
    return Size > 0.0f ? D / Size : Fallback;
}

// The lights a body draws with, at most.
constexpr INT MaxBodyLights = 6;
} // namespace

// Moves each attached actor onto its anchor vertex in world space and rebuilds its rotation from
// the vertices its axes point at. It reads the solved positions, so Update calls it after
// SatisfyConstraints.
void UKvSoftBody::UpdateAttachments()
{
    if (!Actor)
        return;
    const FMatrix L = Actor->LocalToWorld();
    const INT NumVertices = Vertices.Num();
    for (INT i = 0; i < Attachments.Num();)
    {
        // Removing shifts the later entries down, so the index advances only past an entry that
        // stays.
        const FSBAttachment Attachment = Attachments(i);
        if (!Attachment.Actor)
        {
            Attachments.Remove(i);
            continue;
        }
        i++;
        // An anchor outside the body (script or the network) is skipped.
        if (!Vertices.IsValidIndex(Attachment.Vertex))
            continue;
        AActor* Attached = Attachment.Actor;
        Attached->Base = Actor;
        const FVector P0 = L.TransformFVector(Vertices(Attachment.Vertex).Position);
        const FVector Delta = P0 - Attached->Location;
        // The stored index names the vertex an axis points at, and its sign the direction: 5 gives
        // the unit vector from the anchor toward vertex 5, -5 its reverse. Zero or an index past
        // the vertices gives Default, so vertex 0 cannot be a target.
        auto Axis = [&](INT Index, const FVector& Fallback, const FVector& Default) {
            // In 64 bits: a stored index may be the most negative INT.
            const long long Magnitude = Index < 0 ? -(long long)Index : Index;
            FVector Result = Default;
            if (Index != 0 && Magnitude < NumVertices)
                Result = AxisToward(P0, L.TransformFVector(Vertices((INT)Magnitude).Position), Fallback);
            return Index < 0 ? -Result : Result;
        };
        FVector X = Axis(Attachment.XVertex, FVector(1, 0, 0), FVector(1, 0, 0));
        FVector Z = Axis(Attachment.ZVertex, FVector(0, 0, 1), bAttachZAlongX ? FVector(1, 0, 0) : FVector(0, 0, 1));
        // Nearly parallel axes (a dot product over 0.99, about 8 degrees apart) would give a cross
        // product close to zero. The swap turns a Z of (1, 0, 0) into (0, 1, 0).
        if (std::fabs(X | Z) > 0.99f)
            Z = FVector(Z.Y, Z.X, Z.Z);
        // Y is perpendicular to both axes. The secondary axis is then rebuilt from Y and the
        // primary one, so the primary keeps its direction and the other gives way until all three
        // are at right angles.
        FVector Y = Z ^ X;
        if (bAttachXPrimary)
            Z = X ^ Y;
        else
            X = Y ^ Z;
        const FRotator NewRotation = FCoords(FVector(0, 0, 0), X, Y, Z).OrthoRotation();
        FCheckResult Hit;
        if (Actor->XLevel)
            Actor->XLevel->MoveActor(Attached, Delta, NewRotation, Hit, 0, 0, 0, 0, 0);
    }
}

// Hands a hit on an attached actor to its anchor vertex as an impulse in body space. Only the
// first attachment holding that actor receives it.
void UKvSoftBody::AttachedHit(AActor* Other, const FVector& Momentum)
{
    if (!Other || !Actor)
        return;
    for (const FSBAttachment& Attachment : Attachments)
        if (Attachment.Actor == Other)
        {
            AddImpulse(Attachment.Vertex, Actor->WorldToLocal().TransformNormal(Momentum * AttachedHitScale));
            return;
        }
}

void UKvSoftBody::ExplosionHitReplicated(const FVector& Location, const FVector&)
{
    if (!Actor)
        return;
    const FVector C = Actor->WorldToLocal().TransformFVector(Location);
    for (INT i = 0; i < Vertices.Num(); i++)
    {
        // Each vertex is pushed straight away from the centre by 500 to 1000, whatever its
        // distance. An offset of (0, 0, 10) at strength 750 is scaled by 75 and becomes (0, 0,
        // 750).
        FVector D = Vertices(i).Position - C;
        const FLOAT Strength = 500.0f + 500.0f * appFrand();
        const FLOAT SizeSq = D.SizeSquared();
        // A vertex practically at the centre has no usable direction; its tiny offset stays
        // unscaled, which avoids dividing by nearly zero.
        if (SizeSq >= 1e-7f)
            D = D * (Strength / appSqrt(SizeSq));
        AddImpulse(i, D);
    }
}

// Applies the blast here first, then in net modes 1 and 2 passes the same two vectors to the
// owner's script event.
void UKvSoftBody::ExplosionHit(const FVector& Location, const FVector& Momentum)
{
    ExplosionHitReplicated(Location, Momentum);
    if (!Actor || !Actor->Level || (Actor->Level->NetMode != 1 && Actor->Level->NetMode != 2))
        return;
    // The two vectors go where the event's parameters lie (script lays a
    // vector out as three floats).
    UFunction* Event = Actor->FindFunctionChecked(ENGINE_ReplicateExplosionHit);
    if (!Event)
        return;
    // Parameters are matched by order, not by name: the first that fits takes Location, the second
    // Momentum. At offsets 0 and 12 they fill bytes 0 to 23.
    alignas(16) BYTE Parms[64] = {};
    const FVector* Values[2] = {&Location, &Momentum};
    INT Set = 0;
    for (UField* Field = Event->Children; Field && Set < 2; Field = Field->Next)
        if (UProperty* Parm = Cast<UProperty>(Field); Parm && (Parm->PropertyFlags & PF_Parm) &&
                                                      Parm->Offset >= 0 && Parm->Offset + 12 <= (INT)sizeof(Parms))
            appMemcpy(Parms + Parm->Offset, Values[Set++], 12);
    // An event whose frame is larger than the buffer is not called, as it could read past the end.
    if (Event->PropertiesSize <= (INT)sizeof(Parms))
        Actor->ProcessEvent(Event, Parms);
}

// The owner leaves the collision hash while the old bounds still hold and returns once the new
// ones stand. Changing the bounds in between keeps its hash place in step with the shape.
void UKvSoftBody::UpdateBounds()
{
    FCollisionHashBase* Hash = Actor && Actor->XLevel ? Actor->XLevel->Hash : nullptr;
    const UBOOL bRefile = Actor && Actor->bCollideActors && Hash;
    if (bRefile)
        Hash->RemoveActor(Actor);
    Bounds = FBox(0);
    for (FSBVertex& Vertex : Vertices)
    {
        SBClampVector(Vertex.Position);
        SBClampVector(Vertex.OldPosition);
        Bounds += Vertex.Position;
    }
    // Bounds covers the vertices plus the owner's collision radius: with a radius of 10, a span of
    // -5 to 5 becomes -15 to 15.
    const FLOAT R = Actor ? Actor->CollisionRadius : 0.0f;
    Bounds = FBox(Bounds.Min - FVector(R, R, R), Bounds.Max + FVector(R, R, R));
    BoundingBox = Bounds;
    if (Actor)
    {
        // BoundingBox is kept in body space, so an attached actor's box goes through world space
        // and back into the owner's.
        const FMatrix W = Actor->WorldToLocal();
        for (const FSBAttachment& Attachment : Attachments)
            if (Attachment.Actor)
                if (UPrimitive* Primitive = Attachment.Actor->GetPrimitive())
                    BoundingBox += Primitive->GetRenderBoundingBox(Attachment.Actor)
                                       .TransformBy(Attachment.Actor->LocalToWorld())
                                       .TransformBy(W);
    }
    // The sphere sits at the box's middle with half its diagonal as radius; half sizes of 3, 4 and
    // 12 give 13.
    BoundingSphere =
        FSphere((BoundingBox.Min + BoundingBox.Max) * 0.5f, ((BoundingBox.Max - BoundingBox.Min) * 0.5f).Size());
    if (Actor)
        Actor->UpdateRenderData();
    if (bRefile)
        Hash->AddActor(Actor);
}

FBox UKvSoftBody::GetRenderBoundingBox(const AActor*)
{
    return BoundingBox;
}

FSphere UKvSoftBody::GetRenderBoundingSphere(const AActor*)
{
    return BoundingSphere;
}

FBox UKvSoftBody::GetCollisionBoundingBox(const AActor*) const
{
    if (!Actor)
        return Bounds;
    const FMatrix L = Actor->LocalToWorld();
    FBox Result(0);
    // Under rotation any corner can become an extreme, so all eight are transformed. The bits of
    // Corner choose maximum or minimum for X, Y and Z: 5 takes maximum X, minimum Y and maximum Z.
    for (INT Corner = 0; Corner < 8; Corner++)
        Result += L.TransformFVector(FVector(Corner & 4 ? Bounds.Max.X : Bounds.Min.X,
                                             Corner & 2 ? Bounds.Max.Y : Bounds.Min.Y,
                                             Corner & 1 ? Bounds.Max.Z : Bounds.Min.Z));
    return Result;
}

FVector UKvSoftBody::GetEncroachExtent(AActor*)
{
    const FBox World = Actor ? BoundingBox.TransformBy(Actor->LocalToWorld()) : BoundingBox;
    return (World.Max - World.Min) * 0.5f;
}

// Draws nothing itself. It stamps the time that Tick compares with tickFadeOut, so a body that is
// no longer rendered stops simulating.
void UKvSoftBody::Render(FDynamicActor*, FLevelSceneNode*, TList<FDynamicLight*>*, FRenderInterface*)
{
    if (GTicks >= 2 && Actor && Actor->Level)
        LastRenderTime = Actor->Level->TimeSeconds;
}

void UKvSoftBody::RenderBuffer(FSBRenderVertexBuffer& VertexBuffer, FRawIndexBuffer& Indices,
                               FDynamicActor* DynamicActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                               FRenderInterface* RI)
{
    if (RI->bHeatVision || !Actor || !Actor->Texture)
        return;
    if (VertexBuffer.Vertices.Num() == 0 || Indices.Indices.Num() == 0)
        UpdateBuffers();
    // A shape that could not fill them draws nothing.
    if (VertexBuffer.Vertices.Num() == 0 || Indices.Indices.Num() == 0)
        return;
    RI->PushState();
    RI->SetCullMode(CM_BothFaces);
    const APlayerController* ViewActor = SceneNode && SceneNode->Viewport ? SceneNode->Viewport->Actor : nullptr;
    const FSphere NoSphere(FVector(0, 0, 0), 0.0f);
    RI->EnableLighting(1, 0, 1, nullptr, ViewActor && ViewActor->RenderMode == 7, NoSphere);
    // The vertices go first, because the index buffer needs the base that their upload returns.
    const INT Base = RI->SetDynamicStream(EVertexShader(0), &VertexBuffer);
    const INT First = RI->SetDynamicIndexBuffer(&Indices, Base);
    INT NumLights = 0;
    for (TList<FDynamicLight*>* Light = Lights; Light && NumLights < MaxBodyLights; Light = Light->Next)
        RI->SetLight(NumLights++, Light->Element);
    RI->SetAmbientLight(DynamicActor ? DynamicActor->AmbientColor : FColor(0, 0, 0, 0));
    RI->SetMaterial(Actor->Texture, nullptr, nullptr);
    RI->DrawPrimitive(PT_TriangleList, First, Indices.Indices.Num() / 3, -1, -1);
    // Clears just the light slots set above, so this body's lights do not stay bound.
    for (INT n = 0; n < NumLights; n++)
        RI->SetLight(n, nullptr);
    RI->EnableLighting(0, 1, 0, nullptr, 0, NoSphere);
    RI->PopState();
}
