#include "render/util/FCanvasUtil.h"

#include <cmath>

#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/util/FSolidColorTexture.h"

INT GOrthoTiles = 0;

namespace
{
// GS primitive coordinates: 12.4 fixed point with the screen's origin at
// 1792 in both axes.
constexpr FLOAT ScreenOrigin = 28672.0f;

// PRIM: sprite / triangle textured, line untextured; Gouraud, alpha
// blending, UV coordinates.
constexpr QWORD PrimSprites = 0x15E;
constexpr QWORD PrimTriangles = 0x15B;
constexpr QWORD PrimLines = 0x149;

constexpr QWORD RegRgbaq = 0x01;
constexpr QWORD RegUv = 0x03;
constexpr QWORD RegXyzf2 = 0x04;
constexpr QWORD RegTex1 = 0x14;
constexpr QWORD RegPrim = 0x00;
constexpr QWORD QOne = 0x3F800000; // 1.0f

// A value into its 16-bit field: truncated toward zero and held within
// 0..65535 (out of range it would spill into the next field), as the core's
// saturating appTrunc followed by the clamp gives it; NaN gives 0.
inline QWORD Field16(FLOAT Value)
{
    if (!(Value > 0.0f))
        return 0;
    if (Value >= 65535.0f)
        return 0xFFFF;
    return (QWORD)(INT)Value;
}

// Each channel of a textured primitive's colour is halved (the GS takes 128
// as full intensity), the remainder dropped: min(255, trunc(255 x (c / 255 x
// 0.5))) in single precision is c / 2 for every byte.
inline FColor HalveColor(FColor C) { return FColor(C.R >> 1, C.G >> 1, C.B >> 1, C.A >> 1); }

void CanvasViewSize(const UViewport* Viewport, FLOAT& W, FLOAT& H)
{
    W = Viewport && Viewport->SizeX > 0 ? (FLOAT)Viewport->SizeX : 1.0f;
    H = Viewport && Viewport->SizeY > 0 ? (FLOAT)Viewport->SizeY : 1.0f;
}

// The stretch of the canvas of the client's first viewport; 1 without one.
void ClientCanvasStretch(FLOAT& X, FLOAT& Y)
{
    X = Y = 1.0f;
    UClient* Client = g_pEngine ? g_pEngine->Client : nullptr;
    UViewport* First = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    if (First && First->Canvas)
    {
        X = First->Canvas->StretchX;
        Y = First->Canvas->StretchY;
    }
}

void MaterialTexels(UMaterial* Material, INT& USize, INT& VSize)
{
    USize = Material ? Material->MaterialUSize() : 1;
    VSize = Material ? Material->MaterialVSize() : 1;
}

// (X, Y) turned by Angle about (CX, CY); Y grows downward, so positive
// angles turn clockwise on the screen.
void Turn(FLOAT& X, FLOAT& Y, FLOAT CX, FLOAT CY, FLOAT Cos, FLOAT Sin)
{
    const FLOAT DX = X - CX, DY = Y - CY;
    X = CX + Cos * DX - Sin * DY;
    Y = CY + Sin * DX + Cos * DY;
}

// The line materials: a proxy over the white texture and the blend drawn
// with. Both go at every collection and are made again by the next line.
UProxyBitmapMaterial* LineProxyMaterial = nullptr;
UFinalBlend* LineMaterial = nullptr;

UFinalBlend* CanvasLineMaterial()
{
    static FSolidColorTexture WhiteTexture(FColor(255, 255, 255, 255));
    if (!LineProxyMaterial)
    {
        LineProxyMaterial = ConstructObject<UProxyBitmapMaterial>(UProxyBitmapMaterial::StaticClass());
        KeepUntilCollected((UObject**)&LineProxyMaterial);
        LineProxyMaterial->bRunTime = 1;
        LineProxyMaterial->SetTextureInterface(&WhiteTexture);
    }
    if (!LineMaterial)
    {
        LineMaterial = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
        KeepUntilCollected((UObject**)&LineMaterial);
        LineMaterial->bRunTime = 1;
        LineMaterial->Material = LineProxyMaterial;
        LineMaterial->FrameBufferBlending = 2;
    }
    return LineMaterial;
}
} // namespace

FCanvasUtil::FCanvasUtil(UViewport* Viewport, FRenderInterface* RI, INT SizeX, INT SizeY)
{
    appMemset(Packet, 0, sizeof(Packet));
    Packet[3] = 0xE; // one A+D descriptor
    Packet[4] = 0; // TEX1_1: nearest texels, no mipmapping
    Packet[5] = RegTex1;
    Packet[7] = RegPrim;
    ReInit(Viewport, RI, SizeX, SizeY);
}

void FCanvasUtil::ReInit(UViewport* Viewport, FRenderInterface* RI, INT, INT)
{
    RenderInterface = RI;
    PrimitiveType = PT_LineList;
    LastMaterial = nullptr;
    CurrentMaterial = nullptr;
    NumVertices = 0;
    PixelToClip = PixelToClipOf(Viewport);
    ClipToPixel = PixelToClip.Inverse();
}

FMatrix FCanvasUtil::PixelToClipOf(const UViewport* Viewport)
{
    FLOAT W, H;
    CanvasViewSize(Viewport, W, H);
    // Translation by (-W/2 - 0.5, -H/2 - 0.5, 1), then scale (2/W, -2/H, 1).
    return FMatrix(FPlane(2.0f / W, 0, 0, 0), FPlane(0, -2.0f / H, 0, 0), FPlane(0, 0, 1, 0),
                   FPlane((-W / 2.0f - 0.5f) * (2.0f / W), (-H / 2.0f - 0.5f) * (-2.0f / H), 1, 1));
}

INT FCanvasUtil::GetComponents(FVertexComponent* Components)
{
    Components[0] = {0, 0}; // position
    Components[1] = {4, 2}; // packed diffuse colour
    Components[2] = {2, 4}; // first texture coordinate
    return 3;
}

void FCanvasUtil::SwitchBatch(EPrimitiveType Type, UMaterial* Material)
{
    if (PrimitiveType != Type || CurrentMaterial != Material)
    {
        Flush();
        PrimitiveType = Type;
        CurrentMaterial = Material;
    }
}

void FCanvasUtil::AddVertex(FLOAT X, FLOAT Y, FLOAT U, FLOAT V, FColor Color)
{
    QWORD* Q = &Packet[2 * (4 + 3 * NumVertices)];
    Q[0] = (QWORD)Color.R | (QWORD)Color.G << 8 | (QWORD)Color.B << 16 | (QWORD)Color.A << 24 | QOne << 32;
    Q[1] = RegRgbaq;
    Q[2] = Field16(U * 16.0f) | Field16(V * 16.0f) << 16;
    Q[3] = RegUv;
    Q[4] = Field16(ScreenOrigin + 16.0f * X) | Field16(ScreenOrigin + 16.0f * Y) << 16 | 0xFFFFFFFFull << 32;
    Q[5] = RegXyzf2;
    NumVertices++;
}

void FCanvasUtil::DrawTile(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT,
                           UMaterial* Material, FColor Color)
{
    const FColor C = HalveColor(Color);
    SwitchBatch(PT_SpriteList, Material);
    AddVertex(X1, Y1, U1, V1, C);
    AddVertex(X2, Y2, U2, V2, C);
    if (NumVertices >= 126)
        Flush();
}

void FCanvasUtil::DrawTileRotated(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2,
                                  FLOAT, UMaterial* Material, FColor Color, FLOAT Angle, FLOAT ScaleX, FLOAT ScaleY)
{
    const FColor C = HalveColor(Color);
    SwitchBatch(PT_TriangleList, Material);
    // Corners: top-left, top-right, bottom-right, bottom-left.
    FLOAT X[4] = {X1, X2, X2, X1};
    FLOAT Y[4] = {Y1, Y1, Y2, Y2};
    if (Angle == 0.0f)
        for (INT i = 0; i < 4; i++)
        {
            X[i] = (FLOAT)appTrunc(X[i]);
            Y[i] = (FLOAT)appTrunc(Y[i]);
        }
    else
    {
        const FLOAT CX = X1 + 0.5f * (X2 - X1), CY = Y1 + 0.5f * (Y2 - Y1);
        const FLOAT Cos = std::cos(Angle), Sin = std::sin(Angle);
        for (INT i = 0; i < 4; i++)
        {
            Turn(X[i], Y[i], CX, CY, Cos, Sin);
            X[i] *= ScaleX;
            Y[i] *= ScaleY;
        }
    }
    const FLOAT U[4] = {U1, U2, U2, U1};
    const FLOAT V[4] = {V1, V1, V2, V2};
    for (INT i : {0, 1, 2, 0, 2, 3})
        AddVertex(X[i], Y[i], U[i], V[i], C);
    if (NumVertices >= 122)
        Flush();
}

void FCanvasUtil::DrawQuad(FLOAT X0, FLOAT Y0, FLOAT U0, FLOAT V0, FColor C0, FLOAT X1, FLOAT Y1, FLOAT U1, FLOAT V1,
                           FColor C1, FLOAT X2, FLOAT Y2, FLOAT U2, FLOAT V2, FColor C2, FLOAT X3, FLOAT Y3, FLOAT U3,
                           FLOAT V3, FColor C3, FLOAT, UMaterial* Material, FLOAT Angle)
{
    const FColor C[4] = {HalveColor(C0), HalveColor(C1), HalveColor(C2), HalveColor(C3)};
    SwitchBatch(PT_TriangleList, Material);
    INT USize, VSize;
    MaterialTexels(Material, USize, VSize);
    FLOAT X[4] = {X0, X1, X2, X3};
    FLOAT Y[4] = {Y0, Y1, Y2, Y3};
    if (Angle != 0.0f)
    {
        const FLOAT CX = (X0 + X1 + X2 + X3) / 4.0f, CY = (Y0 + Y1 + Y2 + Y3) / 4.0f;
        const FLOAT Cos = std::cos(Angle), Sin = std::sin(Angle);
        FLOAT StretchX, StretchY;
        ClientCanvasStretch(StretchX, StretchY);
        for (INT i = 0; i < 4; i++)
        {
            Turn(X[i], Y[i], CX, CY, Cos, Sin);
            X[i] *= StretchX;
            Y[i] *= StretchY;
        }
    }
    // The high-U side loses a texel: corners 1 and 2, or 0 and 3 mirrored.
    const FLOAT U[4] = {U0, U1, U2, U3};
    const FLOAT V[4] = {V0, V1, V2, V3};
    const UBOOL Mirrored = U0 > U1;
    FLOAT TexU[4], TexV[4];
    for (INT i = 0; i < 4; i++)
    {
        const UBOOL HighSide = Mirrored ? (i == 0 || i == 3) : (i == 1 || i == 2);
        TexU[i] = U[i] * (FLOAT)USize - (HighSide ? 1.0f : 0.0f);
        if (TexU[i] < 0.0f)
            TexU[i] = 0.0f;
        TexV[i] = V[i] * (FLOAT)VSize;
    }
    for (INT i : {0, 1, 2, 0, 2, 3})
        AddVertex(X[i], Y[i], TexU[i], TexV[i], C[i]);
    if (NumVertices >= 122)
        Flush();
}

void FCanvasUtil::DrawLine(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FColor Color)
{
    SwitchBatch(PT_LineList, CanvasLineMaterial());
    AddVertex(X1, Y1, 0.0f, 0.0f, Color);
    AddVertex(X2, Y2, 0.0f, 0.0f, Color);
    if (NumVertices >= 126)
        Flush();
}

void FCanvasUtil::Flush()
{
    if (!NumVertices)
        return;
    RenderInterface->SetDynamicStream((EVertexShader)0, this);
    if (CurrentMaterial != LastMaterial || !CurrentMaterial)
    {
        RenderInterface->SetMaterial(CurrentMaterial, nullptr, nullptr);
        LastMaterial = CurrentMaterial;
    }
    INT USize, VSize;
    MaterialTexels(CurrentMaterial, USize, VSize);
    GOrthoTiles = 1;
    const QWORD Data = 3 * (QWORD)NumVertices + 3;
    Packet[0] = Data | 1ull << 28; // cnt
    Packet[1] = (0x51000000ull + Data) << 32; // NOP, DIRECT
    Packet[2] = (Data - 1) | 1ull << 15 | 1ull << 60; // NLOOP, EOP, NREG 1
    Packet[6] = PrimitiveType == PT_SpriteList ? PrimSprites : PrimitiveType == PT_TriangleList ? PrimTriangles
                                                                                                  : PrimLines;
    RenderInterface->DrawPrimitiveOrtho(PrimitiveType, 0, (INT)Data + 1, 0, 0, USize, VSize);
    GOrthoTiles = 0;
    NumVertices = 0;
}
