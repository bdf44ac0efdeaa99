#include "ps2render/XnPS2HandOver.h"

#include "core/XnObj.h"
#include "materials/XnMaterial.h"
#include "ps2render/XnPS2Material.h"
#include "ps2render/XnPSX2RenderInterface.h"

namespace
{
// Draws with Material's passes. A combiner inside a modifier draws its first
// material, then its second, each with the final blend's settings when the
// modifier is one; a combiner itself draws its second material, then its
// first blended over it. With Bsp the lightmap joins the second pass only.
template <typename FDraw>
void DrawMaterialPasses(UMaterial* Material, INT ProjectorPass, bool Bsp, FDraw Draw)
{
    FPSX2RenderInterface* RI = PSX2RenderInterface;
    if (RI->bHeatVision || ProjectorPass || !Material)
    {
        Draw();
        return;
    }
    UMaterial* First = nullptr;
    UMaterial* Second = nullptr;
    UFinalBlend* Blend = nullptr;
    bool BlendSecond = false;
    if (UModifier* Modifier = Cast<UModifier>(Material); Modifier && Cast<UCombiner>(Modifier->Material))
    {
        UCombiner* Combiner = (UCombiner*)Modifier->Material;
        First = Combiner->Material1;
        Second = Combiner->Material2;
        Blend = Cast<UFinalBlend>(Modifier);
    }
    else if (UCombiner* Combiner = Cast<UCombiner>(Material))
    {
        First = Combiner->Material2;
        Second = Combiner->Material1;
        BlendSecond = true;
    }
    else
    {
        Draw();
        return;
    }
    FBaseTexture* const Lightmap = SavedLightmap;
    if (Bsp)
        SavedLightmap = nullptr;
    RI->SetMaterial(First, nullptr, nullptr);
    if (Blend)
        ApplyFinalBlend(Blend);
    Draw();
    SavedLightmap = Lightmap;
    RI->SetMaterial(Second, nullptr, nullptr);
    if (Blend)
        ApplyFinalBlend(Blend);
    if (BlendSecond)
        SavedPolyFlags |= PS2PF_AlphaBlend;
    Draw();
}
} // namespace

void PSX2Render_RenderStaticMesh(UStaticMesh* Mesh, UStaticMeshInstance* Instance, INT SectionIndex,
                                 INT ProjectorPass)
{
    PSX2RenderInterface->RenderStaticMesh(Mesh, Instance, SectionIndex, ProjectorPass);
}

void PSX2Render_RenderStaticMesh(UStaticMesh* Mesh, UStaticMeshInstance* Instance, INT SectionIndex,
                                 INT ProjectorPass, UMaterial* Material)
{
    DrawMaterialPasses(Material, ProjectorPass, false, [&] {
        PSX2RenderInterface->RenderStaticMesh(Mesh, Instance, SectionIndex, ProjectorPass);
    });
}

void PSX2Render_RenderBspNodes(UModel* Model, INT* Nodes, INT NumNodes, INT ProjectorPass, UMaterial* Material)
{
    DrawMaterialPasses(Material, ProjectorPass, true,
                       [&] { PSX2RenderInterface->RenderBspNodes(Model, Nodes, NumNodes, ProjectorPass); });
}

void PSX2Render_RenderEmitter(FVU1ParticleData* Data, INT Lines, INT Style)
{
    PSX2RenderInterface->RenderEmitter(Data, Lines, Style);
}
