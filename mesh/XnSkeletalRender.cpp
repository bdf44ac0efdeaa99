// Drawing a skeletal-mesh actor: the pose, the level of detail of the next
// frame, lighting, each section's material, the device's draws, reflections,
// projections, the pawn's light level and the debug views.
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/XnModel.h"
#include "physics/XnPawn.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/scene/FDynamicActor.h"
#include "render/lighting/FDynamicLight.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FLineBatcher.h"
#include "render/XnStoredVertices.h"
#include "world/XnActor.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

AActor* AActor::GetAmbientLightingActor()
{
    // Owner chains are short; a cycle of owners lit from each other stops
    // where it began instead of walking for ever.
    AActor* Current = this;
    // The flag is tested on each actor reached, so the walk ends at the first one not lit from its
    // owner. An actor without the flag returns itself.
    while (Current->bLightingFromOwner && Current->Owner && Current->Owner != this)
        Current = Current->Owner;
    return Current;
}

void USkeletalMeshInstance::Destroy()
{
    // Called before the base class destroys the rest, while the instance is still whole.
    PSX2Render_ForgetSkeletalInstance(this);
    ULodMeshInstance::Destroy();
}

// Tries four sources in turn: the owner's skin for the slot, the mesh's own material, the owner's
// first skin, the mesh's first material. With two mesh materials and no skins, index 5 gives
// Materials(0). Null comes back when all of them are missing, so callers test the result.
UMaterial* USkeletalMeshInstance::GetMaterial(INT Index, AActor* Owner)
{
    if (Owner)
        if (UMaterial* Skin = Owner->GetSkin(Index))
            return Skin;
    ULodMesh* LodMesh = Cast<ULodMesh>((UObject*)Mesh);
    // A mesh that is no ULodMesh counts as having no materials, which keeps the null LodMesh from
    // being read below.
    const INT Count = LodMesh ? LodMesh->Materials.Num() : 0;
    if (Index >= 0 && Index < Count)
        return LodMesh->Materials(Index);
    if (Owner && Owner->Skins.Num())
        return Owner->Skins(0);
    return Count ? LodMesh->Materials(0) : nullptr;
}

// Takes channels of 0..255 and returns hue, saturation and lightness, each scaled to 0..255. Pure
// red (255, 0, 0) gives Max 255, Min 0 and hue 60 * (6 + 1 - 1) = 360, which is not above 360 and
// so stays: the result is (255, 255, 127.5). The light level in Render uses only Z.
FVector ToHSL(FVector RGB)
{
    // Channels beyond 0..255 (lights brighter than 1) are clamped first, so
    // the 8-bit extremes below never wrap.
    auto Clamp = [](FLOAT C) { return C < 0.0f ? 0.0f : C > 255.0f ? 255.0f : C; };
    const FLOAT R = Clamp(RGB.X), G = Clamp(RGB.Y), B = Clamp(RGB.Z);
    const FLOAT Max = (FLOAT)((DWORD)(R > G ? (R > B ? R : B) : (G > B ? G : B)) & 0xFFu);
    const FLOAT Min = (FLOAT)((DWORD)(R < G ? (R < B ? R : B) : (G < B ? G : B)) & 0xFFu);
    const FLOAT L = (Max + Min) / 510.0f;
    FLOAT H = 0.0f, S = 0.0f;
    // Equal extremes mean a grey: hue and saturation stay 0, and the divisions by D are not
    // reached.
    if (Max != Min)
    {
        const FLOAT D = Max - Min;
        // The divisor is the widest spread possible at this lightness. For (255, 128, 128) the sum
        // is 383, L is about 0.75 and S = 127 / (510 - 383) = 1.
        S = L <= 0.5f ? D / (Max + Min) : D / (510.0f - (Max + Min));
        const FLOAT Rc = (Max - R) / D, Gc = (Max - G) / D, Bc = (Max - B) / D;
        if (R == Max)
            H = 60.0f * (6.0f + Bc - Gc);
        if (G == Max)
            H = 60.0f * (2.0f + Rc - Bc);
        if (B == Max)
            H = 60.0f * (4.0f + Gc - Rc);
        if (H > 360.0f)
            H -= 360.0f;
    }
    return FVector(H / 360.0f * 255.0f, S * 255.0f, L * 255.0f);
}

namespace
{
// The materials drawing makes on first need; each is dropped at the next
// garbage collection (its pointer cleared) and made again when next needed.
UShader* MeshWireframeShader = nullptr;
UTexEnvMap* HeatEnvMap = nullptr;
UTexMatrix* HeatEnvMapMatrix = nullptr;
UFinalBlend* HeatEnvMapFinalBlend = nullptr;
// One wrapper shared by all sections and actors; SkinningMaterial points it at another material on
// each call.
UGPUSkinningMaterial* skinMtl = nullptr;
// The skinning frames of the instance being drawn, kept between draws so
// that a frame's draws reuse its storage.
TArray<FCoords> GBoneFrames;

// The address of the caller's pointer is registered for clearing, so Static must be a variable
// that outlives the call, such as the ones above, and not a local.
template <class T>
T* MakeTemporary(T*& Static)
{
    Static = ConstructObject<T>(T::StaticClass(), (UObject*)UObject::GetTransientPackage());
    Static->bRunTime = 1;
    if (GGlobalTempObjects)
        GGlobalTempObjects->AddGlobalObject((UObject**)&Static);
    return Static;
}

// The wireframe flag is set only when the shader is made; later calls return the same object.
UShader* WireframeShader()
{
    if (!MeshWireframeShader)
        MakeTemporary(MeshWireframeShader)->bWireframe = 1;
    return MeshWireframeShader;
}

// Builds the chain from the inside out, environment map, then matrix, then final blend, because
// each link stores a pointer to the one before it. Each pointer is tested on its own.
UFinalBlend* HeatFinalBlend()
{
    if (!HeatEnvMap)
    {
        MakeTemporary(HeatEnvMap);
        HeatEnvMap->EnvMapType = 2;
        HeatEnvMap->TexCoordSource = 0;
        HeatEnvMap->TexCoordCount = 0;
        // This looks the texture up among the objects in memory and does not load it. When it is
        // not found, the map is left with a null material, and the search is not repeated until
        // the map is made again.
        UTexture* Texture =
            (UTexture*)UObject::StaticFindObject(UTexture::StaticClass(), ANY_PACKAGE, "Inventory_t.HeatVision.HeatVisionSkinEnvMap");
        if (Texture)
            Texture->UClampMode = Texture->VClampMode = 1;
        HeatEnvMap->Material = Texture;
    }
    if (!HeatEnvMapMatrix)
    {
        MakeTemporary(HeatEnvMapMatrix);
        HeatEnvMapMatrix->Material = HeatEnvMap;
        // Read with row vectors, this turns (x, y, z) into (0.5x - 0.5z, 0.5y - 0.5z). With z =
        // -1, the range -1..1 becomes 0..1.
        HeatEnvMapMatrix->M = FMatrix(FPlane(0.5f, 0, 0, 0), FPlane(0, 0.5f, 0, 0), FPlane(-0.5f, -0.5f, 0, 0),
                                      FPlane(0, 0, 0, 1));
    }
    if (!HeatEnvMapFinalBlend)
    {
        MakeTemporary(HeatEnvMapFinalBlend);
        HeatEnvMapFinalBlend->Material = HeatEnvMapMatrix;
        HeatEnvMapFinalBlend->FrameBufferBlending = 0;
        HeatEnvMapFinalBlend->bZWrite = 1;
        HeatEnvMapFinalBlend->bZTest = 1;
        HeatEnvMapFinalBlend->bAlphaTest = 0;
    }
    return HeatEnvMapFinalBlend;
}

// The result is good only until the next call, which retargets the same object, so it must be set
// and drawn before another section asks for one.
UGPUSkinningMaterial* SkinningMaterial(UMaterial* Mat)
{
    if (!skinMtl)
        MakeTemporary(skinMtl);
    skinMtl->Material = Mat;
    // Render reads the stencil bit from the wrapper once it has replaced the section's material,
    // so the bit has to be carried over. A null material counts as no stencil writer.
    skinMtl->bStencilWriter = Mat ? Mat->bStencilWriter : 0;
    return skinMtl;
}

void LightingOff(FRenderInterface* RI)
{
    RI->EnableLighting(0, 0, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
}

// A debug colour from float channels: 255 x each, clamped, truncated.
FColor DebugColor(FLOAT R, FLOAT G, FLOAT B, BYTE A = 0)
{
    auto Channel = [](FLOAT C) { return (BYTE)(C <= 0.0f ? 0.0f : C >= 1.0f ? 255.0f : 255.0f * C); };
    return FColor(Channel(R), Channel(G), Channel(B), A);
}

// Vectors shorter than 1e-7 come back unchanged, so a zero axis, or a light exactly at the pawn's
// location, gives a direction of about zero.
FVector NormalOrAsIs(FVector V)
{
    return V.SizeSquared() >= 1e-7f * 1e-7f ? V.SafeNormal() : V;
}

// The material slot of a section: the second word of its entry in the mesh's
// material list; slot 0 when the section names no entry.
INT SectionMaterialSlot(const USkeletalMesh* Mesh, INT MaterialIndex)
{
    return Mesh->LodMeshMaterials.IsValidIndex(MaterialIndex) ? Mesh->LodMeshMaterials(MaterialIndex).MaterialIndex : 0;
}

// The skeleton, bounds and skinned-normal views of the viewport's debug
// switches. Sections not drawn this call (hidden meshes) are skinned here to
// refresh the normals.
void RenderDebugViews(USkeletalMeshInstance* Inst, USkeletalMesh* SkelMesh, FDynamicActor* DA, UViewport* Viewport,
                      INT RenderMode, FRenderInterface* RI, FMatrix& LocalToWorld, UBOOL bSectionsDrawn)
{
    FMatrix Identity = FMatrix::Identity;
    if (Viewport && Viewport->bShowSkeleton && Inst->DebugBonePositions.Num())
    {
        const TArray<FVector>& Positions = Inst->DebugBonePositions;
        const TArray<INT>& Parents = Inst->DebugBoneParents;
        // Values above 1 saturate: the highlight becomes (76, 255, 76), as 255 * 0.3 = 76.5 is
        // truncated, and the plain colour becomes full white.
        const FColor BoneColor = DA->Actor->bSkeletonHighlight ? DebugColor(0.3f, 1.2f, 0.3f) : DebugColor(2, 2, 2);
        FLineBatcher Batcher(RI, 1, 0);
        // A bone that is its own parent is a root and has no line to draw. The loop stops at the
        // shorter array, and a parent index out of range is skipped.
        for (INT b = 0; b < Positions.Num() && b < Parents.Num(); b++)
            if (Parents(b) != b && Positions.IsValidIndex(Parents(b)))
                Batcher.DrawLine(Positions(b), Positions(Parents(b)), BoneColor);
        Batcher.DrawLine(FVector(0, 0, 0), Positions(0), FColor(220, 0, 245, 0));
        // The lines so far are in mesh space, so they are flushed before the transform changes to
        // identity.
        Batcher.Flush(0);
        // The axes need a cached frame for each position. They are drawn in world space,
        // normalised after the transform, so that they are 7 units long whatever the actor's
        // scale; the mesh transform is put back afterwards.
        if (Inst->CachedBoneCoords.Num() >= Positions.Num())
        {
            RI->SetTransform(TT_LocalToWorld, Identity);
            const FColor AxisColors[3] = {DebugColor(1, 0, 0), DebugColor(0, 1, 0), DebugColor(0, 0, 1)};
            for (INT b = 0; b < Positions.Num() && b < Parents.Num(); b++)
            {
                if (Parents(b) == b)
                    continue;
                const FCoords& Bone = Inst->CachedBoneCoords(b);
                const FVector At = LocalToWorld.TransformFVector(Positions(b));
                const FVector Axes[3] = {Bone.XAxis, Bone.YAxis, Bone.ZAxis};
                for (INT k = 0; k < 3; k++)
                    Batcher.DrawLine(At, At + NormalOrAsIs(LocalToWorld.TransformNormal(Axes[k])) * 7.0f,
                                     AxisColors[k]);
            }
            Batcher.Flush(0);
            RI->SetTransform(TT_LocalToWorld, LocalToWorld);
        }
    }
    if (Viewport && Viewport->bShowBounds)
    {
        // The actor's box and sphere are already in world space, hence the identity transform. The
        // sphere is shown as three circles, one in each pair of axes.
        RI->SetTransform(TT_LocalToWorld, Identity);
        const FColor BoundsColor(72, 90, 255, 255);
        const FSphere& Sphere = DA->BoundingSphere;
        const FVector Centre(Sphere.X, Sphere.Y, Sphere.Z);
        FLineBatcher Batcher(RI, 1, 0);
        Batcher.DrawBox(DA->BoundingBox, BoundsColor);
        Batcher.DrawCircle(Centre, FVector(1, 0, 0), FVector(0, 1, 0), BoundsColor, Sphere.W, 16);
        Batcher.DrawCircle(Centre, FVector(1, 0, 0), FVector(0, 0, 1), BoundsColor, Sphere.W, 16);
        Batcher.DrawCircle(Centre, FVector(0, 1, 0), FVector(0, 0, 1), BoundsColor, Sphere.W, 16);
        Batcher.Flush(0);
    }
    // The records are made by ComputeSkinVerts, so nothing appears until one skinning pass has run
    // with the switch on.
    if (Inst->bWantVisNormals && Inst->VisNormals.Num() && RenderMode != 13 && RenderMode != 14 && RenderMode != 15)
    {
        if (!bSectionsDrawn && SkelMesh->LodModels.IsValidIndex(Inst->LodIndex))
        {
            TArray<FAnimMeshVertex> Scratch;
            // ComputeSkinVerts writes the model's whole stream, so the buffer needs room for
            // StreamVertexCount vertices. The vertices are thrown away; only the refreshed
            // VisNormals are wanted.
            Scratch.AddZeroed(SkelMesh->LodModels(Inst->LodIndex).StreamVertexCount);
            INT Count = Scratch.Num();
            ComputeSkinVerts(SkelMesh, Inst, Scratch.GetData(), (INT)sizeof(FAnimMeshVertex), Count);
        }
        RI->SetTransform(TT_LocalToWorld, LocalToWorld);
        const FColor ByInfluences[5] = {DebugColor(0, 0.8f, 0), DebugColor(0.8f, 0.2f, 0), DebugColor(0.8f, 0, 1),
                                        DebugColor(0.15f, 0.75f, 1), DebugColor(0.9f, 0.9f, 0.9f)};
        // A record without influences keeps the colour of the one before
        // (the first, the colour of five or more).
        FColor Color = ByInfluences[4];
        FLineBatcher Batcher(RI, 1, 0);
        for (const FVisNormal& Record : Inst->VisNormals)
        {
            // The colour index is the count less one, capped at the last: 1 influence takes entry
            // 0, 3 take entry 2, 7 take entry 4.
            if (Record.InfluenceCount > 0)
                Color = ByInfluences[Record.InfluenceCount < 5 ? Record.InfluenceCount - 1 : 4];
            // Skinned normals keep the length they were unpacked with, in the hundreds, so they
            // are normalised before being cut to 0.35 units.
            const FVector Along =
                Record.Normal.SizeSquared() < 1e-7f ? Record.Normal : Record.Normal.SafeNormal() * 0.35f;
            Batcher.DrawLine(Record.Position, Record.Position + Along, Color);
        }
        Batcher.Flush(0);
    }
}
} // namespace

// Draws the model at LodIndex and only records the level chosen for later in LastRenderedLod. The
// first pass over the sections draws each with its reflection, and a second lays the projectors on
// top. Debug views come last and run even when the sections are skipped. Lights may be null.
void USkeletalMeshInstance::Render(FDynamicActor* DA, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                   FRenderInterface* RI)
{
    if (gGlowReflectOnlyMode || !DA || !DA->Actor || !SceneNode || !RI)
        return;
    AActor* Owner = DA->Actor;
    APawn* Pawn = Owner->GetPlayerPawn();
    const UBOOL bMeasureLight = Pawn && Pawn->bMeasureLightLevel;
    USkeletalMesh* SkelMesh = Cast<USkeletalMesh>((UObject*)Owner->Mesh);
    // Model 0 is read below for the complexity figure, so a mesh without models has to leave here.
    if (!SkelMesh || SkelMesh->LodModels.Num() == 0)
        return;

    // Done on the first draw of the instance. The mesh's data is made once and found ready by its
    // other instances, and it is prepared before the instance's own.
    if (InstanceVU1Data.Num() == 0)
    {
        if (SkelMesh->PrecacheData.Num() == 0)
            PreCachePS2SkeletalMesh(*SkelMesh);
        PreCachePS2SkeletalMeshInstance(*SkelMesh, this);
    }
    UViewport* Viewport = SceneNode->Viewport;
    APlayerController* Viewer = Viewport ? Viewport->Actor : nullptr;
    const INT RenderMode = Viewer ? Viewer->RenderMode : 0;
    // Must be set before anything is skinned in this call, because ComputeSkinVerts reads it to
    // decide whether to record normals.
    bWantVisNormals = Viewport ? Viewport->bShowSkinnedNormals : 0;

    INT LODRequest = 0;
    // The pose is evaluated first, since the skinning frames and the root position below are built
    // from CachedBoneCoords.
    GetFrame(Owner, SceneNode, nullptr, 0, LODRequest, 2);
    TArray<FCoords>& BoneFrames = GBoneFrames;
    // The section, reflection and projector draws of this call all use these frames. The array is
    // shared, so drawing another instance overwrites it.
    BuildSkinningFrames(this, SkelMesh, BoneFrames);
    FMatrix LocalToWorld = MeshToWorld();
    const FVector Root =
        CachedBoneCoords.Num() ? LocalToWorld.TransformFVector(CachedBoneCoords(0).Origin) : Owner->Location;

    // The level-of-detail metric: how large the mesh shows, against how
    // detailed it is.
    const INT NumModels = SkelMesh->LodModels.Num();
    const FLOAT Fov = Viewer ? Viewer->FieldOfView : 90.0f;
    // The factor is pi / 360, which halves the angle and turns it into radians: 90 degrees gives
    // tan 45 = 1, and a narrower view gives less and so raises the metric.
    const FLOAT HalfFov = appTan(Fov * 0.008726646f);
    // A most detailed model of 250 vertices gives 1 and one of 500 gives 1.75, so heavier meshes
    // drop to lower levels sooner.
    const FLOAT Complexity = 0.25f + 0.75f * (FLOAT)SkelMesh->LodModels(0).StreamVertexCount / 250.0f;
    const FLOAT Screen = 0.3f + 0.7f * (FLOAT)(Viewport ? Viewport->SizeX : 0) / 640.0f;
    FLOAT Depth = SceneNode->Project(Root).W - SkelMesh->LodSetting(4);
    // Written as a negated test so that a depth that is not a number also becomes 1, as does a
    // root behind or very near the camera.
    if (!(Depth > 1.0f))
        Depth = 1.0f;
    const FVector& S3 = Owner->DrawScale3D;
    const FLOAT MaxScale = S3.X > S3.Y ? (S3.X > S3.Z ? S3.X : S3.Z) : (S3.Y > S3.Z ? S3.Y : S3.Z);
    // With both settings and all scales at 1, a 640-wide view, 250 vertices and a 90-degree field,
    // the metric is 420 / Depth: 1 at depth 420 and 0.5 at 840.
    LodMetric = SkelMesh->LodSetting(0) * Owner->DrawScale * 420.0f * Screen * MaxScale /
                (Complexity * SkelMesh->LodSetting(1) * HalfFov * Depth);

    const UBOOL bSuppress = RI->bEffectFlag0;
    // In order: a suppressed pass keeps the level, an actor that forbids LOD gets model 0, and
    // LodLimit, counted from 1, forces a model (2 forces model 1). A limit above the number of
    // models is ignored.
    INT NextLod = LodIndex;
    if (bSuppress)
        NextLod = LodIndex;
    else if (!Owner->bAllowLOD)
        NextLod = 0;
    else if (LodLimit > 0 && LodLimit <= NumModels)
        NextLod = LodLimit - 1;
    else if (NumModels < 2 || LodMetric != LodMetric)
        NextLod = LodIndex; // a metric that is not a number (0 / 0) changes nothing
    else
    {
        // Takes the first model whose factor is below the metric, else the last, whose own factor
        // is not tested. With factors 1.0 and 0.5 on the first two of three, a metric of 0.7 picks
        // model 1 and 0.3 picks model 2. If model 1 is current with a margin of 0.1, a metric of
        // 0.45 still keeps it, as 0.5 <= 0.55.
        NextLod = NumModels - 1;
        for (INT i = 0; i < NumModels - 1; i++)
            if (SkelMesh->LodModels(i).DisplayFactor < LodMetric)
            {
                NextLod = i;
                break;
            }
        // The more detailed model stays until the metric falls below its
        // factor by more than its margin.
        if (LodIndex >= 0 && LodIndex < NextLod &&
            SkelMesh->LodModels(LodIndex).DisplayFactor <= LodMetric + SkelMesh->LodModels(LodIndex).SwitchMargin)
            NextLod = LodIndex;
    }

    const UBOOL bWireframeView = (Viewport && Viewport->IsWire()) || bWireframe;
    RI->SetTransform(TT_LocalToWorld, LocalToWorld);

    // LodIndex is checked against this mesh before any model is taken with it.
    const UBOOL bHasModel = LodIndex >= 0 && LodIndex < NumModels;
    const UBOOL bDrawSections =
        !(Viewport && Viewport->bHideMeshes) && bHasModel && SkelMesh->LodModels(LodIndex).StreamVertexCount != 0;
    // Counts the light slots filled, so that ClearLights empties just those and no light of this
    // actor stays bound for later draws.
    INT LightsSet = 0;
    auto ClearLights = [&]()
    {
        for (INT i = 0; i < LightsSet; i++)
            RI->SetLight(i, nullptr);
    };
    if (bDrawSections)
    {
        FStaticLODModel& Model = SkelMesh->LodModels(LodIndex);
        // This actor only decides whether the mesh is lit; the light limit, the colours and the
        // skins still come from Owner and its DA.
        AActor* LightingActor = Owner->GetAmbientLightingActor();
        const UBOOL bLit = !LightingActor->bUnlit && IsLitView(Viewport);
        if (!bLit)
            LightingOff(RI);
        else if (!bSuppress)
        {
            RI->EnableLighting(1, 0, 1, nullptr, RenderMode == 7, DA->BoundingSphere);
            // Lights beyond MaxLights are dropped, so the order of the list decides which ones
            // count.
            for (TList<FDynamicLight*>* Link = Lights; Link && LightsSet < Owner->MaxLights; Link = Link->Next)
                RI->SetLight(LightsSet++, Link->Element);
            RI->SetAmbientLight(DA->AmbientColor);
        }

        // In callback mode the stream holds no vertices: its size and contents are worked out from
        // this instance's LodIndex when asked for. That index must therefore stay put until the
        // draws are done, which is why the new choice waits in NextLod.
        SkinStream.SkinOwner = this;
        SkinStream.bUseCallback = 1;
        const INT Base = RI->SetDynamicStream(EVertexShader(0), &SkinStream);
        RI->SetDynamicIndexBuffer(&Model.SmoothIndexBuffer, Base);

        if (!bSuppress && bMeasureLight)
        {
            FLOAT Sum = 0.0f;
            // Goes through the whole list, not just the lights bound above, so MaxLights does not
            // limit the measured level.
            for (TList<FDynamicLight*>* Link = Lights; Link; Link = Link->Next)
            {
                FDynamicLight* Light = Link->Element;
                if (!Light)
                    continue;
                // Lightness brought back to 0..1: a white light of (1, 1, 1) counts 1 and a pure
                // red one 0.5.
                FLOAT Lum = ToHSL(FVector(Light->Color.X, Light->Color.Y, Light->Color.Z) * 255.0f).Z / 255.0f;
                // A light whose actor has effect 20 counts in full; any other is scaled by its
                // intensity at the pawn.
                if (!Light->Actor || Light->Actor->LightEffect != 20)
                    Lum *= Light->SampleIntensity(Pawn->Location, NormalOrAsIs(Light->Position - Pawn->Location));
                Sum += Lum;
            }
            const FColor& A = DA->AmbientColor;
            Sum += ToHSL(FVector(A.R, A.G, A.B)).Z / 255.0f;
            Sum = Sum < 0.0f ? 0.0f : Sum > 1.0f ? 1.0f : Sum;
            // The sum was clamped to 0..1 above, so the byte cannot wrap; 0.5 is stored as 127.
            Owner->LightLevel = (BYTE)(255.0f * Sum);
        }

        // The device's own state: its heat vision and the weapon pass keep
        // reflections off. Without the device the interface's bit stands.
        const UBOOL bDeviceHeat = PSX2RenderInterface ? PSX2RenderInterface->bHeatVision : RI->bHeatVision;
        const UBOOL bWeaponPass = PSX2RenderInterface ? PSX2RenderInterface->bWeaponPass : 0;
        ULevel* Level = Owner->XLevel;
        for (INT s = 0; s < Model.SmoothSections.Num(); s++)
        {
            const FSkelMeshSection& Section = Model.SmoothSections(s);
            if (Section.TotalFaces == 0)
                continue;
            UMaterial* Mat = GetMaterial(SectionMaterialSlot(SkelMesh, Section.MaterialIndex), Owner);
            // Selected is what is drawn, while Mat feeds the stencil and heat tests below.
            // Wireframe and heat change only Selected, so those tests still see the section's own
            // material; the skinning wrapper replaces both.
            UMaterial* Selected = Mat;
            if (bWireframeView)
                Selected = WireframeShader();
            else if (Owner->HeatValue && RI->bHeatVision)
            {
                Selected = HeatFinalBlend();
                LightingOff(RI);
            }
            else if (Pawn && !RI->bHeatVision && !bSuppress && Level && Level->bSkinningMaterial)
                Selected = Mat = SkinningMaterial(Mat);
            RI->SetMaterial(Selected, nullptr, nullptr);

            // Only stencil writers in a scene node without a parent get the reference 0x80. The
            // masks confine the operation to that top bit and leave the other seven alone.
            const DWORD Ref = (!SceneNode->Parent && Mat && Mat->bStencilWriter) ? 0x80u : 0u;
            RI->SetStencilOp(ECompareFunction(8), Ref, 0x80, EStencilOp(1), EStencilOp(1), EStencilOp(3), 0x80);

            if (RI->bHeatVision)
            {
                // Materials hidden in heat vision are found under their
                // modifiers.
                UMaterial* Inner = Mat;
                // The limit of 64 ends the search if modifiers refer to each other in a ring.
                for (INT Depth = 0; Inner && Inner->IsA(UModifier::StaticClass()) && Depth < 64; Depth++)
                    Inner = ((UModifier*)Inner)->Material;
                // Skips the section's reflection as well as its draw.
                if (Inner && Inner->bHiddenInThermal)
                    continue;
            }
            if (PSX2RenderInterface)
                PSX2RenderInterface->bColdActor = Owner->HeatValue < 127;
            PSX2Render_RenderSkeletalMesh(this, s, BoneFrames, 0);

            if (!bDeviceHeat && !bWeaponPass && PSX2RenderInterface)
            {
                const FVector Centre = (DA->BoundingBox.Min + DA->BoundingBox.Max) * 0.5f;
                FBspSurf* Surf = nullptr;
                // The surface is looked for from the centre of the actor's bounding box. Surf
                // stays null when none is found, and the section then has no reflection.
                const FLOAT Height = FindReflectionSurface(SceneNode->Model, Centre, Surf, 300.0f);
                if (Surf)
                    PSX2RenderInterface->RenderSkeletalMeshReflect(this, s, BoneFrames, 0, Surf, Height);
            }
        }
        ClearLights();
        // Set once after the loop, so the last section's reference and pass operation do not carry
        // over to what is drawn next.
        RI->SetStencilOp(ECompareFunction(8), 0x80, 0x80, EStencilOp(1), EStencilOp(1), EStencilOp(1), 0x80);

        // Projections onto the mesh, section by section.
        AActor* ProjectorBase = Owner->GetProjectorBase();
        if (ProjectorBase && ProjectorBase->Projectors.Num() && !(Viewport && Viewport->IsWire()) && Viewer &&
            (Viewer->ShowFlags & 0x20000000u) && !bSuppress && Model.SmoothSections.Num())
        {
            for (INT s = 0; s < Model.SmoothSections.Num(); s++)
            {
                const FSkelMeshSection& Section = Model.SmoothSections(s);
                if (Section.TotalFaces == 0)
                    continue;
                // Looked up again, so projectors receive the section's own material and not the
                // skinning wrapper.
                UMaterial* Mat = GetMaterial(SectionMaterialSlot(SkelMesh, Section.MaterialIndex), Owner);
                RI->PushState();
                // The same triangles are drawn a second time at the same depth; the bias keeps
                // them from flickering against the first. PopState undoes it along with the
                // lighting change.
                RI->SetZBias(1);
                LightingOff(RI);
                // The index moves on only after a draw, because Remove shifts the next entry into
                // the current place.
                for (INT p = 0; p < ProjectorBase->Projectors.Num();)
                {
                    FProjectorRenderInfo* Info = ProjectorBase->Projectors(p).RenderInfo;
                    const FLOAT Now = (FLOAT)appSeconds();
                    // An expiry of 0 means the projection does not time out. Dead entries go while
                    // the first section is drawn, so later sections normally find only live ones.
                    if (!Info || (Info->Expires != 0.0f && Info->Expires <= Now))
                    {
                        ReleaseProjectorRenderInfo(Info);
                        ProjectorBase->Projectors.Remove(p);
                        continue;
                    }
                    Info->LastRenderTime = Now;
                    Info->PreRender(nullptr, FVector(0, 0, 0), FRotator(0, 0, 0));
                    RI->SetMaterial(Info->GetMaterial(SceneNode, Mat), nullptr, nullptr);
                    PSX2Render_RenderSkeletalMesh(this, s, BoneFrames, 1);
                    p++;
                }
                RI->PopState();
            }
        }
        ClearLights();
    }

    RenderDebugViews(this, SkelMesh, DA, Viewport, RenderMode, RI, LocalToWorld, bDrawSections);

    // A suppressed pass leaves the stored level as it was, so only ordinary draws decide it.
    if (!bSuppress)
        LastRenderedLod = NextLod;
}
