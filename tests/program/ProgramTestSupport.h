// The program's surroundings in a test. Each case runs in a child process
// brought up as the host entry brings the program up, and takes it through
// restart points as the level changes of a run do.
//
// The engine heap is reset at every restart point and the engine layers'
// globals restored: what a case records before its last restart point lives
// in the test's own globals (plain data: they are neither restored nor on
// the heap), and its checks come after that restart point.
#pragma once

#include <functional>
#include <string>

// A fresh temporary directory for "host0:" and "cdrom0:", removed with it.
struct FProgramRoot
{
    std::string Path;
    FProgramRoot();
    ~FProgramRoot();
};

// Runs Body in a child process: the virtual clock with the program's
// vertical-blank handler, the engine heap under the platform's allocator,
// "host0:" and "cdrom0:" over Root, the IOP with the program's service, the
// IOP link and a restart block, and the command line CmdLine. The child's
// standard output joins its error output, which must match Pattern; a
// failed check in Body fails the case, as does an exit code other than
// ExitCode (Body's return gives 0).
void RunProgram(const FProgramRoot& Root, const char* CmdLine, const std::function<void()>& Body,
                const char* Pattern = "", int ExitCode = 0);

// The directory of the running case (in the child).
const char* GRootPath();

// Runs Body in such a child, which must stop with a fatal error matching
// Pattern.
void DieInProgram(const FProgramRoot& Root, const char* CmdLine, const std::function<void()>& Body,
                  const char* Pattern);

// What a pass of start-up does after the restart point, in short: the
// devices and the file manager over Root are made and the core starts with
// the engine's classes.
void StartCore();
// What ends a pass before the next restart point: the level's clean-up and
// the devices and file manager destroyed.
void EndPass();
// One level change: EndPass, then the restart point.
void RestartLevel();

#include "sound/XnAudioSubsystem.h"
#include "tests/fixtures/NullClient.h"

// Classes of the tests. Their class records hang off the tests' own globals,
// which a restart does not restore: they serve the last pass of a case only.

// An engine whose tick runs the case's hook, and that counts its flushes.
class UProgramTestEngine : public UNullEngine
{
    DECLARE_CLASS(UProgramTestEngine, UNullEngine, 0, Engine)

public:
    static inline void (*OnTick)(UProgramTestEngine* Engine, FLOAT DeltaSeconds) = nullptr;
    INT Ticks = 0;
    INT Flushes = 0;

    UProgramTestEngine() {}
    void Tick(FLOAT DeltaSeconds) override
    {
        Ticks++;
        if (OnTick)
            OnTick(this, DeltaSeconds);
    }
    void Flush(INT) override { Flushes++; }
};

// An audio subsystem that counts its destruction.
class UProgramTestAudio : public UAudioSubsystem
{
    DECLARE_CLASS(UProgramTestAudio, UAudioSubsystem, 0, Engine)

public:
    static inline INT Destroyed = 0;

    UProgramTestAudio() {}
    UBOOL Init() override { return 1; }
    void Destroy() override
    {
        Destroyed++;
        UAudioSubsystem::Destroy();
    }
};

// A viewport that answers every command with "ran <command>".
class UProgramTestViewport : public UNullViewport
{
    DECLARE_CLASS(UProgramTestViewport, UNullViewport, 0, Engine)

public:
    UProgramTestViewport() {}
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override
    {
        Ar.Logf("ran %s", Cmd);
        return 1;
    }
};

// A test engine with a null client holding one test viewport; g_pEngine.
UProgramTestEngine* MakeTestEngine();
