// The ADPCM decoder: 10 s of 48 kHz ADPCM (4 and 6 bits, mono and stereo,
// channels coded separately) pulled through TAdpcm in 256-frame requests,
// against a plain loop over the same bytes: state blocks copied, each chunk's
// bytes put back in order, the codes read and handed to the same codec
// routines (decoding runs on from the first state blocks). Both outputs must be equal sample for sample.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "sound/core/SndResource.h"
#include "sound/render/CSource.h"
#include "sound/render/SndAdpcmCodec.h"
#include "sound/render/TAdpcm.h"

namespace
{

// With these numbers a mono stream is 480,000 codes in 3,750 chunks and a stereo one 960,000 in
// 7,500. Both divide evenly, so the last chunk is full too.
constexpr DWORD Rate = 48000, Seconds = 10, Codes = 128, Group = 4;
constexpr unsigned int Pull = 256;

// Writes the low byte first whatever the host's byte order: 0x0000BB80 goes out as 80 BB 00 00.
void PutLE32(std::string& Out, DWORD Value)
{
    for (INT i = 0; i < 4; i++)
        Out.push_back((char)(BYTE)(Value >> (8 * i)));
}

// A stream of fixed-seed codes in the decoder's format: header, a state
// block per channel every Group chunks, chunks of Codes codes.
const std::string& Stream(INT Channels, INT Bits)
{
    // One stream for each channel count and code width, built on first use and kept for the whole
    // run. The indices allow just 1 or 2 channels and treat every width but 6 as 4. EngineDecode
    // passes out a pointer into these strings, so they must not change once built.
    static std::string Cache[2][2];
    std::string& Out = Cache[Channels - 1][Bits == 6];
    if (!Out.empty())
        return Out;
    const DWORD Total = Rate * Seconds * (DWORD)Channels, Chunks = (Total + Codes - 1) / Codes;
    const DWORD Last = Total - (Chunks - 1) * Codes;
    // The 8 characters and the 12 words after them make the 56 bytes that PlainDecode skips as 8 +
    // 48.
    Out = "ADPCMpfx";
    const DWORD Header[12] = {8, Total / Channels, Chunks, Last, Codes, Group, 0, 0, 0,
                              (DWORD)Bits, Bits == 4 ? 1u : 3u, (DWORD)Channels};
    for (DWORD Word : Header)
        PutLE32(Out, Word);
    // One start state serves every channel and every group: all zero but for dbg and y.
    state_cod State = {};
    State.dbg = 2;
    State.y = SND_ADPCM_Y_MIN;
    DWORD Seed = 17;
    for (DWORD k = 0; k < Chunks; k++)
    {
        if (k % Group == 0)
            for (INT c = 0; c < Channels; c++)
                Out.append(reinterpret_cast<const char*>(&State), sizeof(State));
        const DWORD n = k + 1 < Chunks ? Codes : Last;
        // A chunk takes its code bytes plus one more: 128 codes fill 65 bytes at 4 bits and 97 at
        // 6. PlainDecode steps by the same formula, so the two must change together.
        for (DWORD i = 0; i < ((n * (DWORD)Bits) >> 3) + 1; i++)
        {
            Seed = Seed * 1103515245u + 12345u;
            // Codes near the middle keep the signal from running to the rails.
            Out.push_back((char)(BYTE)((Seed >> 16) & (Bits == 4 ? 0x77 : 0xFF)));
        }
    }
    return Out;
}

// Keeps one buffer for the engine and one for the plain loop between iterations, so once they have
// grown to the largest size, decoding allocates nothing for its output.
std::vector<SWORD>& Output(bool Engine)
{
    static std::vector<SWORD> Out[2];
    return Out[Engine];
}

void EngineDecode(INT Channels, INT Bits, std::vector<SWORD>& Out)
{
    const std::string& Bytes = Stream(Channels, Bits);
    _SND_tdstToolSourceFormat F = {};
    F.pvData = const_cast<char*>(Bytes.data());
    F.ulNbBytes = (DWORD)Bytes.size();
    F.ulBytesPerSecond = Rate;
    _tdstBlockResourceMem Res = {};
    Res.eType = TYPE_SAMPLE;
    CSource* Source = nullptr;
    TDecoder* Decoder = nullptr;
    _SND_tdstToolFormat Format = {};
    Format.eFormatType = SND_E_FORMAT_PCM;
    Format.uFormat.stPCM = {16, (_WORD)Channels, Rate};
    // The decoder pulls its bytes from the source, so the source is made first and attached with
    // AddChild; at the end the decoder goes first, while its source still exists.
    Create_Source(&Source, &F, nullptr);
    Create_TDecoder(&Decoder, &Format, SAMPLE_ADPCM, &Res);
    Decoder->AddChild(Source);
    Out.resize((size_t)Rate * Seconds * (size_t)Channels);
    size_t At = 0;
    int Result = C_TOOL_OK;
    while (Result != C_END_OF_STREAM && Result != C_TOOL_DONE && Result != C_TOOL_FAILED && At < Out.size())
    {
        // Frames count one sample per channel, while At and Out count single samples. The smaller
        // of the two keeps the last request inside Out; here 480,000 / 256 = 1,875 requests come
        // out even.
        const unsigned int Frames =
            (unsigned int)std::min<size_t>(Pull, (Out.size() - At) / (size_t)Channels);
        _SND_tdstToolBufferSample B = {Frames, Out.data() + At};
        unsigned int Filled = 0;
        Result = Decoder->GetDataSample(&B, &Filled, 0);
        At += (size_t)Filled * (size_t)Channels;
    }
    Destroy_TDecoder(&Decoder);
    Destroy_Source(&Source);
}

SWORD Sat(INT v)
{
    return (SWORD)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Decodes the stream straight from its layout and writes each sample at its final place, so the
// result can be compared with the engine's as a whole.
void PlainDecode(INT Channels, INT Bits, std::vector<SWORD>& Out)
{
    const std::string& Bytes = Stream(Channels, Bits);
    const BYTE* p = reinterpret_cast<const BYTE*>(Bytes.data()) + 8 + 48;
    const DWORD Total = Rate * Seconds * (DWORD)Channels, Chunks = (Total + Codes - 1) / Codes;
    const DWORD Last = Total - (Chunks - 1) * Codes;
    Out.resize(Total);
    state_cod States[2];
    // Sized for 6-bit codes, 96 bytes, and 8 spare, which also holds the 97 bytes that such a
    // chunk stores.
    BYTE Chunk[(Codes * 6 + 7) / 8 + 8];
    DWORD At = 0;
    for (DWORD k = 0; k < Chunks; k++)
    {
        // Decoding runs on from the first state blocks; the later ones are
        // only places to start from.
        if (k % Group == 0)
        {
            if (k == 0)
                std::memcpy(States, p, sizeof(state_cod) * (size_t)Channels);
            p += sizeof(state_cod) * (size_t)Channels;
        }
        const DWORD n = k + 1 < Chunks ? Codes : Last, Stored = ((n * (DWORD)Bits) >> 3) + 1;
        // Uses 6 bits for both widths, so a full chunk is put in order over 96 bytes. A 4-bit
        // chunk stores just 65, which is why the buffer is cleared first: the rest of the swaps
        // then move zeros.
        const DWORD Reversed = (n * 6 + 7) / 8;
        std::memset(Chunk, 0, sizeof(Chunk));
        std::memcpy(Chunk, p, Stored);
        p += Stored;
        DWORD i = 0;
        // Each group of four bytes is turned round, 0 1 2 3 into 3 2 1 0. The two cases after the
        // loop turn a shorter tail of two or three bytes; a full chunk leaves none.
        for (; i + 4 <= Reversed; i += 4)
        {
            std::swap(Chunk[i], Chunk[i + 3]);
            std::swap(Chunk[i + 1], Chunk[i + 2]);
        }
        if (Reversed - i == 2)
            std::swap(Chunk[i], Chunk[i + 1]);
        else if (Reversed - i == 3)
            std::swap(Chunk[i], Chunk[i + 2]);
        // The bit reader starts afresh in each chunk, because every chunk begins on a byte of its
        // own.
        DWORD Acc = 0, Next = 0;
        INT AccBits = 0;
        for (DWORD c = 0; c < n; c++, At++)
        {
            // Codes are taken from the high end of each byte. At 6 bits the bytes B5 3C give 45
            // first, with 2 bits left over; the next byte makes 10 bits and the second code is 19.
            // Old bits shifted out of the top of Acc are already used.
            while (AccBits < Bits)
            {
                Acc = Acc << 8 | Chunk[Next++];
                AccBits += 8;
            }
            AccBits -= Bits;
            const INT Code = (INT)(Acc >> AccBits) & ((1 << Bits) - 1);
            // Codes of the channels alternate, so in stereo even positions use the first state and
            // odd ones the second.
            state_cod& S = States[At % (DWORD)Channels];
            // The first sample of each channel is the state's sez1 as it was before decoding, so
            // it has to be read ahead of the codec call. The code is still decoded, to move the
            // state on, though its result is not written.
            const SWORD First = (SWORD)S.sez1;
            const INT r = Bits == 4 ? my_g721_dec(Code, &S) : ADPCM_fast_dec_asm(Code, &S);
            Out[At] = At < (DWORD)Channels ? First : Sat(r);
        }
    }
}

void Counters(benchmark::State& State)
{
    // Each iteration decodes 10 s of sound, so 50 iterations in 2 s of measured time give 250
    // times real time.
    State.counters["frames/s"] = benchmark::Counter((double)State.iterations() * Rate * Seconds, benchmark::Counter::kIsRate);
    State.counters["x real time"] = benchmark::Counter((double)State.iterations() * Seconds, benchmark::Counter::kIsRate);
}

void BM_TAdpcm(benchmark::State& State)
{
    const INT Channels = (INT)State.range(0), Bits = (INT)State.range(1);
    // Builds the stream ahead of the loop, so the first iteration does not pay for it.
    Stream(Channels, Bits);
    for (auto _ : State)
        EngineDecode(Channels, Bits, Output(true));
    Counters(State);
}

void BM_PlainAdpcm(benchmark::State& State)
{
    const INT Channels = (INT)State.range(0), Bits = (INT)State.range(1);
    Stream(Channels, Bits);
    for (auto _ : State)
        PlainDecode(Channels, Bits, Output(false));
    Counters(State);
}

void BM_CheckEqual(benchmark::State& State)
{
    const INT Channels = (INT)State.range(0), Bits = (INT)State.range(1);
    for (auto _ : State)
    {
        EngineDecode(Channels, Bits, Output(true));
        PlainDecode(Channels, Bits, Output(false));
        if (Output(true) != Output(false))
            State.SkipWithError("TAdpcm's output differs from the plain decoder's");
    }
}

// The order here is what range(0) and range(1) read, channels then bits, and it forms the name:
// stereo at 6 bits is BM_TAdpcm/2/6, as main spells it.
void Args(benchmark::internal::Benchmark* B)
{
    for (INT Bits : {4, 6})
        for (INT Channels : {1, 2})
            B->Args({Channels, Bits});
}

BENCHMARK(BM_TAdpcm)->Apply(Args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAdpcm)->Apply(Args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckEqual)->Apply(Args)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"ADPCM 4-bit mono, 10 s", "BM_TAdpcm/1/4", "BM_PlainAdpcm/1/4", 1.3},
                          {"ADPCM 4-bit stereo, 10 s", "BM_TAdpcm/2/4", "BM_PlainAdpcm/2/4", 1.3},
                          {"ADPCM 6-bit mono, 10 s", "BM_TAdpcm/1/6", "BM_PlainAdpcm/1/6", 1.3},
                          {"ADPCM 6-bit stereo, 10 s", "BM_TAdpcm/2/6", "BM_PlainAdpcm/2/6", 1.3}});
}
