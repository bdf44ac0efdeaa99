/*
 * Collects coloured 3D segments as vertex pairs and draws them with a single call. The shape
 * methods only do arithmetic and end in DrawLine, which appends to Vertices; the render interface
 * is not touched until Flush, which offers the batcher itself as the dynamic vertex stream. The
 * local-to-world transform in force at the flush therefore applies to the whole batch, whatever
 * was set while shapes were added. FTempLineBatcher replays its stored lines and boxes through a
 * local batcher of this kind.
 */
#include "render/util/FLineBatcher.h"

#include "core/XnCacheID.h"
#include "core/XnCoords.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/util/FSolidColorTexture.h"

FTempLineBatcher* GTempLineBatcher = nullptr;

namespace
{
// 2 pi as the float with bits 0x40C90FDA.
constexpr FLOAT TwoPi = 6.283185f;

// The 3D lines' own materials (not the 2D drawer's): a proxy over white and
// the blend drawn with, made again after every collection.
UProxyBitmapMaterial* LineProxyMaterial3D = nullptr;
UFinalBlend* LineMaterial3D = nullptr;

UFinalBlend* BatcherLineMaterial()
{
    // Static because the proxy is handed its address and goes on using it after this call returns.
    static FSolidColorTexture WhiteTexture(FColor(255, 255, 255, 255));
    if (!LineProxyMaterial3D)
    {
        LineProxyMaterial3D = ConstructObject<UProxyBitmapMaterial>(UProxyBitmapMaterial::StaticClass());
        KeepUntilCollected((UObject**)&LineProxyMaterial3D);
        LineProxyMaterial3D->bRunTime = 1;
        LineProxyMaterial3D->SetTextureInterface(&WhiteTexture);
    }
    // Made after the proxy, since the blend takes the proxy's pointer as its input.
    if (!LineMaterial3D)
    {
        LineMaterial3D = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
        KeepUntilCollected((UObject**)&LineMaterial3D);
        LineMaterial3D->bRunTime = 1;
        LineMaterial3D->Material = LineProxyMaterial3D;
    }
    return LineMaterial3D;
}
} // namespace

FLineBatcher::FLineBatcher(FRenderInterface* RI, INT InZTest, INT InZBias)
    : CacheId(MakeCacheID(CID_RenderVertices)), ZTest(InZTest), ZBias(InZBias), RenderInterface(RI)
{
}

// Draws what is still pending, so the render interface must outlive the batcher.
FLineBatcher::~FLineBatcher() { Flush(0); }

INT FLineBatcher::GetComponents(FVertexComponent* Components)
{
    Components[0] = {1, 0}; // three floats, position
    Components[1] = {4, 2}; // packed diffuse colour
    return 2;
}

void FLineBatcher::GetStreamData(void* Dest)
{
    // An empty array has no element 0 to take the address of.
    if (Vertices.Num())
        appMemcpy(Dest, &Vertices(0), GetSize());
}

void FLineBatcher::DrawLine(FVector Start, FVector End, FColor Color)
{
    // Add returns the index of the first new element. The pointer holds only until the array next
    // grows, so both ends are written at once.
    FLineVertex* V = &Vertices(Vertices.Add(2));
    V[0] = FLineVertex{Start, Color};
    V[1] = FLineVertex{End, Color};
}

void FLineBatcher::DrawBox(FBox Box, FColor Color)
{
    const FVector B[2] = {Box.Min, Box.Max};
    // Each (i, j) picks one of four parallel edges along Z, X and Y in turn, 4 x 3 = 12. For i =
    // 0, j = 1 the Z edge stands at Min.X, Max.Y.
    for (INT i = 0; i < 2; i++)
        for (INT j = 0; j < 2; j++)
        {
            DrawLine(FVector(B[i].X, B[j].Y, B[0].Z), FVector(B[i].X, B[j].Y, B[1].Z), Color);
            DrawLine(FVector(B[0].X, B[i].Y, B[j].Z), FVector(B[1].X, B[i].Y, B[j].Z), Color);
            DrawLine(FVector(B[j].X, B[0].Y, B[i].Z), FVector(B[j].X, B[1].Y, B[i].Z), Color);
        }
}

void FLineBatcher::DrawCircle(FVector Base, FVector X, FVector Y, FColor Color, FLOAT Radius, INT NumSides)
{
    if (NumSides <= 0)
        return;
    const FLOAT AngleDelta = TwoPi / (FLOAT)NumSides;
    // X and Y are used as given: the ring is round only if they are perpendicular and of unit
    // length.
    FVector Last = Base + X * Radius;
    for (INT k = 0; k < NumSides; k++)
    {
        // k + 1 is the segment's far end. With 16 sides the last angle is 16 x 2 pi / 16, a full
        // turn, which closes the ring.
        const FLOAT A = AngleDelta * (FLOAT)(k + 1);
        const FVector V = Base + (X * appCos(A) + Y * appSin(A)) * Radius;
        DrawLine(Last, V, Color);
        Last = V;
    }
}

void FLineBatcher::DrawCylinder(FRenderInterface*, FVector Base, FVector X, FVector Y, FVector Z, FColor Color,
                                FLOAT Radius, FLOAT HalfHeight, INT NumSides)
{
    if (NumSides <= 0)
        return;
    const FLOAT AngleDelta = TwoPi / (FLOAT)NumSides;
    // The rims lie at Base - H and Base + H, so Base is the cylinder's centre and its full height
    // is twice HalfHeight for a unit Z.
    const FVector H = Z * HalfHeight;
    FVector Last = Base + X * Radius;
    for (INT k = 0; k < NumSides; k++)
    {
        const FLOAT A = AngleDelta * (FLOAT)(k + 1);
        const FVector V = Base + (X * appCos(A) + Y * appSin(A)) * Radius;
        DrawLine(Last - H, V - H, Color);
        DrawLine(Last + H, V + H, Color);
        DrawLine(Last - H, Last + H, Color);
        Last = V;
    }
}

void FLineBatcher::DrawSphere(FVector Base, FColor Color, FLOAT Radius, INT NumSides)
{
    if (NumSides <= 0)
        return;
    // Rotator units, 65536 to a turn: 16 sides give steps of 4096, or 22.5 degrees. The division
    // truncates, so 24 sides give 2730 and end 16 units short of a turn.
    const INT Step = 65536 / NumSides;
    for (INT i = 0; i < NumSides; i++)
    {
        const INT A = i * Step;
        const FRotationMatrix R1(FRotator(A, 0, 0));
        const FRotationMatrix R2(FRotator(0, A, 0));
        // Pitch leaves the Y axis fixed, so these circles all pass through the Y poles; the yawed
        // ones below share the Z poles.
        DrawCircle(Base, R1.TransformNormal(FVector(1, 0, 0)), R1.TransformNormal(FVector(0, 1, 0)), Color, Radius,
                   NumSides);
        DrawCircle(Base, R2.TransformNormal(FVector(0, 1, 0)), R2.TransformNormal(FVector(0, 0, 1)), Color, Radius,
                   NumSides);
    }
}

void FLineBatcher::DrawDirectionalArrow(FVector Start, FRotator Rotation, FColor Color, FLOAT Length)
{
    const FCoords Axes = GMath.IdentityCoords / Rotation;
    const FVector End = Start + Axes.XAxis * (48.0f * Length);
    // The head's four lines run from the tip at 48 back to 16 along the shaft, 16 out to each
    // side, all times Length.
    const FVector B = Start + Axes.XAxis * (16.0f * Length);
    const FVector Y = Axes.YAxis * (16.0f * Length);
    const FVector Z = Axes.ZAxis * (16.0f * Length);
    DrawLine(End, Start, Color);
    DrawLine(End, B + Y, Color);
    DrawLine(End, B - Y, Color);
    DrawLine(End, B + Z, Color);
    DrawLine(End, B - Z, Color);
}

void FLineBatcher::Flush(DWORD)
{
    if (!Vertices.Num())
        return;
    const INT Base = RenderInterface->SetDynamicStream((EVertexShader)0, this);
    UFinalBlend* Material = BatcherLineMaterial();
    // All batchers share this one material, so the depth test is written at every flush before the
    // material is set.
    Material->bZTest = ZTest & 1;
    RenderInterface->bEffectFlag6 = 1;
    RenderInterface->EnableLighting(0, 1, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
    RenderInterface->SetMaterial(Material, nullptr, nullptr);
    RenderInterface->SetIndexBuffer(nullptr, 0);
    if (ZBias)
        RenderInterface->SetZBias(1);
    // Two vertices make a line: one box is 24 vertices, 12 lines, indices 0 to 23 counted from
    // Base.
    RenderInterface->DrawPrimitive(PT_LineList, Base, Vertices.Num() / 2, 0, Vertices.Num() - 1);
    RenderInterface->bEffectFlag6 = 0;
    // Emptied only after the draw, as the stream reads this array; a second flush, such as the
    // destructor's, then returns early.
    Vertices.Empty();
}

void FTempLineBatcher::Render(FRenderInterface* RI, INT ZTest)
{
    FLineBatcher Batcher(RI, ZTest, 0);
    // The three line arrays run in parallel, one entry each per line, so they must be filled and
    // emptied together.
    for (INT i = 0; i < StartPoints.Num(); i++)
        Batcher.DrawLine(StartPoints(i), EndPoints(i), LineColors(i));
    for (INT i = 0; i < Boxes.Num(); i++)
        Batcher.DrawBox(Boxes(i), BoxColors(i));
    Batcher.Flush(0);
    StartPoints.Empty();
    EndPoints.Empty();
    LineColors.Empty();
    Boxes.Empty();
    BoxColors.Empty();
}
