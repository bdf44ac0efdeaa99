#include "ps2render/effects/XnPS2Bullets.h"

#include <cmath>

#include "console/Gs.h"
#include "materials/XnTexture.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2Primitives.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/vu1/XnVU1Programs.h"

namespace
{
// V scaled to unit length when it is at least 1e-7 long, else as it is.
FVector NormalisedIfLong(const FVector& V)
{
    const FLOAT Length = V.Size();
    return Length >= 1e-7f ? V * (1.0f / Length) : V;
}

// Makes Texture resident and writes its registers into the immediate list.
void BindBulletTexture(UTexture* Texture)
{
    FTexItem* Item = Texture ? UploadTexture(Texture->GetRenderInterface(), 0, 0, 0) : nullptr;
    SetTextureRegs(Item, 0, 0, 0, dmaPtr, 0, TEXREGS_Immediate);
}

// The helper program resident and its environment for world-space points.
void StartHelperTriangles(FPSX2RenderInterface& RI)
{
    FlushDMA(1, 0);
    RI.UseVU1Program(VU1_PROGRAM_HELPER);
    rendererUploadEnv2(FMatrix::Identity, 0);
}

// A ribbon from Start to End, Across half-widths W1 and W2 wide.
void DrawRibbon(const FVector& Start, const FVector& End, const FVector& Across, FLOAT W1, FLOAT W2,
                const FColor& C1, const FColor& C2)
{
    const FVector Ap = Start + Across * W1, Am = Start - Across * W1;
    const FVector Bp = End + Across * W2, Bm = End - Across * W2;
    rendererGouraudTexturedTriangle(&Ap.X, &Am.X, &Bp.X, C1, C1, C2, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    rendererGouraudTexturedTriangle(&Am.X, &Bp.X, &Bm.X, C1, C2, C2, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

// Within 0.2 of the eye across and not 0.2 in front of it.
bool AtTheEye(const FVector& P)
{
    return std::fabs(P.X) < 0.2f && std::fabs(P.Y) < 0.2f && P.Z < 0.2f;
}
} // namespace

void FPSX2RenderInterface::AddBulletHole(BulletHoleStruc* Hole)
{
    BulletHoles[BulletHoleNext] = *Hole;
    BulletHoleNext = BulletHoleNext + 1 == BULLET_HOLE_SLOTS ? 0 : BulletHoleNext + 1;
    if (BulletHoleCount < BULLET_HOLE_SLOTS)
        BulletHoleCount++;
}

void FPSX2RenderInterface::RenderBulletHoles()
{
    FlushDMA(0, 2);
    DmaAddAD(GS_REG_ALPHA_1, 0x44);
    DmaAddAD(GS_REG_TEST_1, 0x50002);
    BindBulletTexture(HeatReferenceTexture);
    StartHelperTriangles(*this);
    for (INT i = 0; i < BulletHoleCount; i++)
    {
        const BulletHoleStruc& Hole = BulletHoles[i];
        SetMaterial(Hole.Material, nullptr, nullptr);
        SetTextureRegs(SavedTextureInfo[0], 0, 0x1000, 0, dmaPtr, 0, TEXREGS_Immediate);
        FlushDMA(1, 0);
        // A square a tenth of a unit behind the surface, its sides along the
        // surface with world up (or world y for floors and ceilings).
        const FVector C = Hole.Location - Hole.Normal * 0.1f;
        const FVector Up = std::fabs(Hole.Normal.Z) < 0.99f ? FVector(0, 0, 1) : FVector(0, 1, 0);
        const FVector R = NormalisedIfLong(Hole.Normal ^ Up);
        const FVector S = R ^ Hole.Normal;
        const FLOAT s = Hole.Size;
        const FVector A = C + (-R - S) * s, B = C + (R - S) * s, D = C + (-R + S) * s, E = C + (R + S) * s;
        const INT Colour[4] = {0, 0, 0, Hole.Alpha / 2};
        rendererTexturedTriangle(&A.X, &B.X, &D.X, Colour, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        rendererTexturedTriangle(&B.X, &D.X, &E.X, Colour, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    }
}

void FPSX2RenderInterface::StartRenderBulletTracer()
{
    StartHelperTriangles(*this);
}

void FPSX2RenderInterface::RenderBulletTracerLine(const FVector& Start, const FVector& End, const FColor& StartColour,
                                                  const FColor& EndColour)
{
    const FVector P1 = SavedWorldToCamera.TransformFVector(Start);
    const FVector P2 = SavedWorldToCamera.TransformFVector(End);
    if (AtTheEye(P1) || AtTheEye(P2))
        return;
    const FColor C1(StartColour.R, StartColour.G, StartColour.B, 0x80);
    const FColor C2(EndColour.R, EndColour.G, EndColour.B, 0x80);
    const FVector D = NormalisedIfLong(End - Start);
    const FVector Up = std::fabs(D.Z) <= 0.9999f ? FVector(0, 0, 1) : FVector(0, 1, 0);
    const FVector R = NormalisedIfLong(D ^ Up);
    const FVector S = D ^ R;
    // Half-widths in proportion to the depth: the same width on screen.
    const FLOAT W1 = 0.003f * P1.Z, W2 = 0.003f * P2.Z;
    BindBulletTexture(BulletTraceTexture);
    FlushDMA(0, 2);
    DmaAddAD(GS_REG_TEST_1, 0x50002);
    DmaAddAD(GS_REG_ALPHA_1, 0x44);
    FlushDMA(1, 0);
    DrawRibbon(Start, End, R, W1, W2, C1, C2);
    DrawRibbon(Start, End, S, W1, W2, C1, C2);
}
