// The IMA ADPCM decoder: 10 s of 48 kHz IMA ADPCM (mono and stereo) pulled
// through TImaAdpcm in 256-frame requests, against a plain decoder loop over
// the same bytes (header, ten plain frames, then a table step per nibble).
// Both outputs must be equal sample for sample.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "sound/core/SndResource.h"
#include "sound/render/CSource.h"
#include "sound/render/TImaAdpcm.h"

namespace
{

constexpr DWORD Rate = 48000, Seconds = 10;
constexpr unsigned int Pull = 256;

// Fixed-seed nibbles kept near the middle of the codes, so the signal does
// not run to the rails.
const std::string& Stream(INT Channels)
{
    // One cached stream for mono and one for stereo, so Channels must be 1 or 2. The benchmarks
    // call this once before their timed loop, which keeps the generation out of the measurement.
    static std::string Cache[2];
    std::string& Out = Cache[Channels - 1];
    if (!Out.empty())
        return Out;
    // Header bytes not set below stay zero, among them the starting predictors that PlainDecode
    // reads at 16 and 20.
    Out.assign(IMA_HEADER_SIZE, '\0');
    Out[0] = IMA_VERSION;
    Out[12] = (char)(Channels == 2);
    // The starting step indexes of the first and second channel. They index the step table
    // directly, so they must lie within 0 to 88.
    Out[18] = 20;
    Out[22] = 30;
    // Each pair of bytes is one little-endian sample, 0x0110 or 272, with one sample per channel
    // in each frame.
    for (INT i = 0; i < IMA_UNCOMPRESSED_FRAMES * Channels; i++)
        Out.append("\x10\x01", 2);
    const DWORD Coded = Rate * Seconds - IMA_UNCOMPRESSED_FRAMES;
    DWORD Seed = 5;
    // Two nibbles fit in a byte, so with ten plain frames the 479,990 coded ones take 239,995
    // bytes in mono and 479,990 in stereo.
    for (DWORD i = 0; i < Coded * (DWORD)Channels / 2; i++)
    {
        Seed = Seed * 1103515245u + 12345u;
        // The mask 0xBB clears bit 2 of both nibbles, leaving the sign bit and magnitudes 0 to 3,
        // which lower the step index in the standard IMA table.
        Out.push_back((char)(BYTE)((Seed >> 16) & 0xBB));
    }
    return Out;
}

std::vector<SWORD>& Output(bool Engine)
{
    static std::vector<SWORD> Out[2];
    return Out[Engine];
}

void EngineDecode(INT Channels, std::vector<SWORD>& Out)
{
    const std::string& Bytes = Stream(Channels);
    _SND_tdstToolSourceFormat F = {};
    // The source is given the cached string's own bytes. The cache is static, so they outlive the
    // source.
    F.pvData = const_cast<char*>(Bytes.data());
    F.ulNbBytes = (DWORD)Bytes.size();
    F.ulBytesPerSecond = Rate;
    CSource* Source = nullptr;
    TDecoder* Decoder = nullptr;
    _SND_tdstToolFormat Format = {};
    Format.eFormatType = SND_E_FORMAT_PCM;
    Format.uFormat.stPCM = {16, (_WORD)Channels, Rate};
    Create_Source(&Source, &F, nullptr);
    Create_TDecoder(&Decoder, &Format, SAMPLE_IMAADPCM, nullptr);
    Decoder->AddChild(Source);
    Out.resize((size_t)Rate * Seconds * (size_t)Channels);
    size_t At = 0;
    int Result = C_TOOL_OK;
    while (Result != C_END_OF_STREAM && Result != C_TOOL_DONE && Result != C_TOOL_FAILED && At < Out.size())
    {
        // At counts samples, not frames, hence the division by Channels. The request is cut to the
        // room left, though 480,000 frames are exactly 1,875 requests of 256.
        const unsigned int Frames = (unsigned int)std::min<size_t>(Pull, (Out.size() - At) / (size_t)Channels);
        _SND_tdstToolBufferSample B = {Frames, Out.data() + At};
        unsigned int Filled = 0;
        Result = Decoder->GetDataSample(&B, &Filled, 0);
        // Advances by what was delivered, so a short fill is continued without a gap.
        At += (size_t)Filled * (size_t)Channels;
    }
    // The source is detached before either object is destroyed, so the decoder never holds a
    // destroyed child.
    Decoder->RemoveChild(0);
    Destroy_TDecoder(&Decoder);
    Destroy_Source(&Source);
}

void PlainDecode(INT Channels, std::vector<SWORD>& Out)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(Stream(Channels).data());
    const size_t Size = Stream(Channels).size();
    // The cast to SWORD restores the sign: bytes FF FF become -1 and not 65535.
    INT Pred[2] = {(SWORD)(p[16] | p[17] << 8), (SWORD)(p[20] | p[21] << 8)};
    INT Index[2] = {p[18], p[22]};
    Out.resize((size_t)Rate * Seconds * (size_t)Channels);
    size_t At = 0, i = IMA_HEADER_SIZE;
    // The plain frames are copied without touching Pred, so the first coded sample steps from the
    // header's predictor and not from the last plain sample.
    for (; At < (size_t)IMA_UNCOMPRESSED_FRAMES * (size_t)Channels; At++, i += 2)
        Out[At] = (SWORD)(p[i] | p[i + 1] << 8);
    auto Step = [](INT& P, INT& Ix, INT n) {
        // The step size is read before the index moves, so a nibble affects the step of the next
        // sample and not its own.
        const INT s = stepsizeTable[Ix];
        Ix += indexTable[n];
        Ix = Ix < 0 ? 0 : Ix > 88 ? 88 : Ix;
        // With s = 50 and n = 3 this is 7 * 50 >> 3 = 43. With n = 11, the same magnitude with the
        // sign bit set, the predictor drops by 43.
        const INT d = ((2 * (n & 7) + 1) * s) >> 3;
        P += n & 8 ? -d : d;
        P = P < -32768 ? -32768 : P > 32767 ? 32767 : P;
        return (SWORD)P;
    };
    // In mono this is 0, so both nibbles of a byte advance the same predictor, high nibble first.
    // In stereo the low nibble belongs to the second channel.
    const INT Second = Channels - 1;
    for (; i < Size; i++)
    {
        Out[At++] = Step(Pred[0], Index[0], p[i] >> 4);
        Out[At++] = Step(Pred[Second], Index[Second], p[i] & 15);
    }
}

void Counters(benchmark::State& State)
{
    State.counters["frames/s"] =
        benchmark::Counter((double)State.iterations() * Rate * Seconds, benchmark::Counter::kIsRate);
    State.counters["x real time"] = benchmark::Counter((double)State.iterations() * Seconds, benchmark::Counter::kIsRate);
}

void BM_TImaAdpcm(benchmark::State& State)
{
    const INT Channels = (INT)State.range(0);
    Stream(Channels);
    for (auto _ : State)
        EngineDecode(Channels, Output(true));
    Counters(State);
}

void BM_PlainIma(benchmark::State& State)
{
    const INT Channels = (INT)State.range(0);
    Stream(Channels);
    for (auto _ : State)
        PlainDecode(Channels, Output(false));
    Counters(State);
}

// The timed benchmarks don't compare their outputs. This one decodes with both and compares, and
// is registered for a single iteration.
void BM_CheckEqual(benchmark::State& State)
{
    const INT Channels = (INT)State.range(0);
    for (auto _ : State)
    {
        EngineDecode(Channels, Output(true));
        PlainDecode(Channels, Output(false));
        if (Output(true) != Output(false))
            State.SkipWithError("TImaAdpcm's output differs from the plain decoder's");
    }
}

BENCHMARK(BM_TImaAdpcm)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainIma)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckEqual)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"IMA ADPCM mono, 10 s", "BM_TImaAdpcm/1", "BM_PlainIma/1", 1.5},
                          {"IMA ADPCM stereo, 10 s", "BM_TImaAdpcm/2", "BM_PlainIma/2", 1.5}});
}
