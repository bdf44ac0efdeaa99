#include "render/scene/FCoronaRender.h"

#include <algorithm>
#include <cstring>

#include "core/FOutputDevice.h"
#include "core/XnCacheID.h"
#include "core/XnCoords.h"
#include "core/XnName.h"
#include "core/XnPSX2.h"
#include "engine/XnEngine.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "engine/KvTimers.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FCanvasUtil.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Night vision doubles the coronas' colour and shows carried glow lights.
extern INT GNightVisionActive;

namespace
{
// The line checks from the eye, and from a sky view's parent along the
// direction the parent's viewer sees the corona in.
constexpr DWORD CORONA_TRACE = 0x13097;
constexpr DWORD CORONA_CHILD_TRACE = 0x13197;
constexpr FLOAT CORONA_CHILD_TRACE_LENGTH = 5000.0f;
// Line checks of a corona are this far apart, plus up to as much again.
constexpr FLOAT CORONA_TRACE_SPACING = 0.33f;
// The quad's half-size at 512 units for a draw scale of 1.
constexpr FLOAT CORONA_SCALE = 512.0f;
// Coronas dimmer than this are not drawn.
constexpr FLOAT CORONA_LEAST_FACTOR = 1e-6f;

// The time step of the last top-level RenderCoronas, and three times it
// (the fade of a plain light); child views use the values left by it.
FLOAT CoronaDelta = 0.0f;
FLOAT CoronaDelta3 = 0.0f;

// Where the search for a light's slot starts: after the slot found last.
// A light holds at most one slot, so the order of the search does not
// matter; lights offered in the order of their slots are found at once.
INT CoronaSearchStart = 0;

// The blends the coronas and the flares are drawn through: additive,
// without depth test or write; rebuilt after a collection.
UFinalBlend* CoronaBlend = nullptr;
UFinalBlend* FlareBlend = nullptr;

void SetCoronaBlending(UFinalBlend* Blend, UMaterial* Material)
{
    Blend->Material = Material;
    Blend->FrameBufferBlending = 4;
    Blend->bZWrite = 0;
    Blend->bZTest = 0;
    Blend->bAlphaTest = 0;
    Blend->bTwoSided = 1;
}

UFinalBlend* CoronaBlendOf(UFinalBlend*& Blend)
{
    if (!Blend)
    {
        Blend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
        KeepUntilCollected((UObject**)&Blend);
        Blend->bRunTime = 1;
        SetCoronaBlending(Blend, nullptr);
    }
    return Blend;
}

// The actor list coronas are checked against: the viewport actor's level.
TArray<AActor*>* CoronaActorList(const FLevelSceneNode* Node)
{
    const APlayerController* Viewer = Node->Viewport ? Node->Viewport->Actor : nullptr;
    return Viewer && Viewer->XLevel ? &Viewer->XLevel->Actors : nullptr;
}

// The slot's actor still stands at its index in that list.
UBOOL CoronaActorStands(const FCoronaSlot& Slot, const TArray<AActor*>* Actors)
{
    return Actors && Slot.ActorIndex >= 0 && Slot.ActorIndex < Actors->Num() &&
           (*Actors)(Slot.ActorIndex) == Slot.Actor;
}

UBOOL IsCoronaTexture(const AActor* Light)
{
    return Light->Skins.Num() > 0 && Light->Skins(0) && Light->Skins(0)->IsA(UTexture::StaticClass());
}

// The hue's colour: red at 0, green at 85, blue at 170, red again at 255.
FVector HueColor(BYTE Hue)
{
    const FLOAT h = (FLOAT)Hue;
    if (Hue < 86)
        return FVector((85.0f - h) / 85.0f, h / 85.0f, 0.0f);
    if (Hue < 171)
        return FVector(0.0f, (170.0f - h) / 85.0f, (h - 85.0f) / 85.0f);
    return FVector((h - 170.0f) / 85.0f, 0.0f, (255.0f - h) / 84.0f);
}

BYTE CoronaChannel(FLOAT Value)
{
    const INT Byte = (INT)(255.0f * Value);
    return (BYTE)(Byte > 255 ? 255 : Byte < 0 ? 0 : Byte);
}

// Scales V to Length when it is shorter than Least or longer than Greatest.
void LimitCoronaAxis(FVector& V, FLOAT Least, FLOAT Greatest)
{
    const FLOAT Length = V.Size();
    if (Length <= 0.0f)
        return;
    if (Length < Least)
        V = V * (Least / Length);
    else if (Length > Greatest)
        V = V * (Greatest / Length);
}

void SetCoronaVertex(FCoronaVertex& Vertex, const FVector& Position, FColor Color, FLOAT U, FLOAT V)
{
    Vertex.Position = Position;
    Vertex.Color = Color;
    Vertex.U = U;
    Vertex.V = V;
    Vertex.Unused = 0;
}

// Two triangles about P: P - R - U (0, 0), P + R - U (1, 0), P + R + U (1, 1),
// and P - R - U, P + R + U, P - R + U (0, 1).
void AddCoronaQuad(FCoronaVertexStream& Stream, const FVector& P, const FVector& R, const FVector& U, FColor Color)
{
    const FVector A = P - R - U, B = P + R - U, C = P + R + U, D = P - R + U;
    FCoronaVertex* Vertex = &Stream.Vertices[Stream.NumVertices];
    Stream.NumVertices += 6;
    SetCoronaVertex(Vertex[0], A, Color, 0, 0);
    SetCoronaVertex(Vertex[1], B, Color, 1, 0);
    SetCoronaVertex(Vertex[2], C, Color, 1, 1);
    SetCoronaVertex(Vertex[3], A, Color, 0, 0);
    SetCoronaVertex(Vertex[4], C, Color, 1, 1);
    SetCoronaVertex(Vertex[5], D, Color, 0, 1);
}

void DrawCoronaBatch(FRenderInterface* RI, FCoronaVertexStream& Stream, UMaterial* Texture)
{
    const INT First = RI->SetDynamicStream((EVertexShader)0, &Stream);
    UFinalBlend* Blend = CoronaBlendOf(CoronaBlend);
    Blend->Material = Texture;
    RI->SetStencilOp((ECompareFunction)8, 128, 128, (EStencilOp)1, (EStencilOp)1, (EStencilOp)1, 128);
    RI->SetMaterial(Blend, nullptr, nullptr);
    RI->DrawPrimitive(PT_TriangleList, First, Stream.NumVertices / 3, -1, -1);
    Stream.NumVertices = 0;
}
} // namespace

/*-----------------------------------------------------------------------------
	FCoronaVertexStream.
-----------------------------------------------------------------------------*/

FCoronaVertexStream::FCoronaVertexStream() : NumVertices(0), CacheId(MakeCacheID(CID_RenderVertices)) {}

INT FCoronaVertexStream::GetComponents(FVertexComponent* Components)
{
    Components[0] = {1, 0}; // three floats, position
    Components[1] = {4, 2}; // packed diffuse colour
    Components[2] = {2, 4}; // first texture-coordinate pair
    return 3;
}

void FCoronaVertexStream::GetStreamData(void* Dest)
{
    std::memcpy(Dest, Vertices, (size_t)NumVertices * sizeof(FCoronaVertex));
}

/*-----------------------------------------------------------------------------
	FCoronaRender.
-----------------------------------------------------------------------------*/

FCoronaRender::FCoronaRender()
{
    Reset();
    LastTime = (FLOAT)appSeconds();
    NextFreeSlot = 0;
    NumVisibleLights = 0;
}

void FCoronaRender::Reset()
{
    std::memset((void*)Coronas, 0, sizeof(Coronas));
    std::memset((void*)VisibleLights, 0, sizeof(VisibleLights));
}

void FCoronaRender::AddVisibleLight(AActor* Light)
{
    INT i = 0;
    while (i < NumVisibleLights && VisibleLights[i] != Light)
        i++;
    if (i == NumVisibleLights)
        VisibleLights[NumVisibleLights++] = Light;
    NumVisibleLights %= MAX_CORONAS;
}

void FCoronaRender::AddCoronaLight(FLevelSceneNode* Node, AActor* Light, FLOAT Fade)
{
    if (!Light || !Light->bCorona || !IsCoronaTexture(Light) || Light->IsPendingKill() || !Light->XLevel)
        return;
    const INT bChild = Node->Parent != nullptr;
    // A child view handles the lights of its own zone only.
    if (bChild && Node->ViewZone != Light->Region.ZoneNumber)
        return;

    // The player never sees the glow he carries, nor any carried glow
    // without night vision.
    APlayerController* Viewer = Node->Viewport ? Node->Viewport->Actor : nullptr;
    AActor* ViewerPawn = Viewer && !Viewer->bBehindView ? (AActor*)Viewer->Pawn : nullptr;
    AActor* ViewerTarget = Viewer && !Viewer->bBehindView ? Viewer->ViewTarget : nullptr;
    AKvGlowLight* Glow = Light->IsA(AKvGlowLight::StaticClass()) ? (AKvGlowLight*)Light : nullptr;
    if (Glow && Glow->CarrierPawn && (!GNightVisionActive || Glow->CarrierPawn == ViewerPawn))
        return;

    FVector End = Light->Location, Start = Node->ViewOrigin, Position = Light->Location;
    DWORD TraceFlags = CORONA_TRACE;
    FCoronaSlot* Slot = nullptr;
    for (INT n = 0, i = CoronaSearchStart; n < MAX_CORONAS; n++, i = (i + 1) & (MAX_CORONAS - 1))
        if (Coronas[i].Actor == Light)
        {
            Slot = &Coronas[i];
            CoronaSearchStart = (i + 1) & (MAX_CORONAS - 1);
            break;
        }
    UBOOL bRetrace = 1;
    if (Slot)
    {
        Slot->TraceCountdown -= g_pEngine ? g_pEngine->LastDeltaSeconds : 0.0f;
        if (Slot->TraceCountdown > 0.0f)
            bRetrace = 0;
    }
    if (bChild)
    {
        // Tested in the parent's world, along the direction in which the
        // parent's viewer sees the corona.
        bRetrace = 1;
        FVector Direction = Light->Location - Node->ViewOrigin;
        Direction.Normalize();
        const FVector ParentEye = Node->Parent->ViewOrigin;
        End = ParentEye + Direction * CORONA_CHILD_TRACE_LENGTH;
        Start = ParentEye;
        Position = ParentEye + (Light->Location - Node->ViewOrigin);
        TraceFlags = CORONA_CHILD_TRACE;
    }

    UBOOL bSeen;
    if (Slot && !bRetrace)
        bSeen = !Slot->bOccluded;
    else
    {
        if (Slot)
            Slot->TraceCountdown = CORONA_TRACE_SPACING + CORONA_TRACE_SPACING * appFrand();
        FCheckResult Hit;
        bSeen = Light->XLevel->SingleLineCheck(Hit, ViewerTarget, End, Start, TraceFlags, FVector(0, 0, 0)) ||
                (Glow && Hit.Actor == Glow->CarrierPawn);
        if (Slot)
            Slot->bOccluded = !bSeen;
    }
    if (!bSeen)
        return;

    if (Slot)
    {
        Slot->Position = Position;
        if (Slot->bChildNode == bChild)
            Slot->Brightness = std::min(1.0f, Slot->Brightness + 2.0f * Fade);
        return;
    }
    while (NextFreeSlot < MAX_CORONAS && Coronas[NextFreeSlot].Actor)
        NextFreeSlot++;
    if (NextFreeSlot == MAX_CORONAS)
        return;
    const INT ActorIndex = Light->XLevel->Actors.FindItem(Light);
    if (ActorIndex == INDEX_NONE)
    {
        GError->Logf("Actor not found: %s", Light->GetFullName());
        return;
    }
    FCoronaSlot& New = Coronas[NextFreeSlot];
    New.Actor = Light;
    New.ActorIndex = ActorIndex;
    New.Brightness = std::min(1.0f, 2.0f * Fade);
    New.GlowLight = Glow;
    New.bChildNode = bChild;
    New.Position = Position;
    New.TraceCountdown = 0.0f;
    New.bOccluded = 0;
}

void FCoronaRender::RenderCoronas(FLevelSceneNode* Node, FRenderInterface* RI)
{
    FCoronaVertexStream Stream;
    const INT bChild = Node->Parent != nullptr;
    // The fade and the lights offered are the set-up, the quads the drawing.
    const TArray<AActor*>* Actors = nullptr;
    {
        FKvTimerScope SetupTimer(stKvProfStats[KVPROF_SetupCoronas]);
        if (!bChild)
        {
            const FLOAT Now = (FLOAT)appSeconds();
            CoronaDelta = Now - LastTime;
            CoronaDelta3 = 3.0f * CoronaDelta;
            LastTime = Now;
        }

        // Fade.
        Actors = CoronaActorList(Node);
        for (FCoronaSlot& Slot : Coronas)
        {
            if (!CoronaActorStands(Slot, Actors))
            {
                Slot.Actor = nullptr;
                continue;
            }
            // A sky corona follows its actor into the parent's space.
            if (bChild && Slot.bChildNode)
                Slot.Position = (Node->Parent->ViewOrigin - Node->ViewOrigin) + Slot.Actor->Location;
            if (Slot.bChildNode != bChild)
                continue;
            FLOAT Decay = CoronaDelta3;
            if (Slot.GlowLight)
            {
                if (Slot.GlowLight->CarrierPawn && !GNightVisionActive)
                {
                    Slot.Actor = nullptr;
                    Slot.GlowLight = nullptr;
                    continue;
                }
                Decay = Slot.GlowLight->FadeRate * CoronaDelta;
            }
            Slot.Brightness -= Decay;
            if (Slot.Brightness <= 0.0f)
                Slot.Actor = nullptr;
        }

        // Offer the lights seen this frame.
        for (AActor*& Light : VisibleLights)
        {
            if (!Light)
                continue;
            const INT NameIndex = Light->GetFName().GetIndex();
            if (NameIndex < 0 || NameIndex >= FName::Names.Num())
            {
                Light = nullptr;
                continue;
            }
            const FLOAT Fade = Light->IsA(AKvGlowLight::StaticClass()) ? ((AKvGlowLight*)Light)->FadeRate * CoronaDelta
                                                                      : CoronaDelta3;
            AddCoronaLight(Node, Light, Fade);
        }
        NextFreeSlot = 0;
    }
    // A child view's coronas are drawn by the top-level view, later in the
    // same frame.
    if (bChild)
        return;

    FKvTimerScope DrawTimer(stKvProfStats[KVPROF_DrawCoronas]);
    RI->SetDistanceFog(0, 0.0f, 0.0f, FColor(0, 0, 0, 0));
    RI->EnableLighting(0, 1, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
    RI->SetIndexBuffer(nullptr, 0);

    // The screen's axes in the world, on the near plane.
    const FVector C0 = Node->Deproject(FPlane(0, 0, 0, 1));
    FVector Right = Node->Deproject(FPlane(1, 0, 0, 1)) - C0;
    FVector Down = Node->Deproject(FPlane(0, -1, 0, 1)) - C0;
    Right.Normalize();
    Down.Normalize();
    FVector Toward = Right ^ Down;
    Toward.Normalize();
    const FVector Viewer = Node->ViewActor ? Node->ViewActor->Location : Node->ViewOrigin;
    const FLOAT NightVision = GNightVisionActive ? 2.0f : 1.0f;

    UMaterial* BatchTexture = nullptr;
    for (FCoronaSlot& Slot : Coronas)
    {
        AActor* Actor = Slot.Actor;
        if (!Actor)
            continue;
        if (!CoronaActorStands(Slot, Actors) || Actor->IsPendingKill())
        {
            Slot.Actor = nullptr;
            continue;
        }
        UMaterial* Skin = Actor->Skins.Num() ? Actor->Skins(0) : nullptr;
        if (Skin != BatchTexture)
        {
            if (BatchTexture && Stream.NumVertices)
                DrawCoronaBatch(RI, Stream, BatchTexture);
            BatchTexture = Skin;
        }

        // Directional glow dims as the light turns from the viewer; a glow
        // light may dim with distance too.
        FLOAT Factor = 1.0f;
        AKvGlowLight* Glow = Slot.GlowLight;
        if (Glow && Actor->bDirectionalCorona)
        {
            const FVector Axis = (GMath.IdentityCoords / Glow->Rotation).XAxis;
            const FLOAT Off = (Axis | Toward) - 1.0f;
            Factor = Glow->ConeAngle > 0.0f ? std::clamp(1.0f + Off * 90.0f / Glow->ConeAngle, 0.0f, 1.0f)
                                            : (Off >= 0.0f ? 1.0f : 0.0f);
        }
        if (Glow && Glow->bFadeWithDistance)
        {
            const FLOAT Distance = (Viewer - Slot.Position).Size();
            Factor *= 1.0f - (Glow->FadeDistance > 0.0f ? std::min(1.0f, Distance / Glow->FadeDistance) : 1.0f);
        }
        const FLOAT D = (Slot.Position - Node->ViewOrigin).Size();
        if (Factor < CORONA_LEAST_FACTOR || D <= 0.0f)
            continue;

        const FVector Hue = HueColor(Actor->LightHue);
        const FLOAT Saturation = Actor->LightSaturation / 255.0f;
        const FLOAT Scale = Slot.Brightness * Factor * Actor->CoronaBrightness * NightVision;
        const FVector Color = (Hue + (FVector(1, 1, 1) - Hue) * Saturation) * Scale;
        const FColor Bytes(CoronaChannel(Color.X), CoronaChannel(Color.Y), CoronaChannel(Color.Z), 0);

        FVector R, U;
        if (Actor->DrawScale3D.X != Actor->DrawScale3D.Y && Actor->DrawScale3D.Z > 0.0f)
        {
            FCoords Coords = GMath.IdentityCoords;
            Coords *= Actor->Rotation;
            R = FVector(1, 0, 0).TransformVectorBy(Coords);
            U = FVector(0, 1, 0).TransformVectorBy(Coords);
        }
        else
        {
            R = Right;
            U = Down;
        }
        if (Glow && Glow->bFixedSize)
        {
            // The same size on screen from 10 to 10000 units away.
            const FLOAT S = std::clamp(D / 1000.0f, 0.01f, 10.0f);
            R = R * (CORONA_SCALE * S * Actor->DrawScale * Actor->DrawScale3D.X);
            U = U * (CORONA_SCALE * S * Actor->DrawScale * Actor->DrawScale3D.Y);
        }
        else
        {
            const FLOAT K = CORONA_SCALE * Actor->DrawScale * CORONA_SCALE / (2.0f * D);
            R = R * (K * Actor->DrawScale * Actor->DrawScale3D.X);
            U = U * (K * Actor->DrawScale * Actor->DrawScale3D.Y);
        }
        LimitCoronaAxis(U, Actor->MinCoronaSize, Actor->MaxCoronaSize);
        LimitCoronaAxis(R, Actor->MinCoronaSize, Actor->MaxCoronaSize);

        AddCoronaQuad(Stream, Slot.Position, R, U, Bytes);
    }
    if (BatchTexture && Stream.NumVertices)
        DrawCoronaBatch(RI, Stream, BatchTexture);
}

void FCoronaRender::RenderLensflares(FLevelSceneNode* Node, FRenderInterface* RI)
{
    const TArray<AActor*>* Actors = CoronaActorList(Node);
    for (FCoronaSlot& Slot : Coronas)
    {
        if (!Slot.Actor || !CoronaActorStands(Slot, Actors) || Slot.Actor->IsPendingKill())
        {
            Slot.Actor = nullptr;
            continue;
        }
        if (!Slot.Actor->IsA(ALight::StaticClass()))
            continue;
        ALight* Light = (ALight*)Slot.Actor;
        UMaterial* Material = Light->LensflareMaterial;
        if (!Material)
            continue;
        // A light's blend, canvas and screen place are the set-up, its
        // elements' tiles the drawing.
        stProfileStatsTimer& SetupTimer = stKvProfStats[KVPROF_SetupCoronas];
        SetupTimer.start();
        UFinalBlend* Blend = CoronaBlendOf(FlareBlend);
        SetCoronaBlending(Blend, Material);
        FCanvasUtil Canvas(Node->Viewport, RI, 1, 0);
        // The light's screen position, whatever its depth.
        const FPlane L = Node->WorldToScreen.TransformFPlane(FPlane(Light->Location, 1.0f));
        SetupTimer.stop();
        if (L.W == 0.0f)
            continue;
        const FVector S(L.X / L.W, L.Y / L.W, L.Z / L.W);
        const FLOAT USize = (FLOAT)Material->MaterialUSize(), VSize = (FLOAT)Material->MaterialVSize();
        FKvTimerScope DrawTimer(stKvProfStats[KVPROF_DrawCoronas]);
        for (const FLensflareDeclare& Element : Light->Lensflare)
        {
            const FVector At = Canvas.ClipToPixel.TransformFVector(S * -Element.Position);
            const FLOAT h = Element.Size / 2.0f;
            Canvas.DrawTile(At.X - h, At.Y - h, At.X + h, At.Y + h, 0, 0, USize, VSize, 0, Blend, Element.Color);
        }
    }
}
