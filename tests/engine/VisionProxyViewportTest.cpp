// A viewport makes its two vision proxies and frees them when destroyed.
#include <gtest/gtest.h>

#include "engine/XnVisionProxies.h"
#include "tests/fixtures/ViewportFixture.h"

namespace
{
// Checks what a new viewport's proxies hold before anything is drawn through them, then destroys
// it.
TEST(VisionProxyViewport, MadeWithTheViewportAndFreedByDestroy)
{
    FViewportFixture F;
    UViewport* V = F.Viewport;
    ASSERT_NE(V->NightVisionProxy, nullptr);
    ASSERT_NE(V->HeatVisionProxy, nullptr);
    EXPECT_EQ(V->NightVisionProxy->RenderInterface, nullptr);
    EXPECT_EQ(V->HeatVisionProxy->Light, nullptr);
    EXPECT_FALSE(V->HeatVisionProxy->bPassThrough);
    EXPECT_TRUE(V->bHeatProxyStale);

    // ConditionalDestroy runs the object's destruction without releasing its memory, so both
    // pointers can still be read afterwards.
    V->ConditionalDestroy();
    EXPECT_EQ(V->NightVisionProxy, nullptr);
    EXPECT_EQ(V->HeatVisionProxy, nullptr);
}
} // namespace
