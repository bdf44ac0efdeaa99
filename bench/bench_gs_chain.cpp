// The graphics stand-ins' transfer paths:
// - a frame's DMA chain of 20 blocks as the render device builds one (A+D
//   packets, calls of VU1 patches that unpack 32 qwords each, and 64 KB
//   images sent by reference) walked and applied: the DMA walker, VIF1,
//   VU1 memory, the GIF and the GS's registers and uploads; against a plain
//   loop doing the same work for this chain's codes (VIF codes decoded,
//   patches unpacked, A+D into an array, images written in the PSMCT32
//   memory layout), its end state checked equal to the walk's before timing;
//   and beside a memcpy of every qword (the floor);
// - 256 x 256 PSMT8 and 512 x 512 PSMCT32 uploads into local memory against
//   a memcpy of their bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/Gs.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"

namespace
{
constexpr INT Blocks = 20;
constexpr INT BlockQwords = 2048;
constexpr INT Images = Blocks;
constexpr INT ImageQwords = 4096; // 128 x 128 PSMCT32
constexpr INT Patches = 16;
constexpr INT PatchData = 32;

// The chain's memory: main memory, in the image.
alignas(16) BYTE GArena[(Blocks * BlockQwords + Images * ImageQwords + Patches * (PatchData + 2) + 64) * 16];

struct FChain
{
    BYTE* First = nullptr;
    QWORD Qwords = 0; // qwords the walk sends: tags and data
};

class FBuilder
{
public:
    BYTE* P;
    explicit FBuilder(BYTE* At) : P(At) {}
    void Put(QWORD Lo, QWORD Hi)
    {
        std::memcpy(P, &Lo, 8);
        std::memcpy(P + 8, &Hi, 8);
        P += 16;
    }
    DWORD Addr() const { return PtrToAddr32(P); }
};

QWORD Tag(DWORD Id, DWORD Qwc, DWORD Addr = 0)
{
    return Qwc | (QWORD)Id << 28 | (QWORD)Addr << 32;
}

constexpr DWORD Direct(DWORD N)
{
    return 0x50000000 | N;
}

const FChain& Chain()
{
    static FChain C;
    if (C.First)
        return C;
    BYTE* Free = GArena;
    auto Take = [&Free](size_t Qwords) {
        BYTE* P = Free;
        Free += Qwords * 16;
        return P;
    };
    // The VU1 patches: unpack 32 qwords to the double buffer and go on.
    std::vector<DWORD> PatchAddr;
    for (INT p = 0; p < Patches; p++)
    {
        FBuilder B(Take(PatchData + 2));
        PatchAddr.push_back(B.Addr());
        B.Put(Tag(6, PatchData + 1), 0x01000101 | (QWORD)(0x6C008000 | PatchData << 16) << 32);
        for (INT i = 0; i < PatchData; i++)
            B.Put(0x3F8000003F800000ull * (DWORD)(i + p), (QWORD)i << 32 | (DWORD)p);
        B.Put(0, (QWORD)0x17000000 << 32);
        C.Qwords += PatchData + 2;
    }
    std::vector<BYTE*> ImageData;
    for (INT i = 0; i < Images; i++)
    {
        BYTE* Data = Take(ImageQwords);
        for (INT j = 0; j < ImageQwords * 16; j++)
            Data[j] = (BYTE)(j * 13 + i);
        ImageData.push_back(Data);
    }
    std::vector<BYTE*> BlockMem;
    for (INT b = 0; b < Blocks; b++)
        BlockMem.push_back(Take(BlockQwords));
    C.First = BlockMem[0];
    static const DWORD Regs[] = {0x42, 0x47, 0x14, 0x08, 0x3D, 0x40, 0x4C, 0x4E, 0x44, 0x45, 0x46, 0x3B};
    DWORD Seed = 1;
    for (INT b = 0; b < Blocks; b++)
    {
        FBuilder B(BlockMem[b]);
        auto Emit = [&](QWORD Lo, QWORD Hi) {
            B.Put(Lo, Hi);
            C.Qwords++;
        };
        // One image, as the device's SendImage sends it.
        Emit(Tag(1, 6), (QWORD)Direct(6) << 32);
        Emit(4 | (QWORD)1 << 15 | (QWORD)1 << 60, 0xE);
        Emit((QWORD)(9000 + b * 64) << 32 | (QWORD)2 << 48, 0x50);
        Emit(0, 0x51);
        Emit(128 | (QWORD)128 << 32, 0x52);
        Emit(0, 0x53);
        Emit(ImageQwords | (QWORD)2 << 58, 0);
        Emit(Tag(3, ImageQwords, PtrToAddr32(ImageData[b])), (QWORD)Direct(ImageQwords) << 32);
        C.Qwords += ImageQwords;
        // Register packets and patch calls, alternating.
        for (INT k = 0; k < 40; k++)
        {
            Emit(Tag(1, 41), (QWORD)Direct(41) << 32);
            Emit(40 | (QWORD)1 << 15 | (QWORD)1 << 60, 0xE);
            for (INT r = 0; r < 40; r++)
            {
                Seed = Seed * 1664525u + 1013904223u;
                const DWORD Reg = Regs[Seed % (sizeof(Regs) / sizeof(Regs[0]))];
                Emit(Seed & 0xFFFFFFF, Reg);
            }
            for (INT c = 0; c < 2; c++)
            {
                Emit(Tag(1, 0), (QWORD)0x13000000);
                Emit(Tag(5, 0, PatchAddr[(k * 2 + c) % Patches]), 0);
                Emit(Tag(1, 0), (QWORD)0x13000000);
                C.Qwords += PatchData + 2;
            }
        }
        if (b + 1 < Blocks)
            Emit(Tag(2, 0, PtrToAddr32(BlockMem[b + 1])), 0);
        else
            Emit(Tag(7, 0), 0);
    }
    return C;
}

// The plain loop: the same walk and the same work written directly for the
// codes this chain holds. Tags followed with a two-deep call stack; each
// tag's two words and its data decoded as VIF codes (flushes, STCYCL,
// V4-32 unpacks with CL/WL and TOPS, MSCNT's double buffering, DIRECT);
// the GIF packets they carry parsed (A+D into a register array, IMAGE
// written into a 4 MB memory in the PSMCT32 page, block and column layout).
// Anything else marks the run as failed.
struct FPlain
{
    QWORD Regs[256] = {};
    bool Written[256] = {};
    alignas(16) BYTE Vu[16384] = {};
    std::vector<BYTE> Local = std::vector<BYTE>(GS_MEMORY_SIZE);
    DWORD Cl = 1, Wl = 1, Base = 0, Offset = 0, Tops = 0, Itops = 0;
    bool Toggle = false;
    DWORD DirectLeft = 0, AdLeft = 0, ImageLeft = 0;
    DWORD Dbp = 0, Dbw = 0, X0 = 0, Y0 = 0, Width = 0, X = 0, Y = 0;
    bool Ok = true;
};

DWORD Get32(const BYTE* P)
{
    DWORD V;
    std::memcpy(&V, P, 4);
    return V;
}

QWORD Get64(const BYTE* P)
{
    QWORD V;
    std::memcpy(&V, P, 8);
    return V;
}

// Byte of PSMCT32 pixel (X, Y) in a buffer at block Bp, Bw pages wide: 64 x 32
// pages of 8 x 8 blocks of four 8 x 2 columns.
size_t Ct32Byte(DWORD Bp, DWORD Bw, DWORD X, DWORD Y)
{
    X &= 2047, Y &= 2047;
    const DWORD Page = X / 64 + Y / 32 * Bw;
    const DWORD Bx = (X / 8) & 7, By = (Y / 8) & 3;
    const DWORD Block = (Bx & 1) | (By & 1) << 1 | (Bx & 2) << 1 | (By & 2) << 2 | (Bx & 4) << 2;
    const DWORD Word = (X & 1) | (Y & 1) << 1 | (X & 6) << 1;
    return (size_t)((Bp + Page * 32 + Block) & 16383) * 256 + ((Y / 2) & 3) * 64 + Word * 4;
}

void PlainRegister(FPlain& S, DWORD Reg, QWORD Value)
{
    S.Regs[Reg] = Value;
    S.Written[Reg] = true;
    if (Reg != 0x53)
        return;
    // TRXDIR 0 starts an upload of PSMCT32 rows of even width.
    const QWORD Blt = S.Regs[0x50], Pos = S.Regs[0x51];
    S.Dbp = (Blt >> 32) & 0x3FFF, S.Dbw = (Blt >> 48) & 0x3F;
    S.X0 = (Pos >> 32) & 0x7FF, S.Y0 = (Pos >> 48) & 0x7FF;
    S.Width = S.Regs[0x52] & 0xFFF;
    S.X = S.Y = 0;
    if ((Value & 3) != 0 || ((Blt >> 56) & 0x3F) != 0 || S.Width == 0 || (S.Width & 1))
        S.Ok = false;
}

// Pairs pixel pairs of the upload at P, from its cursor on.
void PlainImage(FPlain& S, const BYTE* P, DWORD Pairs)
{
    BYTE* const Local = S.Local.data();
    const DWORD Bp = S.Dbp, Bw = S.Dbw, X0 = S.X0, Y0 = S.Y0, Width = S.Width;
    DWORD X = S.X, Y = S.Y;
    // Whole bands of 8 rows on block bounds: block by block, written in
    // order; each 64-byte column holds two rows' pixel pairs alternately.
    if (X == 0 && ((X0 | Y0 | Width) & 7) == 0)
        for (; Pairs >= Width * 4; Pairs -= Width * 4, P += Width * 32, Y += 8)
            for (DWORD Bx = 0; Bx < Width; Bx += 8)
            {
                BYTE* To = Local + Ct32Byte(Bp, Bw, X0 + Bx, Y0 + Y);
                for (DWORD r = 0; r < 8; r += 2)
                {
                    const BYTE* Even = P + (r * Width + Bx) * 4;
                    const BYTE* Odd = Even + Width * 4;
                    for (DWORD k = 0; k < 32; k += 8, To += 16)
                    {
                        std::memcpy(To, Even + k, 8);
                        std::memcpy(To + 8, Odd + k, 8);
                    }
                }
            }
    for (; Pairs; Pairs--, P += 8)
    {
        std::memcpy(Local + Ct32Byte(Bp, Bw, X0 + X, Y0 + Y), P, 8);
        if ((X += 2) == Width)
            X = 0, Y++;
    }
    S.X = X, S.Y = Y;
}

void PlainGif(FPlain& S, const BYTE* Q, DWORD N)
{
    while (N)
    {
        if (S.AdLeft)
        {
            const DWORD M = N < S.AdLeft ? N : S.AdLeft;
            for (DWORD i = 0; i < M; i++, Q += 16)
                PlainRegister(S, Q[8], Get64(Q));
            S.AdLeft -= M, N -= M;
            continue;
        }
        if (S.ImageLeft)
        {
            const DWORD M = N < S.ImageLeft ? N : S.ImageLeft;
            PlainImage(S, Q, M * 2);
            S.ImageLeft -= M, N -= M, Q += M * 16;
            continue;
        }
        const QWORD Tag = Get64(Q), Regs = Get64(Q + 8);
        const DWORD Loops = Tag & 0x7FFF, Flg = (Tag >> 58) & 3, Nreg = Tag >> 60;
        if (Flg == 0 && Nreg == 1 && (Regs & 0xF) == 0xE)
            S.AdLeft = Loops;
        else if (Flg == 2)
            S.ImageLeft = Loops;
        else
            S.Ok = false;
        Q += 16, N--;
    }
}

void PlainVif(FPlain& S, const BYTE* W, size_t Words)
{
    while (Words)
    {
        if (S.DirectLeft)
        {
            const DWORD N = Words / 4 < S.DirectLeft ? (DWORD)(Words / 4) : S.DirectLeft;
            if (N == 0)
            {
                S.Ok = false; // DIRECT data must come in whole qwords
                return;
            }
            PlainGif(S, W, N);
            S.DirectLeft -= N, W += N * 16, Words -= N * 4;
            continue;
        }
        const DWORD Code = Get32(W), Imm = Code & 0xFFFF, Num = (Code >> 16) & 0xFF ? (Code >> 16) & 0xFF : 256;
        W += 4, Words--;
        switch ((Code >> 24) & 0x7F)
        {
        case 0x00:
        case 0x10:
        case 0x11:
        case 0x13: break;
        case 0x01:
            S.Cl = Imm & 0xFF, S.Wl = (Imm >> 8) & 0xFF;
            break;
        case 0x14:
        case 0x15:
        case 0x17:
            S.Itops = S.Tops;
            S.Toggle = !S.Toggle;
            S.Tops = S.Base + (S.Toggle ? S.Offset : 0);
            break;
        case 0x50: S.DirectLeft = Imm ? Imm : 65536; break;
        case 0x6C:
        {
            if (Words < (size_t)Num * 4 || S.Wl == 0 || S.Wl > S.Cl)
            {
                S.Ok = false;
                return;
            }
            DWORD Addr = (Imm & 0x3FF) + ((Code >> 15) & 1 ? S.Tops : 0);
            const DWORD Wl = S.Wl, Skip = S.Cl - S.Wl;
            BYTE* const Vu = S.Vu;
            for (DWORD i = 0, Cycle = 0; i < Num; i++, Addr++)
            {
                std::memcpy(Vu + (Addr & 1023) * 16, W + i * 16, 16);
                if (++Cycle == Wl)
                    Cycle = 0, Addr += Skip;
            }
            W += Num * 16, Words -= Num * 4;
            break;
        }
        default: S.Ok = false; return;
        }
    }
}

void PlainWalk(FPlain& S, const BYTE* T)
{
    const BYTE* Stack[2];
    INT Depth = 0;
    while (T)
    {
        const QWORD Lo = Get64(T);
        const DWORD Qwc = Lo & 0xFFFF, Id = (Lo >> 28) & 7;
        const BYTE* Addr = Addr32ToPtr<const BYTE>((DWORD)(Lo >> 32));
        if (Id == 3)
        {
            PlainVif(S, T + 8, 2);
            PlainVif(S, Addr, (size_t)Qwc * 4);
        }
        else
            PlainVif(S, T + 8, 2 + (size_t)Qwc * 4);
        const BYTE* After = T + 16 + (size_t)Qwc * 16;
        switch (Id)
        {
        case 1: T = After; break;
        case 2: T = Addr; break;
        case 3: T += 16; break;
        case 5:
            if (Depth == 2)
            {
                S.Ok = false;
                return;
            }
            Stack[Depth++] = After;
            T = Addr;
            break;
        case 6: T = Depth ? Stack[--Depth] : nullptr; break;
        case 7: T = nullptr; break;
        default: S.Ok = false; return;
        }
    }
}

// Walks the chain once from reset through the stand-ins and once through
// the plain loop; answers whether memories, registers and VIF1 agree.
bool SameEndState()
{
    const FChain& C = Chain();
    GsHostReset();
    Vif1Reset();
    Vu1Reset();
    DmaPutReg(D1_QWC, 0);
    DmaPutReg(D1_TADR, PtrToAddr32(C.First));
    DmaPutReg(D1_CHCR, 0x145);
    const auto Plain = std::make_unique<FPlain>();
    FPlain& S = *Plain;
    PlainWalk(S, C.First);
    bool Same = S.Ok && std::memcmp(S.Local.data(), GsHostMemory(), GS_MEMORY_SIZE) == 0 &&
                std::memcmp(S.Vu, Vu1DataMemory(), sizeof(S.Vu)) == 0;
    for (DWORD r = 0; r < 256; r++)
        Same &= !S.Written[r] || GsRegister(r) == S.Regs[r];
    const FVif1State& V = Vif1State();
    return Same && V.Cl == S.Cl && V.Wl == S.Wl && V.Tops == S.Tops && V.Toggle == S.Toggle && Vu1Itops() == S.Itops;
}

bool ChainsAgree()
{
    static const bool Same = SameEndState();
    return Same;
}

void BM_ChainWalk(benchmark::State& State)
{
    if (!ChainsAgree())
        State.SkipWithError("the plain loop's end state differs");
    const FChain& C = Chain();
    for (auto _ : State)
    {
        DmaPutReg(D1_QWC, 0);
        DmaPutReg(D1_TADR, PtrToAddr32(C.First));
        DmaPutReg(D1_CHCR, 0x145);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)C.Qwords * 16);
}

void BM_ChainLoop(benchmark::State& State)
{
    if (!ChainsAgree())
        State.SkipWithError("the plain loop's end state differs");
    const FChain& C = Chain();
    static FPlain S;
    for (auto _ : State)
    {
        PlainWalk(S, C.First);
        benchmark::DoNotOptimize(S.Local.data());
        benchmark::DoNotOptimize(S.Vu);
        benchmark::ClobberMemory();
    }
    if (!S.Ok)
        State.SkipWithError("the plain loop failed");
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)C.Qwords * 16);
}

void BM_ChainMemcpy(benchmark::State& State)
{
    const FChain& C = Chain();
    static std::vector<BYTE> Out(C.Qwords * 16);
    const size_t Span = sizeof(GArena) < Out.size() ? sizeof(GArena) : Out.size();
    for (auto _ : State)
    {
        std::memcpy(Out.data(), GArena, Span);
        if (Span < Out.size())
            std::memcpy(Out.data() + Span, GArena, Out.size() - Span);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)C.Qwords * 16);
}

std::vector<BYTE> Picture(size_t Bytes)
{
    std::vector<BYTE> P(Bytes);
    for (size_t i = 0; i < Bytes; i++)
        P[i] = (BYTE)(i * 31 + (i >> 9));
    return P;
}

void Upload(benchmark::State& State, INT Psm, INT Size)
{
    const INT Bits = GsTransferBits(Psm);
    const std::vector<BYTE> In = Picture((size_t)Size * Size * Bits / 8);
    sceGsLoadImage Load;
    sceGsSetDefLoadImage(&Load, 4096, (short)(Size / 64), (short)Psm, 0, 0, (short)Size, (short)Size);
    for (auto _ : State)
    {
        sceGsExecLoadImage(&Load, In.data());
        benchmark::ClobberMemory();
    }
    std::vector<BYTE> Back(In.size());
    sceGsStoreImage Store;
    sceGsSetDefStoreImage(&Store, 4096, (short)(Size / 64), (short)Psm, 0, 0, (short)Size, (short)Size);
    sceGsExecStoreImage(&Store, Back.data());
    if (Back != In)
        State.SkipWithError("read back differs");
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)In.size());
}

void UploadMemcpy(benchmark::State& State, INT Bytes)
{
    const std::vector<BYTE> In = Picture((size_t)Bytes);
    for (auto _ : State)
    {
        std::memcpy(GsHostMemory() + 4096 * 256, In.data(), In.size());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed((int64_t)State.iterations() * Bytes);
}

void BM_UploadT8(benchmark::State& State)
{
    Upload(State, SCE_GS_PSMT8, 256);
}
void BM_UploadT8Memcpy(benchmark::State& State)
{
    UploadMemcpy(State, 256 * 256);
}
void BM_UploadCT32(benchmark::State& State)
{
    Upload(State, SCE_GS_PSMCT32, 512);
}
void BM_UploadCT32Memcpy(benchmark::State& State)
{
    UploadMemcpy(State, 512 * 512 * 4);
}

BENCHMARK(BM_ChainWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadT8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadT8Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadCT32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadCT32Memcpy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"frame chain (20 blocks) walked vs a plain loop of the same work", "BM_ChainWalk", "BM_ChainLoop", 2.0},
                          {"frame chain (20 blocks) walked vs memcpy of its qwords", "BM_ChainWalk", "BM_ChainMemcpy"},
                          {"256x256 PSMT8 upload vs memcpy", "BM_UploadT8", "BM_UploadT8Memcpy", 4.0},
                          {"512x512 PSMCT32 upload vs memcpy", "BM_UploadCT32", "BM_UploadCT32Memcpy", 4.0}});
}
