// Shared pieces of the game-engine tests: the script events recorded (the
// disc's events are natives bound by name to one recorder), the test disc
// written once, and a game engine over it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/FFileManager.h"
#include "engine/XnGame.h"
#include "tests/fixtures/LevelFixture.h"

// Every event recorded: "Receiver.Event", with its input texts and objects
// (by name) in brackets, comma-separated, when it has any.
extern std::vector<std::string> GEvents;
// Called after recording: the receiver and the event's name.
extern std::function<void(UObject*, const std::string&)> GEventHook;
// The recorded events whose text contains Part, in order.
std::vector<std::string> EventsWith(const std::string& Part);

// The in-memory file's manager for the tests: the names written, in order;
// files go to Target when a test sets one, else nowhere.
class FRecordingMemFiles : public FFileManagerError
{
public:
    std::vector<std::string> Written;
    FFileManager* Target = nullptr;
    FArchive* CreateFileWriter(const char* Filename, DWORD, FOutputDevice*) override;
    FArchive* CreateFileReader(const char* Filename, DWORD Flags, FOutputDevice* Error) override
    {
        return Target ? Target->CreateFileReader(Filename, Flags, Error) : nullptr;
    }
    INT FileSize(const char* Filename) override { return Target ? Target->FileSize(Filename) : -1; }
    UBOOL SelectFile(const char* Filename) override { return Target && Target->SelectFile(Filename); }
};
extern FRecordingMemFiles GMemFiles;

// A level that takes the console command "LEVELCMD", and "STAT FPS" too
// while bTakeAll is set.
class UCommandLevel : public UScriptedLevel
{
    DECLARE_CLASS(UCommandLevel, UScriptedLevel, 0, LevelTest)
public:
    static inline UBOOL bTakeAll = 0;
    UCommandLevel() {}
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
};

void RegisterGameTestClasses();
void InstallEventRecorder();

// Maps written by the tests: "BaseMap", a level that counts its line
// checks (UScriptedLevel), with the base cases; "CommandMap", a level that
// takes commands (UCommandLevel).
void WriteGameTestMaps();

class GameEngineTest : public ::testing::Test
{
protected:
    UGameEngine* Engine = nullptr;
    FString Error;

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // LoadMap of the address text; LoadOrFail reports a fatal error as a
    // failure of the test and answers null.
    ULevel* Load(const char* Address);
    ULevel* LoadOrFail(const char* Address);
    // The actor of that name in the current level, or null.
    AActor* Actor(const char* Name);
};
