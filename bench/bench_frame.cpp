// The main job's frame: the program itself (its host entry, built into this
// benchmark) on the built-in sample disc, headless on the virtual clock, no
// dump, run in a child process for Warm frames after start-up and then
// Measured more. At every vertical blank (one a frame) the child notes the
// main thread's CPU time, the GS pixels drawn and the engine heap's
// allocations since the last. The frame's CPU time (each iteration one
// measured frame) is compared with memcpy of the bytes of the pixels a frame
// draws (4 a pixel, its median count), and the heap allocations a frame (the
// mean over all measured frames) are reported beside it. The GS draws on the
// main thread here (bench_frame_times times frames drawn on workers).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "console/host/ClockControl.h"
#include "console/host/GsHost.h"
#include "core/FMalloc.h"

// program/main.cpp, the host entry, under another name.
int XnHostMain(int argc, char** argv);

namespace
{
constexpr INT Warm = 300, Measured = 300;

struct FFrame
{
    double Seconds; // the main thread's CPU time
    QWORD Pixels;   // drawn by the GS
    long Allocs;    // engine heap allocations and reallocations
};

// The child's records, one a blank.
FFrame GFrames[Warm + Measured + 8];
INT GBlanks;
double GLastCpu;
QWORD GLastPixels;
long GLastAllocs;
alignas(FCountingMalloc) unsigned char GCounterStorage[sizeof(FCountingMalloc)];
FCountingMalloc* GCounter;

double ThreadSeconds()
{
    timespec T;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return (double)T.tv_sec + (double)T.tv_nsec * 1e-9;
}

// At every blank: the frame since the last; the heap is counted from the
// end of the warm frames on.
void AtBlank()
{
    const double Cpu = ThreadSeconds();
    const QWORD Pixels = GsRasterStats().Pixels;
    const long Allocs = GCounter ? GCounter->Calls : 0;
    if (GBlanks < (INT)(sizeof(GFrames) / sizeof(GFrames[0])))
        GFrames[GBlanks] = {Cpu - GLastCpu, Pixels - GLastPixels, Allocs - GLastAllocs};
    GBlanks++;
    GLastCpu = Cpu, GLastPixels = Pixels, GLastAllocs = Allocs;
    if (GBlanks == Warm && GMalloc)
    {
        GCounter = new (GCounterStorage) FCountingMalloc(GMalloc);
        GMalloc = GCounter;
        GLastAllocs = 0;
    }
}

// The measured frames, from a child running the program; Error set when it
// could not.
std::vector<FFrame> RunProgram(std::string& Error)
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
    {
        Error = "no pipe";
        return {};
    }
    const pid_t Child = fork();
    if (Child == 0)
    {
        close(Pipe[0]);
        const int Null = open("/dev/null", O_WRONLY);
        dup2(Null, 1);
        dup2(Null, 2);
        ClockSetBlankHook(AtBlank);
        GLastCpu = ThreadSeconds();
        std::string Frames = std::to_string(Warm + Measured);
        // The GS draws inline: its drawing is the main thread's time.
        char* Args[] = {(char*)"xn",        (char*)"--virtual-clock", (char*)"--frames", Frames.data(),
                        (char*)"--gs-threads", (char*)"0",            nullptr};
        const int Code = XnHostMain(6, Args);
        const INT Count = std::min(GBlanks, (INT)(sizeof(GFrames) / sizeof(GFrames[0])));
        if (Code == 0 && write(Pipe[1], GFrames, sizeof(FFrame) * (size_t)Count) < 0)
            _exit(2);
        _exit(Code);
    }
    close(Pipe[1]);
    std::vector<FFrame> All;
    FFrame F;
    while (read(Pipe[0], &F, sizeof(F)) == (ssize_t)sizeof(F))
        All.push_back(F);
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    {
        Error = "the program ended with status " + std::to_string(Status);
        return {};
    }
    // The frames after the warm ones, and before the last (cut short by the
    // exit).
    if (All.size() < (size_t)(Warm + Measured))
    {
        Error = "the program ran " + std::to_string(All.size()) + " frames";
        return {};
    }
    return std::vector<FFrame>(All.begin() + Warm, All.begin() + Warm + Measured - 1);
}

std::vector<FFrame> GMeasured;
std::string GError;
QWORD GPixels; // a frame's, the median

void BM_Frame(benchmark::State& State)
{
    if (!GError.empty())
    {
        State.SkipWithError(GError.c_str());
        return;
    }
    size_t At = 0;
    for (auto _ : State)
    {
        const FFrame& F = GMeasured[At++ % GMeasured.size()];
        State.SetIterationTime(F.Seconds);
    }
    // Over every measured frame, not only those the iterations took: a
    // sound played now and then allocates in few frames.
    long Allocs = 0;
    for (const FFrame& F : GMeasured)
        Allocs += F.Allocs;
    State.counters["allocs/frame"] = (double)Allocs / (double)GMeasured.size();
    State.counters["pixels/frame"] = (double)GPixels;
}

// A host block: the bytes of a frame's pixels run to tens of megabytes each,
// more than two of them fit in the engine heap that new allocates from.
struct FHostBytes
{
    BYTE* Data;
    explicit FHostBytes(size_t Bytes) : Data((BYTE*)std::malloc(Bytes ? Bytes : 1)) {}
    ~FHostBytes() { std::free(Data); }
    FHostBytes(const FHostBytes&) = delete;
    FHostBytes& operator=(const FHostBytes&) = delete;
};

void BM_FrameMemcpy(benchmark::State& State)
{
    const size_t Bytes = (size_t)GPixels * 4;
    FHostBytes From(Bytes), To(Bytes);
    if (!From.Data || !To.Data)
    {
        State.SkipWithError("no room for the pixels' bytes");
        return;
    }
    std::memset(From.Data, 0x5A, Bytes);
    std::memset(To.Data, 0, Bytes);
    for (auto _ : State)
    {
        std::memcpy(To.Data, From.Data, Bytes);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)Bytes);
}

} // namespace

int main(int argc, char** argv)
{
    // The program runs before anything of this process is set up.
    GMeasured = RunProgram(GError);
    if (!GMeasured.empty())
    {
        std::vector<QWORD> Pixels;
        for (const FFrame& F : GMeasured)
            Pixels.push_back(F.Pixels);
        std::nth_element(Pixels.begin(), Pixels.begin() + Pixels.size() / 2, Pixels.end());
        GPixels = Pixels[Pixels.size() / 2];
    }
    benchmark::RegisterBenchmark("BM_Frame", BM_Frame)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FrameMemcpy", BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);
    return RunBenchmarks(argc, argv,
                         {{"main job's frame vs memcpy of its pixels' bytes", "BM_Frame", "BM_FrameMemcpy"}});
}
