#include "engine/XnVisionProxies.h"

#include "core/XnCoords.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "render/lighting/FDynamicLight.h"
#include "render/PSX2RenderHeat.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Show flags that heat vision hides while the proxy is open.
constexpr DWORD HeatHiddenShowFlags = 0x00400000 | 0x20000000;
// The heat light and fog stand in for the scene's; the fog ends at 3500
// units at a field of view of 90 degrees.
constexpr FLOAT HeatFogStart = 350.0f;
constexpr FLOAT HeatFogEndAt90 = 3500.0f;
constexpr INT HeatLightSlots = 8;
// The heat value of geometry drawn without a material.
constexpr INT DefaultHeatIntensity = 16;
// Heat vision draws vertex shader 5 with shader 8.
constexpr EVertexShader SwappedShader = EVertexShader(5);
constexpr EVertexShader HeatSwappedShader = EVertexShader(8);

const FSphere NoLitSphere(FVector(0, 0, 0), 0.0f);

// The class records the heat proxy tells materials apart by, looked up once
// (each StaticClass builds its record on first use).
struct FMaterialClasses
{
    UClass* Modifier;
    UClass* Material;
};
FMaterialClasses GMaterialClasses{};

// The heat proxy's first material: looks the classes up, then sets it. Out
// of line, so that SetMaterial makes no call but its last and saves nothing.
__attribute__((noinline)) INT SetMaterialFindingClasses(FHeatVisionRIProxy* Proxy, UMaterial* Material,
                                                        FString* ErrorString, UMaterial** ErrorMaterial)
{
    GMaterialClasses = {UModifier::StaticClass(), UMaterial::StaticClass()};
    return Proxy->SetMaterial(Material, ErrorString, ErrorMaterial);
}

// The material whose heat fields decide: modifiers (UModifier and the
// classes below it) are looked through to the material they wrap. Every
// material's class chain passes UMaterial, which ends a walk early; most
// materials are modifiers or derive from UMaterial directly, answered in one
// step. (The object system's shared one-entry IsA cache would be rewritten
// on every call here.)
UMaterial* InnermostMaterial(UMaterial* Material)
{
    const FMaterialClasses Classes = GMaterialClasses;
    while (Material)
    {
        const UStruct* Class = Material->GetClass();
        if (Class != Classes.Modifier)
        {
            Class = Class ? Class->GetSuperStruct() : nullptr;
            if (Class == Classes.Material)
                return Material;
            while (Class && Class != Classes.Modifier && Class != Classes.Material)
                Class = Class->GetSuperStruct();
            if (Class != Classes.Modifier)
                return Material;
        }
        Material = static_cast<UModifier*>(Material)->Material;
    }
    return Material;
}

// Doubled, then raised; each step is computed in int and kept within a byte.
BYTE NightChannel(INT Channel, INT Add)
{
    const INT Doubled = 2 * Channel < 255 ? 2 * Channel : 255;
    return (BYTE)(Doubled + Add < 255 ? Doubled + Add : 255);
}
} // namespace

/*-----------------------------------------------------------------------------
	Forwarding shared by both proxies.
-----------------------------------------------------------------------------*/

void FRenderInterfaceProxy::PushState() { RenderInterface->PushState(); }

void FRenderInterfaceProxy::PopState() { RenderInterface->PopState(); }

void FRenderInterfaceProxy::SetViewport(INT X, INT Y, INT Width, INT Height)
{
    RenderInterface->SetViewport(X, Y, Width, Height);
}

void FRenderInterfaceProxy::Clear(INT UseColor, FColor Color, INT UseDepth, FLOAT Depth, INT UseStencil, DWORD Stencil)
{
    RenderInterface->Clear(UseColor, Color, UseDepth, Depth, UseStencil, Stencil);
}

void FRenderInterfaceProxy::PushHit(const BYTE* Data, INT Count) { RenderInterface->PushHit(Data, Count); }

void FRenderInterfaceProxy::PopHit(INT Count, INT Force) { RenderInterface->PopHit(Count, Force); }

void FRenderInterfaceProxy::SetCullMode(ECullMode CullMode) { RenderInterface->SetCullMode(CullMode); }

void FRenderInterfaceProxy::SetAmbientLight(FColor Color) { RenderInterface->SetAmbientLight(Color); }

void FRenderInterfaceProxy::EnableLighting(INT UseDynamic, INT UseStatic, INT Modulate2X, FBaseTexture* Lightmap,
                                           INT LightingOnly, FSphere LitSphere)
{
    RenderInterface->EnableLighting(UseDynamic, UseStatic, Modulate2X, Lightmap, LightingOnly, LitSphere);
}

void FRenderInterfaceProxy::SetLight(INT LightIndex, FDynamicLight* Light)
{
    RenderInterface->SetLight(LightIndex, Light);
}

void FRenderInterfaceProxy::SetDistanceFog(INT Enable, FLOAT FogStart, FLOAT FogEnd, FColor Color)
{
    RenderInterface->SetDistanceFog(Enable, FogStart, FogEnd, Color);
}

void FRenderInterfaceProxy::SetGlobalColor(FColor Color) { RenderInterface->SetGlobalColor(Color); }

void FRenderInterfaceProxy::SetTransform(ETransformType Type, FMatrix& Matrix)
{
    RenderInterface->SetTransform(Type, Matrix);
}

INT FRenderInterfaceProxy::SetMaterial(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial)
{
    return RenderInterface->SetMaterial(Material, ErrorString, ErrorMaterial);
}

INT FRenderInterfaceProxy::SetConstantColorMaterial(UMaterial* Material, FColor Color, FString* ErrorString,
                                                    UMaterial** ErrorMaterial)
{
    return RenderInterface->SetConstantColorMaterial(Material, Color, ErrorString, ErrorMaterial);
}

void FRenderInterfaceProxy::SetStencilOp(ECompareFunction Test, DWORD Ref, DWORD Mask, EStencilOp FailOp,
                                         EStencilOp ZFailOp, EStencilOp PassOp, DWORD WriteMask)
{
    RenderInterface->SetStencilOp(Test, Ref, Mask, FailOp, ZFailOp, PassOp, WriteMask);
}

void FRenderInterfaceProxy::SetPrecacheMode(EPrecacheMode Mode) { RenderInterface->SetPrecacheMode(Mode); }

void FRenderInterfaceProxy::SetZBias(INT ZBias) { RenderInterface->SetZBias(ZBias); }

void FRenderInterfaceProxy::IncrementZBias() { RenderInterface->IncrementZBias(); }

INT FRenderInterfaceProxy::SetVertexStreams(EVertexShader Shader, FVertexStream** Streams, INT NumStreams)
{
    return RenderInterface->SetVertexStreams(Shader, Streams, NumStreams);
}

INT FRenderInterfaceProxy::SetDynamicStream(EVertexShader Shader, FVertexStream* Stream)
{
    return RenderInterface->SetDynamicStream(Shader, Stream);
}

INT FRenderInterfaceProxy::SetIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex)
{
    return RenderInterface->SetIndexBuffer(IndexBuffer, BaseIndex);
}

INT FRenderInterfaceProxy::SetDynamicIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex)
{
    return RenderInterface->SetDynamicIndexBuffer(IndexBuffer, BaseIndex);
}

void FRenderInterfaceProxy::DrawPrimitive(EPrimitiveType Type, INT FirstIndex, INT NumPrimitives, INT MinIndex,
                                          INT MaxIndex)
{
    RenderInterface->DrawPrimitive(Type, FirstIndex, NumPrimitives, MinIndex, MaxIndex);
}

void FRenderInterfaceProxy::SetLightBeamActor(AKvLightBeam* Actor) { RenderInterface->SetLightBeamActor(Actor); }

void FRenderInterfaceProxy::SetSkinningInfo(USkeletalMesh* Mesh, USkeletalMeshInstance* Instance)
{
    RenderInterface->SetSkinningInfo(Mesh, Instance);
}

void FRenderInterfaceProxy::SetPolygonOffset(FLOAT Factor, FLOAT Units)
{
    RenderInterface->SetPolygonOffset(Factor, Units);
}

void FRenderInterfaceProxy::SetAlphaModulateMode(INT Enable, BYTE Alpha)
{
    RenderInterface->SetAlphaModulateMode(Enable, Alpha);
}

void FRenderInterfaceProxy::SetDetailTexture(UMaterial* Material) { RenderInterface->SetDetailTexture(Material); }

void FRenderInterfaceProxy::SetCurrentMeshModifier(UEModifier* Modifier)
{
    RenderInterface->SetCurrentMeshModifier(Modifier);
}

void FRenderInterfaceProxy::UpdateOceanTexture(AEOceanInfo* Ocean) { RenderInterface->UpdateOceanTexture(Ocean); }

void FRenderInterfaceProxy::SetOceanMaterial(AEOceanInfo* Ocean) { RenderInterface->SetOceanMaterial(Ocean); }

void FRenderInterfaceProxy::SetClipRect(FLOAT MinX, FLOAT MinY, FLOAT MaxX, FLOAT MaxY)
{
    RenderInterface->SetClipRect(MinX, MinY, MaxX, MaxY);
}

/*-----------------------------------------------------------------------------
	Night vision.
-----------------------------------------------------------------------------*/

void FNightVisionRIProxy::SetAmbientLight(FColor Color)
{
    RenderInterface->SetAmbientLight(FColor(NightChannel(Color.R, 64), NightChannel(Color.G, 64),
                                            NightChannel(Color.B, 64), NightChannel(Color.A, 255)));
}

void FNightVisionRIProxy::EnableLighting(INT UseDynamic, INT UseStatic, INT Modulate2X, FBaseTexture* Lightmap,
                                         INT /*LightingOnly*/, FSphere LitSphere)
{
    RenderInterface->EnableLighting(UseDynamic, UseStatic, Modulate2X, Lightmap, 0, LitSphere);
}

void FNightVisionRIProxy::SetLight(INT LightIndex, FDynamicLight* Light)
{
    if (!Light)
    {
        RenderInterface->SetLight(LightIndex, Light);
        return;
    }
    // Brightened for this call only: the light is the scene's.
    const FPlane Saved = Light->Color;
    Light->Color.X = 2.0f * Saved.X + 0.25f;
    Light->Color.Y = 2.0f * Saved.Y + 0.25f;
    Light->Color.Z = 2.0f * Saved.Z + 0.25f;
    RenderInterface->SetLight(LightIndex, Light);
    Light->Color = Saved;
}

/*-----------------------------------------------------------------------------
	Heat vision.
-----------------------------------------------------------------------------*/

FHeatVisionRIProxy::~FHeatVisionRIProxy() { delete Light; }

void FHeatVisionRIProxy::Open(UViewport* InViewport, const FHeatVisionView& View, ULevel* Level, FRotator Rotation)
{
    RenderInterface = View.RI;
    Viewport = InViewport;
    RenderInterface->PushState();

    SavedShowFlags = *View.ShowFlags;
    *View.ShowFlags &= ~HeatHiddenShowFlags;

    RenderInterface->SetDistanceFog(1, HeatFogStart, 90.0f * HeatFogEndAt90 / View.FOV, FColor(0, 0, 255, 0));

    AimLight(Level ? Level->GetLevelInfo() : nullptr, Rotation);

    RenderInterface->EnableLighting(1, 0, 0, nullptr, 0, NoLitSphere);
    RenderInterface->SetLight(0, Light);
    for (INT i = 1; i < HeatLightSlots; i++)
        RenderInterface->SetLight(i, nullptr);
    RenderInterface->SetAmbientLight(FColor(196, 196, 196, 255));

    bHeatVision = 1;
}

void FHeatVisionRIProxy::AimLight(ALevelInfo* LevelInfo, FRotator Rotation)
{
    // The light actor is a global temporary object: every collection clears
    // this reference and collects the actor, and the next frame builds a new
    // one. It lives in the transient package, outside any level.
    // The actor record holds no light properties yet: the light's colour and
    // direction are set on the dynamic light directly.
    static UObject* StaticLight = nullptr;
    if (!StaticLight)
    {
        if (!GGlobalTempObjects)
            appErrorf("Heat vision: no global temporary objects to hold its light");
        StaticLight = ConstructObject<ALight>(ALight::StaticClass());
        GGlobalTempObjects->AddGlobalObject(&StaticLight);
    }
    ALight* LightActor = static_cast<ALight*>(StaticLight);

    // A light still naming a collected actor is rebuilt from the new one.
    if (Light && Light->Actor != LightActor)
    {
        delete Light;
        Light = nullptr;
    }
    if (!Light)
    {
        Light = new FDynamicLight(LightActor);
        Light->Color = FPlane(1, 1, 1, 1);
    }

    // Shines along the view direction.
    LightActor->Level = LevelInfo;
    LightActor->Rotation = Rotation;
    Light->Direction = (GMath.IdentityCoords / Rotation).XAxis;
}

void FHeatVisionRIProxy::Close(DWORD& ShowFlags)
{
    RenderInterface->PopState();
    ShowFlags = SavedShowFlags;
}

void FHeatVisionRIProxy::EnableLighting(INT UseDynamic, INT UseStatic, INT Modulate2X, FBaseTexture* Lightmap,
                                        INT LightingOnly, FSphere LitSphere)
{
    // The emitters' own lighting passes unchanged; everything else is lit by
    // the dynamic lights alone.
    if (bPassThrough)
        RenderInterface->EnableLighting(UseDynamic, UseStatic, Modulate2X, Lightmap, LightingOnly, LitSphere);
    else
        RenderInterface->EnableLighting(1, 0, 0, nullptr, 0, NoLitSphere);
}

void FHeatVisionRIProxy::SetGlobalColor(FColor Color)
{
    if (!bPassThrough)
        return;
    bPassThrough = 0;
    RenderInterface->SetGlobalColor(Color);
}

INT FHeatVisionRIProxy::SetMaterial(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial)
{
    if (bPassThrough)
    {
        bPassThrough = 0;
        PSX2Render_SetHeatTableActive(false);
        return RenderInterface->SetMaterial(Material, ErrorString, ErrorMaterial);
    }
    if (!GMaterialClasses.Modifier)
        return SetMaterialFindingClasses(this, Material, ErrorString, ErrorMaterial);
    Material = InnermostMaterial(Material);
    if (!Material)
    {
        PSX2Render_SetHeatTableActive(true);
        PSX2Render_SetHeatIntensity(DefaultHeatIntensity);
        return PSX2Render_SetHeatReferenceMaterial(nullptr, ErrorString, ErrorMaterial);
    }
    if (Material->ThermalMaterial)
    {
        PSX2Render_SetHeatTableActive(false);
        return RenderInterface->SetMaterial(Material->ThermalMaterial, ErrorString, ErrorMaterial);
    }
    PSX2Render_SetHeatTableActive(true);
    PSX2Render_SetHeatIntensity(Material->HeatIntensity);
    return PSX2Render_SetHeatReferenceMaterial(Material->HeatReferenceMaterial, ErrorString, ErrorMaterial);
}

INT FHeatVisionRIProxy::SetVertexStreams(EVertexShader Shader, FVertexStream** Streams, INT NumStreams)
{
    return RenderInterface->SetVertexStreams(Shader == SwappedShader ? HeatSwappedShader : Shader, Streams, NumStreams);
}
