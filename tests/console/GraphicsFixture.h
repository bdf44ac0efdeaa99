// Shared pieces of the graphics stand-ins' tests: qwords in main memory (a
// static arena of the test binary's image, where DMA may read), the DMA
// tag, VIF code and GIF tag words, and chains of register writes as the
// render device builds them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/Gs.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"

// The arena: 4 MB of the image, handed out from the bottom up.
struct FArena
{
    static constexpr size_t Size = 4 << 20;
    alignas(16) static inline BYTE Memory[Size];
    static inline size_t Top = 0;

    // Zeroed qwords; the arena starts afresh with each ResetGraphics.
    static BYTE* Take(size_t Qwords)
    {
        if (Top + Qwords * 16 > Size)
        {
            ADD_FAILURE() << "the test arena is full";
            Top = 0;
        }
        BYTE* P = Memory + Top;
        std::memset(P, 0, Qwords * 16);
        Top += Qwords * 16;
        return P;
    }
};

// Every graphics stand-in back to its start.
inline void ResetGraphics()
{
    FArena::Top = 0;
    GsHostReset();
    DmaHostReset();
    Vif1Reset();
    Vu1Reset();
    Vu1HostClearPrograms();
    Vu1Stats() = {};
    GifStats() = {};
}

constexpr QWORD DmaTag(DWORD Id, DWORD Qwc, DWORD Addr = 0)
{
    return Qwc | (QWORD)Id << 28 | (QWORD)Addr << 32;
}
enum
{
    TAG_CNT = 1,
    TAG_NEXT = 2,
    TAG_REF = 3,
    TAG_CALL = 5,
    TAG_RET = 6,
    TAG_END = 7,
};
constexpr DWORD VifCode(DWORD Cmd, DWORD Num = 0, DWORD Imm = 0)
{
    return Cmd << 24 | Num << 16 | Imm;
}
constexpr QWORD GifTag(DWORD Nloop, bool Eop, DWORD Flg, DWORD Nreg, bool Pre = false, DWORD Prim = 0)
{
    return Nloop | (QWORD)Eop << 15 | (QWORD)Pre << 46 | (QWORD)Prim << 47 | (QWORD)Flg << 58 | (QWORD)Nreg << 60;
}

// A run of qwords in the arena, appended one by one.
class FQwords
{
public:
    explicit FQwords(size_t Capacity = 4096) : Base(FArena::Take(Capacity)), Capacity(Capacity) {}

    size_t Put(QWORD Lo, QWORD Hi = 0)
    {
        EXPECT_LT(Count, Capacity);
        std::memcpy(Base + Count * 16, &Lo, 8);
        std::memcpy(Base + Count * 16 + 8, &Hi, 8);
        return Count++;
    }
    size_t Words(DWORD W0, DWORD W1, DWORD W2, DWORD W3)
    {
        return Put(W0 | (QWORD)W1 << 32, W2 | (QWORD)W3 << 32);
    }
    // A DMA tag with its two VIF codes.
    size_t Tag(DWORD Id, DWORD Qwc, DWORD Addr = 0, DWORD Vif0 = 0, DWORD Vif1 = 0)
    {
        return Put(DmaTag(Id, Qwc, Addr), Vif0 | (QWORD)Vif1 << 32);
    }
    void SetLo(size_t i, QWORD Lo) { std::memcpy(Base + i * 16, &Lo, 8); }
    BYTE* At(size_t i = 0) const { return Base + i * 16; }
    DWORD Addr(size_t i = 0) const { return PtrToAddr32(At(i)); }
    size_t Size() const { return Count; }

private:
    BYTE* Base;
    size_t Capacity;
    size_t Count = 0;
};

using FRegWrites = std::initializer_list<std::pair<DWORD, QWORD>>;

// A cnt tag whose data, sent with DIRECT, is one A+D packet of the writes.
inline void PutRegisters(FQwords& Chain, FRegWrites Writes)
{
    const DWORD N = (DWORD)Writes.size();
    Chain.Tag(TAG_CNT, N + 1, 0, 0, VifCode(0x50, 0, N + 1));
    Chain.Put(GifTag(N, true, 0, 1), 0xE);
    for (const auto& W : Writes)
        Chain.Put(W.second, W.first);
}

// The writes straight to the GS, as one A+D packet through GIF path 2.
inline void WriteRegisters(FRegWrites Writes)
{
    FQwords Packet(Writes.size() + 1);
    Packet.Put(GifTag((DWORD)Writes.size(), true, 0, 1), 0xE);
    for (const auto& W : Writes)
        Packet.Put(W.second, W.first);
    GifFeed(GIF_PATH2, Packet.At(), Packet.Size());
}

// Starts channel 1 on the chain from qword First, as the render device does.
inline void RunChain(const FQwords& Chain, size_t First = 0)
{
    DmaPutReg(D1_QWC, 0);
    DmaPutReg(D1_TADR, Chain.Addr(First));
    DmaPutReg(D_STAT, 2);
    DmaPutReg(D1_CHCR, 0x145);
}

constexpr DWORD Rgba32(DWORD R, DWORD G, DWORD B, DWORD A)
{
    return R | G << 8 | B << 16 | A << 24;
}

// A register value field by field.
constexpr QWORD GsFrame(DWORD Fbp, DWORD Fbw, DWORD Psm, DWORD Mask = 0)
{
    return Fbp | (QWORD)Fbw << 16 | (QWORD)Psm << 24 | (QWORD)Mask << 32;
}
constexpr QWORD GsXyz(DWORD X, DWORD Y, DWORD Z = 0)
{
    return X | (QWORD)Y << 16 | (QWORD)Z << 32;
}
constexpr QWORD GsRgbaq(DWORD R, DWORD G, DWORD B, DWORD A, DWORD Q = 0x3F800000)
{
    return R | G << 8 | B << 16 | (QWORD)A << 24 | (QWORD)Q << 32;
}
constexpr QWORD GsUv(DWORD U, DWORD V)
{
    return U | (QWORD)V << 16;
}
constexpr QWORD GsScissor(DWORD X0, DWORD X1, DWORD Y0, DWORD Y1)
{
    return X0 | (QWORD)X1 << 16 | (QWORD)Y0 << 32 | (QWORD)Y1 << 48;
}
constexpr QWORD GsTex0(DWORD Tbp, DWORD Tbw, DWORD Psm, DWORD Tw, DWORD Th, DWORD Tcc, DWORD Tfx, DWORD Cbp = 0,
                       DWORD Cpsm = 0, DWORD Csm = 0, DWORD Csa = 0, DWORD Cld = 0)
{
    return Tbp | (QWORD)Tbw << 14 | (QWORD)Psm << 20 | (QWORD)Tw << 26 | (QWORD)Th << 30 | (QWORD)Tcc << 34 |
           (QWORD)Tfx << 35 | (QWORD)Cbp << 37 | (QWORD)Cpsm << 51 | (QWORD)Csm << 55 | (QWORD)Csa << 56 |
           (QWORD)Cld << 61;
}

/*-----------------------------------------------------------------------------
	Drawing: the stand-in against the plain rasteriser, golden pictures, VU1
	programs and the render device's strip packets.
-----------------------------------------------------------------------------*/

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GsReference.h"
#include "tests/fixtures/GoldenPicture.h"

// Draws Scene (after a reset) with the plain rasteriser and then with the
// stand-in, and expects local memory to come out the same; the stand-in's
// drawing stays in memory.
inline void DrawBoth(const std::function<void()>& Scene)
{
    ResetGraphics();
    GsRasterSetHook(GsReferenceDraw);
    Scene();
    GsRasterSetHook(nullptr);
    const std::vector<BYTE> Reference(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
    ResetGraphics();
    Scene();
    const size_t First = (size_t)(std::mismatch(Reference.begin(), Reference.end(), GsHostMemory()).first - Reference.begin());
    EXPECT_EQ(First, Reference.size()) << "local memory differs from the plain rasteriser's first at byte " << First;
}

// Compares a frame buffer's picture with tests/console/golden/Name.png.
inline void ExpectGolden(const std::string& Name, INT Fbp, INT Fbw, INT Psm, INT W, INT H)
{
    ExpectGoldenPicture("tests/console/golden", Name, Fbp, Fbw, Psm, W, H);
}

// A call of a program's upload packet: a ret tag whose VIF codes set
// STCYCL and STMASK, then the mask, STMOD 0 and one MPG of the program's
// header ("VU1P" and its id) at micro address 0.
inline void PutProgram(FQwords& Chain, DWORD Id)
{
    FQwords Packet(3);
    Packet.Tag(TAG_RET, 2, 0, VifCode(0x01, 0, 0x0404), VifCode(0x20));
    Packet.Words(0, VifCode(0x05), 0, VifCode(0x4A, 1, 0));
    Packet.Words(0x50315556, Id, 0, 0);
    Chain.Tag(TAG_CNT, 0, 0, VifCode(0x13), 0);
    Chain.Tag(TAG_CALL, 0, Packet.Addr());
    Chain.Tag(TAG_CNT, 0, 0, VifCode(0x13), 0);
}

inline DWORD FloatBits(FLOAT F)
{
    DWORD B;
    std::memcpy(&B, &F, 4);
    return B;
}

// The origin of a W x H target in the primitive space, in pixels.
inline FLOAT StripOrigin(INT Size)
{
    return (FLOAT)((16 * (4096 - Size) / 2) / 16);
}

// The render device's clear strip: a W x H rectangle of one colour in
// 8-pixel sprites, by the sprite program's clear entry.
inline void PutClearStrip(FQwords& Chain, DWORD Prim, DWORD Colour, INT W, INT H, INT Depth, INT TargetW, INT TargetH)
{
    Chain.Put(DmaTag(TAG_CNT, 6));
    Chain.Words(0x01000101, 0x13000000, 0, 0x6C040000);
    Chain.Put(GifTag(1, true, 0, 3, true, Prim), 0x551);
    Chain.Words(Colour & 255, (Colour >> 8) & 255, (Colour >> 16) & 255, Colour >> 24);
    Chain.Words(FloatBits((FLOAT)W), FloatBits((FLOAT)H), FloatBits((FLOAT)Depth), FloatBits((FLOAT)(W / 8)));
    Chain.Words(FloatBits(StripOrigin(TargetW)), FloatBits(StripOrigin(TargetH)), 0, 0);
    Chain.Words(0x11000000, 0x15000000, 0x10000000, 0);
}

// Its copy strip: the texture set up before drawn over DstW x DstH, offset by
// (U16, V16) sixteenths of a pixel.
inline void PutCopyStrip(FQwords& Chain, DWORD Prim, DWORD Colour, INT SrcW, INT SrcH, INT DstW, INT DstH, INT Depth,
                         INT U16, INT V16, INT TargetW, INT TargetH)
{
    Chain.Put(DmaTag(TAG_CNT, 8));
    Chain.Words(0x01000101, 0x13000000, 0, 0x6C060000);
    Chain.Put(GifTag(1, true, 0, 5, true, Prim), 0x53531);
    Chain.Words(Colour & 255, (Colour >> 8) & 255, (Colour >> 16) & 255, Colour >> 24);
    Chain.Words(FloatBits((FLOAT)DstW), FloatBits((FLOAT)DstH), FloatBits((FLOAT)Depth), FloatBits((FLOAT)(DstW / 8)));
    Chain.Words(FloatBits(StripOrigin(TargetW)), FloatBits(StripOrigin(TargetH)), 0, 0);
    Chain.Words(FloatBits(U16 / 16.0f), FloatBits(V16 / 16.0f), 0, 0);
    Chain.Words(FloatBits(8.0f * SrcW / DstW), FloatBits((FLOAT)SrcH), FloatBits(1.0f), 0);
    Chain.Words(0x11000000, 0x15000000 + 34, 0x10000000, 0);
}
