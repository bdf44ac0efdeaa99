// The canvas's actor drawing and motion blur over a level's view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnVisionProxies.h"
#include "materials/XnCanvas.h"
#include "ps2render/XnPS2FrameState.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// Notes the viewer's render map whenever the render state is pushed.
class FRendMapRecorder : public FPassRecorder
{
public:
    APlayerController* Viewer = nullptr;
    std::vector<INT> RendMaps;
    void PushState() override
    {
        // Taken before the call is recorded, so RendMaps[i] is the viewer's RenderMode at the i-th
        // PushState since the list was last cleared.
        RendMaps.push_back(Viewer->RenderMode);
        FPassRecorder::PushState();
    }
};

class CanvasViewTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    FRendMapRecorder RI;
    UCanvas* Canvas = nullptr;
    AActor* Weapon = nullptr;

    void SetUp() override
    {
        RI.Viewer = F.Viewer;
        F.Viewport->RI = &RI;
        Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
        Canvas->Viewport = F.Viewport;
        F.Viewport->CameraLocation = FVector(-300, 0, 0);
        Weapon = F.Spawn(FVector(0, 0, 0));
        Weapon->DrawType = DT_Sprite;
    }
    // RI is destroyed before F, so the viewport is pointed back at the fixture's recorder while
    // both still exist.
    void TearDown() override { F.Viewport->RI = &F.RI; }
    UBOOL Called(const std::string& Call) const
    {
        return std::find(RI.Calls.begin(), RI.Calls.end(), Call) != RI.Calls.end();
    }
    UBOOL CalledLike(const std::string& Prefix) const
    {
        return std::any_of(RI.Calls.begin(), RI.Calls.end(),
                           [&](const std::string& Call) { return Call.rfind(Prefix, 0) == 0; });
    }
};
} // namespace

TEST_F(CanvasViewTest, DrawingAnActorSetsTheViewUpAndPutsItBack)
{
    // Depth left as the scene drew it; render map 1 while the actor draws;
    // the actor ends hidden, the render map the viewer's own.
    Weapon->bHidden = 0;
    // The second argument, 1, asks for render map 1 and the third, 0, leaves depth alone. The glow
    // call below swaps both, so its render map stays the viewer's 5 and a depth clear appears.
    Canvas->DrawActor(Weapon, 1, 0);
    ASSERT_FALSE(RI.Calls.empty());
    EXPECT_EQ(RI.Calls.front(), "SetCullMode(0)");
    EXPECT_FALSE(CalledLike("Clear("));
    ASSERT_FALSE(RI.RendMaps.empty());
    EXPECT_EQ(RI.RendMaps[0], 1);
    EXPECT_EQ(F.Viewer->RenderMode, 5);
    EXPECT_TRUE(Weapon->bHidden);
    EXPECT_EQ(RI.Calls.back(), "SetStencilOp(8, 0x0, 0x0, 1, 1, 1, 0x0)");

    RI.Reset();
    // Reset belongs to the base recorder and knows nothing of RendMaps, so that list is emptied
    // separately for entry 0 to be the glow's.
    RI.RendMaps.clear();
    Canvas->DrawActorGlow(Weapon, 0, 1);
    ASSERT_GE(RI.Calls.size(), 2u);
    EXPECT_EQ(RI.Calls[1], "Clear(0, (0, 0, 0, 255), 1, 1, 0, 0)") << "depth only, to the far end";
    EXPECT_EQ(RI.RendMaps[0], 5);
    EXPECT_TRUE(Weapon->bHidden);
}

TEST_F(CanvasViewTest, ActorsDrawThroughTheVisionInUseAndOnlyWhenAllowed)
{
    // Night vision on: the node draws through the viewport's night proxy.
    FPassRecorder Seen;
    FNightVisionRIProxy Night;
    Night.RenderInterface = &Seen;
    F.Viewport->NightVisionProxy = &Night;
    RI.bNightVision = 1;
    Canvas->DrawActor(Weapon, 0, 0);
    // Undone at once: Night lives only in this test, and the cases below expect their calls in RI,
    // not behind the proxy.
    RI.bNightVision = 0;
    F.Viewport->NightVisionProxy = nullptr;
    // Only the opening cull mode and the closing stencil state go straight to the device; what the
    // node draws between them passes through the proxy to Seen.
    EXPECT_EQ(RI.Calls, (std::vector<std::string>{"SetCullMode(0)", "SetStencilOp(8, 0x0, 0x0, 1, 1, 1, 0x0)"}));
    EXPECT_FALSE(Seen.Calls.empty());

    struct FCase
    {
        const char* What;
        // Called with 1 to bring the condition about and with 0 to lift it again before the next
        // case.
        void (*Set)(FSceneFixture&, INT);
        UBOOL bActor, bGlow; // drawn
    } Cases[] = {
        {"the viewport draws no actors", [](FSceneFixture& S, INT On) { S.Viewport->RenderFlags = On ? 1 : 0; }, 0, 0},
        {"the menus' textures fill the shadow buffer",
         [](FSceneFixture&, INT On) { GUsingZolvaTexturesInShadowBuffer = On; }, 0, 1},
        {"no post-render", [](FSceneFixture& S, INT On) { S.Info->bAllowPostRender = !On; }, 0, 1},
        {"a view from behind", [](FSceneFixture& S, INT On) { S.Viewer->bBehindView = On; }, 1, 0},
    };
    for (const FCase& C : Cases)
    {
        C.Set(F, 1);
        RI.Reset();
        Canvas->DrawActor(Weapon, 0, 0);
        // A refused draw sends nothing at all, not even the cull mode, so an empty call list means
        // not drawn.
        EXPECT_EQ(!RI.Calls.empty(), C.bActor) << C.What;
        RI.Reset();
        Canvas->DrawActorGlow(Weapon, 0, 0);
        EXPECT_EQ(!RI.Calls.empty(), C.bGlow) << C.What;
        C.Set(F, 0);
    }
}

TEST_F(CanvasViewTest, MotionBlurIsHeldWithinAByteAndStoredInTheLevel)
{
    struct FCase
    {
        INT Intensity, Stored;
    } Cases[] = {{300, 255}, {-4, 0}, {51, 51}};
    for (const FCase& C : Cases)
    {
        FScriptAssembler A;
        // The native reads its argument from bytecode, so the call is assembled as one integer
        // constant followed by the end of the parameters.
        A.IntConst(C.Intensity).EndParms().Token(EX_Nothing);
        FFrame Stack(Canvas);
        Stack.Code = A.Code.data();
        Canvas->execSetMotionBlurIntensity(Stack, nullptr);
        // Merely cut to a byte, 300 would become 44 and -4 would become 252.
        EXPECT_EQ(F.Info->MotionBlurIntensity, C.Stored) << C.Intensity;
        EXPECT_FLOAT_EQ(G_MotionBlurRatio, (FLOAT)C.Stored / 255.0f) << C.Intensity;
        EXPECT_EQ(G_MotionBlurRatioDecreaseRate, 0.0f);
    }
    // The ratio is a global and would carry the last case's 51 / 255 = 0.2 into later tests.
    PSX2Render_SetMotionBlurRatio(0.0f);
}
