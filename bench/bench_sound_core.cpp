// The sound engine's foundations against plain references on the same data:
//  - a 16 MB host file read whole with SND_fn_ulReadFileSnd (its stream
//    reader's ring and non-blocking reads) against a plain loop of 65,536-byte
//    sceReads into a 131,072-byte ring, each piece copied on into the buffer;
//  - 10^6 dB volumes to 17-bit linear gains by the engine's chords against
//    65536 * 10^(dB / 20) in double.
// Results are checked equal (the gains within the chords' error).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/HostFileIo.h"
#include "console/host/HostFileIoControl.h"
#include "platform/SndRpc.h"
#include "sound/core/SndFile.h"
#include "sound/core/SndVolume.h"

namespace
{
namespace fs = std::filesystem;

// 16,777,216 bytes are exactly 256 pieces of 65,536, so the plain loop ends on a full read with no
// partial tail.
constexpr unsigned int FileSize = 16 << 20;
constexpr INT Piece = 65536, Ring = 131072;

// Writes a temporary host file on construction and removes its directory on destruction. If the
// directory can't be made, Content stays empty and Ready stays false, and both file benchmarks
// test Ready before they accept their result.
struct FFileFixture
{
    fs::path Top;
    std::vector<BYTE> Content;
    bool Ready = false;

    FFileFixture()
    {
        // mkdtemp writes the chosen name over the X characters in place, so this must be a
        // writable array and not a pointer to a literal.
        char Template[] = "/tmp/benchsound-XXXXXX";
        if (!mkdtemp(Template))
            return;
        Top = Template;
        Content.resize(FileSize);
        DWORD Seed = 77;
        for (BYTE& B : Content)
        {
            Seed = Seed * 1664525u + 1013904223u;
            // The top byte is kept because the low bits of a generator modulo 2^32 repeat after
            // short periods. The fixed seed makes the same file on every run.
            B = (BYTE)(Seed >> 24);
        }
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anything can open the file for reading.
        std::ofstream(Top / "big.raw", std::ios::binary).write((const char*)Content.data(), FileSize);
        Ready = HostFileIoSetRoot("host0:", Top.c_str());
        sndSetCDMode(0);
    }
    ~FFileFixture()
    {
        HostFileIoSetRoot("host0:", nullptr);
        // Top is empty if mkdtemp failed, and then there is nothing to remove.
        if (!Top.empty())
            fs::remove_all(Top);
    }
};

FFileFixture& Files()
{
    // Built on the first call, so the file is written only when a file benchmark runs, and outside
    // the timed loops because both call this first.
    static FFileFixture Fixture;
    return Fixture;
}

void BM_SndReadFile(benchmark::State& State)
{
    FFileFixture& F = Files();
    std::vector<BYTE> Out(FileSize);
    for (auto _ : State)
    {
        const INT h = SND_fn_hOpenFileReadSnd("big.raw");
        const unsigned int Got = SND_fn_ulReadFileSnd(h, FileSize, Out.data());
        SND_fn_vCloseFileSnd(h);
        if (Got != FileSize)
            State.SkipWithError("short read");
        benchmark::DoNotOptimize(Out.data());
    }
    // Compared after the loop so that the check costs no measured time. It covers the bytes left
    // by the last iteration.
    if (!F.Ready || Out != F.Content)
        State.SkipWithError("bytes differ");
    State.SetBytesProcessed(State.iterations() * (int64_t)FileSize);
}

void BM_PlainRingRead(benchmark::State& State)
{
    FFileFixture& F = Files();
    std::vector<BYTE> Out(FileSize), RingBuffer(Ring);
    for (auto _ : State)
    {
        const INT Fd = sceOpen("host0:big.raw", SCE_RDONLY);
        INT At = 0, RingAt = 0;
        while (At < (INT)FileSize)
        {
            const INT Got = sceRead(Fd, RingBuffer.data() + RingAt, Piece);
            // Without this exit a read that returns nothing would leave At where it is and the
            // loop would not end.
            if (Got <= 0)
                break;
            std::memcpy(Out.data() + At, RingBuffer.data() + RingAt, (size_t)Got);
            At += Got;
            // Steps by a whole piece whatever Got was, so the offset goes 0, 65536, 0 and a full
            // read always fits before the ring's end.
            RingAt = (RingAt + Piece) % Ring;
        }
        sceClose(Fd);
        benchmark::DoNotOptimize(Out.data());
    }
    if (!F.Ready || Out != F.Content)
        State.SkipWithError("bytes differ");
    State.SetBytesProcessed(State.iterations() * (int64_t)FileSize);
}

constexpr INT Volumes = 1000000;

const std::vector<SndReal>& DbVolumes()
{
    static const std::vector<SndReal> Values = [] {
        std::vector<SndReal> Out(Volumes);
        DWORD Seed = 5;
        for (SndReal& V : Out)
        {
            Seed = Seed * 1664525u + 1013904223u;
            // Volumes are dB in 16.16 fixed point. The remainder runs from 0 to 6291456, so the
            // values cover 0 dB down to -96 dB with both ends included.
            V = -(SndReal)(Seed % (96u * 65536u + 1));
        }
        return Out;
    }();
    return Values;
}

// Every engine gain within the chords' error of the law above -92.53125 dB
// (0 below it).
bool GainsAgree(const std::vector<INT>& Engine, const std::vector<INT>& Law)
{
    const std::vector<SndReal>& In = DbVolumes();
    for (INT i = 0; i < Volumes; i++)
    {
        // 34816 / 65536 is 0.53125. The law still truncates to 1 at this limit, so the engine's
        // gain is tested against 0 here and not against the law.
        if (In[i] <= -92 * 65536 - 34816)
        {
            if (Engine[i] != 0)
                return false;
        }
        else if (std::abs(Engine[i] - Law[i]) > 80)
            return false;
    }
    return true;
}

// The reference's law, 65536 * 10^(dB / 20) truncated.
void PowGains(const std::vector<SndReal>& In, std::vector<INT>& Out)
{
    // For example -6 dB is stored as -393216: divided by 65536 and by 20 it gives -0.3, and 65536
    // * 10^-0.3 truncates to 32845.
    for (INT i = 0; i < Volumes; i++)
        Out[i] = (INT)(65536.0 * std::pow(10.0, In[i] / 65536.0 / 20.0));
}

// The law's gains, worked out when first checked against: the benchmarks run
// in any order.
const std::vector<INT>& Law()
{
    static const std::vector<INT> Gains = [] {
        std::vector<INT> Out(Volumes);
        PowGains(DbVolumes(), Out);
        return Out;
    }();
    return Gains;
}

void BM_SndDbToLinear(benchmark::State& State)
{
    const std::vector<SndReal>& In = DbVolumes();
    std::vector<INT> Out(Volumes);
    for (auto _ : State)
    {
        // 17 bits are what a gain of 65536, the law's value at 0 dB, needs.
        for (INT i = 0; i < Volumes; i++)
            Out[i] = SND_fn_lConvertDb2LinearVolume(In[i], 17);
        benchmark::DoNotOptimize(Out.data());
    }
    if (!GainsAgree(Out, Law()))
        State.SkipWithError("gains differ from the law");
}

void BM_PowDbToLinear(benchmark::State& State)
{
    const std::vector<SndReal>& In = DbVolumes();
    std::vector<INT> Out(Volumes);
    for (auto _ : State)
    {
        PowGains(In, Out);
        benchmark::DoNotOptimize(Out.data());
    }
    // Exact equality is right here, since Law() came from the same function over the same inputs.
    if (Out != Law())
        State.SkipWithError("gains differ from the law");
}

BENCHMARK(BM_SndReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRingRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PowDbToLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SndDbToLinear)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"16 MB host file: SND_fn_ulReadFileSnd vs 64 KB reads into a ring", "BM_SndReadFile",
                           "BM_PlainRingRead", 1.3},
                          {"10^6 dB volumes to 17-bit gains: chords vs pow", "BM_SndDbToLinear", "BM_PowDbToLinear",
                           1.0}});
}
