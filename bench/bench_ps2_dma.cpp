// The render device's DMA data as a frame fills it: 1,000 mesh-like
// additions (the immediate buffer flushed, an 816-byte copied packet, a
// call of a static packet) and 10,000 A+D register qwords appended through
// FlushDMA(0, n), against a reserved std::vector taking the same qwords.
// 1,000 copies of 816 bytes alone are more than the 20 blocks of one chain,
// so each pass fills two frames (both renderers) of half the work each.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "ps2render/XnPS2Dma.h"

namespace
{
constexpr INT Meshes = 1000;
constexpr INT Registers = 10000;
constexpr INT PacketBytes = 816;
constexpr INT RegistersPerMesh = Registers / Meshes;

struct alignas(16) FQ
{
    QWORD Lo, Hi;
};

alignas(16) BYTE GPacket[PacketBytes];
alignas(16) BYTE GStatic[32];

void Prepare()
{
    for (INT i = 0; i < PacketBytes; i++)
        GPacket[i] = (BYTE)(i * 11 + 1);
    PutQword(GStatic, DmaTag(DMATAG_RET, 0), 0);
}

// One frame of Count meshes into the current renderer; answers its qwords.
INT FillFrame(INT First, INT Count)
{
    FDeferredRenderer& R = CurrentDeferredRenderer();
    R.InitializeFrame();
    for (INT m = First; m < First + Count; m++)
    {
        FlushDMA(0, RegistersPerMesh);
        for (INT r = 0; r < RegistersPerMesh; r++)
            DmaAddAD(0x40 + (DWORD)r, (QWORD)m * 16 + (QWORD)r);
        FlushDMA(1, 0);
        R.AddUniqueData(GPacket, PacketBytes, 0);
        R.AddStaticData(GStatic);
    }
    FlushDMA(1, 0);
    return R.Total();
}

INT FillFrames()
{
    INT Total = 0;
    for (INT f = 0; f < 2; f++)
    {
        WhichDeferredRenderer = f;
        Total += FillFrame(f * Meshes / 2, Meshes / 2);
    }
    return Total;
}

void BM_DeferredFrame(benchmark::State& State)
{
    Prepare();
    ResetDmaBuffer();
    INT Total = 0;
    for (auto _ : State)
    {
        Total = FillFrames();
        benchmark::DoNotOptimize(Total);
    }
    State.counters["qwords"] = Total;
}

// The reference: the same qwords (register packets with their tags, the
// copies behind their cnt tags, the three tags of each call) appended to one
// reserved vector.
void BM_VectorFrame(benchmark::State& State)
{
    Prepare();
    std::vector<FQ> Out;
    Out.reserve(64 * 1024);
    for (auto _ : State)
    {
        Out.clear();
        for (INT m = 0; m < Meshes; m++)
        {
            Out.push_back({DmaTag(DMATAG_CNT, 0), VifCodes(VIFCODE_FLUSHA, VIFCODE_NOP)});
            Out.push_back({DmaTag(DMATAG_CNT, RegistersPerMesh + 1), VifCodes(VIFCODE_NOP, VIFCODE_DIRECT)});
            Out.push_back({(QWORD)RegistersPerMesh | 1u << 15 | (QWORD)1 << 60, 0xE});
            for (INT r = 0; r < RegistersPerMesh; r++)
                Out.push_back({(QWORD)m * 16 + (QWORD)r, 0x40 + (QWORD)r});
            Out.push_back({DmaTag(DMATAG_CNT, 0), VifCodes(VIFCODE_FLUSHA, VIFCODE_NOP)});
            const size_t At = Out.size();
            Out.resize(At + PacketBytes / 16);
            std::memcpy(&Out[At], GPacket, PacketBytes);
            Out.push_back({DmaTag(DMATAG_CNT, 0), VifCodes(VIFCODE_FLUSHA, VIFCODE_NOP)});
            Out.push_back({DmaTag(DMATAG_CALL, 0), 0});
            Out.push_back({DmaTag(DMATAG_CNT, 0), VifCodes(VIFCODE_FLUSHA, VIFCODE_NOP)});
        }
        benchmark::DoNotOptimize(Out.data());
    }
    State.counters["qwords"] = (double)Out.size();
    // The chain holds as many qwords.
    ResetDmaBuffer();
    if (FillFrames() != (INT)Out.size())
        State.SkipWithError("the chain and the vector hold different qword counts");
}

BENCHMARK(BM_DeferredFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorFrame)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"frame of 1,000 mesh additions and 10,000 A+D vs a reserved vector", "BM_DeferredFrame",
                           "BM_VectorFrame", 1.5}});
}
