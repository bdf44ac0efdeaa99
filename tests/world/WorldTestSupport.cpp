/*
 * Sets up the globals the world tests share, in two steps around the start of the object system.
 * The first installs the warning device and registers the classes; the second registers natives
 * and hooks. Warnings collect in GWarnings until a test clears them.
 */
#include "WorldTestSupport.h"

#include <cstring>

#include "engine/XnEngine.h"
#include "game/XnKvGame.h"
#include "script/XnNative.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"

Native GNativesBeforeEngine[EX_NativeCount];
std::vector<std::string> GWarnings;

namespace
{
class FRecordingWarn : public FFeedbackContext
{
public:
    void Serialize(const char* V, EName) override { GWarnings.push_back(V); }
    int YesNof(const char*, ...) override { return 0; }
    void BeginSlowTask(const char*, int) override {}
    void EndSlowTask() override {}
    int StatusUpdatef(int, int, const char*, ...) override { return 1; }
    void SetContext(FContextSupplier*) override {}
};
} // namespace

void RegisterWorldTestClasses()
{
    // Static, because GWarn keeps pointing at it after the return.
    static FRecordingWarn Warn;
    GWarn = &Warn;
    RegisterEngineClasses();
}

void StartWorldTestNatives()
{
    // The copy has to come before the registration that changes the table.
    memcpy(GNativesBeforeEngine, GNatives, sizeof(GNatives));
    RegisterEngineNatives();
    // The game's answers to script's and the login's questions.
    InstallGameHooks();
    InstallEngineNativeLookups();
}
