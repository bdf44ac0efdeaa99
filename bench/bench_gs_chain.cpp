// The graphics stand-ins' transfer paths:
// - a frame's DMA chain of 20 blocks as the render device builds one (A+D
//   packets, calls of VU1 patches that unpack 32 qwords each, and 64 KB
//   images sent by reference) walked and applied: the DMA walker, VIF1,
//   VU1 memory, the GIF and the GS's registers and uploads; against a plain
//   loop that walks the same chain, decodes its A+D qwords into an array and
//   copies all other data, and beside a memcpy of every qword (the floor);
// - 256 x 256 PSMT8 and 512 x 512 PSMCT32 uploads into local memory against
//   a memcpy of their bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/Gs.h"
#include "console/host/GsHost.h"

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
    std::vector<std::pair<DWORD, QWORD>> Writes;
    const BYTE* LastImage = nullptr;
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
    C.LastImage = ImageData.back();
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
                const QWORD Value = Seed & 0xFFFFFFF;
                Emit(Value, Reg);
                C.Writes.push_back({Reg, Value});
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

void BM_ChainWalk(benchmark::State& State)
{
    const FChain& C = Chain();
    for (auto _ : State)
    {
        DmaPutReg(D1_QWC, 0);
        DmaPutReg(D1_TADR, PtrToAddr32(C.First));
        DmaPutReg(D1_CHCR, 0x145);
        benchmark::ClobberMemory();
    }
    for (const auto& W : C.Writes)
        if (GsRegister(W.first) != W.second && &W == &C.Writes.back())
            State.SkipWithError("a register differs");
    std::vector<BYTE> Back(ImageQwords * 16);
    sceGsStoreImage Store;
    sceGsSetDefStoreImage(&Store, (short)(9000 + (Blocks - 1) * 64), 2, SCE_GS_PSMCT32, 0, 0, 128, 128);
    sceGsExecStoreImage(&Store, Back.data());
    if (std::memcmp(Back.data(), C.LastImage, Back.size()) != 0)
        State.SkipWithError("the last image differs");
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)C.Qwords * 16);
}

// The plain loop: follow the tags, decode A+D packets into an array, copy
// all other data: images into a linear 4 MB memory at their destination,
// the rest into a 16 KB one.
void BM_ChainLoop(benchmark::State& State)
{
    const FChain& C = Chain();
    static QWORD Regs[256];
    static std::vector<BYTE> Local(GS_MEMORY_SIZE), Vu(16384);
    for (auto _ : State)
    {
        const BYTE* T = C.First;
        const BYTE* Stack[2];
        INT Depth = 0;
        for (bool End = false; !End;)
        {
            QWORD Lo, Hi;
            std::memcpy(&Lo, T, 8);
            std::memcpy(&Hi, T + 8, 8);
            const DWORD Qwc = Lo & 0xFFFF, Id = (Lo >> 28) & 7;
            const BYTE* Addr = Addr32ToPtr<const BYTE>((DWORD)(Lo >> 32));
            const BYTE* Data = Id == 3 ? Addr : T + 16;
            const BYTE* Next = nullptr;
            switch (Id)
            {
            case 1: Next = T + 16 + Qwc * 16; break;
            case 2: Next = Addr; break;
            case 3: Next = T + 16; break;
            case 5:
                Stack[Depth++] = T + 16 + Qwc * 16;
                Next = Addr;
                break;
            case 6:
                if (Depth)
                    Next = Stack[--Depth];
                else
                    End = true;
                break;
            default: End = true; break;
            }
            if (Qwc && (Hi >> 56) == 0x50 && Id == 1)
            {
                // A GIF tag, then its A+D qwords or, for an IMAGE tag, nothing.
                QWORD Gif;
                std::memcpy(&Gif, Data, 8);
                const DWORD N = (DWORD)(Gif & 0x7FFF);
                const BYTE* Q = Data + 16;
                if (((Gif >> 58) & 3) == 0)
                    for (DWORD i = 0; i < N; i++, Q += 16)
                    {
                        QWORD V;
                        std::memcpy(&V, Q, 8);
                        Regs[Q[8]] = V;
                    }
            }
            else if (Qwc && Id == 3)
                std::memcpy(Local.data() + ((Regs[0x50] >> 32) & 0x3FFF) * 256, Data, (size_t)Qwc * 16);
            else if (Qwc)
                std::memcpy(Vu.data(), Data, (size_t)Qwc * 16);
            T = Next;
        }
        benchmark::DoNotOptimize(Regs);
        benchmark::DoNotOptimize(Local.data());
        benchmark::DoNotOptimize(Vu.data());
    }
    for (const auto& W : C.Writes)
        if (Regs[W.first] != W.second && &W == &C.Writes.back())
            State.SkipWithError("a register differs");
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
                         {{"frame chain (20 blocks) walked vs plain A+D decode and copy", "BM_ChainWalk", "BM_ChainLoop", 2.0},
                          {"frame chain (20 blocks) walked vs memcpy of its qwords", "BM_ChainWalk", "BM_ChainMemcpy"},
                          {"256x256 PSMT8 upload vs memcpy", "BM_UploadT8", "BM_UploadT8Memcpy", 4.0},
                          {"512x512 PSMCT32 upload vs memcpy", "BM_UploadCT32", "BM_UploadCT32Memcpy", 4.0}});
}
