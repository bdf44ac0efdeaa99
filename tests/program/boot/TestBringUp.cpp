// A scratch disc root with the engine's classes, natives and lookups, the
// headless client, and the configuration the sample disc gives.
#include "core/FConfigCache.h"
#include "program/XnHeadlessClient.h"
#include "tests/fixtures/EngineDisc.h"
#include "tests/support/TestBringUp.h"

namespace
{
void Before(int argc, char** argv)
{
    StartEngineDiscBefore(argc, argv);
    UHeadlessClient::StaticClass();
    const char* Keys[][2] = {
        {"GameEngine", "Engine.GameEngine"}, {"ViewportManager", "HostDrv.HeadlessClient"},
        {"PlayerConsole", "Engine.Console"}, {"Canvas", "Engine.Canvas"},
        {"Input", "Engine.Input"},
    };
    for (const auto& Key : Keys)
        GConfig->SetString("Engine.Engine", Key[0], Key[1]);
    const char* URL[][2] = {{"Protocol", "xn"}, {"Name", "Player"}, {"MapExt", "vqm"}, {"SaveExt", "osa"},
                            {"ServerGamePort", "7777"}, {"ClientGamePort", "7778"}};
    for (const auto& Key : URL)
        GConfig->SetString("URL", Key[0], Key[1]);
    // The player's options, which the start-up address carries.
    GConfig->SetString("DefaultPlayer", "Name", "Player", "User");
}
} // namespace

const FTestBringUp GTestBringUp = {.Before = Before, .After = StartEngineDiscAfter, .Scriptable = true};
