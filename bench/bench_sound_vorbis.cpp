// The Ogg Vorbis decoder: 10 s of 44.1 kHz stereo Vorbis pulled through
// TOggVorbis in 256-frame requests, against a plain libvorbis loop over the
// same bytes (pages and packets in turn, vorbis_synthesis_pcmout converted
// with the same rounding). Both outputs must be equal sample for sample.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "fixtures/SoundDataBuilder.h"
#include "sound/core/SndResource.h"
#include "sound/render/CSource.h"
#include "sound/render/TOggVorbis.h"

namespace
{

// 441,000 frames, which is 882,000 interleaved samples; both decoders size their output by this.
constexpr DWORD Rate = 44100, Seconds = 10;
constexpr unsigned int Pull = 256;

const std::string& Stream()
{
    // Encoded on the first call and kept for the whole run, so the pointers the decoders take into
    // it stay valid.
    static const std::string Bytes = SoundDataBuilder::Vorbis(
        SoundDataBuilder::Sine((INT)(Rate * Seconds), 2, 200, 12000), 2, Rate, 0.5f);
    return Bytes;
}

std::vector<SWORD>& Output(bool Engine)
{
    static std::vector<SWORD> Out[2];
    return Out[Engine];
}

void EngineDecode(std::vector<SWORD>& Out)
{
    const std::string& Bytes = Stream();
    _SND_tdstToolSourceFormat F = {};
    // The cast is needed only because pvData isn't const. These bytes are shared with PlainDecode,
    // so they have to stay unchanged.
    F.pvData = const_cast<char*>(Bytes.data());
    F.ulNbBytes = (DWORD)Bytes.size();
    F.ulBytesPerSecond = 16000;
    CSource* Source = nullptr;
    TDecoder* Decoder = nullptr;
    _SND_tdstToolFormat Format = {};
    Format.eFormatType = SND_E_FORMAT_PCM;
    Format.uFormat.stPCM = {16, 2, Rate};
    Create_Source(&Source, &F, nullptr);
    Create_TDecoder(&Decoder, &Format, SAMPLE_OGG, nullptr);
    // The source hangs under the decoder, which fetches its compressed bytes from there as output
    // is pulled.
    Decoder->AddChild(Source);
    Out.resize((size_t)Rate * Seconds * 2);
    size_t At = 0;
    int Result = C_TOOL_OK;
    // Ends on the stream's end, on failure or when Out is full. Frames delivered along with a
    // final result still count, since At is advanced before the test.
    while (Result != C_END_OF_STREAM && Result != C_TOOL_DONE && Result != C_TOOL_FAILED && At < Out.size())
    {
        // Asks for no more than still fits: after 1,722 full pulls 440,832 frames are written, and
        // the next request shrinks to 168.
        const unsigned int Frames = (unsigned int)std::min<size_t>(Pull, (Out.size() - At) / 2);
        _SND_tdstToolBufferSample B = {Frames, Out.data() + At};
        unsigned int Filled = 0;
        Result = Decoder->GetDataSample(&B, &Filled, 0);
        // Filled counts frames while At counts samples, hence the factor of two.
        At += (size_t)Filled * 2;
    }
    // Cut to what was really decoded, so the comparison covers the length as well as the samples.
    Out.resize(At);
    // Unhooked first, so the two are no longer linked when they are destroyed.
    Decoder->RemoveChild(0);
    Destroy_TDecoder(&Decoder);
    Destroy_Source(&Source);
}

void PlainDecode(std::vector<SWORD>& Out)
{
    const std::string& Bytes = Stream();
    ogg_sync_state Oy;
    ogg_stream_state Os;
    ogg_page Og;
    ogg_packet Op;
    vorbis_info Vi;
    vorbis_comment Vc;
    vorbis_dsp_state Vd;
    vorbis_block Vb;
    ogg_sync_init(&Oy);
    vorbis_info_init(&Vi);
    vorbis_comment_init(&Vc);
    Out.resize((size_t)Rate * Seconds * 2);
    size_t At = 0, Fed = 0;
    INT Headers = 0;
    bool StreamMade = false;
    for (;;)
    {
        // Only 1 means a whole page came out. Otherwise up to 4,096 more bytes are fed, and the
        // loop ends once there are none left.
        if (ogg_sync_pageout(&Oy, &Og) != 1)
        {
            if (Fed == Bytes.size())
                break;
            const size_t n = std::min<size_t>(4096, Bytes.size() - Fed);
            std::memcpy(ogg_sync_buffer(&Oy, (long)n), Bytes.data() + Fed, n);
            // libogg has to be told how much was really written into the space it lent before it
            // can use those bytes.
            ogg_sync_wrote(&Oy, (long)n);
            Fed += n;
            continue;
        }
        if (!StreamMade)
        {
            // The stream state needs the serial number, which is first known when a page has
            // arrived.
            ogg_stream_init(&Os, ogg_page_serialno(&Og));
            StreamMade = true;
        }
        ogg_stream_pagein(&Os, &Og);
        while (ogg_stream_packetout(&Os, &Op) == 1)
        {
            // A Vorbis stream opens with three header packets. Synthesis can be initialised only
            // after the third, when Vi is complete, and headers yield no samples.
            if (Headers < 3)
            {
                vorbis_synthesis_headerin(&Vi, &Vc, &Op);
                if (++Headers == 3)
                {
                    vorbis_synthesis_init(&Vd, &Vi);
                    vorbis_block_init(&Vd, &Vb);
                }
                continue;
            }
            if (vorbis_synthesis(&Vb, &Op) == 0)
                vorbis_synthesis_blockin(&Vd, &Vb);
            float** Pcm;
            int n;
            while ((n = vorbis_synthesis_pcmout(&Vd, &Pcm)) > 0)
            {
                // Limits the copy to the room left in Out; once that is full, Take is 0.
                const int Take = (int)std::min<size_t>((size_t)n, (Out.size() - At) / 2);
                for (int k = 0; k < Take; k++)
                {
                    // libvorbis hands out one float array per channel; they are interleaved here
                    // as left, right.
                    Out[At++] = TOggVorbis::ConvertSample(Pcm[0][k]);
                    Out[At++] = TOggVorbis::ConvertSample(Pcm[1][k]);
                }
                // Reports all n frames as used, not just Take. Otherwise a full buffer would leave
                // frames pending and this loop would never end.
                vorbis_synthesis_read(&Vd, n);
            }
        }
    }
    Out.resize(At);
    // Vd and Vb exist only once the third header was read. They are cleared before Vi, which Vd
    // refers to.
    if (Headers == 3)
    {
        vorbis_block_clear(&Vb);
        vorbis_dsp_clear(&Vd);
    }
    if (StreamMade)
        ogg_stream_clear(&Os);
    vorbis_comment_clear(&Vc);
    vorbis_info_clear(&Vi);
    ogg_sync_clear(&Oy);
}

void Counters(benchmark::State& State)
{
    State.counters["frames/s"] =
        benchmark::Counter((double)State.iterations() * Rate * Seconds, benchmark::Counter::kIsRate);
    State.counters["x real time"] = benchmark::Counter((double)State.iterations() * Seconds, benchmark::Counter::kIsRate);
}

void BM_TOggVorbis(benchmark::State& State)
{
    // Encodes the stream before the loop, so the first iteration doesn't pay for it.
    Stream();
    for (auto _ : State)
        EngineDecode(Output(true));
    Counters(State);
}

void BM_PlainVorbis(benchmark::State& State)
{
    Stream();
    for (auto _ : State)
        PlainDecode(Output(false));
    Counters(State);
}

void BM_CheckEqual(benchmark::State& State)
{
    for (auto _ : State)
    {
        EngineDecode(Output(true));
        PlainDecode(Output(false));
        // The test for empty output matters because two decoders that both produced nothing would
        // compare equal.
        if (Output(true).empty() || Output(true) != Output(false))
            State.SkipWithError("TOggVorbis's output differs from the plain decoder's");
    }
}

BENCHMARK(BM_TOggVorbis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVorbis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckEqual)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, {{"Ogg Vorbis 44.1 kHz stereo, 10 s", "BM_TOggVorbis", "BM_PlainVorbis", 1.2}});
}
