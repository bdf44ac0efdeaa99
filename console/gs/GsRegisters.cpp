#include "console/gs/GsRegisters.h"

#include "console/gs/GsMemory.h"
#include "console/gs/GsRaster.h"
#include "console/gs/GsWorkers.h"
#include "console/KeptState.h"

#include <algorithm>
#include <array>
#include <emmintrin.h>
#include <cstring>

namespace
{
using GsBits::Field;

// The GS keeps its state across the program's restart in place.
XN_KEPT QWORD GRegs[GS_REG_COUNT];
XN_KEPT FGsVertex GQueue[3];
XN_KEPT INT GQueued;
XN_KEPT DWORD GClut[512];
// The CLUT buffer's loads and resets so far.
XN_KEPT QWORD GClutLoads;
XN_KEPT DWORD GCbp0, GCbp1;
XN_KEPT FGsTransfer GTransfer = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0, false};
// With workers drawing: the pages the transfer started reads or writes, and
// the queue's position when the queued drawing last left them; or the
// bytes of data the queue still takes for it.
FGsPages GTransferPages;
QWORD GTransferClear = ~0ull;
size_t GTransferQueued;

// What a write to each address does.
enum ERegKind : BYTE
{
    KIND_NONE,   // no register: ignored
    // Stored, nothing more:
    KIND_STATE,  // drawing state
    KIND_VERTEX, // vertex values (colour, texture coordinates, fog)
    KIND_OTHER,  // transfer set-up, SIGNAL, FINISH, LABEL
    // Stored and acted on:
    KIND_XYZ,
    KIND_PRIM,
    KIND_TEX0,
    KIND_TEX2,
    KIND_TRXDIR,
    KIND_HWREG,
};

constexpr std::array<BYTE, 256> MakeKinds()
{
    std::array<BYTE, 256> K{};
    auto Range = [&K](DWORD First, DWORD Last, ERegKind Kind) {
        for (DWORD A = First; A <= Last; A++)
            K[A] = Kind;
    };
    Range(0x00, 0x0A, KIND_STATE);
    Range(0x14, 0x1C, KIND_STATE);
    Range(0x34, 0x37, KIND_STATE);
    Range(0x40, 0x4F, KIND_STATE);
    K[0x22] = K[0x3B] = K[0x3D] = KIND_STATE;
    K[GS_REG_PRIM] = KIND_PRIM;
    K[GS_REG_RGBAQ] = K[GS_REG_ST] = K[GS_REG_UV] = K[GS_REG_FOG] = KIND_VERTEX;
    K[GS_REG_XYZF2] = K[GS_REG_XYZ2] = K[GS_REG_XYZF3] = K[GS_REG_XYZ3] = KIND_XYZ;
    K[GS_REG_TEX0_1] = K[GS_REG_TEX0_2] = KIND_TEX0;
    K[GS_REG_TEX2_1] = K[GS_REG_TEX2_2] = KIND_TEX2;
    K[GS_REG_TRXDIR] = KIND_TRXDIR;
    K[GS_REG_HWREG] = KIND_HWREG;
    K[GS_REG_TEXFLUSH] = K[GS_REG_BITBLTBUF] = K[GS_REG_TRXPOS] = K[GS_REG_TRXREG] = KIND_OTHER;
    Range(0x60, 0x62, KIND_OTHER);
    return K;
}
constexpr std::array<BYTE, 256> GKinds = MakeKinds();

/*-----------------------------------------------------------------------------
	Vertex queue.
-----------------------------------------------------------------------------*/

FLOAT FloatOf(DWORD Bits)
{
    FLOAT F;
    std::memcpy(&F, &Bits, 4);
    return F;
}

void AddVertex(DWORD Reg, QWORD Value)
{
    // Made in its place in the queue.
    FGsVertex& V = GQueue[GQueued++];
    V.X = (INT)Field(Value, 0, 16);
    V.Y = (INT)Field(Value, 16, 16);
    const bool WithFog = Reg == GS_REG_XYZF2 || Reg == GS_REG_XYZF3;
    V.Z = WithFog ? (DWORD)Field(Value, 32, 24) : (DWORD)(Value >> 32);
    V.F = (BYTE)(WithFog ? Value >> 56 : GRegs[GS_REG_FOG] >> 56);
    const QWORD C = GRegs[GS_REG_RGBAQ];
    V.R = (BYTE)C;
    V.G = (BYTE)(C >> 8);
    V.B = (BYTE)(C >> 16);
    V.A = (BYTE)(C >> 24);
    V.Q = FloatOf((DWORD)(C >> 32));
    V.S = FloatOf((DWORD)GRegs[GS_REG_ST]);
    V.T = FloatOf((DWORD)(GRegs[GS_REG_ST] >> 32));
    V.U = (INT)Field(GRegs[GS_REG_UV], 0, 14);
    V.V = (INT)Field(GRegs[GS_REG_UV], 16, 14);

    const bool Kick = Reg == GS_REG_XYZ2 || Reg == GS_REG_XYZF2;
    const QWORD Prim = GRegs[GS_REG_PRIM];
    const INT Type = (INT)(Prim & 7);
    const DWORD Attr = (DWORD)((GRegs[GS_REG_PRMODECONT] & 1) ? Prim : GRegs[GS_REG_PRMODE]) & 0x7F8;
    switch (Type)
    {
    case GS_PRIM_POINT:
        if (Kick)
            GsRasterDraw(Type, GQueue, Attr);
        GQueued = 0;
        break;
    case GS_PRIM_LINE:
    case GS_PRIM_SPRITE:
        if (GQueued < 2)
            break;
        if (Kick)
            GsRasterDraw(Type, GQueue, Attr);
        GQueued = 0;
        break;
    case GS_PRIM_LINESTRIP:
        if (GQueued < 2)
            break;
        if (Kick)
            GsRasterDraw(GS_PRIM_LINE, GQueue, Attr);
        GQueue[0] = GQueue[1];
        GQueued = 1;
        break;
    case GS_PRIM_TRIANGLE:
        if (GQueued < 3)
            break;
        if (Kick)
            GsRasterDraw(Type, GQueue, Attr);
        GQueued = 0;
        break;
    case GS_PRIM_TRISTRIP:
    case GS_PRIM_TRIFAN:
        if (GQueued < 3)
            break;
        if (Kick)
            GsRasterDraw(GS_PRIM_TRIANGLE, GQueue, Attr);
        if (Type == GS_PRIM_TRISTRIP)
            GQueue[0] = GQueue[1];
        GQueue[1] = GQueue[2];
        GQueued = 2;
        break;
    default:
        GQueued = 0;
        break;
    }
}

/*-----------------------------------------------------------------------------
	Transfers.
-----------------------------------------------------------------------------*/

// Stores N whole pixels of packed data at (X, Y) onward of the transfer's
// row; 4-bit data starts at an even pixel.
void StoreRun(const FGsTransfer& T, DWORD X, DWORD Y, DWORD N, const BYTE* Src)
{
    const FGsLayout& L = *GsLayoutOf(T.Psm);
    const DWORD Row = GsRowAddress(L, T.Base, T.Bw, Y);
    BYTE* M = GsLocalMemory();
    DWORD i = 0;
    switch (GsTransferBits(T.Psm))
    {
    case 32:
        // Eight pixels from a column-aligned x lie in four pairs, 16 bytes apart.
        for (; i < N && ((X + i) & 7); i++)
            GsStore32((Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask, appGetLE32(Src + i * 4));
        for (; i + 8 <= N; i += 8)
        {
            BYTE* P = M + (size_t)((Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask) * 4;
            const BYTE* S = Src + i * 4;
            std::memcpy(P, S, 8);
            std::memcpy(P + 16, S + 8, 8);
            std::memcpy(P + 32, S + 16, 8);
            std::memcpy(P + 48, S + 24, 8);
        }
        for (; i < N; i++)
            GsStore32((Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask, appGetLE32(Src + i * 4));
        break;
    case 24:
        for (; i < N; i++)
        {
            const DWORD A = (Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask;
            const BYTE* S = Src + i * 3;
            GsStore32(A, (GsLoad32(A) & 0xFF000000) | S[0] | S[1] << 8 | S[2] << 16);
        }
        break;
    case 16:
        for (; i < N; i++)
            GsStore16((Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask, appGetLE16(Src + i * 2));
        break;
    case 8:
        // A block's row of 16 pixels is 16 bytes in a row.
        for (; i < N && ((X + i) & 15); i++)
            M[(Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask] = Src[i];
        for (; i + 16 <= N; i += 16)
            std::memcpy(M + ((Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask), Src + i, 16);
        for (; i < N; i++)
            M[(Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask] = Src[i];
        break;
    default:
        for (; i < N && ((X + i) & 31); i += 2)
        {
            GsStore4((Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask, Src[i / 2]);
            if (i + 1 < N)
                GsStore4((Row + L.X[(X + i + 1) & GS_COORD_MASK]) & L.UnitMask, Src[i / 2] >> 4);
        }
        for (; i + 32 <= N; i += 32)
            std::memcpy(M + (((Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask) >> 1), Src + i / 2, 16);
        for (; i < N; i += 2)
        {
            GsStore4((Row + L.X[(X + i) & GS_COORD_MASK]) & L.UnitMask, Src[i / 2]);
            if (i + 1 < N)
                GsStore4((Row + L.X[(X + i + 1) & GS_COORD_MASK]) & L.UnitMask, Src[i / 2] >> 4);
        }
        break;
    }
}

// Whole bands of block rows, a block at a time, while the transfer stands at
// the start of a row of blocks and the data holds the band: answers the
// bytes taken. For 32-bit, 8- and 4-bit data (the textures' formats).
size_t StoreBands(FGsTransfer& T, const BYTE* Data, size_t Bytes)
{
    const INT Bits = GsTransferBits(T.Psm);
    DWORD Bw, Bh;
    switch (Bits)
    {
    case 32: Bw = 8, Bh = 8; break;
    case 8: Bw = 16, Bh = 16; break;
    case 4: Bw = 32, Bh = 16; break;
    default: return 0;
    }
    if (T.X || T.CarryBytes || T.HighNibble || (T.X0 % Bw) || (T.W % Bw))
        return 0;
    const FGsLayout& L = *GsLayoutOf(T.Psm);
    const size_t RowBytes = (size_t)T.W * (DWORD)Bits / 8;
    BYTE* M = GsLocalMemory();
    size_t Taken = 0;
    while (T.Dir == 0 && (T.Y0 + T.Y) % Bh == 0 && T.H - T.Y >= Bh && Bytes - Taken >= RowBytes * Bh)
    {
        const BYTE* Band = Data + Taken;
        const DWORD Row = GsRowAddress(L, T.Base, T.Bw, T.Y0 + T.Y);
        for (DWORD x = 0; x < T.W; x += Bw)
        {
            const DWORD Unit = (Row + L.X[(T.X0 + x) & GS_COORD_MASK]) & L.UnitMask;
            const BYTE* S = Band + (size_t)x * (DWORD)Bits / 8;
            if (Bits == 32)
            {
                // Four columns of two rows; a column interleaves its rows'
                // pixel pairs.
                BYTE* Block = M + (size_t)Unit * 4;
                for (DWORD c = 0; c < 4; c++)
                {
                    const BYTE* R0 = S + 2 * c * RowBytes;
                    const __m128i A0 = _mm_loadu_si128((const __m128i*)R0);
                    const __m128i A1 = _mm_loadu_si128((const __m128i*)(R0 + 16));
                    const __m128i B0 = _mm_loadu_si128((const __m128i*)(R0 + RowBytes));
                    const __m128i B1 = _mm_loadu_si128((const __m128i*)(R0 + RowBytes + 16));
                    __m128i* D = (__m128i*)(Block + c * 64);
                    _mm_store_si128(D, _mm_unpacklo_epi64(A0, B0));
                    _mm_store_si128(D + 1, _mm_unpackhi_epi64(A0, B0));
                    _mm_store_si128(D + 2, _mm_unpacklo_epi64(A1, B1));
                    _mm_store_si128(D + 3, _mm_unpackhi_epi64(A1, B1));
                }
            }
            else
            {
                // Rows of 16 bytes in raster order.
                BYTE* Block = M + (Bits == 8 ? (size_t)Unit : (size_t)Unit / 2);
                for (DWORD r = 0; r < 16; r++)
                    std::memcpy(Block + r * 16, S + r * RowBytes, 16);
            }
        }
        Taken += RowBytes * Bh;
        T.Y += Bh;
        if (T.Y >= T.H)
            T.Dir = -1;
    }
    return Taken;
}

// Moves the transfer's cursor N pixels on; false once the rectangle is done.
bool Advance(FGsTransfer& T, DWORD N)
{
    T.X += N;
    if (T.X >= T.W)
    {
        T.X = 0;
        T.Y++;
    }
    if (T.Y >= T.H)
    {
        T.Dir = -1;
        return false;
    }
    return true;
}

} // namespace

void GsStartTransfer(FGsTransfer& T, INT Dir, QWORD Blt, QWORD Pos, QWORD Reg)
{
    T.Dir = -1;
    T.W = (DWORD)Field(Reg, 0, 12);
    T.H = (DWORD)Field(Reg, 32, 12);
    T.X = T.Y = 0;
    T.CarryBytes = 0;
    T.HighNibble = false;
    if (Dir == 0)
    {
        T.Psm = (INT)Field(Blt, 56, 6);
        T.Base = (DWORD)Field(Blt, 32, 14);
        T.Bw = (DWORD)Field(Blt, 48, 6);
        T.X0 = (DWORD)Field(Pos, 32, 11);
        T.Y0 = (DWORD)Field(Pos, 48, 11);
    }
    else
    {
        T.Psm = (INT)Field(Blt, 24, 6);
        T.Base = (DWORD)Field(Blt, 0, 14);
        T.Bw = (DWORD)Field(Blt, 16, 6);
        T.X0 = (DWORD)Field(Pos, 0, 11);
        T.Y0 = (DWORD)Field(Pos, 16, 11);
    }
    // A format the GS does not store moves nothing (its data is dropped).
    if (T.W && T.H && GsIsKnownFormat(T.Psm))
        T.Dir = Dir;
}

namespace
{
// Bytes of W x H pixels of format Psm as transfers pack them.
size_t PackedBytes(INT Psm, DWORD W, DWORD H)
{
    return ((size_t)W * H * (size_t)GsTransferBits(Psm) + 7) / 8;
}

void StartTransfer(INT Dir)
{
    FGsTransfer& T = GTransfer;
    const QWORD Blt = GRegs[GS_REG_BITBLTBUF], Pos = GRegs[GS_REG_TRXPOS], Reg = GRegs[GS_REG_TRXREG];
    GsStartTransfer(T, Dir, Blt, Pos, Reg);
    GTransferQueued = 0;
    if (T.Dir < 0 || !GsWorkersOn())
        return;
    GTransferPages = {};
    GsRectPages(GTransferPages, *GsLayoutOf(T.Psm), T.Base, T.Bw, (INT)T.X0, (INT)T.Y0, (INT)(T.X0 + T.W - 1),
                (INT)(T.Y0 + T.H - 1));
    GTransferClear = ~0ull;
    // Data for pages that queued drawing still uses goes into the queue
    // after that drawing; else straight into memory.
    if (T.Dir == 0 && GsWorkersQueueTransfer(GTransferPages, Blt, Pos, Reg))
    {
        GTransferQueued = PackedBytes(T.Psm, T.W, T.H);
        T.Dir = -1;
    }
}

// Before the transfer's data moves: queued drawing done with its pages.
void WaitForTransferPages(bool Write)
{
    if (!GsWorkersOn() || GTransferClear == GsWorkersQueued())
        return;
    GsWorkersWaitPages(Write ? nullptr : &GTransferPages, Write ? &GTransferPages : nullptr);
    GTransferClear = GsWorkersQueued();
}

} // namespace

void GsCopyLocal(QWORD Blt, QWORD Pos, QWORD Reg)
{
    const INT Spsm = (INT)Field(Blt, 24, 6), Dpsm = (INT)Field(Blt, 56, 6);
    if (!GsIsKnownFormat(Spsm) || !GsIsKnownFormat(Dpsm))
        return;
    const DWORD Sbp = (DWORD)Field(Blt, 0, 14), Sbw = (DWORD)Field(Blt, 16, 6);
    const DWORD Dbp = (DWORD)Field(Blt, 32, 14), Dbw = (DWORD)Field(Blt, 48, 6);
    const DWORD Sx = (DWORD)Field(Pos, 0, 11), Sy = (DWORD)Field(Pos, 16, 11);
    const DWORD Dx = (DWORD)Field(Pos, 32, 11), Dy = (DWORD)Field(Pos, 48, 11);
    const INT W = (INT)Field(Reg, 0, 12), H = (INT)Field(Reg, 32, 12);
    // DIR picks the order, so that overlapping rectangles copy as the
    // hardware does: bit 0 right to left, bit 1 bottom to top.
    const INT Order = (INT)Field(Pos, 59, 2);
    for (INT j = 0; j < H; j++)
    {
        const DWORD y = (DWORD)((Order & 2) ? H - 1 - j : j);
        for (INT i = 0; i < W; i++)
        {
            const DWORD x = (DWORD)((Order & 1) ? W - 1 - i : i);
            GsWritePixel(Dpsm, Dbp, Dbw, Dx + x, Dy + y, GsReadPixel(Spsm, Sbp, Sbw, Sx + x, Sy + y));
        }
    }
}

namespace
{
// A TEX0 value's CLUT load, as its CLD asks (CBP0 and CBP1 kept): with
// workers drawing, made by each of them in the queue's order.
void LoadClut(QWORD Tex0)
{
    const INT Psm = (INT)Field(Tex0, 20, 6);
    if (Psm != SCE_GS_PSMT8 && Psm != SCE_GS_PSMT4)
        return;
    const DWORD Cbp = (DWORD)Field(Tex0, 37, 14);
    const INT Cpsm = (INT)Field(Tex0, 51, 4);
    bool Load = false;
    switch (Field(Tex0, 61, 3))
    {
    case 1: Load = true; break;
    case 2: Load = true, GCbp0 = Cbp; break;
    case 3: Load = true, GCbp1 = Cbp; break;
    case 4: Load = Cbp != GCbp0, GCbp0 = Cbp; break;
    case 5: Load = Cbp != GCbp1, GCbp1 = Cbp; break;
    default: break;
    }
    if (!Load || !GsIsKnownFormat(Cpsm))
        return;
    GClutLoads++;
    if (GsWorkersOn())
        GsWorkersLoadClut(Tex0, GRegs[GS_REG_TEXCLUT], GClutLoads);
    else
        GsLoadClut(GClut, Tex0, GRegs[GS_REG_TEXCLUT]);
}

} // namespace

void GsClutPicture(QWORD Tex0, QWORD TexClut, INT& Psm, DWORD& Base, DWORD& Bw, INT& X0, INT& Y0, INT& X1, INT& Y1)
{
    const INT Count = Field(Tex0, 20, 6) == SCE_GS_PSMT8 ? 256 : 16, Csm = (INT)Field(Tex0, 55, 1);
    const INT W = Csm ? Count : Count == 256 ? 16 : 8;
    Psm = (INT)Field(Tex0, 51, 4);
    Base = (DWORD)Field(Tex0, 37, 14);
    Bw = Csm ? (DWORD)Field(TexClut, 0, 6) : 1;
    X0 = Csm ? (INT)Field(TexClut, 6, 6) * 16 : 0;
    Y0 = Csm ? (INT)Field(TexClut, 12, 10) : 0;
    X1 = X0 + W - 1;
    Y1 = Y0 + Count / W - 1;
}

void GsLoadClut(DWORD* Clut, QWORD Tex0, QWORD TexClut)
{
    const INT Psm = (INT)Field(Tex0, 20, 6);
    const DWORD Cbp = (DWORD)Field(Tex0, 37, 14);
    const INT Cpsm = (INT)Field(Tex0, 51, 4), Csm = (INT)Field(Tex0, 55, 1), Csa = (INT)Field(Tex0, 56, 5);
    const FGsLayout& L = *GsLayoutOf(Cpsm);
    const bool Bits16 = L.Bits == 16, Bits24 = GsTransferBits(Cpsm) == 24;
    const INT Count = Psm == SCE_GS_PSMT8 ? 256 : 16;
    const INT First = Psm == SCE_GS_PSMT4 ? Csa * 16 : 0;
    // CSM1: a 256-colour palette is a 16 x 16 picture whose position P holds
    // entry P with bits 3 and 4 exchanged; 16 colours are 8 x 2. CSM2: one
    // line at (COU * 16, COV) of a buffer CBW wide.
    if (!Csm && L.Bits == 32)
    {
        // Two rows of 8 entries lie in a block's 64-byte column, their words
        // in pairs, row by row: the first row's 8 entries (and the second's)
        // are the low (high) halves of its four quarters, and the exchange of
        // bits 3 and 4 puts the second row's right after the first's in the
        // CLUT. 16 colours are one such pair of rows; 256 are eight of
        // blocks at x 0 and 8.
        const __m128i Mask = _mm_set1_epi32(Bits24 ? 0xFFFFFF : -1);
        for (INT P = 0; P < Count; P += 16)
        {
            const DWORD Y = Count == 256 ? (DWORD)(P / 32 * 2) : 0, X = Count == 256 ? (DWORD)(P / 16 % 2 * 8) : 0;
            const DWORD A = (GsRowAddress(L, Cbp, 1, Y) + L.X[X]) & L.UnitMask;
            const __m128i* Q = reinterpret_cast<const __m128i*>(GsLocalMemory() + (size_t)A * 4);
            const __m128i Q0 = _mm_and_si128(_mm_load_si128(Q), Mask), Q1 = _mm_and_si128(_mm_load_si128(Q + 1), Mask);
            const __m128i Q2 = _mm_and_si128(_mm_load_si128(Q + 2), Mask), Q3 = _mm_and_si128(_mm_load_si128(Q + 3), Mask);
            __m128i* Out = reinterpret_cast<__m128i*>(Clut + ((First + P) & 255));
            _mm_storeu_si128(Out, _mm_unpacklo_epi64(Q0, Q1));
            _mm_storeu_si128(Out + 1, _mm_unpacklo_epi64(Q2, Q3));
            _mm_storeu_si128(Out + 2, _mm_unpackhi_epi64(Q0, Q1));
            _mm_storeu_si128(Out + 3, _mm_unpackhi_epi64(Q2, Q3));
        }
        return;
    }
    const INT Columns = Csm ? Count : Count == 256 ? 16 : 8;
    const DWORD X0 = Csm ? (DWORD)Field(TexClut, 6, 6) * 16 : 0, Y0 = Csm ? (DWORD)Field(TexClut, 12, 10) : 0;
    const DWORD Bw = Csm ? (DWORD)Field(TexClut, 0, 6) : 1;
    for (INT P = 0; P < Count; P += Columns)
    {
        const DWORD Row = GsRowAddress(L, Cbp, Bw, Y0 + (DWORD)(P / Columns));
        for (INT X = 0; X < Columns; X++)
        {
            const DWORD A = (Row + L.X[(X0 + (DWORD)X) & GS_COORD_MASK]) & L.UnitMask;
            const DWORD V = Bits16 ? GsLoad16(A) : Bits24 ? GsLoad32(A) & 0xFFFFFF : GsLoad32(A);
            const INT N = P + X, j = Csm || Count != 256 ? N : (N & 0xE7) | (N & 0x10) >> 1 | (N & 0x08) << 1;
            Clut[(First + j) & (Bits16 ? 511 : 255)] = V;
        }
    }
}

namespace
{

void WriteTex2(DWORD Tex0Reg, QWORD Value)
{
    // TEX2 sets the format and CLUT fields of TEX0.
    const QWORD Mask = 0x3Full << 20 | ~0ull << 37;
    GRegs[Tex0Reg] = (GRegs[Tex0Reg] & ~Mask) | (Value & Mask);
    LoadClut(GRegs[Tex0Reg]);
}

// A write whose kind needs more than storing; answers whether drawing
// state changed (the registers the rasteriser decodes: not PRIM, whose
// bits come with each primitive; a CLUT load changes only the palette's
// entries, which are read where they lie).
bool WriteSpecial(DWORD Addr, QWORD Value)
{
    switch (GKinds[Addr])
    {
    case KIND_PRIM:
        GRegs[Addr] = Value & 0x7FF;
        GQueued = 0;
        return false;
    case KIND_XYZ:
        GRegs[Addr] = Value;
        AddVertex(Addr, Value);
        return false;
    case KIND_TEX0:
    {
        const bool Changed = GRegs[Addr] != Value;
        GRegs[Addr] = Value;
        LoadClut(Value);
        return Changed;
    }
    case KIND_TEX2:
    {
        const DWORD Tex0 = Addr == GS_REG_TEX2_1 ? GS_REG_TEX0_1 : GS_REG_TEX0_2;
        const QWORD Before = GRegs[Tex0];
        GRegs[Addr] = Value;
        WriteTex2(Tex0, Value);
        return GRegs[Tex0] != Before;
    }
    case KIND_TRXDIR:
        GRegs[Addr] = Value;
        switch (Value & 3)
        {
        case 0: StartTransfer(0); break;
        case 1: StartTransfer(1); break;
        case 2:
            GTransfer.Dir = -1;
            GTransferQueued = 0;
            if (GsWorkersOn())
                GsWorkersQueueCopy(GRegs[GS_REG_BITBLTBUF], GRegs[GS_REG_TRXPOS], GRegs[GS_REG_TRXREG]);
            else
                GsCopyLocal(GRegs[GS_REG_BITBLTBUF], GRegs[GS_REG_TRXPOS], GRegs[GS_REG_TRXREG]);
            break;
        default: GTransfer.Dir = -1, GTransferQueued = 0; break;
        }
        return false;
    case KIND_HWREG:
    {
        BYTE Data[8];
        for (INT i = 0; i < 8; i++)
            Data[i] = (BYTE)(Value >> (i * 8));
        GsWriteImage(Data, 8);
        return false;
    }
    default: return false;
    }
}

} // namespace

void GsWriteRegister(DWORD Addr, QWORD Value)
{
    Addr &= 0xFF;
    switch (GKinds[Addr])
    {
    case KIND_NONE: return;
    case KIND_VERTEX:
    case KIND_OTHER: GRegs[Addr] = Value; return;
    case KIND_STATE:
        // The same value again changes nothing the rasteriser decoded.
        if (GRegs[Addr] != Value)
            GsRasterStateChanged();
        GRegs[Addr] = Value;
        return;
    default:
        if (WriteSpecial(Addr, Value))
            GsRasterStateChanged();
        return;
    }
}

void GsWriteRegisters(const BYTE* Qwords, size_t Count)
{
    bool Changed = false;
    for (size_t i = 0; i < Count; i++, Qwords += 16)
    {
        const DWORD Addr = Qwords[8];
        QWORD Value;
        std::memcpy(&Value, Qwords, 8);
        const BYTE Kind = GKinds[Addr];
        if (Kind <= KIND_OTHER)
        {
            // (A state register written with its own value changes nothing.)
            Changed |= Kind == KIND_STATE && GRegs[Addr] != Value;
            if (Kind != KIND_NONE)
                GRegs[Addr] = Value;
            continue;
        }
        // A vertex kick draws with the state written so far.
        if (Changed && Kind == KIND_XYZ)
        {
            GsRasterStateChanged();
            Changed = false;
        }
        Changed |= WriteSpecial(Addr, Value);
    }
    if (Changed)
        GsRasterStateChanged();
}

void GsWriteVertexRegister(DWORD Addr, QWORD Value)
{
    GRegs[Addr] = Value;
    if (GKinds[Addr] == KIND_XYZ)
        AddVertex(Addr, Value);
}

QWORD GsRegister(DWORD Addr)
{
    return Addr < GS_REG_COUNT ? GRegs[Addr] : 0;
}

void GsWriteImage(const BYTE* Data, size_t Bytes)
{
    if (GTransferQueued)
    {
        const size_t Taken = std::min(Bytes, GTransferQueued);
        GTransferQueued -= Taken;
        GsWorkersQueueImage(Data, Taken);
        return;
    }
    if (GTransfer.Dir == 0)
        WaitForTransferPages(true);
    GsTransferWrite(GTransfer, Data, Bytes);
}

void GsTransferWrite(FGsTransfer& T, const BYTE* Data, size_t Bytes)
{
    if (T.Dir != 0)
        return;
    const size_t Bands = StoreBands(T, Data, Bytes);
    Data += Bands, Bytes -= Bands;
    const INT Bits = GsTransferBits(T.Psm);
    if (Bits == 4)
    {
        // Whole bytes where a row has two pixels left from an even one; else
        // a byte's low nibble here and its high nibble next.
        while (T.Dir == 0)
        {
            if (T.HighNibble)
            {
                GsWritePixel(T.Psm, T.Base, T.Bw, T.X0 + T.X, T.Y0 + T.Y, T.Carry[0] >> 4);
                T.HighNibble = false;
                Advance(T, 1);
                continue;
            }
            if (!Bytes)
                break;
            if (!(T.X & 1) && T.W - T.X >= 2)
            {
                const DWORD N = (DWORD)std::min<size_t>((T.W - T.X) & ~1u, Bytes * 2);
                StoreRun(T, T.X0 + T.X, T.Y0 + T.Y, N, Data);
                Data += N / 2, Bytes -= N / 2;
                Advance(T, N);
                continue;
            }
            GsWritePixel(T.Psm, T.Base, T.Bw, T.X0 + T.X, T.Y0 + T.Y, Data[0] & 15);
            T.Carry[0] = Data[0];
            T.HighNibble = true;
            Data++, Bytes--;
            Advance(T, 1);
        }
        return;
    }
    const DWORD Size = (DWORD)Bits / 8;
    while (Bytes && T.Dir == 0)
    {
        if (T.CarryBytes || Bytes < Size)
        {
            const size_t Take = std::min<size_t>(Size - (DWORD)T.CarryBytes, Bytes);
            std::memcpy(T.Carry + T.CarryBytes, Data, Take);
            T.CarryBytes += (INT)Take;
            Data += Take, Bytes -= Take;
            if ((DWORD)T.CarryBytes < Size)
                return;
            StoreRun(T, T.X0 + T.X, T.Y0 + T.Y, 1, T.Carry);
            T.CarryBytes = 0;
            Advance(T, 1);
            continue;
        }
        const DWORD N = (DWORD)std::min<size_t>(T.W - T.X, Bytes / Size);
        StoreRun(T, T.X0 + T.X, T.Y0 + T.Y, N, Data);
        Data += (size_t)N * Size, Bytes -= (size_t)N * Size;
        Advance(T, N);
    }
}

void GsReadImage(BYTE* Data, size_t Bytes)
{
    FGsTransfer& T = GTransfer;
    std::memset(Data, 0, Bytes);
    if (T.Dir != 1)
        return;
    WaitForTransferPages(false);
    const INT Bits = GsTransferBits(T.Psm);
    for (size_t At = 0; T.Dir == 1 && At < Bytes;)
    {
        const DWORD V = GsReadPixel(T.Psm, T.Base, T.Bw, T.X0 + T.X, T.Y0 + T.Y);
        if (Bits == 4)
        {
            Data[At] |= (BYTE)(V << (T.HighNibble ? 4 : 0));
            if (T.HighNibble)
                At++;
            T.HighNibble = !T.HighNibble;
        }
        else
            for (INT i = 0; i < Bits / 8 && At < Bytes; i++)
                Data[At++] = (BYTE)(V >> (i * 8));
        Advance(T, 1);
    }
}

DWORD GsClutEntry(INT i)
{
    // The workers hold the buffer the queue's loads made.
    if (GsWorkersOn())
        return GsWorkersClut()[i & 511];
    return GClut[i & 511];
}

void GsSetClutBuffer(const DWORD* Entries)
{
    std::memcpy(GClut, Entries, sizeof(GClut));
}

const DWORD* GsClutBuffer()
{
    return GClut;
}

QWORD GsClutLoads()
{
    return GClutLoads;
}

void GsResetRegisters()
{
    std::memset(GRegs, 0, sizeof(GRegs));
    std::memset(GClut, 0, sizeof(GClut));
    GClutLoads++;
    if (GsWorkersOn())
        GsWorkersSetClut(GClut, GClutLoads);
    GQueued = 0;
    GCbp0 = GCbp1 = 0;
    GTransfer.Dir = -1;
    GTransferQueued = 0;
    GsRasterStateChanged();
}
