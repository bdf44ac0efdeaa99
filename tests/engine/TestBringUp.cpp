// The client's surroundings: a scratch host root with in-memory
// configuration, the memory cache and the engine's classes; the game's hooks
// (the menus hear the engine's input and may take it).
#include "game/XnKvGame.h"
#include "tests/fixtures/ViewportFixture.h"
#include "tests/support/TestBringUp.h"

const FTestBringUp GTestBringUp = {.Before = [](int argc, char** argv) {
    StartClientTests(argc, argv);
    InstallGameHooks();
}};
