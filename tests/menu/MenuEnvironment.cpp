// What the engine binding makes at menu start, for every menu test: the
// interpolator, the factory with test widget and font factories, and the
// font server; files come from a scratch root through the file manager.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "core/FFileManager.h"
#include "menu/framework/MNU_Interpolator.h"
#include "platform/FFileManagerHost.h"

namespace
{
class MenuEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        menutest::Root = MakeProcessScratchDir("menu");
        static FFileManagerHost Files(menutest::Root.c_str());
        GFileManager = &Files;
        MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = new MNU_CInterpolator;
        MNU_CFactory::CreateSingleton(new menutest::TestWidgetFactory, new MNU_CVisitorFactory);
        FNT_CFontServer::CreateSingleton(new menutest::TestFontFactory);
    }
    void TearDown() override
    {
        FNT_CFontServer::DeleteSingleton();
        MNU_CFactory::DeleteSingleton();
        delete MNU_CSingleton<MNU_CInterpolator>::m_pSingleton;
        MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = nullptr;
    }
};
const auto* const Registered = ::testing::AddGlobalTestEnvironment(new MenuEnvironment);
} // namespace
