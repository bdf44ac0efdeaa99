// The material family: what every surface is drawn with. A material is a
// tree of objects the render device walks: rendered materials at the leaves
// (bitmaps, constants, shaders, particle settings), combiners and modifiers
// above them. Each class answers the queries below in the table's slot order.
#pragma once

#include "core/XnClass.h"
#include "core/XnColor.h"
#include "core/XnGeometry.h"

class UFinalBlend;
class UCombiner;
class UShader;
class UBitmapMaterial;
class UTexture;

// The base of every material.
class UMaterial : public UObject
{
    DECLARE_ABSTRACT_CLASS(UMaterial, UObject, CLASS_Abstract, Engine)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    // Drawn instead when bUseFallback is set; may be null.
    UMaterial* FallbackMaterial;
    // Read from the class defaults: drawn in place of a missing material.
    UMaterial* DefaultMaterial;
    DWORD bUseFallback : 1;
    DWORD bValidated : 1;
    DWORD bNoSorting : 1; // never asks to be sorted, whatever its blending
    DWORD bRunTime : 1; // made by the renderer while running, not loaded
    DWORD bStencilWriter : 1;
    DWORD : 27;
    // Heat drawn in thermal vision when there is no ThermalMaterial.
    BYTE HeatIntensity;
    // The material the heat table is referenced against; none: the device's
    // default.
    UMaterial* HeatReferenceMaterial;
    // Drawn in place of this material in thermal vision; may be null.
    UMaterial* ThermalMaterial;
    // Read on the innermost material of a chain: not drawn in thermal vision.
    BYTE bHiddenInThermal;
    // What bullets meet: the energy a bullet needs to pass (0: none passes)
    // and the energy it loses per unit inside; the impact effect's class;
    // the bullet hole's size, kind and texture (none: no hole).
    INT m_iPenetrationResistance;
    INT m_iPenetrationDensity;
    UClass* m_pHitEffectClass;
    FLOAT m_fBulletHoleSize;
    BYTE m_eBulletHoleType;
    UTexture* m_pBulletHoleTexture;
    // The surface kind a footstep on it reports to the sound engine, and the
    // class of the prints it takes (an AKvFootStep class; none: no prints).
    BYTE SurfaceType;
    UClass* m_pFootStepClass;

    UMaterial() {}

    // False when the material reaches itself again through fallbacks or
    // sub-materials. History holds the path walked so far; after a failure
    // it keeps the failing path.
    virtual UBOOL CheckCircularReferences(TArray<UMaterial*>& History);
    virtual UBOOL GetValidated() { return bValidated; }
    virtual void SetValidated(INT InValidated) { bValidated = InValidated & 1; }
    virtual INT MaterialUSize() { return 0; }
    virtual INT MaterialVSize() { return 0; }
    virtual UBOOL RequiresSorting() { return 0; }
    virtual UBOOL IsTransparent() { return 0; }
    // Bit n: UV stream n must be present.
    virtual BYTE RequiredUVStreams() { return 1; }
    // The material to draw: this one unless it asks for its fallback.
    virtual UMaterial* CheckFallback();
    virtual UBOOL HasFallback() { return FallbackMaterial != nullptr; }
    virtual UMaterial* GetDiffuse() { return this; }
    virtual UFinalBlend* GetFinalBlend() { return nullptr; }
    virtual UCombiner* GetCombiner() { return nullptr; }
    virtual UShader* GetShader() { return nullptr; }

    void Destroy() override { UObject::Destroy(); }
    // The object part only; nothing while mip levels load whole (the core's
    // hack flag 8).
    void Serialize(FArchive& Ar) override;

protected:
    // Checks Sub (when set) with this material on the path.
    static UBOOL CheckSub(UMaterial* Sub, TArray<UMaterial*>& History);
    // Marks the outermost package modified when the outermost object is one.
    void MarkPackageModified();
};

class URenderedMaterial : public UMaterial
{
    DECLARE_ABSTRACT_CLASS(URenderedMaterial, UMaterial, CLASS_Abstract, Engine)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    URenderedMaterial() {}
};

class UConstantMaterial : public URenderedMaterial
{
    DECLARE_CLASS(UConstantMaterial, URenderedMaterial, 0, Engine)

public:
    UConstantMaterial() {}
    virtual FColor GetColor(FLOAT /*Time*/) { return FColor(0, 0, 0, 0); }
};

class UConstantColor : public UConstantMaterial
{
    DECLARE_CLASS(UConstantColor, UConstantMaterial, 0, Engine)

public:
    FColor Color;

    UConstantColor() {}
    FColor GetColor(FLOAT /*Time*/) override { return Color; }
};

class UShader : public URenderedMaterial
{
    DECLARE_CLASS(UShader, URenderedMaterial, 0, Engine)

public:
    BYTE OutputBlending;
    BYTE bTwoSided : 1;
    BYTE bWireframe : 1;
    BYTE : 6;
    UMaterial* Diffuse;
    UMaterial* Opacity;
    UMaterial* Specular;
    UMaterial* SpecularityMask;
    UMaterial* SelfIllumination;
    UMaterial* SelfIlluminationMask;
    UMaterial* Detail;

    UShader() {}

    UBOOL CheckCircularReferences(TArray<UMaterial*>& History) override;
    INT MaterialUSize() override;
    INT MaterialVSize() override;
    UBOOL RequiresSorting() override;
    UBOOL IsTransparent() override { return RequiresSorting(); }
    BYTE RequiredUVStreams() override;
    UMaterial* CheckFallback() override;
    UBOOL HasFallback() override { return FallbackMaterial != nullptr || Diffuse != nullptr; }
    UMaterial* GetDiffuse() override { return Diffuse; }
    UShader* GetShader() override { return this; }
    void PostEditChange() override;

private:
    // The seven sub-materials in their order.
    UMaterial* const* Subs() const { return &Diffuse; }
};

class UVertexColor : public URenderedMaterial
{
    DECLARE_CLASS(UVertexColor, URenderedMaterial, 0, Engine)

public:
    UVertexColor() {}
};

class UTexCoordMaterial : public URenderedMaterial
{
    DECLARE_CLASS(UTexCoordMaterial, URenderedMaterial, 0, Engine)

public:
    UMaterial* Material;

    UTexCoordMaterial() {}
    INT MaterialUSize() override { return Material ? Material->MaterialUSize() : 0; }
    INT MaterialVSize() override { return Material ? Material->MaterialVSize() : 0; }
};

// One projector's record in a particle material.
struct FParticleProjectorInfo
{
    UBitmapMaterial* ProjectorTexture = nullptr;
    alignas(16) FMatrix ProjectorMatrix = FMatrix::Identity;
    INT bProjectorPerspective = 0;
    INT ProjectorBlending = 0;
};

// The draw settings every particle emitter fills before it draws.
class UParticleMaterial : public URenderedMaterial
{
    DECLARE_CLASS(UParticleMaterial, URenderedMaterial, 0, Engine)

public:
    INT DrawStyle;
    INT bBlendBetweenSubdivisions;
    INT bParticleSwitch;
    INT bMeshParticles;
    INT bAlphaTest;
    INT AlphaRef;
    INT bZTest;
    INT bZWrite;
    INT bWireframe;
    UMaterial* RenderMaterial;
    INT NumProjectors; // records in use, 0..4
    BYTE bAcceptsProjectors : 1;
    BYTE : 7;
    FParticleProjectorInfo Projectors[8];

    UParticleMaterial() {}
};

class UCombiner : public UMaterial
{
    DECLARE_CLASS(UCombiner, UMaterial, 0, Engine)

public:
    BYTE CombineOperation;
    BYTE AlphaOperation;
    BYTE bInvertMask : 1;
    BYTE bModulate2X : 1;
    BYTE bModulate4X : 1;
    BYTE bMaterial2IsDiffuse : 1;
    BYTE : 4;
    UMaterial* Material1;
    UMaterial* Material2;
    UMaterial* Mask;

    UCombiner() {}

    UBOOL CheckCircularReferences(TArray<UMaterial*>& History) override;
    INT MaterialUSize() override;
    INT MaterialVSize() override;
    BYTE RequiredUVStreams() override;
    UMaterial* GetDiffuse() override { return bMaterial2IsDiffuse ? Material2 : Material1; }
    UCombiner* GetCombiner() override { return this; }
    void PostEditChange() override;
};

// A material that wraps another and changes how it is drawn.
class UModifier : public UMaterial
{
    DECLARE_CLASS(UModifier, UMaterial, 0x200000, Engine)

public:
    // The wrapped material; may be null.
    UMaterial* Material;

    UModifier() {}

    UBOOL CheckCircularReferences(TArray<UMaterial*>& History) override;
    INT MaterialUSize() override { return Material ? Material->MaterialUSize() : 0; }
    INT MaterialVSize() override { return Material ? Material->MaterialVSize() : 0; }
    UBOOL RequiresSorting() override { return Material ? Material->RequiresSorting() : 0; }
    UBOOL IsTransparent() override { return Material ? Material->IsTransparent() : 0; }
    BYTE RequiredUVStreams() override { return Material ? Material->RequiredUVStreams() : 1; }
    void PostEditChange() override;
};

class UFinalBlend : public UModifier
{
    DECLARE_CLASS(UFinalBlend, UModifier, 0, Engine)

public:
    // 0 no blending with the frame; 1..6 the device's blend modes; the
    // canvas also uses 9.
    BYTE FrameBufferBlending;
    BYTE AlphaRef;
    BYTE bZWrite : 1;
    BYTE bZTest : 1;
    BYTE bAlphaTest : 1;
    BYTE bTwoSided : 1;
    BYTE : 4;

    UFinalBlend() {}

    UBOOL GetValidated() override { return Material ? Material->GetValidated() : 1; }
    void SetValidated(INT InValidated) override
    {
        if (Material)
            Material->SetValidated(InValidated);
    }
    UBOOL RequiresSorting() override;
    UBOOL IsTransparent() override { return RequiresSorting(); }
    UMaterial* GetDiffuse() override { return Material; }
    UFinalBlend* GetFinalBlend() override { return this; }
    void PostEditChange() override;
};

class UColorModifier : public UModifier
{
    DECLARE_CLASS(UColorModifier, UModifier, 0, Engine)

public:
    FColor Color;
    BYTE bRenderTwoSided : 1;
    BYTE bUseMaterialAlpha : 1;
    BYTE : 6;

    UColorModifier() {}
};

class UGPUSkinningMaterial : public UModifier
{
    DECLARE_CLASS(UGPUSkinningMaterial, UModifier, 0, Engine)

public:
    UGPUSkinningMaterial() {}
};

// Modifiers whose parameters the scene renderer reads.
class UEFur : public UModifier
{
    DECLARE_CLASS(UEFur, UModifier, 0, Engine)

public:
    // The shells drawn (one pass each) and the length of the fur they make.
    INT PassCount = 0;
    FLOAT FurLength = 0.0f;
    UMaterial* FurMaterial = nullptr; // drawn over the surface in the shell passes

    UEFur() {}
    // The first fur modifier met walking down from Material; null if none.
    static UEFur* RetreiveFurModifier(UMaterial* Material);
};

class UEBumpmap : public UModifier
{
    DECLARE_CLASS(UEBumpmap, UModifier, 0, Engine)

public:
    FLOAT BumpScale = 0.0f;
    UMaterial* BumpMaterial = nullptr; // the normal map drawn in the bump passes

    UEBumpmap() {}
    static UEBumpmap* RetreiveBumpmapModifier(UMaterial* Material);
};

class UEGlow : public UModifier
{
    DECLARE_CLASS(UEGlow, UModifier, 0, Engine)

public:
    UMaterial* GlowMaterial = nullptr; // drawn in place of the material in the glow pass
    FColor GlowColor = FColor(0, 0, 0, 0); // the ambient light of that draw

    UEGlow() {}
    static UEGlow* RetreiveGlowModifier(UMaterial* Material);
};

// The base of the texture-coordinate modifiers.
class UTexModifier : public UModifier
{
    DECLARE_CLASS(UTexModifier, UModifier, 0, Engine)

public:
    // 0..7 a UV stream; 10, 11, 14 generated coordinates.
    BYTE TexCoordSource;
    BYTE TexCoordCount; // coordinates per vertex (projectors write it)
    BYTE TexCoordProjected : 1; // the coordinates are projective
    BYTE : 7;

    UTexModifier() {}

    UBOOL GetValidated() override { return Material ? Material->GetValidated() : 1; }
    void SetValidated(INT InValidated) override
    {
        if (Material)
            Material->SetValidated(InValidated);
    }
    BYTE RequiredUVStreams() override;
    virtual FMatrix* GetMatrix(FLOAT /*Time*/) { return nullptr; }
};

// Registers the records of the material family.
void RegisterMaterialClasses();
