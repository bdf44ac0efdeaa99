/*
 * Draws an actor's sprite as a flat quad facing the view, spanned by the scene node's pixel axes.
 * DrawSprite sizes the quad, wraps a plain texture in the one shared final blend, and hands four
 * world-space vertices to the renderer through a stream built on the stack. A texture sprite whose
 * DrawScale3D.Z is not 1 leaves early and becomes a canvas tile of fixed pixel size. The shared
 * blend is rewritten for each texture sprite, so its settings hold only until the next one.
 */
#include "render/scene/FSpriteVertexStream.h"

#include <cstring>

#include "core/XnCacheID.h"
#include "core/XnCoords.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FCanvasUtil.h"
#include "world/XnActor.h"

namespace
{
// The final blend every texture sprite is drawn through; rebuilt after a
// collection.
UFinalBlend* SpriteBlend = nullptr;

// Points the shared blend at Texture and sets its blending from the
// texture's flags and the actor's style.
UFinalBlend* WrapTexture(UTexture* Texture, BYTE Style)
{
    if (!SpriteBlend)
    {
        SpriteBlend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
        KeepUntilCollected((UObject**)&SpriteBlend);
        SpriteBlend->bRunTime = 1;
    }
    SpriteBlend->Material = Texture;
    auto Set = [](BYTE Blending, BYTE ZWrite) {
        SpriteBlend->FrameBufferBlending = Blending;
        SpriteBlend->bZWrite = ZWrite;
        SpriteBlend->bZTest = 1;
    };
    // The order decides: masking beats the alpha flag, and the alpha flag beats styles 3 and 4. An
    // alpha texture on a style 4 actor thus gets blending 2, not 1. The see-through cases write no
    // depth.
    if (Texture->bMaskedAlpha || Style == 2)
        Set(0, 1);
    else if (Texture->bAlphaTexture)
        Set(2, 0);
    else if (Style == 3)
        Set(4, 0);
    else if (Style == 4)
        Set(1, 0);
    else
        Set(0, 1); // an opaque texture: drawn solid, whatever the last sprite left
    return SpriteBlend;
}
} // namespace

FSpriteVertexStream::FSpriteVertexStream() : CacheId(MakeCacheID(CID_RenderVertices)) {}

INT FSpriteVertexStream::GetComponents(FVertexComponent* Components)
{
    // The order must match the vertex's memory layout, because GetStreamData copies the vertices
    // as raw bytes.
    Components[0] = {1, 0}; // three floats, position
    Components[1] = {4, 2}; // packed diffuse colour
    Components[2] = {2, 4}; // first texture-coordinate pair
    return 3;
}

void FSpriteVertexStream::GetStreamData(void* Dest) { std::memcpy(Dest, Vertices, sizeof(Vertices)); }

void DrawSprite(AActor* Actor, FVector Location, UMaterial* Material, FLevelSceneNode* SceneNode,
                FRenderInterface* RI)
{
    // Editor drawers pass missing icons as null.
    if (!Material)
        return;
    const FLOAT Width = (FLOAT)Material->MaterialUSize();
    // Half the edge length, taken from the width for both axes: a 64 by 32 material at scale 1
    // gives 32, so a square of 64 world units.
    const FLOAT Scale = Actor->DrawScale * Width * 0.5f;
    // The axes are one pixel step long; normalising them leaves the size to Scale alone.
    const FVector Right = SceneNode->CameraX.SafeNormal() * (Scale * Actor->DrawScale3D.X);
    const FVector Down = SceneNode->CameraY.SafeNormal() * -(Scale * Actor->DrawScale3D.Y);
    const FColor White(255, 255, 255, 255);

    UTexture* Texture = Cast<UTexture>(Material);
    if (Texture)
        Material = WrapTexture(Texture, Actor->Style);

    if (Texture && Actor->DrawScale3D.Z != 1.0f)
    {
        // A tile of the texture's own size at the screen point of the
        // actor's ground position.
        FCanvasUtil Canvas(SceneNode->Viewport, RI, 1, 0);
        // Height is replaced by 0, and the Location argument plays no part in this branch.
        const FPlane Clip = SceneNode->WorldToScreen.TransformFPlane(
            FPlane(Actor->Location.X, Actor->Location.Y, 0.0f, 1.0f));
        const FVector Pixel = Canvas.ClipToPixel.TransformFVector(
            FVector(Clip.X / Clip.W, Clip.Y / Clip.W, Clip.Z / Clip.W));
        const FLOAT HalfW = (FLOAT)(Texture->USize / 2);
        const FLOAT HalfH = (FLOAT)(Texture->VSize / 2);
        Canvas.DrawTile(Pixel.X - HalfW, Pixel.Y - HalfH, Pixel.X + HalfW, Pixel.Y + HalfH, 0.0f, 0.0f,
                        (FLOAT)Texture->UClamp, (FLOAT)Texture->VClamp, Pixel.Z, Material, White);
        return;
    }

    FSpriteVertexStream Stream;
    // Clockwise from the top left, in step with Texels; the fan makes triangles 0-1-2 and 0-2-3.
    const FVector Corners[4] = {Location - Right - Down, Location + Right - Down, Location + Right + Down,
                                Location - Right + Down};
    const FLOAT Texels[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (INT i = 0; i < 4; i++)
    {
        Stream.Vertices[i].Position = Corners[i];
        Stream.Vertices[i].Color = White;
        Stream.Vertices[i].U = Texels[i][0];
        Stream.Vertices[i].V = Texels[i][1];
    }
    const INT First = RI->SetDynamicStream((EVertexShader)0, &Stream);
    FMatrix Identity = FMatrix::Identity;
    // The corners are already in world space.
    RI->SetTransform(TT_LocalToWorld, Identity);
    RI->EnableLighting(0, 1, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
    RI->SetMaterial(Material, nullptr, nullptr);
    RI->SetIndexBuffer(nullptr, 0);
    // A negative DrawScale3D.X or Y alone reverses the winding, so both faces are drawn.
    RI->SetCullMode(CM_BothFaces);
    RI->DrawPrimitive(PT_TriangleFan, First, 2, -1, -1);
    RI->SetCullMode(CM_Normal);
}
