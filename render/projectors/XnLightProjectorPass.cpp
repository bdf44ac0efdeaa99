/*
 * Renders a light projector's view into a shadow texture, then draws what the light reaches again
 * through a shared material chain. UKvLightBitmapMaterial::Get moves the view actor behind the
 * light, has a FLightProjectorSceneNode draw the lit actors, and stores the matrix that maps the
 * world into that picture. FLightProjectorPassRenderInterface puts that matrix, the light-view
 * material and the light's own projection into the chain, which its SetMaterial hands to the
 * wrapped interface. The chain hangs on file-level pointers that a garbage collection clears, so
 * they are tested before use.
 */
#include "render/projectors/XnLightProjectorPass.h"

#include "core/XnMem.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "engine/KvTimers.h"
#include "materials/XnTexModifier.h"
#include "mesh/XnStaticMeshActor.h"
#include "render/projectors/AKvLightProjector.h"
#include "render/scene/FDynamicActor.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

IMPLEMENT_CLASS(UKvLightBitmapMaterial)

namespace
{
// Degrees to radians as the light's view takes them: the float of bits
// 0x40490FDA over 180.
constexpr FLOAT LightViewPi = 3.1415925f;
constexpr DWORD SHOW_LightViewProjectors = 0x20000000;
constexpr INT RENDMAP_LightView = 16;
} // namespace

/*-----------------------------------------------------------------------------
	The light-view material.
-----------------------------------------------------------------------------*/

void UKvLightBitmapMaterial::Destroy()
{
    delete RenderInterface;
    RenderInterface = nullptr;
    UBitmapMaterial::Destroy();
}

// An early return leaves Dirty set, so the render is tried again on a later call. The view actor
// and viewport are borrowed as the light's camera, so everything saved at the top has to be put
// back before returning.
UBitmapMaterial* UKvLightBitmapMaterial::Get(FTime, UViewport* Viewport)
{
    AKvLightProjector* L = LightProjector;
    APlayerController* A = Viewport ? Viewport->Actor : nullptr;
    FRenderInterface* RI = Viewport ? Viewport->RI : nullptr;
    // A light without a size has no projection to render.
    if (!Dirty || !L || !A || !RI || !(L->LightSize > 0.0f))
        return this;
    const FVector SavedLocation = A->Location;
    const FRotator SavedRotation = A->Rotation;
    const DWORD SavedShowFlags = A->ShowFlags;
    const BYTE SavedRenderMode = A->RenderMode;
    const UBOOL SavedHitTesting = Viewport->HitTesting;
    const INT SavedLetterbox = Viewport->bLetterbox;

    // N is the distance behind the light at which the field of view spans exactly LightSize at the
    // light: with LightSize 200 and ProjectionFov 90, T is 1 and N is 100. UpdateMatrices repeats
    // this sum for its near plane, so the two must change together.
    const FLOAT T = appTan(0.5f * (FLOAT)L->ProjectionFov * LightViewPi / 180.0f);
    const FLOAT N = 0.5f * L->LightSize / T;
    A->Location = L->Location - (GMath.IdentityCoords / L->Rotation).XAxis * N;
    A->Rotation = L->Rotation;
    Viewport->bLetterbox = 0;
    A->ShowFlags &= ~SHOW_LightViewProjectors;
    Viewport->HitTesting = 0;
    RI->PushState();
    A->RenderMode = RENDMAP_LightView;
    RI->SetRenderTargetShadowTexture(L);
    {
        FLightProjectorSceneNode Node(Viewport, L, A, A->Location, A->Rotation, (FLOAT)L->ProjectionFov);
        Node.Render(RI);
        RI->ShadowPostProcessing();
        const FLOAT SX = (FLOAT)Viewport->SizeX, SY = (FLOAT)Viewport->SizeY;
        // Halves x and y, flips y because texture rows run downward, and adds 0.5 plus half a
        // pixel, multiplied by the third coordinate. For a SizeX of 512 the x term is 0.5 + 0.5 /
        // 512, about 0.50098.
        const FMatrix Bias(FPlane(0.5f, 0, 0, 0), FPlane(0, -0.5f, 0, 0),
                           FPlane(0.5f + 0.5f / SX, 0.5f + 0.5f / SY, 1, 0), FPlane(0, 0, 0, 0));
        L->LightTextureMatrix = Node.WorldToCamera * Node.CameraToScreen * Bias;
    }
    A->RenderMode = SavedRenderMode;
    RI->PopState();
    A->Location = SavedLocation;
    A->Rotation = SavedRotation;
    A->ShowFlags = SavedShowFlags;
    Viewport->HitTesting = SavedHitTesting;
    Viewport->bLetterbox = SavedLetterbox;
    Dirty = 0;
    return this;
}

/*-----------------------------------------------------------------------------
	The light's view.
-----------------------------------------------------------------------------*/

FLightProjectorSceneNode::FLightProjectorSceneNode(UViewport* InViewport, AKvLightProjector* InLightProjector,
                                                   AActor* InViewActor, FVector InViewOrigin,
                                                   FRotator InViewRotation, FLOAT InFOV)
    : FCameraSceneNode(InViewport, InViewActor, InViewOrigin, InViewRotation, InFOV), LightProjector(InLightProjector)
{
    // The base constructor cannot reach this class's UpdateMatrices, so the square projection is
    // put in here, once the LightProjector it reads is set.
    UpdateMatrices();
}

void FLightProjectorSceneNode::UpdateMatrices()
{
    // WorldToCamera stays the camera's; the projection is square.
    const FLOAT W = LightProjector->LightSize;
    const FLOAT T = appTan(ViewFOV * 1.5707964f / 180.0f);
    const FLOAT N = 0.5f * W / T;
    // With LightSize 200, ViewFOV 90 and ProjectionRange 1000, N is 100, F is 1100 and S is 1.
    // Depth then runs from 0 at the light (100 * 1.1 - 110) to 1 at the end of the range ((1100 *
    // 1.1 - 110) / 1100). ProjectionRange must not be zero, since F - N is a divisor.
    const FLOAT F = (FLOAT)LightProjector->ProjectionRange + N;
    const FLOAT S = 1.0f / ((0.5f * W) / N);
    CameraToScreen = FMatrix(FPlane(S, 0, 0, 0), FPlane(0, S, 0, 0), FPlane(0, 0, F / (F - N), 1),
                             FPlane(0, 0, -N * F / (F - N), 0));
    ScreenToCamera = CameraToScreen.Inverse();
    WorldToScreen = WorldToCamera * CameraToScreen;
    ScreenToWorld = ScreenToCamera * CameraToWorld;
    Determinant = WorldToScreen.Determinant();
    UpdatePixelAxes();
}

void FLightProjectorSceneNode::Render(FRenderInterface* RI)
{
    static FLOAT fOffset = 0.0f, fSlope = 1.0f;
    FMemStackMark Mark(GSceneMem);
    const BYTE SavedFlag = RI->bEffectFlag0;
    RI->bEffectFlag0 = 1;
    RI->PushState();
    RI->SetTransform(TT_WorldToCamera, WorldToCamera);
    RI->SetTransform(TT_CameraToScreen, CameraToScreen);
    RI->SetPolygonOffset(fOffset, fSlope);
    {
        // The BSP casts no shadow into the light's view: its step of the
        // view only sets the transform the actors are drawn with.
        FKvTimerScope BspTimer(stKvProfStats[KVPROF_RenderShadowBufferBSP]);
        FMatrix Identity = FMatrix::Identity;
        RI->SetTransform(TT_LocalToWorld, Identity);
    }
    stProfileStatsTimer& ActorsTimer = stKvProfStats[KVPROF_RenderShadowBufferActors];
    ActorsTimer.start();
    TArray<AActor*>& Lit = LightProjector->LitActors;
    for (INT i = 0; i < Lit.Num();)
    {
        AActor* Actor = Lit(i);
        if (!Actor || Actor->bDeleteMe)
        {
            // Removal shifts the later entries down, so i stays put: after entry 1 is dropped, the
            // old entry 2 is tested as entry 1.
            Lit.Remove(i);
            continue;
        }
        const INT SavedTick = Actor->LastRenderTick;
        if (!Actor->IsA(AStaticMeshActor::StaticClass()))
        {
            FDynamicActor Record(Actor);
            Record.Render(this, nullptr, RI);
        }
        Actor->LastRenderTick = SavedTick;
        i++;
    }
    ActorsTimer.stop();
    RI->SetPolygonOffset(0.0f, 0.0f);
    RI->PopState();
    RI->bEffectFlag0 = SavedFlag;
    Mark.Pop();
}

/*-----------------------------------------------------------------------------
	The pass interface.
-----------------------------------------------------------------------------*/

FLightProjectorPassRenderInterface::FLightProjectorPassRenderInterface(FRenderInterface* InWrapped,
                                                                       AKvLightProjector* InLightProjector,
                                                                       UKvLightBitmapMaterial* InLightView)
    : Wrapped(InWrapped), LightProjector(InLightProjector), LightView(InLightView)
{
    // Only bits 1, 5 and 6 of the wrapped flags are kept, then bit 0 is set: 0x2A becomes 0x22,
    // then 0x23.
    const BYTE Kept = InWrapped->GetEffectFlags() & (0x02 | 0x20 | 0x40);
    SetEffectFlags(Kept | 0x01);
    HeatIntensity = InWrapped->HeatIntensity;
    MotionBlurIntensity = InWrapped->MotionBlurIntensity;
}

FLightProjectorPassRenderInterface::~FLightProjectorPassRenderInterface()
{
    // Goes to Wrapped directly because this class's own SetLight does nothing. The pop below
    // answers the push the builder makes after construction, so that push must not be left out,
    // and Wrapped must outlive this object.
    for (INT i = 0; i < 8; i++)
        Wrapped->SetLight(i, nullptr);
    Wrapped->PopState();
}

namespace
{
template <class T>
UBOOL MakePassTemporary(T*& Static)
{
    // The result is 1 only when the object was made just now, so the caller sets its fixed
    // properties once per object. KeepUntilCollected gets the pointer's address, so Static must
    // refer to a variable that outlives the call.
    if (Static)
        return 0;
    Static = ConstructObject<T>(T::StaticClass(), (UObject*)UObject::GetTransientPackage());
    Static->bRunTime = 1;
    KeepUntilCollected((UObject**)&Static);
    return 1;
}
} // namespace

namespace
{
// The pass chain's shared objects; dropped (the pointers cleared) at every
// garbage collection and made again on the next use.
UFinalBlend* AdditiveBlend = nullptr;
UTexMatrix* PassProjectionMatrix = nullptr;
UTexMatrix* ShadowBufferProjectionMatrix = nullptr;
UCombiner* Combiner = nullptr;
UCombiner* Combiner2 = nullptr;

void MakePassChain()
{
    if (MakePassTemporary(AdditiveBlend))
    {
        AdditiveBlend->FrameBufferBlending = 4;
        AdditiveBlend->bZWrite = 0;
        AdditiveBlend->bZTest = 1;
        AdditiveBlend->bAlphaTest = 0;
    }
    if (MakePassTemporary(PassProjectionMatrix))
    {
        PassProjectionMatrix->TexCoordSource = 8;
        PassProjectionMatrix->TexCoordCount = 1;
        PassProjectionMatrix->TexCoordProjected = 1;
    }
    if (MakePassTemporary(ShadowBufferProjectionMatrix))
    {
        ShadowBufferProjectionMatrix->TexCoordSource = 8;
        ShadowBufferProjectionMatrix->TexCoordCount = 2;
        ShadowBufferProjectionMatrix->TexCoordProjected = 1;
    }
    if (MakePassTemporary(Combiner))
    {
        Combiner->Mask = nullptr;
        Combiner->CombineOperation = 2;
        Combiner->AlphaOperation = 3;
    }
    // Linked on every call, not just for a new Combiner, because the matrix it points to may
    // itself have been made anew.
    Combiner->Material2 = PassProjectionMatrix;
    if (MakePassTemporary(Combiner2))
    {
        Combiner2->Mask = nullptr;
        Combiner2->CombineOperation = 2;
        Combiner2->AlphaOperation = 3;
    }
    Combiner2->Material1 = Combiner;
    Combiner2->Material2 = ShadowBufferProjectionMatrix;
}
} // namespace

void FLightProjectorPassRenderInterface::PlaceLight()
{
    // The chain is shared by all pass interfaces, so one light's pass has to end before another
    // light is placed.
    if (!AdditiveBlend || !PassProjectionMatrix || !ShadowBufferProjectionMatrix || !Combiner || !Combiner2)
        MakePassChain();
    ShadowBufferProjectionMatrix->Material = LightView;
    ShadowBufferProjectionMatrix->M = LightProjector->LightTextureMatrix;
    PassProjectionMatrix->M = LightProjector->TextureMatrix;
    PassProjectionMatrix->Material = LightProjector->ProjectedMaterial;
    AdditiveBlend->Material = Combiner2;
    PlacedChain = AdditiveBlend;
}

INT FLightProjectorPassRenderInterface::SetMaterial(UMaterial* Material, FString* ErrorString,
                                                   UMaterial** ErrorMaterial)
{
    // The light's part of the chain is placed once per interface (again
    // when a collection made the chain anew).
    if (!AdditiveBlend || PlacedChain != AdditiveBlend || !Combiner || !Combiner2 || !PassProjectionMatrix ||
        !ShadowBufferProjectionMatrix)
        PlaceLight();
    UMaterial* Diffuse = Material ? Material->GetDiffuse() : nullptr;
    if (!Diffuse && Material)
        Diffuse = Material->DefaultMaterial;
    // Only this input changes from draw to draw. It is written even when null, so that the
    // previous receiver's texture does not carry over.
    Combiner->Material1 = Diffuse;
    return Wrapped->SetMaterial(AdditiveBlend, ErrorString, ErrorMaterial);
}
