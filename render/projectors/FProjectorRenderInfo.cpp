/*
 * Holds what receivers need to draw a projection after its projector has handed it out, and turns
 * that into a material. The constructor copies the projector's settings and lists the record;
 * PreRender moves the projector along with a mover, and GetMaterial wires the copied settings into
 * a chain of material objects. Those objects are shared by all records and rewired at each call,
 * so a returned material is good only until the next GetMaterial. ReleaseProjectorRenderInfo
 * destroys the record with its last reference.
 */
#include "render/projectors/FProjectorRenderInfo.h"

#include "core/FMalloc.h"
#include "core/XnArchive.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "render/projectors/AProjector.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FSolidColorTexture.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

// Bare pointers that count as no reference: a record enters in its constructor and must leave in
// its destructor, before its memory is freed.
TArray<FProjectorRenderInfo*> g_ProjectorsRenderInfo;

FProjectorRenderInfo::FProjectorRenderInfo(AProjector* InProjector, FLOAT InExpires) : Expires(InExpires)
{
    if (InProjector)
    {
        const DWORD P = InProjector->ProjectorFlags;
        Material = InProjector->ProjectedMaterial;
        GradientMaterial = (UMaterial*)InProjector->GradientRamp;
        MaterialBlending = InProjector->MaterialBlendOp;
        FrameBufferBlending = InProjector->FrameBlendOp;
        Matrix = InProjector->TextureMatrix;
        GradientMatrix = InProjector->GradientRampMatrix;
        if (InProjector->ProjectionFov != 0)
            Flags |= PROJ_Perspective;
        if (P & AProjector::bOntoUnlit)
            Flags |= PROJ_OnUnlit;
        if ((P & AProjector::bUseGradient) && InProjector->GradientRamp)
            Flags |= PROJ_Gradient;
        if (P & AProjector::bReceiverAlpha)
            Flags |= PROJ_ReceiverAlpha;
        if (P & AProjector::bDetachedRecord)
            Flags |= PROJ_Detached;
        // A detached record keeps no pointer back to its projector, so PreRender returns at once
        // for it.
        Projector = (Flags & PROJ_Detached) ? nullptr : InProjector;
    }
    g_ProjectorsRenderInfo.AddItem(this);
}

FProjectorRenderInfo::~FProjectorRenderInfo()
{
    g_ProjectorsRenderInfo.RemoveItem(this);
}

void FProjectorRenderInfo::PreRender(AActor* Actor, FVector RelativeLocation, FRotator RelativeRotation)
{
    if (!Projector)
        return;
    // Composes the relative pose with the actor's, relative rotation first. An actor at (100, 0,
    // 0) with a yaw of 90 degrees and a relative location of (10, 0, 0) puts the projector at
    // (100, 10, 0). CalcMatrix then writes the matrix into the record the projector holds.
    if (Actor && (Projector->ProjectorFlags & AProjector::bRelativeToMovers) && Actor->bProjectorsFollow)
    {
        const FRotationMatrix A(Actor->Rotation);
        const FRotationMatrix R(RelativeRotation);
        const FMatrix RA = R * A;
        Projector->Location = Actor->Location + A.TransformNormal(RelativeLocation);
        const FCoords Frame(FVector(0, 0, 0), FVector(RA.M[0][0], RA.M[0][1], RA.M[0][2]),
                            FVector(RA.M[1][0], RA.M[1][1], RA.M[1][2]), FVector(RA.M[2][0], RA.M[2][1], RA.M[2][2]));
        Projector->Rotation = Frame.OrthoRotation();
        Projector->CalcMatrix();
        Moved = 1;
    }
    else if (Moved == 1)
    {
        // A receiver that does not follow needs the pose saved at Attach, so the projector is put
        // back after a mover was drawn. Clearing Moved spares later receivers the recalculation.
        Projector->Location = SavedLocation;
        Projector->Rotation = SavedRotation;
        Projector->CalcMatrix();
        Moved = 0;
    }
}

/*-----------------------------------------------------------------------------
	The material chain.
-----------------------------------------------------------------------------*/

namespace
{
// The chain's shared objects: made on first need, dropped (the pointer
// cleared) at every garbage collection and made again.
FSolidColorTexture* WhiteTexture = nullptr;
UProxyBitmapMaterial* WhiteTextureMaterial = nullptr;
UTexMatrix* ProjectionMatrix = nullptr;
UTexMatrix* GradientTexMatrix = nullptr;
UCombiner* BaseCombiner = nullptr;
UCombiner* AlphaCombiner = nullptr;
UCombiner* GradientCombiner = nullptr;
UFinalBlend* FinalBlend = nullptr;
UConstantColor* BlackMaterial = nullptr;
UConstantColor* GrayMaterial = nullptr;
UConstantColor* ProjectorConstantColor = nullptr;
UCombiner* ProjectorCombiner = nullptr;

// Whether T had to be made (it then is, registered and marked run-time).
template <class T>
UBOOL MakeProjectionTemporary(T*& Static)
{
    // A return of 1 tells the caller to write the object's fixed fields, which a newly made object
    // lacks. They are therefore set once for each object, not at each GetMaterial.
    if (Static)
        return 0;
    Static = ConstructObject<T>(T::StaticClass(), (UObject*)UObject::GetTransientPackage());
    Static->bRunTime = 1;
    KeepUntilCollected((UObject**)&Static);
    return 1;
}

void MakeChainObjects()
{
    // This texture is not registered with KeepUntilCollected, so a WhiteTextureMaterial made again
    // after a collection is given the same one.
    if (!WhiteTexture)
        WhiteTexture = new FSolidColorTexture(FColor(255, 255, 255, 255));
    if (MakeProjectionTemporary(WhiteTextureMaterial))
        WhiteTextureMaterial->SetTextureInterface(WhiteTexture);
    for (UTexMatrix** M : {&ProjectionMatrix, &GradientTexMatrix})
        if (MakeProjectionTemporary(*M))
        {
            (*M)->TexCoordSource = 8;
            (*M)->TexCoordCount = 1;
            (*M)->TexCoordProjected = 0;
        }
    MakeProjectionTemporary(BaseCombiner);
    MakeProjectionTemporary(AlphaCombiner);
    MakeProjectionTemporary(GradientCombiner);
    if (MakeProjectionTemporary(FinalBlend))
    {
        FinalBlend->bZWrite = 0;
        FinalBlend->bAlphaTest = 1;
        FinalBlend->AlphaRef = 0;
    }
    if (MakeProjectionTemporary(BlackMaterial))
        BlackMaterial->Color = FColor(0, 0, 0, 0);
    if (MakeProjectionTemporary(GrayMaterial))
        GrayMaterial->Color = FColor(127, 127, 127, 0);
    MakeProjectionTemporary(ProjectorConstantColor);
    if (MakeProjectionTemporary(ProjectorCombiner))
    {
        ProjectorCombiner->CombineOperation = 4;
        ProjectorCombiner->AlphaOperation = 0;
        ProjectorCombiner->Material1 = ProjectorConstantColor;
        ProjectorCombiner->Mask = nullptr;
        ProjectorCombiner->bInvertMask = ProjectorCombiner->bModulate2X = ProjectorCombiner->bModulate4X = 0;
    }
}

// AlphaOperation is left untouched; the branches of GetMaterial that want it at 1 write it after
// this call.
void SetCombiner(UCombiner* C, UMaterial* First, UMaterial* Second, UMaterial* Mask, BYTE Operation,
                 UBOOL bInvertMask)
{
    C->Material1 = First;
    C->Material2 = Second;
    C->Mask = Mask;
    C->CombineOperation = Operation;
    C->bInvertMask = bInvertMask;
}
} // namespace

UMaterial* FProjectorRenderInfo::GetMaterial(FSceneNode* SceneNode, UMaterial* Base)
{
    UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
    if (UBitmapMaterial* Bitmap = Cast<UBitmapMaterial>(Material))
        Bitmap->Get(FTime(appSeconds()), Viewport);
    // Lighting only: the projection lies over white.
    const UBOOL bLightingOnly = Viewport && Viewport->Actor && Viewport->Actor->RenderMode == 7;

    MakeChainObjects();
    if (bLightingOnly)
        Base = WhiteTextureMaterial;

    // FinalBlend is shared, so a two-sided shader met by an earlier call would otherwise still
    // show here.
    FinalBlend->bTwoSided = 0;
    ProjectionMatrix->Material = Material;
    ProjectionMatrix->M = Matrix;
    ProjectionMatrix->TexCoordProjected = (Flags & PROJ_Perspective) ? 1 : 0;

    UMaterial* AlphaSource = nullptr;
    if (Flags & PROJ_ReceiverAlpha)
    {
        UTexture* Texture = Cast<UTexture>(Base);
        UShader* Shader = Cast<UShader>(Base);
        // A receiver's alpha comes from the texture itself if it is masked or blended, or from a
        // shader's Opacity. For other receivers AlphaSource stays null and the chain is built
        // without it.
        if (Texture && (Texture->bMaskedAlpha || Texture->bBlendedAlpha))
            AlphaSource = Texture;
        else if (Shader && Shader->Opacity)
        {
            AlphaSource = Shader->Opacity;
            FinalBlend->bTwoSided = Shader->bTwoSided;
        }
    }

    // Material blending takes precedence: with a Base present, the gradient and the receiver's
    // alpha play no part in the chain. A shader is represented by its Diffuse.
    if (MaterialBlending != 0 && Base)
    {
        UShader* Shader = Cast<UShader>(Base);
        BaseCombiner->Material1 = ProjectionMatrix;
        BaseCombiner->Material2 = Shader ? Shader->Diffuse : Base;
        FinalBlend->Material = BaseCombiner;
        if (MaterialBlending == 1)
            BaseCombiner->CombineOperation = 2;
        else if (MaterialBlending == 3)
            BaseCombiner->CombineOperation = 5;
        else if (MaterialBlending == 4)
            BaseCombiner->CombineOperation = 3;
    }
    else if (Flags & PROJ_Gradient)
    {
        GradientTexMatrix->Material = GradientMaterial;
        GradientTexMatrix->M = GradientMatrix;
        UMaterial* G = GradientTexMatrix;
        if (AlphaSource)
        {
            SetCombiner(AlphaCombiner, GradientTexMatrix, AlphaSource, nullptr, 0, 0);
            AlphaCombiner->AlphaOperation = 1;
            G = AlphaCombiner;
        }
        switch (FrameBufferBlending)
        {
        case 1:
        case 2:
            SetCombiner(GradientCombiner, ProjectionMatrix, G, G, 5, 1);
            break;
        case 3:
            SetCombiner(GradientCombiner, ProjectionMatrix, G, nullptr, 0, 0);
            GradientCombiner->AlphaOperation = 1;
            break;
        case 4:
            SetCombiner(GradientCombiner, ProjectionMatrix, BlackMaterial, G, 5, 1);
            break;
        default:
            break;
        }
        const BYTE B = FrameBufferBlending;
        // Blends 1 to 4 have just set up GradientCombiner. For others, such as 0 or 5, it may
        // still hold another record's inputs, so the projection is used directly, without the
        // ramp.
        FinalBlend->Material = (B >= 1 && B <= 4) ? (UMaterial*)GradientCombiner : (UMaterial*)ProjectionMatrix;
    }
    else
    {
        UMaterial* Inner = ProjectionMatrix;
        // The receiver's alpha acts as the mask, with a second input chosen by blend: gray for 1,
        // the alpha source itself for 3, black for 4. Other blends leave the projection as it is.
        if (AlphaSource)
        {
            switch (FrameBufferBlending)
            {
            case 1:
                SetCombiner(AlphaCombiner, ProjectionMatrix, GrayMaterial, AlphaSource, 5, 1);
                Inner = AlphaCombiner;
                break;
            case 3:
                SetCombiner(AlphaCombiner, ProjectionMatrix, AlphaSource, AlphaSource, 0, 0);
                Inner = AlphaCombiner;
                break;
            case 4:
                SetCombiner(AlphaCombiner, ProjectionMatrix, BlackMaterial, AlphaSource, 5, 1);
                Inner = AlphaCombiner;
                break;
            default:
                break;
            }
        }
        FinalBlend->Material = Inner;
    }

    static const BYTE FrameBlends[6] = {0, 1, 8, 2, 4, 5};
    if (FrameBufferBlending < 6)
        FinalBlend->FrameBufferBlending = FrameBlends[FrameBufferBlending];

    // An Expires of 0 means no end, and a FadeTime of 0 would divide by zero.
    if (Expires != 0.0f && FadeTime != 0.0f)
    {
        // Grows from 0 as the fade window opens to 255 at expiry; before the
        // window (and after expiry) it stays within those ends.
        const FLOAT V = 255.0f * (1.0f - (Expires - (FLOAT)appSeconds()) / FadeTime);
        // Clamped before the cast, since a float outside a byte's range has no defined conversion.
        // With FadeTime 2 and Expires 10, second 9 gives 127.5, stored as 127, and second 7 gives
        // a negative value, stored as 0.
        const BYTE C = (BYTE)(V > 0.0f ? (V < 255.0f ? V : 255.0f) : 0.0f);
        ProjectorConstantColor->Color = FColor(C, C, C, 0);
        // Wraps whichever chain was built above. The old FinalBlend->Material must be read before
        // it is replaced, or the combiner would become its own input.
        ProjectorCombiner->Material2 = FinalBlend->Material;
        FinalBlend->Material = ProjectorCombiner;
    }
    return FinalBlend;
}

/*-----------------------------------------------------------------------------
	References.
-----------------------------------------------------------------------------*/

UBOOL SerializeActiveProjector(FArchive& Ar, FProjectorRenderInfo* RenderInfo)
{
    if (!RenderInfo || !RenderInfo->IsActive())
        return 0;
    // The record is plain allocated memory, not a UObject, so the archive learns of these two
    // objects by being handed them here.
    SerializeRecordRef(Ar, RenderInfo->Material);
    SerializeRecordRef(Ar, RenderInfo->Projector);
    return 1;
}

void ReleaseProjectorRenderInfo(FProjectorRenderInfo* RenderInfo)
{
    // With one projector and three sectors the count is 4, and a Detach leaves 3. At 0 the
    // destructor runs before appFree so that the record leaves the global list; a caller must not
    // use its pointer after giving up its reference.
    if (RenderInfo && --RenderInfo->ReferenceCount == 0)
    {
        RenderInfo->~FProjectorRenderInfo();
        appFree(RenderInfo);
    }
}
