// The golden runs' frames of play, each timed on its own in wall time: the
// program runs as a child process on the virtual clock (no frame waits for
// the clock) with the golden run's command line, writing each frame's time
// (--frame-times). Its GS draws inline and on the default workers (the
// hardware threads less one); then, the child held to two cores, inline and
// on one worker. The frames of play leave out the first frame after start-up
// and after each level change (the output names them). The GS's workers
// may run behind the EE by up to their whole queue: the time they take
// after the last frame to draw what was queued counts in the mean (the
// times then add up to the run's), not in any one frame. A run with fewer
// than 30 frames of play runs longer. Each benchmark's time is the mean
// frame of play; the log gives the mean, the 99th percentile and the worst
// frame of each run and drawing, and the speed-ups.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"

namespace
{
const char* const Runs[] = {"plain", "padscript", "mission", "pause", "frontend", "custom", "hud", "lobby", "effects"};
constexpr int LeastPlayFrames = 30;

// How the GS draws: workers (-1: the default), and on two cores only.
struct FDrawing
{
    const char* Name;
    int Workers;
    bool TwoCores;
};
const FDrawing Drawings[] = {{"inline", 0, false}, {"workers", -1, false}, {"inline-2cores", 0, true},
                             {"1worker-2cores", 1, true}};

struct FRunTimes
{
    std::vector<double> Play; // ms
    double Drained = 0;       // ms, after the last frame
    std::string LeftOut;
    bool Ok = false;
    std::string Error;
};
std::map<std::string, FRunTimes> GResults;

// The run's frame count and switches, as the golden check has them.
std::vector<std::string> GoldenArgs(const std::string& Run, const std::string& Scratch)
{
    const std::string File = Scratch + "/args-" + Run + ".txt";
    const std::string Command = std::string("'") + XN_CMAKE + "' -DRUN=" + Run + " -DGOLDEN=" + XN_GOLDEN_DIR +
                                " -DARGS_FILE=" + File + " -P " + XN_GOLDEN_SCRIPT + " >/dev/null 2>&1";
    std::vector<std::string> Args;
    if (std::system(Command.c_str()) != 0)
        return Args;
    std::ifstream In(File);
    for (std::string Line; std::getline(In, Line);)
        Args.push_back(Line);
    return Args;
}

// The CPUs this process may use.
std::vector<int> OwnCpus()
{
    std::vector<int> Cpus;
    cpu_set_t Set;
    if (sched_getaffinity(0, sizeof(Set), &Set) == 0)
        for (int i = 0; i < CPU_SETSIZE; i++)
            if (CPU_ISSET(i, &Set))
                Cpus.push_back(i);
    return Cpus;
}

// Runs the program for Frames frames; answers false with Error set when it
// does not exit 0.
bool RunChild(const std::vector<std::string>& Switches, int Frames, const FDrawing& D, const std::string& Scratch,
              const std::string& TimesFile, std::string& Error)
{
    std::vector<std::string> Args = {XN_PROGRAM, "--virtual-clock", "--frames", std::to_string(Frames),
                                     "--card-dir", Scratch + "/card", "--frame-times", TimesFile};
    if (D.Workers >= 0)
        Args.insert(Args.end(), {"--gs-threads", std::to_string(D.Workers)});
    Args.insert(Args.end(), Switches.begin(), Switches.end());
    std::filesystem::remove_all(Scratch + "/card");
    std::vector<char*> Argv;
    for (std::string& A : Args)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    const std::vector<int> Cpus = OwnCpus();
    const pid_t Child = fork();
    if (Child == 0)
    {
        if (D.TwoCores && Cpus.size() >= 2)
        {
            cpu_set_t Set;
            CPU_ZERO(&Set);
            CPU_SET(Cpus[0], &Set);
            CPU_SET(Cpus[1], &Set);
            sched_setaffinity(0, sizeof(Set), &Set);
        }
        const int Null = open("/dev/null", O_WRONLY);
        dup2(Null, 1);
        dup2(Null, 2);
        execv(Argv[0], Argv.data());
        _exit(127);
    }
    int Status = 0;
    if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    {
        Error = "the program did not exit 0";
        return false;
    }
    return true;
}

FRunTimes TimeRun(const std::string& Run, const FDrawing& D)
{
    static const std::string Scratch = BenchScratchDir("xn-frame-times");
    FRunTimes T;
    std::vector<std::string> Switches = GoldenArgs(Run, Scratch);
    if (Switches.empty())
    {
        T.Error = "no golden run " + Run;
        return T;
    }
    int Frames = std::atoi(Switches[0].c_str());
    Switches.erase(Switches.begin());
    const std::string TimesFile = Scratch + "/times.txt";
    for (int Pass = 0; Pass < 2; Pass++)
    {
        if (!RunChild(Switches, Frames, D, Scratch, TimesFile, T.Error))
            return T;
        T.Play.clear();
        T.Drained = 0;
        T.LeftOut.clear();
        std::ifstream In(TimesFile);
        int Loads = 0;
        for (std::string Line; std::getline(In, Line);)
        {
            int Frame = 0;
            double Ms = 0;
            char Kind[8] = "";
            if (std::sscanf(Line.c_str(), "# drawing drained %lf ms", &Ms) == 1)
                T.Drained = Ms;
            if (Line.empty() || Line[0] == '#' || std::sscanf(Line.c_str(), "%d %lf %7s", &Frame, &Ms, Kind) != 3)
                continue;
            if (std::string(Kind) == "play")
                T.Play.push_back(Ms);
            else
                T.LeftOut += (T.LeftOut.empty() ? "" : ", ") + std::to_string(Frame) +
                             (Loads++ ? " (level change)" : " (start-up)");
        }
        if ((int)T.Play.size() >= LeastPlayFrames)
            break;
        // Too short: run longer, as many frames more as are missing.
        Frames += LeastPlayFrames - (int)T.Play.size();
    }
    T.Ok = !T.Play.empty();
    if (!T.Ok)
        T.Error = "no frames of play";
    return T;
}

struct FSummary
{
    double Mean, P99, Worst;
};

// The mean counts in the drawing drained after the last frame.
FSummary Summarise(const FRunTimes& T)
{
    std::vector<double> Ms = T.Play;
    std::sort(Ms.begin(), Ms.end());
    const size_t N = Ms.size();
    const size_t P99 = std::min(N - 1, (size_t)((double)N * 0.99 + 0.999999) - 1);
    return {(std::accumulate(Ms.begin(), Ms.end(), 0.0) + T.Drained) / (double)N, Ms[P99], Ms.back()};
}

void BM_Frames(benchmark::State& State, std::string Run, FDrawing D)
{
    for (auto _ : State)
    {
        FRunTimes T = TimeRun(Run, D);
        if (!T.Ok)
        {
            State.SkipWithError(T.Error.c_str());
            return;
        }
        State.SetIterationTime(Summarise(T).Mean * 1e-3);
        GResults[Run + "/" + D.Name] = std::move(T);
    }
}

void PrintSummary()
{
    std::printf("\nframes of play (ms): mean (with the drawing drained after the last frame) / 99th percentile / "
                "worst; drained\n");
    for (const char* Run : Runs)
    {
        const auto Inline = GResults.find(std::string(Run) + "/inline");
        if (Inline == GResults.end())
            continue;
        std::printf("%s: %zu frames of play; left out %s\n", Run, Inline->second.Play.size(),
                    Inline->second.LeftOut.empty() ? "none" : Inline->second.LeftOut.c_str());
        double Means[4] = {};
        for (int d = 0; d < 4; d++)
        {
            const auto It = GResults.find(std::string(Run) + "/" + Drawings[d].Name);
            if (It == GResults.end())
                continue;
            const FSummary S = Summarise(It->second);
            Means[d] = S.Mean;
            std::printf("  %-15s %7.2f / %7.2f / %7.2f; %.1f\n", Drawings[d].Name, S.Mean, S.P99, S.Worst,
                        It->second.Drained);
        }
        if (Means[1] > 0 && Means[3] > 0)
            std::printf("  speed-up: default workers %.2fx; on two cores, one worker %.2fx\n", Means[0] / Means[1],
                        Means[2] / Means[3]);
    }
}
} // namespace

int main(int argc, char** argv)
{
    for (const char* Run : Runs)
        for (const FDrawing& D : Drawings)
            benchmark::RegisterBenchmark((std::string("BM_Frames/") + Run + "/" + D.Name).c_str(), BM_Frames,
                                         std::string(Run), D)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(1);
    // The workers' target holds on eight cores or more.
    const double FourTimes = OwnCpus().size() >= 8 ? 0.25 : 0.0;
    const int Result = RunBenchmarks(
        argc, argv,
        {{"front end frame, default workers vs inline (>= 4x faster)", "BM_Frames/frontend/workers",
          "BM_Frames/frontend/inline", FourTimes},
         {"entry map effects frame, default workers vs inline", "BM_Frames/effects/workers", "BM_Frames/effects/inline"},
         {"mission frame, default workers vs inline", "BM_Frames/mission/workers", "BM_Frames/mission/inline"},
         {"hud frame, default workers vs inline", "BM_Frames/hud/workers", "BM_Frames/hud/inline"},
         {"plain frame, 2 cores: 1 worker vs inline", "BM_Frames/plain/1worker-2cores",
          "BM_Frames/plain/inline-2cores", 1.0},
         {"padscript frame, 2 cores: 1 worker vs inline", "BM_Frames/padscript/1worker-2cores",
          "BM_Frames/padscript/inline-2cores", 1.0},
         {"mission frame, 2 cores: 1 worker vs inline", "BM_Frames/mission/1worker-2cores",
          "BM_Frames/mission/inline-2cores", 1.0},
         {"pause frame, 2 cores: 1 worker vs inline", "BM_Frames/pause/1worker-2cores",
          "BM_Frames/pause/inline-2cores", 1.0},
         {"frontend frame, 2 cores: 1 worker vs inline", "BM_Frames/frontend/1worker-2cores",
          "BM_Frames/frontend/inline-2cores", 1.0},
         {"custom frame, 2 cores: 1 worker vs inline", "BM_Frames/custom/1worker-2cores",
          "BM_Frames/custom/inline-2cores", 1.0},
         {"hud frame, 2 cores: 1 worker vs inline", "BM_Frames/hud/1worker-2cores", "BM_Frames/hud/inline-2cores",
          1.0},
         {"lobby frame, 2 cores: 1 worker vs inline", "BM_Frames/lobby/1worker-2cores",
          "BM_Frames/lobby/inline-2cores", 1.0},
         {"effects frame, 2 cores: 1 worker vs inline", "BM_Frames/effects/1worker-2cores",
          "BM_Frames/effects/inline-2cores", 1.0}},
        false);
    PrintSummary();
    return Result;
}
