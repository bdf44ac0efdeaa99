// The screen effects' test fixture: a locked device frame whose chain is
// read back as the effects wrote it (A+D writes, sprite-program strips, the
// program's upload, calls), a test picture in the frame, the frame's
// pictures against golden files, and small effect textures made in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "console/Addr32.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/ps2render/DeviceFrameFixture.h"

// One item of a DMA chain as the effects write it.
struct FEffectOp
{
    enum EKind
    {
        AD,      // an A+D write
        Strip,   // a sprite-program packet (its words)
        Program, // the sprite program's upload
        Call,    // a call of another chain
    } Kind = AD;
    DWORD Reg = 0; // an A+D write's register
    QWORD Value = 0;
    std::vector<DWORD> Words;
    DWORD Addr = 0;

    bool IsCopy() const { return Kind == Strip && Words.size() == 36; }
    FLOAT F(INT i) const { return std::bit_cast<FLOAT>(Words[i]); }
};

inline QWORD Lo64(const BYTE* P)
{
    QWORD V;
    std::memcpy(&V, P, 8);
    return V;
}

// The items from P to End (one block, or a glow chain up to its ret).
inline std::vector<FEffectOp> ReadOps(const BYTE* P, const BYTE* End)
{
    std::vector<FEffectOp> Out;
    while (P < End)
    {
        const QWORD Lo = Lo64(P), Hi = Lo64(P + 8);
        const DWORD Id = (DWORD)(Lo >> 28) & 7, Qwc = (DWORD)Lo & 0xFFFF, Addr = (DWORD)(Lo >> 32);
        if (Id == DMATAG_RET || Id == DMATAG_END)
            break;
        if (Id == DMATAG_CALL)
        {
            FEffectOp Op;
            Op.Kind = Addr == PtrToAddr32(VU1SpriteCode.Packet) ? FEffectOp::Program : FEffectOp::Call;
            Op.Addr = Addr;
            Out.push_back(Op);
            P += 16;
            continue;
        }
        if (Id != DMATAG_CNT || Qwc == 0)
        {
            P += 16;
            continue;
        }
        const BYTE* Gif = nullptr;
        if ((Hi >> 56) == 0x51 || (Hi >> 56) == 0x50)
            Gif = P + 16; // the immediate list's packets
        else if (Hi == 0 && (Lo64(P + 24) >> 56) == 0x50)
            Gif = P + 32; // a glow chain's segment
        if (Gif)
        {
            const QWORD Nloop = Lo64(Gif) & 0x7FFF;
            for (QWORD i = 1; i <= Nloop; i++)
            {
                FEffectOp Op;
            Op.Kind = FEffectOp::AD;
                Op.Value = Lo64(Gif + i * 16);
                Op.Reg = (DWORD)Lo64(Gif + i * 16 + 8);
                Out.push_back(Op);
            }
        }
        else
        {
            FEffectOp Op;
            Op.Kind = FEffectOp::Strip;
            Op.Words.resize((Qwc + 1) * 4);
            std::memcpy(Op.Words.data(), P, Op.Words.size() * 4);
            Out.push_back(Op);
        }
        P += (size_t)(Qwc + 1) * 16;
    }
    return Out;
}

inline std::vector<FEffectOp> Only(const std::vector<FEffectOp>& Ops, FEffectOp::EKind Kind)
{
    std::vector<FEffectOp> Out;
    for (const FEffectOp& Op : Ops)
        if (Op.Kind == Kind)
            Out.push_back(Op);
    return Out;
}

// The last value written to Reg among Ops (Missing when none).
constexpr QWORD Missing = ~0ull;
inline QWORD LastReg(const std::vector<FEffectOp>& Ops, DWORD Reg)
{
    QWORD V = Missing;
    for (const FEffectOp& Op : Ops)
        if (Op.Kind == FEffectOp::AD && Op.Reg == Reg)
            V = Op.Value;
    return V;
}

// An RGBA8 texture of Size x Size texels (Texel(x, y)).
template <class F>
inline UTexture* EffectTexture(const char* Name, INT Size, F Texel)
{
    UTexture* T = FindObject<UTexture>((UObject*)UObject::GetTransientPackage(), Name);
    if (T)
        return T;
    T = ConstructObject<UTexture>(UTexture::StaticClass(), (UObject*)UObject::GetTransientPackage(), FName(Name));
    T->Format = TEXF_RGBA8;
    T->Init(Size, Size);
    BYTE* Texels = (BYTE*)T->Mips(0).DataArray.GetData();
    for (INT y = 0; y < Size; y++)
        for (INT x = 0; x < Size; x++)
        {
            const FColor C = Texel(x, y);
            BYTE* P = Texels + 4 * (y * Size + x);
            P[0] = C.R, P[1] = C.G, P[2] = C.B, P[3] = C.A;
        }
    return T;
}

inline DWORD Rgb(INT R, INT G, INT B, INT A = 0x80)
{
    return (DWORD)R | (DWORD)G << 8 | (DWORD)B << 16 | (DWORD)A << 24;
}

class FEffectChainTest : public FDeviceFrameTest
{
protected:
    INT From = 0;

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        RI->Lock(F.Viewport);
        Run();
    }
    void TearDown() override
    {
        RI->bNightVision = RI->bHeatVision = RI->bScopeOverlay = 0;
        RI->ScopeMaskTexture = RI->ScopeAddTexture = nullptr;
        RI->FlashDuration = 0.0f;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }

    // Sends the frame's chain so far to the GS and starts it afresh.
    void Run()
    {
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
        From = 0;
    }
    // The chain's items since the last Run or Mark.
    std::vector<FEffectOp> Ops()
    {
        FlushDMA(1, 0);
        const FDeferredRenderer& R = CurrentDeferredRenderer();
        EXPECT_EQ(R.BlockCount(), 1);
        return ReadOps(R.FirstBlock() + (size_t)From * 16, R.FirstBlock() + (size_t)R.Used() * 16);
    }
    void Mark()
    {
        FlushDMA(1, 0);
        From = CurrentDeferredRenderer().Used();
    }

    DWORD Pixel(INT X, INT Y) const { return GsHostReadPixel(RI->DrawnBase(), RI->Width / 64, RI->FramePsm, X, Y); }
    void SetPixel(INT X, INT Y, DWORD Value) const
    {
        GsWritePixel(RI->FramePsm, RI->DrawnBase() * 32u, (DWORD)RI->Width / 64, X, Y, Value);
    }
    void SetDepth(INT X, INT Y, DWORD Z) const
    {
        GsWritePixel(SCE_GS_PSMZ16S, RI->DepthBase * 32u, (DWORD)RI->Width / 64, X, Y, Z);
    }
    // The test picture: colour ramps with a grid of bright lines; depth
    // rising from the top row (0: nothing drawn) downwards, 256 a row.
    void TestPicture() const
    {
        for (INT y = 0; y < 512; y++)
            for (INT x = 0; x < 512; x++)
            {
                const bool Line = x % 32 == 16 || y % 32 == 16;
                SetPixel(x, y, Line ? Rgb(240, 240, 240) : Rgb(x / 2, y / 2, 255 - x / 2));
                SetDepth(x, y, (DWORD)std::min(y * 256, 0xFFFF));
            }
    }
    // The top-left quarter of the frame against its golden picture.
    void ExpectGolden(const char* Name) const
    {
        ExpectGoldenPicture("tests/ps2render/golden", Name, RI->DrawnBase(), RI->Width / 64, RI->FramePsm, 256, 256);
    }
};

