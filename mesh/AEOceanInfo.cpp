/*
 * Builds a flat grid for an ocean actor and hands it to the device with the actor's settings. The
 * grid is made by the first archive pass that neither loads nor saves, or by an edit; Render makes
 * none itself and draws nothing until one exists. Tick advances the clock on the actor, which
 * reaches the renderer along with the other settings.
 */
#include "mesh/AEOceanInfo.h"

#include "engine/XnViewport.h"
#include "ps2render/effects/XnPS2Ocean.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "world/XnController.h"

IMPLEMENT_CLASS(UEOceanPrimitive)
IMPLEMENT_CLASS(AEOceanInfo)

INT FOceanVertexStream::GetComponents(FVertexComponent* Components)
{
    Components[0] = {CT_Float3, FVF_Position};
    Components[1] = {CT_Float2, FVF_TexCoord0};
    Components[2] = {CT_Float2, FVF_TexCoord1};
    return 3;
}

void FOceanVertexStream::GetStreamData(void* Dest)
{
    if (Vertices.Num())
        appMemcpy(Dest, Vertices.GetData(), GetSize());
}

void FOceanVertexStream::GetRawStreamData(void** Dest, INT FirstVertex)
{
    *Dest = &Vertices(FirstVertex);
}

UEOceanPrimitive::UEOceanPrimitive(AEOceanInfo* InOcean) : Ocean(InOcean)
{
    // Three rows of three vertices, row by row, centred on the actor; both
    // coordinate sets run from 0 to 1 across the surface.
    TArray<FOceanVertex>& Vertices = VertexStream.Vertices;
    Vertices.Empty(9);
    for (INT i = 0; i < 3; i++)
        for (INT j = 0; j < 3; j++)
        {
            FOceanVertex V;
            // With SizeX 1000 the columns lie at -500, 0 and 500; rows follow SizeY in the same
            // way.
            V.Position = FVector((j - 1) * Ocean->SizeX / 2, (i - 1) * Ocean->SizeY / 2, 0.0f);
            V.U0 = V.U1 = j * 0.5f;
            V.V0 = V.V1 = i * 0.5f;
            Vertices.AddItem(V);
        }
    // Pairs with the stream's CacheId: a changed revision marks the contents as new.
    NextRevision(VertexStream.Revision);

    // Two triangles per cell.
    TArray<_WORD>& Indices = IndexBuffer.Indices;
    Indices.Empty(24);
    for (INT r = 0; r < 2; r++)
        for (INT c = 0; c < 2; c++)
        {
            // v is the cell's first corner and v + 3 the one a row further. The last cell (r = 1,
            // c = 1) has v = 4 and gives 4, 7, 5 and 5, 7, 8, so the highest index is 8, the ninth
            // vertex.
            const _WORD v = (_WORD)(3 * r + c);
            for (const _WORD Index : {v, (_WORD)(v + 3), (_WORD)(v + 1), (_WORD)(v + 1), (_WORD)(v + 3),
                                      (_WORD)(v + 4)})
                Indices.AddItem(Index);
        }
    NextRevision(IndexBuffer.Revision);
}

void AEOceanInfo::PostLoad()
{
    AInfo::PostLoad();
    // Set after the base has run, so a bStatic of 1 from the package does not survive loading.
    bStatic = 0;
}

void AEOceanInfo::Serialize(FArchive& Ar)
{
    AInfo::Serialize(Ar);
    // Leaving here keeps the primitive out of packages; it can be rebuilt from SizeX and SizeY.
    if (Ar.IsLoading() || Ar.IsSaving())
        return;
    if (!OceanPrimitive)
        OceanPrimitive = new (this) UEOceanPrimitive(this);
    UObject* Primitive = OceanPrimitive;
    Ar << Primitive;
}

void AEOceanInfo::PostEditChange()
{
    AInfo::PostEditChange();
    // The old surface leaves the object table at once; nothing else holds it.
    delete OceanPrimitive;
    // The constructor reads SizeX and SizeY once, so a changed size reaches the vertices only
    // through a rebuild like this one.
    OceanPrimitive = new (this) UEOceanPrimitive(this);
}

UBOOL AEOceanInfo::Tick(FLOAT DeltaTime, ELevelTick TickType)
{
    Time += DeltaTime;
    return AInfo::Tick(DeltaTime, TickType);
}

void AEOceanInfo::Render(FLevelSceneNode* SceneNode, FRenderInterface* RI, FVisibilityInterface*,
                         TList<FDynamicLight*>*)
{
    if (!OceanTexture || !OceanPrimitive || SceneNode->Parent)
        return;
    // Wireframe (1) and render modes 13 to 15 leave the ocean texture as it is.
    const UViewport* Viewport = SceneNode->Viewport;
    // Without a viewport or its actor the mode counts as 0, and the texture is updated.
    const INT RenderMode = Viewport && Viewport->Actor ? Viewport->Actor->RenderMode : 0;
    if (RenderMode != 1 && RenderMode != 13 && RenderMode != 14 && RenderMode != 15)
        RI->UpdateOceanTexture(this);
    FMatrix Matrix = LocalToWorld();
    RI->SetTransform(TT_LocalToWorld, Matrix);
    // A negative determinant means a mirrored view, which reverses the triangles' winding; the
    // cull mode has to follow or the visible side would be dropped.
    RI->SetCullMode(SceneNode->Determinant < 0.0f ? CM_Mirrored : CM_Normal);
    RI->SetIndexBuffer(&OceanPrimitive->IndexBuffer, 0);
    RI->SetOceanMaterial(this);
    PSX2Render_RenderOcean(this, SceneNode);
}
