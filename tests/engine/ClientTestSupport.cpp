/*
 * Brings the object system up over a scratch directory and deletes that directory after all tests.
 * GRoot holds its path and doubles as the mark that the set-up has run.
 */
#include "ClientTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/FConfigCacheIni.h"
#include "core/XnCache.h"
#include "core/XnObj.h"
#include "core/XnPSX2.h"
#include "world/XnEngineClasses.h"
#include "platform/FFileManagerHost.h"
#include "tests/fixtures/ScratchSystem.h"

namespace
{
std::string GRoot;

class FClientEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (!GRoot.empty())
            std::filesystem::remove_all(GRoot);
    }
};
const auto* GEnvironment = ::testing::AddGlobalTestEnvironment(new FClientEnvironment);
} // namespace

const std::string& ClientTestRoot()
{
    return GRoot;
}

void EnsureObjectSystem()
{
    if (!GRoot.empty())
        return;
    GRoot = InstallScratchSystem("xnclienttest", "ClientSystem.ini", "ClientUser.ini");
    // The input object keeps its property lists in the memory cache.
    GCache.Init(1 << 20, 256, nullptr, 0);
    // Skipped if something else has already started the object system. Otherwise the name table
    // comes first, and the engine classes are registered before UObject::StaticInit runs.
    if (!UObject::GetInitialized())
    {
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
    }
}
