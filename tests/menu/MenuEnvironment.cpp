// The interpolator every menu test blends through, as the engine binding
// makes it at menu start.
#include <gtest/gtest.h>

#include "menu/framework/MNU_Interpolator.h"

namespace
{
class MenuEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = new MNU_CInterpolator; }
    void TearDown() override
    {
        delete MNU_CSingleton<MNU_CInterpolator>::m_pSingleton;
        MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = nullptr;
    }
};
const auto* const Registered = ::testing::AddGlobalTestEnvironment(new MenuEnvironment);
} // namespace
