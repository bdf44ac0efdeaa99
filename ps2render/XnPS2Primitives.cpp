#include "ps2render/XnPS2Primitives.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "console/Gs.h"
#include "core/FOutputDevice.h"
#include "core/XnColor.h"
#include "core/XnCoords.h"
#include "core/XnMem.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2Material.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/XnVU1Env.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "render/lighting/FDynamicLight.h"
#include "render/XnRenderInterface.h"

INT HideFans = 0, HideTiles = 0, HideParticles = 0;

namespace
{
/*-----------------------------------------------------------------------------
	The helper program's packets.
-----------------------------------------------------------------------------*/

alignas(16) BYTE PacketBuffer[HELPER_PACKET_QWORDS * 16];
BYTE* const dma_ptr_start = PacketBuffer;
BYTE* dma_ptr = PacketBuffer;
BYTE* tag_start = PacketBuffer;

constexpr DWORD VifStcycl11 = 0x01000101;
constexpr DWORD VifUnpackV4_32 = 0x6C0B0000; // 11 qwords to address 0
constexpr DWORD VifFlush = 0x11000000;
constexpr DWORD VifMscalf = 0x15000000;

void PutWords(DWORD A, DWORD B, DWORD C, DWORD D)
{
    const DWORD W[4] = {A, B, C, D};
    std::memcpy(dma_ptr, W, 16);
    dma_ptr += 16;
}

DWORD FloatBits(FLOAT F)
{
    DWORD B;
    std::memcpy(&B, &F, 4);
    return B;
}

void PutFloats(FLOAT A, FLOAT B, FLOAT C, FLOAT D)
{
    PutWords(FloatBits(A), FloatBits(B), FloatBits(C), FloatBits(D));
}

void BeginHelperPacket()
{
    dma_ptr = dma_ptr_start;
    tag_start = dma_ptr;
    PutQword(dma_ptr, DmaTag(DMATAG_CNT, 0), 0);
    dma_ptr += 16;
    PutWords(VIFCODE_NOP, VIFCODE_NOP, VifStcycl11, VifUnpackV4_32);
}

// Closes the packet with its program call, hands it to the frame's chain and
// rewinds the buffer.
void EndHelperPacket(DWORD Entry)
{
    PutWords(VIFCODE_NOP, VIFCODE_NOP, VifFlush, VifMscalf + Entry);
    const DWORD Qwc = (DWORD)((dma_ptr - tag_start) / 16 - 1);
    PutQword(tag_start, DmaTag(DMATAG_CNT, Qwc), 0);
    CurrentDeferredRenderer().AddUniqueData(dma_ptr_start, (INT)(dma_ptr - dma_ptr_start), 0);
    dma_ptr = dma_ptr_start;
}

void PutRows(const FMatrix& M)
{
    for (const auto& Row : M.M)
        PutFloats(Row[0], Row[1], Row[2], Row[3]);
}

// The two GIF tags of a triangle packet: the helper's own triangle and the
// fan template it emits clipped polygons with.
void PutTriangleTags()
{
    constexpr QWORD Eop = (QWORD)1 << 15, Pre = (QWORD)1 << 46;
    PutQword(dma_ptr, 1 | Eop | Pre | (QWORD)0x5B << 47 | (QWORD)9 << 60, 0x0000000521521521ull);
    dma_ptr += 16;
    PutQword(dma_ptr, Eop | Pre | (QWORD)0x5D << 47 | (QWORD)3 << 60, 0x521);
    dma_ptr += 16;
}

void PutTriangleVertex(const FLOAT* P, const INT* Colour, FLOAT U, FLOAT V)
{
    PutWords((DWORD)Colour[0], (DWORD)Colour[1], (DWORD)Colour[2], (DWORD)Colour[3]);
    PutFloats(P[0], P[1], P[2], 1.0f);
    PutFloats(U, V, 1.0f, 0.0f);
}

/*-----------------------------------------------------------------------------
	DrawPrimitive.
-----------------------------------------------------------------------------*/

enum : DWORD
{
    PRIM_LIST = 0x7B, // triangle, Gouraud, textured, fogged, blended, STQ
    PRIM_FAN = 0x7D,
    PRIM_LINE = 0x79,
};

// Where the parts of a vertex lie in the first stream.
struct FStreamView
{
    const BYTE* Data = nullptr;
    INT Stride = 0, Count = 0;
    INT Position = -1, Colour = -1, TexCoord = -1;
};

// The byte size of a component type.
INT ComponentBytes(INT Type)
{
    return Type <= 1 ? 16 : Type == 2 ? 8 : 4;
}

FStreamView ReadLayout(FVertexStream* Stream)
{
    FStreamView View;
    FVertexComponent Components[64];
    const INT Num = std::clamp(Stream->GetComponents(Components), 0, 64);
    View.Stride = Stream->GetStride();
    INT Offset = 0;
    for (INT i = 0; i < Num; i++)
    {
        const INT Bytes = ComponentBytes(Components[i].Type);
        auto Fits = [&](INT Need) { return Offset + Need <= View.Stride; };
        switch (Components[i].Function)
        {
        case 0:
            if (View.Position < 0 && Fits(12))
                View.Position = Offset;
            break;
        case 2:
        case 3:
            if (Fits(4))
                View.Colour = Offset;
            break;
        case 4:
            if (Fits(8))
                View.TexCoord = Offset;
            break;
        default: break;
        }
        Offset += Bytes;
    }
    if (View.Stride > 0)
        View.Count = Stream->GetSize() / View.Stride;
    return View;
}

// A float to an int as a cast does, kept inside the int range (a vertex near
// the camera plane has no finite screen position; a NaN counts as the least).
INT SaturatedInt(double F)
{
    // The truncating conversion answers INT_MIN for a NaN and for anything
    // below the range; only the top needs clamping.
    return _mm_cvttsd_si32(_mm_set_sd(2147483647.0 < F ? 2147483647.0 : F));
}

struct FPrimVertex
{
    FVector Local;
    FColor Colour;
    bool Valid, Flagged;
    FLOAT Depth; // camera-space z
    FLOAT Q;
    QWORD St;   // the ST register's value
    QWORD Xyz;  // the XYZF register's value but the fog
    FLOAT U, V; // scaled texture coordinates for the helper
};

// The low word of RGBAQ for a colour: R, G, B, A from the low byte up (a
// colour lies in memory as B, G, R, A).
DWORD Rgba(const FColor& C)
{
    DWORD Bgra;
    std::memcpy(&Bgra, &C, 4);
    return __builtin_bswap32(Bgra) >> 8 | (Bgra & 0xFF000000);
}

FLOAT FloatAt(const BYTE* P)
{
    FLOAT F;
    std::memcpy(&F, P, 4);
    return F;
}

// Where the call's vertices come from and how they project: the stream's
// layout, the indices and the call's matrices and screen constants, all
// held by value. A copy in a local is then known not to change under the
// stores into the immediate buffer, so the direct list path keeps it at hand
// instead of reading it again for every vertex.
struct FVertexSource
{
    FStreamView View;
    const BYTE* Indices;
    INT IndexSize, IndexCount, First;
    FMatrix LocalToCamera, LocalToTexture, TextureMatrix;
    FLOAT ProjectionScale, HalfPlusX, HalfPlusY, UScale, VScale;
    double ScaleZ;
    INT OffsetX, OffsetY;

    // The stream's vertex for vertex i of the call; -1 when the index or
    // the vertex lies outside its buffer.
    INT Source(INT i) const
    {
        INT Index = First + i;
        if (Indices)
        {
            if (Index < 0 || Index >= IndexCount)
                return -1;
            if (IndexSize == 4)
            {
                DWORD I;
                std::memcpy(&I, Indices + (size_t)Index * 4, 4);
                Index = (INT)I;
            }
            else
            {
                _WORD I;
                std::memcpy(&I, Indices + (size_t)Index * 2, 2);
                Index = I;
            }
        }
        return Index >= 0 && Index < View.Count ? Index : -1;
    }
    // The stream vertices of list triangle p; false when one lies outside.
    bool TriangleSources(INT p, INT (&Index)[3]) const
    {
        for (INT k = 0; k < 3; k++)
            Index[k] = Source(3 * p + k);
        return Index[0] >= 0 && Index[1] >= 0 && Index[2] >= 0;
    }

    const BYTE* VertexData(INT Index) const { return View.Data + (size_t)Index * View.Stride; }
    // The vertex's colour: (128, 128, 128, 128) without a colour component.
    FColor Colour(INT Index) const
    {
        FColor C(128, 128, 128, 128);
        if (View.Colour >= 0)
            std::memcpy(&C, VertexData(Index) + View.Colour, 4);
        return C;
    }

    // The stream's vertex Index projected into Out, all but its colour.
    // Inlined into its callers: the direct list path keeps only what it
    // writes. Out is stored last (its float stores could alias what is
    // read here).
    __attribute__((always_inline)) void Project(INT Index, FPrimVertex& Out) const
    {
        const BYTE* P = VertexData(Index);
        const BYTE* Position = P + View.Position;
        const FVector Local(FloatAt(Position), FloatAt(Position + 4), FloatAt(Position + 8));

        const FVector C = LocalToCamera.TransformFVector(Local);
        const FLOAT W = 1.0f / C.Z, Scale = ProjectionScale * W;
        const FLOAT Sx = HalfPlusX + C.X * Scale, Sy = HalfPlusY + C.Y * Scale;
        // Unflagged: in front and within +-1024 (a NaN is flagged).
        const bool OnScreen = (C.Z >= 0.0f) & (std::fabs(Sx) <= 1024.0f) & (std::fabs(Sy) <= 1024.0f);
        const DWORD X = (DWORD)(OffsetX + SaturatedInt(16.0 * Sx + 0.5));
        const DWORD Y = (DWORD)(OffsetY + SaturatedInt(16.0 * Sy + 0.5));
        const SQWORD Z = (SQWORD)SaturatedInt(ScaleZ * W - 32768.0 + 0.5) + 32768;

        FLOAT Tu, Tv, Tq = 1.0f;
        if (View.TexCoord >= 0)
        {
            const BYTE* UV = P + View.TexCoord;
            const FPlane R = TextureMatrix.TransformFPlane(FPlane(FloatAt(UV), FloatAt(UV + 4), 1.0f, 0.0f));
            Tu = R.X, Tv = R.Y;
        }
        else
        {
            // Projected texturing: the transformed position's z divides.
            const FPlane R = LocalToTexture.TransformFPlane(FPlane(Local.X, Local.Y, Local.Z, 1.0f));
            Tu = R.X, Tv = R.Y, Tq = R.Z;
        }
        const FLOAT U = UScale * Tu, V = VScale * Tv;

        Out.Local = Local;
        Out.Valid = true;
        Out.Flagged = !OnScreen;
        Out.Depth = C.Z;
        Out.Q = Scale * Tq;
        Out.St = (QWORD)FloatBits(U * Scale) | (QWORD)FloatBits(V * Scale) << 32;
        Out.Xyz = (QWORD)(X & 0xFFFF) | (QWORD)(Y & 0xFFFF) << 16 |
                  (QWORD)(std::max<SQWORD>(Z, 0) >> 4 & 0xFFFFFF) << 32;
        Out.U = U;
        Out.V = V;
    }
};

// RGBAQ, ST and the position to XyzReg at P: Rgba the low word of RGBAQ,
// Fog the XYZF register's top byte.
void PutVertex(BYTE* P, const FPrimVertex& V, DWORD Rgba, QWORD Fog, DWORD XyzReg)
{
    PutQword(P, Rgba | (QWORD)FloatBits(V.Q) << 32, GS_REG_RGBAQ);
    PutQword(P + 16, V.St, GS_REG_ST);
    PutQword(P + 32, V.Xyz | Fog << 56, XyzReg);
}

// How a list's direct vertices take their RGBA, decided once a call: the
// vertex colour's channels Keep keeps, then the bits of Set (the lit colour,
// the masked alpha, or the grey of a stream without colours). Colour is the
// byte offset of the 4 bytes read for it.
struct FListRgba
{
    DWORD Keep, Set;
    INT Colour;
};

class FPrimitiveDrawer
{
public:
    FPrimitiveDrawer(FPSX2RenderInterface& InRI, const FStreamView& InView, const BYTE* InIndices, INT InIndexSize,
                     INT InIndexCount, INT InFirst)
        : RI(InRI), View(InView)
    {
        S.View = InView;
        S.Indices = InIndices;
        S.IndexSize = InIndexSize;
        S.IndexCount = InIndexCount;
        S.First = InFirst;
        S.LocalToCamera = SavedLocalToWorld * SavedWorldToCamera;
        S.LocalToTexture = SavedLocalToWorld * SavedTextureMatrix;
        S.TextureMatrix = SavedTextureMatrix;
        S.ProjectionScale = RI.ProjectionScale;
        S.HalfPlusX = RI.ViewHalfPlus[0];
        S.HalfPlusY = RI.ViewHalfPlus[1];
        S.UScale = RI.UScale;
        S.VScale = RI.VScale;
        S.ScaleZ = SCALEZ;
        const INT W = RI.TargetWidth(), H = RI.TargetHeight();
        S.OffsetX = SavedViewX * 16 + (4096 - W) * 8;
        S.OffsetY = SavedViewY * 16 + (4096 - H) * 8;
        FogScale = GetEnvFloat(VU1StaticMeshEnv, ENV_FOG_STATIC_MESH);
        FogStart = GetEnvFloat(VU1StaticMeshEnv, ENV_FOG_STATIC_MESH + 4);
        Masked = (SavedPolyFlags & PS2PF_Masked) != 0;
    }

    // Vertex i of the call, read and projected into Out; one outside the
    // buffers is invalid (and zero). The first projected vertex sets the
    // call's fog.
    void Vertex(INT i, FPrimVertex& Out)
    {
        const INT Index = S.Source(i);
        if (Index < 0)
        {
            Out = FPrimVertex{};
            return;
        }
        S.Project(Index, Out);
        Out.Colour = S.Colour(Index);
        NoteFog(Out.Depth);
    }

    BYTE FogValue() const { return (BYTE)(Fog < 0 ? 0xFF : Fog); }

    // The RGBA rule of a list's direct vertices.
    FListRgba ListRgba(bool Lit, const FColor& Light) const
    {
        const bool Coloured = View.Colour >= 0;
        FListRgba R{0, 0, Coloured ? View.Colour : View.Position};
        if (Lit)
            R.Set |= Rgba(Light) & 0xFFFFFF;
        else if (Coloured)
            R.Keep |= 0xFFFFFF;
        else
            R.Set |= 0x808080;
        if (Masked || !Coloured)
            R.Set |= 0x80000000;
        else
            R.Keep |= 0xFF000000;
        return R;
    }

    // List triangles from p on written straight to the immediate buffer
    // (RGBAQ, ST, XYZF2 a vertex) while their vertices lie in the buffers
    // and none is flagged; answers the first triangle not written. The
    // flushes come out as with FlushDMA(0, 9) before each triangle of valid
    // vertices, flagged or not: it is called before the first one and again
    // once the room it left for triangles is used up.
    INT DirectList(INT p, INT NumPrimitives, const FListRgba& Rule)
    {
        INT Index[3];
        while (p < NumPrimitives && S.TriangleSources(p, Index))
        {
            FlushDMA(0, 9);
            const INT Room = (DMA_WORK_QWORDS - 9 - DmaHalfUsed()) / 9 + 1;
            if (Fog < 0)
            {
                FPrimVertex First;
                S.Project(Index[0], First);
                NoteFog(First.Depth);
            }
            const INT End = std::min(NumPrimitives, p + Room);
            const INT Stop = DirectListRoom(p, End, Rule);
            if (Stop < End)
                return Stop;
            p = End;
        }
        return p;
    }

    // True when the helper drew since the list's PRIM (the direct path then
    // does not apply: PRIM goes out again first).
    bool HelperDrewLast() const { return HelperDrew; }

    // The vertex's qwords at the end of the immediate buffer.
    void Put(const FPrimVertex& V, DWORD XyzReg)
    {
        const DWORD C = Rgba(V.Colour);
        PutVertex(dmaPtr, V, Masked ? (C & 0xFFFFFF) | 0x80000000 : C, FogValue(), XyzReg);
        dmaPtr += 48;
    }

    // Before a direct vertex: PRIM again when the helper drew since (its
    // packets set their own primitive).
    void RestorePrim(DWORD Prim)
    {
        if (!HelperDrew)
            return;
        FlushDMA(0, 1);
        DmaAddAD(GS_REG_PRIM, Prim);
        HelperDrew = false;
    }

    // Sends triangles of the helper after one environment upload.
    void StartHelper()
    {
        FlushDMA(1, 0);
        RI.UseVU1Program(VU1_PROGRAM_HELPER);
        rendererUploadEnv2(SavedLocalToWorld, 0);
        HelperDrew = true;
    }
    void HelperTriangle(const FPrimVertex& A, const FPrimVertex& B, const FPrimVertex& C)
    {
        const INT Colour[4] = {A.Colour.R, A.Colour.G, A.Colour.B, Masked ? 0x80 : A.Colour.A / 2};
        const FLOAT P0[3] = {A.Local.X, A.Local.Y, A.Local.Z}, P1[3] = {B.Local.X, B.Local.Y, B.Local.Z},
                    P2[3] = {C.Local.X, C.Local.Y, C.Local.Z};
        rendererTexturedTriangle(P0, P1, P2, Colour, A.U, A.V, B.U, B.V, C.U, C.V);
    }

    FPSX2RenderInterface& RI;
    const FStreamView& View;

private:
    // The first projected vertex's fog is the call's.
    void NoteFog(FLOAT Depth)
    {
        if (Fog < 0)
            Fog = FogScale == 0.0f ? 0xFF : std::clamp(255 - SaturatedInt(FogScale * (Depth - FogStart)), 0, 255);
    }

    // DirectList's triangles p to End - 1, for which the buffer has room,
    // the fog being known, from a local copy of the source. Without indices
    // triangle p is valid and so is every one after it up to the stream's
    // end.
    INT DirectListRoom(INT p, INT End, const FListRgba& Rule)
    {
        const FVertexSource L = S;
        if (L.Indices)
            return DirectListTriangles(p, End, Rule, L, [&L](INT i) { return L.Source(i); });
        End = (INT)std::min<SQWORD>(End, ((SQWORD)L.View.Count - L.First) / 3);
        return DirectListTriangles(p, End, Rule, L, [&L](INT i) { return L.First + i; });
    }
    // The same, Source(i) giving vertex i of the call. Calls nothing; a
    // flagged triangle's qwords are left past the buffer's end.
    template <class FSource>
    INT DirectListTriangles(INT p, INT End, const FListRgba& Rule, const FVertexSource& L, FSource Source)
    {
        const DWORD Keep = Rule.Keep, Set = Rule.Set;
        const INT ColourAt = Rule.Colour;
        const QWORD F = FogValue();
        BYTE* Out = dmaPtr;
        for (; p < End; p++)
        {
            const INT Index[3] = {Source(3 * p), Source(3 * p + 1), Source(3 * p + 2)};
            if ((Index[0] | Index[1] | Index[2]) < 0)
                break;
            bool Flagged = false;
            for (INT k = 0; k < 3; k++)
            {
                FPrimVertex V;
                L.Project(Index[k], V);
                Flagged |= V.Flagged;
                FColor Colour;
                std::memcpy(&Colour, L.VertexData(Index[k]) + ColourAt, 4);
                PutVertex(Out + 48 * k, V, (Rgba(Colour) & Keep) | Set, F, GS_REG_XYZF2);
            }
            if (Flagged)
                break;
            Out += 144;
        }
        dmaPtr = Out;
        return p;
    }

    FVertexSource S;
    FLOAT FogScale, FogStart;
    INT Fog = -1;
    bool Masked;
    bool HelperDrew = false;
};

void DrawFan(FPrimitiveDrawer& D, INT NumPrimitives)
{
    DmaAddAD(GS_REG_PRIM, PRIM_FAN);
    // A vertex whose triangle uses a flagged vertex (the first, the previous
    // or itself) joins the queue without drawing.
    bool FirstFlagged = false, PrevFlagged = false;
    for (INT i = 0; i < NumPrimitives + 2; i++)
    {
        FPrimVertex V;
        D.Vertex(i, V);
        const bool Flagged = V.Flagged || !V.Valid;
        if (i == 0)
            FirstFlagged = Flagged;
        FlushDMA(0, 3);
        D.Put(V, FirstFlagged || PrevFlagged || Flagged ? GS_REG_XYZF3 : GS_REG_XYZF2);
        PrevFlagged = Flagged;
    }
}

// The lit colour of a list: half the ambient plus each light's colour, 128
// times for a directional light, 32 for others; kept within 0..255.
FColor ListLight(const FPSX2RenderInterface& RI)
{
    FLOAT Sum[3] = {RI.AmbientColor.R / 2.0f, RI.AmbientColor.G / 2.0f, RI.AmbientColor.B / 2.0f};
    for (const FDynamicLight* L : RI.Lights)
        if (L)
        {
            const FLOAT K = L->Effect() == 20 ? 128.0f : 32.0f;
            Sum[0] += K * L->Color.X;
            Sum[1] += K * L->Color.Y;
            Sum[2] += K * L->Color.Z;
        }
    auto Channel = [](FLOAT F) { return (BYTE)std::clamp(SaturatedInt(F), 0, 255); };
    return FColor(Channel(Sum[0]), Channel(Sum[1]), Channel(Sum[2]));
}

void DrawList(FPrimitiveDrawer& D, INT NumPrimitives)
{
    DmaAddAD(GS_REG_PRIM, PRIM_LIST);
    const bool Lit = D.RI.LightingEnabled != 0;
    const FColor Light = Lit ? ListLight(D.RI) : FColor();
    const FListRgba Rule = D.ListRgba(Lit, Light);
    for (INT p = 0; p < NumPrimitives; p++)
    {
        // Triangles of valid, unflagged vertices go straight out, a run at a
        // time; the others (and those after the helper drew) take the path
        // below, which also sets the fog from a valid vertex of a dropped
        // triangle.
        if (!D.HelperDrewLast() && (p = D.DirectList(p, NumPrimitives, Rule)) == NumPrimitives)
            break;
        FPrimVertex V[3];
        bool Valid = true, Flagged = false;
        for (INT k = 0; k < 3; k++)
        {
            D.Vertex(3 * p + k, V[k]);
            Valid &= V[k].Valid;
            Flagged |= V[k].Flagged;
            if (Lit)
                V[k].Colour = FColor(Light.R, Light.G, Light.B, V[k].Colour.A);
        }
        if (!Valid)
            continue;
        if (!Flagged)
        {
            D.RestorePrim(PRIM_LIST);
            FlushDMA(0, 9);
            for (const FPrimVertex& Each : V)
                D.Put(Each, GS_REG_XYZF2);
            continue;
        }
        D.StartHelper();
        D.HelperTriangle(V[0], V[1], V[2]);
    }
}

void DrawParticles(FPrimitiveDrawer& D, bool Lines, INT NumPrimitives, INT Style)
{
    if (D.View.Colour < 0)
        appErrorf("no color in particle");
    if (Style < 0 || Style > 6)
        Style = 0;
    static const QWORD Alphas[7] = {0x00, 0x44, 0x00, 0x68 | (QWORD)0x40 << 32, 0x44, 0x62 | (QWORD)0x40 << 32,
                                    0x68 | (QWORD)0x80 << 32};
    const bool Fades = Style == 3 || Style == 5 || Style == 6;
    const FPSX2RenderInterface& RI = D.RI;
    const _WORD* Override = RI.RenderTargetOverride;
    const QWORD ZBase = Override[0] ? Override[4] : RI.DepthBase;
    const QWORD ZPsm = Override[0] ? Override[5] : RI.DepthPsm;
    const DWORD Prim = Lines ? PRIM_LINE : PRIM_LIST;
    DmaAddAD(GS_REG_ALPHA_1, Alphas[Style]);
    DmaAddAD(GS_REG_ZBUF_1, ZBase | (ZPsm & 0xF) << 24 | (QWORD)1 << 32);
    DmaAddAD(GS_REG_PRIM, Prim);

    const INT Per = Lines ? 2 : 6;
    for (INT p = 0; p < NumPrimitives; p++)
    {
        FPrimVertex V[6];
        bool Valid = true, Flagged = false;
        for (INT k = 0; k < Per; k++)
        {
            D.Vertex(Per * p + k, V[k]);
            Valid &= V[k].Valid;
            Flagged |= V[k].Flagged;
        }
        if (!Valid || (Flagged && Lines))
            continue;
        const BYTE F = D.FogValue();
        if (Fades && F != 0xFF)
            for (INT k = 0; k < Per; k++)
            {
                FColor& C = V[k].Colour;
                C = FColor((BYTE)(C.R * F / 255), (BYTE)(C.G * F / 255), (BYTE)(C.B * F / 255), (BYTE)(C.A * F / 255));
            }
        if (!Flagged)
        {
            D.RestorePrim(Prim);
            for (INT k = 0; k < Per; k++)
            {
                FlushDMA(0, 3);
                D.Put(V[k], GS_REG_XYZF2);
            }
            continue;
        }
        D.StartHelper();
        D.HelperTriangle(V[0], V[1], V[2]);
        D.HelperTriangle(V[3], V[4], V[5]);
    }
    // The blend and depth registers changed under the register cache.
    ClearTextureRegsCache();
}
} // namespace

void rendererUploadEnv2(const FMatrix& LocalToWorld, INT Flags)
{
    const FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const FLOAT S = RI.ProjectionScale;
    BeginHelperPacket();
    PutRows(LocalToWorld * SavedWorldToCamera * SavedCameraToScreen);
    PutFloats(16.0f * S, 16.0f * S, Flags ? -SCALEZ / 16.0f : SCALEZ / 16.0f, 1.0f);
    PutFloats(16.0f * ((SavedViewW + 1.000001f) / 2.0f + (FLOAT)((4096 - RI.Width) / 2) + (FLOAT)SavedViewX),
              16.0f * ((SavedViewH + 1.000001f) / 2.0f + (FLOAT)((4096 - RI.Height) / 2) + (FLOAT)SavedViewY),
              Flags ? 65535.0f : 0.0f, 0.0f);
    PutRows(SavedCameraToScreen.Inverse());
    PutFloats(S, S, S, 0.0f);
    EndHelperPacket(HELPER_ENTRY_ENV);
}

void rendererTexturedTriangle(const FLOAT* P0, const FLOAT* P1, const FLOAT* P2, const INT* Colour, FLOAT U0,
                              FLOAT V0, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2)
{
    BeginHelperPacket();
    PutTriangleTags();
    PutTriangleVertex(P0, Colour, U0, V0);
    PutTriangleVertex(P1, Colour, U1, V1);
    PutTriangleVertex(P2, Colour, U2, V2);
    EndHelperPacket(HELPER_ENTRY_TRIANGLE);
}

void rendererGouraudTexturedTriangle(const FLOAT* P0, const FLOAT* P1, const FLOAT* P2, const FColor& C0,
                                     const FColor& C1, const FColor& C2, FLOAT U0, FLOAT V0, FLOAT U1, FLOAT V1,
                                     FLOAT U2, FLOAT V2)
{
    auto Half = [](const FColor& C, INT* Out) {
        Out[0] = C.R / 2, Out[1] = C.G / 2, Out[2] = C.B / 2, Out[3] = C.A / 2;
    };
    INT H0[4], H1[4], H2[4];
    Half(C0, H0);
    Half(C1, H1);
    Half(C2, H2);
    BeginHelperPacket();
    PutTriangleTags();
    PutTriangleVertex(P0, H0, U0, V0);
    PutTriangleVertex(P1, H1, U1, V1);
    PutTriangleVertex(P2, H2, U2, V2);
    EndHelperPacket(HELPER_ENTRY_TRIANGLE);
}

void FPSX2RenderInterface::DrawPrimitive(EPrimitiveType Type, INT FirstIndex, INT NumPrimitives, INT MinIndex, INT)
{
    if (Type == 1 || Type < 0 || Type > 4 || (Type == 2 && HideFans) || (Type == 0 && HideTiles) ||
        ((Type == 3 || Type == 4) && HideParticles))
        return;
    FVertexStream* Stream = SavedVertexStreams[0];
    if (!Stream || NumPrimitives <= 0)
        return;
    FStreamView View = ReadLayout(Stream);
    if (View.Position < 0 || View.Count <= 0)
        return;

    // The stream's own data, or a copy for the call; copies are scratch
    // memory, released on return.
    FMemStackMark Mark(GMem);
    void* Raw = nullptr;
    Stream->GetRawStreamData(&Raw, 0);
    if (!Raw)
    {
        Raw = New<BYTE>(GMem, std::max(Stream->GetSize(), 1));
        Stream->GetStreamData(Raw);
    }
    View.Data = (const BYTE*)Raw;
    // The indices, counted in entries (the buffer's size is in bytes).
    BYTE* Indices = nullptr;
    INT IndexSize = 0, IndexCount = 0;
    if (SavedIndexBuffer)
    {
        IndexSize = SavedIndexBuffer->GetIndexSize() == 4 ? 4 : 2;
        const INT Bytes = SavedIndexBuffer->GetSize();
        IndexCount = Bytes / IndexSize;
        Indices = New<BYTE>(GMem, std::max(Bytes, 1));
        if (Bytes > 0)
            SavedIndexBuffer->GetContents(Indices);
    }

    // A layout change since SetMaterial freed the slot: resident again.
    if (!SavedTextureInfo[0] && SavedMaterial)
        SetMaterial(SavedMaterial, nullptr, nullptr);
    SetTextureRegs(SavedTextureInfo[0], 0, (INT)SavedPolyFlags, 0, dmaPtr, (SavedPolyFlags & PS2PF_ColourMasked) != 0,
                   TEXREGS_Immediate);

    FPrimitiveDrawer Drawer(*this, View, Indices, IndexSize, IndexCount, FirstIndex);
    if (Type == 2)
        DrawFan(Drawer, NumPrimitives);
    else if (Type == 0)
        DrawList(Drawer, NumPrimitives);
    else
        DrawParticles(Drawer, Type == 4, NumPrimitives, MinIndex);
    Mark.Pop();
}
