// A viewport makes its two vision proxies and frees them when destroyed.
#include <gtest/gtest.h>

#include "ClientFixture.h"
#include "engine/XnVisionProxies.h"

namespace
{
TEST(VisionProxyViewport, MadeWithTheViewportAndFreedByDestroy)
{
    FViewportFixture F;
    UViewport* V = F.Viewport;
    ASSERT_NE(V->NightProxy, nullptr);
    ASSERT_NE(V->HeatProxy, nullptr);
    EXPECT_EQ(V->NightProxy->RenderInterface, nullptr);
    EXPECT_EQ(V->HeatProxy->Light, nullptr);
    EXPECT_FALSE(V->HeatProxy->bPassThrough);
    EXPECT_TRUE(V->bHeatProxyStale);

    V->ConditionalDestroy();
    EXPECT_EQ(V->NightProxy, nullptr);
    EXPECT_EQ(V->HeatProxy, nullptr);
}
} // namespace
