/*
 * Draws each live particle as one static mesh, section by section. Initialize measures the mesh,
 * UpdateParticles lets the base simulate and then grows the bounding box by that measure, and
 * RenderParticles lights by the grown box, so an update has to come before a draw. A draw sets
 * lighting first, then the streams once, a material per section, and a transform and colour per
 * particle, and at the end clears the lights it set. The colour modifier and wireframe shader are
 * static, so a change to either reaches all mesh emitters.
 */
#include "materials/particles/XnMeshEmitter.h"

#include <algorithm>

#include "core/XnMem.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "materials/particles/XnParticleSystem.h"
#include "mesh/XnStaticMesh.h"
#include "physics/XnModel.h"
#include "ps2render/XnPS2HandOver.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/FRenderInterface.h"
#include "render/lighting/FDynamicLight.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UMeshEmitter)

UColorModifier* UMeshEmitter::ColorModifier = nullptr;
UShader* UMeshEmitter::WireframeShader = nullptr;

// The base rebuilds the pool only when its size changed or bResetOnEdit is set. This override
// rebuilds it on every edit, so that a new StaticMesh or CollisionExtent is measured again. The
// live particles are lost and Initialize clears Owner, which must be set again before anything
// spawns.
void UMeshEmitter::PostEditChange()
{
    UParticleEmitter::PostEditChange();
    CleanUp();
    Initialize(MaxParticles);
}

void UMeshEmitter::Initialize(INT InMaxParticles)
{
    // Has to run first: the base stores the plain CollisionExtent in ScaledCollisionExtent, which
    // the last line here replaces.
    UParticleEmitter::Initialize(InMaxParticles);
    if (StaticMesh)
    {
        const FBox& Box = StaticMesh->BoundingBox;
        // The larger corner minus the centre: an axis from -10 to 30 has its centre at 10 and
        // gives 20. Taking the larger of the two keeps the extent from going negative when the
        // corners are swapped.
        for (INT Axis = 0; Axis < 3; Axis++)
            MeshExtent[Axis] = std::max(Box.Min[Axis], Box.Max[Axis]) - (Box.Min[Axis] + Box.Max[Axis]) / 2.0f;
    }
    ScaledCollisionExtent = CollisionExtent * MeshExtent;
}

INT UMeshEmitter::UpdateParticles(FLOAT DeltaTime)
{
    // The base goes first because it rebuilds BoundingBox from nothing and computes the
    // MaxSizeScale used below.
    const INT Live = UParticleEmitter::UpdateParticles(DeltaTime);
    auto Grow = [this](FLOAT M) {
        BoundingBox.Min -= FVector(M, M, M);
        BoundingBox.Max += FVector(M, M, M);
        BoundingBox.IsValid = 1;
    };
    // Twice the half size is the mesh's full length on its longest axis. With extents (20, 5, 5)
    // and a MaxSizeScale of 1.5 the box grows by 60 on every side, whichever way a spinning mesh
    // is turned.
    Grow(2.0f * MaxSizeScale * std::max({MeshExtent.X, MeshExtent.Y, MeshExtent.Z}));
    if (Owner)
        Grow(MaxSizeScale * Owner->PrePivot.Size());
    return Live;
}

namespace
{
// The material a section draws with: the owner's skin, the mesh's own, or
// the material class's default.
UMaterial* MeshParticleMaterial(AActor* Owner, UStaticMesh* Mesh, INT Section)
{
    if (UMaterial* Skin = Owner ? Owner->GetSkin(Section) : nullptr)
        return Skin;
    // A mesh may have fewer materials than sections, or an empty entry; both fall through to the
    // default.
    if (Section < Mesh->Materials.Num() && Mesh->Materials(Section).Material)
        return Mesh->Materials(Section).Material;
    // DefaultMaterial is read from the class's default object by byte offset, so no material
    // instance is needed.
    BYTE* Defaults = (BYTE*)UMaterial::StaticClass()->GetDefaultObject();
    return Defaults ? *(UMaterial**)(Defaults + STRUCT_OFFSET(UMaterial, DefaultMaterial)) : nullptr;
}

// Sets the lights of the leaves Box touches from slot 0 on: a light without
// a record takes a slot with no light; a dynamic one that is not
// directional takes the next slot; answers the slots taken.
INT SetLeafLights(UModel* Model, const FBox& Box, FRenderInterface* RI)
{
    if (!Model)
        return 0;
    TArray<INT> Leaves;
    Model->BoxLeaves(Box, Leaves);
    INT Slot = 0;
    for (INT Leaf : Leaves)
    {
        if (Leaf < 0 || Leaf >= Model->Leaves.Num())
            continue;
        // iPermeating starts a run in Lights that ends at a null entry: in A, B, null, C a start
        // of 0 visits A and B. A negative start means the leaf has no run.
        for (INT i = Model->Leaves(Leaf).iPermeating; i >= 0 && i < Model->Lights.Num() && Model->Lights(i); i++)
        {
            FDynamicLight* Record = Model->Lights(i)->DynamicLight;
            if (!Record)
                RI->SetLight(Slot++, nullptr);
            else if (Record->Actor && Record->Actor->bLightIsDynamic && Record->Actor->LightEffect != 20)
                RI->SetLight(Slot++, Record);
        }
    }
    return Slot;
}
} // namespace

INT UMeshEmitter::RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                  FRenderInterface* RI, INT GlowPass)
{
    if (GlowPass)
        return 0;
    // The base call marks the emitter as seen, even when nothing is drawn below. The glow pass has
    // returned already and leaves that mark alone.
    UParticleEmitter::RenderParticles(DynActor, SceneNode, Lights, RI, 0);
    if (ActiveParticles == 0 || !StaticMesh || !RI)
        return 0;

    UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
    const UBOOL bWire = Viewport && Viewport->IsWire();
    const INT RenderMode = Viewport && Viewport->Actor ? Viewport->Actor->RenderMode : 0;
    const UBOOL bLit = bUseMeshMaterials && !bWire && IsLitView(Viewport);
    const FVector Corners[2] = {BoundingBox.Min, BoundingBox.Max};
    // Built from the box that UpdateParticles has already grown, so it takes in the size of the
    // meshes and not just the particles' centres.
    const FSphere LitSphere(Corners, 2);
    if (bUseMeshMaterials)
        RI->EnableLighting(bLit, 0, 0, nullptr, RenderMode == 7, LitSphere);
    else
    {
        RI->bPassThrough = 1;
        RI->EnableLighting(0, 0, 0, nullptr, RenderMode == 7, LitSphere);
        RI->bPassThrough = 0;
    }

    INT LightsSet = 0;
    if (bLit)
    {
        if (Owner)
            Owner->bUnlit = 0;
        RI->SetAmbientLight(FColor(0, 0, 0, 255));
        for (INT i = 0; i < 8; i++)
            RI->SetLight(i, nullptr);
        if (Lights)
        {
            // A list from the caller supplies at most its first two lights; the level's leaves are
            // searched only without a list.
            for (TList<FDynamicLight*>* Link = Lights; Link && LightsSet < 2; Link = Link->Next)
                RI->SetLight(LightsSet++, Link->Element);
        }
        else
        {
            AActor* Actor = DynActor ? DynActor->Actor : nullptr;
            LightsSet = SetLeafLights(Actor && Actor->XLevel ? Actor->XLevel->Model : nullptr, BoundingBox, RI);
        }
    }

    INT Drawn = 0;
    UBOOL bStreamsSet = 0;
    for (INT Section = 0; Section < StaticMesh->Sections.Num(); Section++)
    {
        UBOOL bMaterialSet = 0;
        for (INT i = 0; i < ActiveParticles && i < Particles.Num(); i++)
        {
            FParticle& P = Particles(i);
            if (!(P.Flags & PTF_Active))
                continue;
            Drawn++;
            // Streams and material are set at the first live particle, not before the loop, so a
            // pool with none alive changes neither. The streams serve all sections; the material
            // flag starts again with each section.
            if (!bStreamsSet)
            {
                // The pointer array lives on the GMem stack only until Mark.Pop. Slot 0 holds the
                // vertices and the UV sets follow: two sets make three streams, with UVStreams(0)
                // in slot 1.
                FMemStackMark Mark(GMem);
                const INT NumStreams = 1 + StaticMesh->UVStreams.Num();
                FVertexStream** Streams = New<FVertexStream*>(GMem, NumStreams);
                Streams[0] = &StaticMesh->VertexStream;
                for (INT UV = 1; UV < NumStreams; UV++)
                    Streams[UV] = &StaticMesh->UVStreams(UV - 1);
                RI->SetVertexStreams((EVertexShader)0, Streams, NumStreams);
                Mark.Pop();
                RI->SetIndexBuffer(&StaticMesh->IndexBuffer, 0);
                bStreamsSet = 1;
            }
            if (!bMaterialSet)
            {
                UMaterial* Material = MeshParticleMaterial(Owner, StaticMesh, Section);
                if (!bUseMeshMaterials)
                {
                    UParticleMaterial* PM = Owner ? Owner->ParticleMaterial : nullptr;
                    if (PM)
                    {
                        PM->DrawStyle = DrawStyle;
                        // The cast leaves null for a material that is not a bitmap, so the
                        // particle material then gets no texture from the mesh.
                        PM->RenderMaterial = RenderMode == 7 ? nullptr : Cast<UBitmapMaterial>(Material);
                        PM->bBlendBetweenSubdivisions = 0;
                        PM->bParticleSwitch = bParticleSwitch;
                        PM->bMeshParticles = 1;
                        PM->bAlphaTest = bAlphaTest;
                        PM->AlphaRef = AlphaRef;
                        PM->bZTest = bZTest;
                        PM->bZWrite = bZWrite;
                        PM->bAcceptsProjectors = bAcceptsProjectors;
                        PM->bWireframe = bWire;
                    }
                    RI->bPassThrough = 1;
                    RI->SetMaterial(PM, nullptr, nullptr);
                }
                else
                {
                    if (!ColorModifier)
                    {
                        ColorModifier = ConstructObject<UColorModifier>(UColorModifier::StaticClass());
                        // Registered by the address of the static pointer. The null test above
                        // must stay on each use, since a collection can drop the object between
                        // two draws.
                        KeepUntilCollected((UObject**)&ColorModifier);
                    }
                    if (bWire)
                    {
                        if (!WireframeShader)
                        {
                            WireframeShader = ConstructObject<UShader>(UShader::StaticClass());
                            WireframeShader->bWireframe = 1;
                            KeepUntilCollected((UObject**)&WireframeShader);
                        }
                        RI->SetMaterial(WireframeShader, nullptr, nullptr);
                    }
                    else if (bModulateMaterial)
                    {
                        ColorModifier->Material = Material;
                        RI->SetMaterial(ColorModifier, nullptr, nullptr);
                    }
                    else
                        RI->SetMaterial(Material, nullptr, nullptr);
                }
                bMaterialSet = 1;
            }

            FVector Location = P.Location;
            if (CoordinateSystem == PCS_Relative && Owner)
                Location += Owner->Location;
            // The factors apply from left to right: off the pivot, size, spin, then placement.
            // With a pivot of (10, 0, 0), size 2 and no spin, a vertex at x = 15 lands 10 units
            // from Location. Spinning after the pivot shift turns the mesh about its pivot.
            FMatrix M = FTranslationMatrix(Owner ? -Owner->PrePivot : FVector(0, 0, 0)) * FScaleMatrix(P.Size);
            // The rotator takes pitch, yaw, roll, so spin Y is pitch, X is yaw and Z is roll. The
            // angle is worked out from the age each time, so no error builds up over frames.
            if (bSpin)
                M = M * FRotationMatrix(FRotator(appTrunc(P.StartSpin.Y + P.Time * P.SpinRate.Y),
                                                 appTrunc(P.StartSpin.X + P.Time * P.SpinRate.X),
                                                 appTrunc(P.StartSpin.Z + P.Time * P.SpinRate.Z)));
            M = M * FTranslationMatrix(Location);
            RI->SetTransform(TT_LocalToWorld, M);
            if (!bUseMeshMaterials)
                RI->bPassThrough = 1;
            RI->SetGlobalColor(P.Color);
            if (PSX2RenderInterface)
                PSX2Render_RenderStaticMesh(StaticMesh, nullptr, Section, 0);
        }
    }

    // Only the slots filled above are cleared, so this emitter's lights do not reach the next
    // thing drawn.
    for (INT i = 0; i < LightsSet; i++)
        RI->SetLight(i, nullptr);
    if (RI->bHeatVision && !bUseMeshMaterials)
    {
        RI->bPassThrough = 1;
        RI->EnableLighting(1, 0, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
        RI->bPassThrough = 0;
    }
    return Drawn;
}
