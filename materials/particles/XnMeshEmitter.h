// The mesh emitter: every live particle drawn as a copy of one static mesh,
// placed and sized by the particle (and turned by its spin), each section
// drawn by the device from the mesh's precached packets; with the mesh's
// own materials and lights, or through the particle material as the other
// emitters draw.
#pragma once

#include "materials/particles/XnParticleEmitter.h"

class UStaticMesh;
class UColorModifier;
class UShader;

class UMeshEmitter : public UParticleEmitter
{
    DECLARE_ENGINE_CLASS(UMeshEmitter, UParticleEmitter, 0, Engine)

public:
    DWORD bUseMeshMaterials : 1; // the mesh's materials and lighting, not the particle material
    DWORD bParticleSwitch : 1;   // copied into the particle material
    DWORD bModulateMaterial : 1; // with bUseMeshMaterials: through the shared colour modifier
    DWORD : 29;
    UStaticMesh* StaticMesh; // none: nothing drawn
    FVector MeshExtent;      // run time: half the mesh box's size per axis

    // Shared by every mesh emitter, made on first use and dropped at each
    // collection (kept with the global temporary objects).
    static UColorModifier* ColorModifier;
    static UShader* WireframeShader;

    UMeshEmitter() {}

    void PostEditChange() override;
    // The base, then MeshExtent and the collision extent in its units.
    void Initialize(INT InMaxParticles) override;
    // The base, then the box grown by the mesh's size and the owner's pivot.
    INT UpdateParticles(FLOAT DeltaTime) override;
    // Each section for every live particle; answers particles x sections.
    INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                        FRenderInterface* RI, INT GlowPass) override;
};
