// A level change of the main job on the sample disc against a fresh start.
// Each pass runs the program for three frames on the virtual clock, dumping
// its frames, with a travel to the menu at the end of frame 2: the fresh
// start is the time from launching it to its first frame, the level change
// the time from frame 2 (the travel requested) to frame 3, the first frame of
// the restarted level. The two first frames must be the same picture. Times
// are taken as the frames' files are closed (inotify).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/support/BenchMain.h"

extern char** environ;

namespace
{
using FClock = std::chrono::steady_clock;

struct FPassTimes
{
    double FreshStart = 0.0;  // launch to frame 1
    double LevelChange = 0.0; // frame 2 to frame 3
    bool Ok = false;
    std::string Error;
};

std::string ReadAll(const std::filesystem::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

FPassTimes RunPass()
{
    FPassTimes Times;
    char Dir[] = "/tmp/xn-levelchange-XXXXXX";
    if (!mkdtemp(Dir))
    {
        Times.Error = "no scratch directory";
        return Times;
    }
    const int Watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(Watch, Dir, IN_CLOSE_WRITE);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    const std::string Program = XN_PROGRAM;
    char* Args[] = {(char*)Program.c_str(), (char*)"--virtual-clock", (char*)"--frames", (char*)"3",
                    (char*)"--dump-frames", Dir, (char*)"--command", (char*)"2:start menu", nullptr};
    const FClock::time_point Launched = FClock::now();
    FClock::time_point Frames[3];
    pid_t Child = 0;
    if (posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Args, environ) == 0)
    {
        int Seen = 0;
        alignas(inotify_event) char Buffer[4096];
        while (Seen < 3)
        {
            const ssize_t Got = read(Watch, Buffer, sizeof(Buffer));
            if (Got <= 0)
                break;
            const FClock::time_point Now = FClock::now();
            for (ssize_t At = 0; At < Got;)
            {
                const inotify_event* Event = (const inotify_event*)(Buffer + At);
                int Frame = 0;
                if (Event->len && std::sscanf(Event->name, "frame-%d.png", &Frame) == 1 && Frame >= 1 && Frame <= 3)
                {
                    Frames[Frame - 1] = Now;
                    Seen++;
                }
                At += (ssize_t)sizeof(inotify_event) + Event->len;
            }
        }
        int Status = 0;
        waitpid(Child, &Status, 0);
        if (Seen < 3 || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
            Times.Error = "the run did not give three frames and exit 0";
        else if (ReadAll(std::string(Dir) + "/frame-000001.png") != ReadAll(std::string(Dir) + "/frame-000003.png"))
            Times.Error = "the first frame after the level change differs from the fresh start's";
        else
        {
            Times.FreshStart = std::chrono::duration<double>(Frames[0] - Launched).count();
            Times.LevelChange = std::chrono::duration<double>(Frames[2] - Frames[1]).count();
            Times.Ok = true;
        }
    }
    else
        Times.Error = "the program could not be started";
    posix_spawn_file_actions_destroy(&Actions);
    close(Watch);
    std::filesystem::remove_all(Dir);
    return Times;
}

void Measure(benchmark::State& State, bool LevelChange)
{
    for (auto _ : State)
    {
        const FPassTimes Times = RunPass();
        if (!Times.Ok)
        {
            State.SkipWithError(Times.Error.c_str());
            return;
        }
        State.SetIterationTime(LevelChange ? Times.LevelChange : Times.FreshStart);
    }
}

void BM_LevelChange(benchmark::State& State)
{
    Measure(State, true);
}

void BM_FreshStart(benchmark::State& State)
{
    Measure(State, false);
}

BENCHMARK(BM_LevelChange)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshStart)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, {{"level change vs fresh start to the first frame", "BM_LevelChange",
                                       "BM_FreshStart", 1.0}});
}
