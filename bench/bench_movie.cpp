// Movie playback, per picture of a 64-picture 512 x 512 clip streamed from
// the preload buffer:
// - PlayMpeg (main ring, demultiplexer, video ring, to-IPU transfers,
//   libmpeg2, conversion into macroblocks) against libmpeg2 decoding the
//   same video from memory in 4 KB pieces, with the same BT.601 conversion
//   into the same layout;
// - a full-screen pass (PlayMpeg, Draw, the chain walked on the GIF channel
//   into GS memory) against that decode alone.
// Before timing, both decodes run the whole clip and must give the same
// pictures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/host/GsHost.h"
#include "core/FMalloc.h"
#include "program/PSX2Movie.h"
#include "program/Startup.h"
#include "tools/MovieClip.h"

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

namespace
{
constexpr INT Size = 512, Pictures = 64, Macroblocks = Size * Size / 256;

FMovieClipOptions ClipOptions()
{
    FMovieClipOptions Options;
    Options.Width = Options.Height = Size;
    Options.Pictures = Pictures;
    Options.Audio = false;
    return Options;
}

// The reference: libmpeg2 over the video in memory.
class FReferenceDecoder
{
public:
    std::vector<BYTE> Video = WriteMovieVideo(ClipOptions());
    std::vector<BYTE> Rgb = std::vector<BYTE>((size_t)Macroblocks * 1024);
    mpeg2dec_t* Decoder = mpeg2_init();
    size_t At = 0;

    ~FReferenceDecoder() { mpeg2_close(Decoder); }
    void Restart()
    {
        mpeg2_reset(Decoder, 1);
        At = 0;
    }
    // The next picture into Rgb; false at the end.
    bool Next()
    {
        for (;;)
        {
            const mpeg2_state_t State = mpeg2_parse(Decoder);
            const mpeg2_info_t* Info = mpeg2_info(Decoder);
            if (State == STATE_BUFFER)
            {
                if (At == Video.size())
                    return false;
                const size_t N = std::min<size_t>(4096, Video.size() - At);
                mpeg2_buffer(Decoder, Video.data() + At, Video.data() + At + N);
                At += N;
            }
            else if ((State == STATE_SLICE || State == STATE_END) && Info->display_fbuf)
            {
                Convert(*Info->sequence, *Info->display_fbuf);
                return true;
            }
        }
    }

private:
    static BYTE Clamp(INT V) { return (BYTE)(V < 0 ? 0 : V > 255 ? 255 : V); }
    void Convert(const mpeg2_sequence_t& Seq, const mpeg2_fbuf_t& F)
    {
        BYTE* Out = Rgb.data();
        for (INT Mx = 0; Mx < Size / 16; Mx++)
            for (INT My = 0; My < Size / 16; My++)
                for (INT Y = My * 16; Y < My * 16 + 16; Y++)
                {
                    const BYTE* L = F.buf[0] + (size_t)Y * Seq.width + Mx * 16;
                    const BYTE* U = F.buf[1] + (size_t)(Y / 2) * Seq.chroma_width + Mx * 8;
                    const BYTE* V = F.buf[2] + (size_t)(Y / 2) * Seq.chroma_width + Mx * 8;
                    for (INT X = 0; X < 16; X++, Out += 4)
                    {
                        const INT C = 298 * (L[X] - 16) + 128, D = U[X / 2] - 128, E = V[X / 2] - 128;
                        Out[0] = Clamp((C + 409 * E) >> 8);
                        Out[1] = Clamp((C - 100 * D - 208 * E) >> 8);
                        Out[2] = Clamp((C + 516 * D) >> 8);
                        Out[3] = 0x80;
                    }
                }
    }
};

// The player over the clip in the preload buffer.
UPSX2Movie* OpenPlayer()
{
    static std::vector<BYTE> Clip = WriteMovieClip(ClipOptions());
    if (!InGameBuff)
        InGameBuff = static_cast<BYTE*>(appMalloc(MOVIE_PRELOAD_SIZE, "bench"));
    std::memcpy(InGameBuff, Clip.data(), Clip.size());
    bg_movie_size = (DWORD)Clip.size();
    gMovieSetting = 0;
    return CreateSceMpeg("bgDemo_menu_PAL.pss", true, Size, Size, false, 0, 0, false);
}

// The next picture, starting the clip again at its end (untimed).
void NextPicture(benchmark::State& State, UPSX2Movie* Movie)
{
    if (Movie->PlayMpeg(true))
        return;
    State.PauseTiming();
    Movie->Restart();
    Movie->PlayMpeg(true);
    State.ResumeTiming();
}

bool SamePictures()
{
    UPSX2Movie* Movie = OpenPlayer();
    FReferenceDecoder Reference;
    INT Compared = 0;
    for (INT Played = 0; Movie && Played < 2 * Pictures && Movie->PlayMpeg(true); Played++)
    {
        if (Movie->Mpeg.frameCount == Compared)
            continue; // the first picture is shown twice
        if (!Reference.Next() || std::memcmp(Reference.Rgb.data(), Movie->RgbBuffer, Reference.Rgb.size()) != 0)
            break;
        Compared++;
    }
    ReleaseMpeg();
    return Compared == Pictures;
}

void BM_PlayMpeg(benchmark::State& State)
{
    if (!SamePictures())
    {
        State.SkipWithError("the player's pictures differ from the reference's");
        return;
    }
    UPSX2Movie* Movie = OpenPlayer();
    for (auto _ : State)
    {
        NextPicture(State, Movie);
        benchmark::DoNotOptimize(Movie->RgbBuffer[0]);
    }
    ReleaseMpeg();
}

void BM_FullScreenPass(benchmark::State& State)
{
    UPSX2Movie* Movie = OpenPlayer();
    GsHostReset();
    INT Buffer = 0;
    for (auto _ : State)
    {
        NextPicture(State, Movie);
        Buffer = 1 - Buffer;
        Movie->Draw(Buffer * 128, Buffer * 4096, 0, 0, true);
        DmaPutReg(D2_QWC, 0);
        DmaPutReg(D2_TADR, PtrToAddr32(Movie->ChainArea));
        DmaPutReg(D2_CHCR, 0x145);
        benchmark::DoNotOptimize(GsHostMemory()[0]);
    }
    ReleaseMpeg();
}

void BM_Libmpeg2Decode(benchmark::State& State)
{
    FReferenceDecoder Reference;
    for (auto _ : State)
    {
        if (!Reference.Next())
        {
            State.PauseTiming();
            Reference.Restart();
            Reference.Next();
            State.ResumeTiming();
        }
        benchmark::DoNotOptimize(Reference.Rgb[0]);
    }
}

BENCHMARK(BM_PlayMpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScreenPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libmpeg2Decode)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"movie picture (512x512): PlayMpeg vs libmpeg2 from memory", "BM_PlayMpeg",
                           "BM_Libmpeg2Decode", 1.3},
                          {"full-screen movie pass (512x512, Draw and GIF walk) vs libmpeg2 decode", "BM_FullScreenPass",
                           "BM_Libmpeg2Decode", 2.5}});
}
