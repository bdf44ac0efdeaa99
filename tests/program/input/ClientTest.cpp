// The console client and viewport: split screen, repaints, render devices,
// viewport sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "core/XnPSX2.h"
#include "tests/program/input/PadInputFixture.h"

namespace
{
class ClientTest : public ::testing::Test, public FPadInputFixture
{
};

TEST_F(ClientTest, SplitScreenAddsRepaintsAndClearsViewports)
{
    // Opening the window gives the first viewport its render device, which the split below has to
    // share.
    Viewport->OpenWindow(0, 0, -1, -1, 0, 0);
    URenderDevice* Device = Viewport->RenderDevice;
    ASSERT_NE(Device, nullptr);
    Command("ADDSPLIT");
    ASSERT_EQ(Client->Viewports.Num(), 2);
    UViewport* Second = Client->Viewports(1);
    EXPECT_EQ(Second->ControllerIndex, 1);
    EXPECT_EQ(Second->RenderDevice, Device);
    EXPECT_EQ(Second->Input->Viewport, Second);
    EXPECT_EQ(Command("NUMVIEWPORTS"), "2");

    using Draws = std::vector<std::pair<UViewport*, UBOOL>>;
    Engine->Draws.clear();
    Client->Tick();
    // The second value is 1 for the last viewport drawn in the tick: the second of two here, and
    // the single one drawn when a full-screen viewport is chosen below.
    EXPECT_EQ(Engine->Draws, (Draws{{Viewport, 0}, {Second, 1}}));
    Engine->Draws.clear();
    Command("FULLSCREENVIEWPORT 1");
    Client->Tick();
    EXPECT_EQ(Engine->Draws, (Draws{{Second, 1}}));
    Engine->Draws.clear();
    // Two viewports exist, so the valid indexes are 0 and 1. Index 5 resets the choice to -1
    // instead of keeping the earlier 1.
    Command("FULLSCREENVIEWPORT 5");
    EXPECT_EQ(Client->FullscreenViewport, -1) << "beyond the list: all";

    // Selects the second viewport again, so that CLEARSPLIT has a choice to reset when it removes
    // that viewport.
    Command("FULLSCREENVIEWPORT 1");
    Command("CLEARSPLIT");
    EXPECT_EQ(Client->FullscreenViewport, -1);
    EXPECT_EQ(Command("NUMVIEWPORTS"), "1");
    EXPECT_EQ(Viewport->RenderDevice, Device) << "the device stays the first viewport's";
    // With one viewport left the command must do nothing; the first viewport stays.
    Command("CLEARSPLIT");
    EXPECT_EQ(Client->Viewports.Num(), 1);
}

TEST_F(ClientTest, ViewportTypesHaveTheirSizesAndPads)
{
    const struct
    {
        EViewportType Type;
        INT SizeY, OffsetY, Index;
    } Cases[] = {{VIEWPORT_Full, 512, 0, 0}, {VIEWPORT_SplitUpper, 256, 0, 0}, {VIEWPORT_SplitLower, 256, 256, 1}};
    for (const auto& C : Cases)
    {
        UPSX2Viewport* V = (UPSX2Viewport*)Client->NewViewport(NAME_None, C.Type);
        EXPECT_EQ(V->SizeX, 512);
        EXPECT_EQ(V->SizeY, C.SizeY);
        EXPECT_EQ(V->ScreenOffsetY, C.OffsetY);
        EXPECT_EQ(V->ControllerIndex, C.Index);
        EXPECT_EQ(V->bInvertLookJoystick, 1);
        delete V;
    }

    // The lower half reads the second pad.
    UPSX2Viewport* Lower = (UPSX2Viewport*)Client->NewViewport(NAME_None, VIEWPORT_SplitLower);
    Lower->Actor = Controller;
    PadHostPlug(1, 0);
    Poll();
    Poll();
    Poll();
    // Drops whatever plugging the pad and the polls before raised, so that the single event
    // counted below is the press of Cross.
    TakeEvents();
    PadHostPress(1, 0, PAD_Cross);
    Poll();
    ASSERT_EQ(Engine->Events.size(), 1u);
    EXPECT_EQ(Engine->Events[0].Viewport, Lower);
    EXPECT_EQ(Engine->Events[0].Key, 0xCF);
    // The controller is the fixture's and outlives this viewport, so the link is undone before the
    // delete.
    Lower->Actor = nullptr;
    delete Lower;
}

TEST_F(ClientTest, RenderDevicesStartWithTheirSizesAndFailedOnesGo)
{
    UPSX2Viewport* Upper = (UPSX2Viewport*)Client->NewViewport(NAME_None, VIEWPORT_SplitUpper);
    // A size of -1 leaves the choice to the viewport: the width goes from 512 to 640, while the
    // height stays the 256 of a split half.
    Upper->TryRenderDevice("Engine.TestRenderDevice", -1, -1, 4, 1);
    EXPECT_EQ(Upper->SizeX, 640);
    EXPECT_EQ(Upper->SizeY, 256);
    ASSERT_NE(Upper->RenderDevice, nullptr);
    EXPECT_EQ(Upper->HoldCount, 0);

    UFailingRenderDevice::StaticClass();
    // The device that worked before is gone too after the failed start, yet the requested 320 by
    // 200 remains as the viewport's size.
    Upper->TryRenderDevice("PadTest.FailingRenderDevice", 320, 200, 4, 1);
    EXPECT_EQ(Upper->RenderDevice, nullptr);
    EXPECT_EQ(Upper->SizeX, 320);
    EXPECT_EQ(Upper->SizeY, 200);
    // A name that matches no class ends like a failed start, with no device.
    Upper->TryRenderDevice("PadTest.NoSuchDevice", -1, -1, 4, 1);
    EXPECT_EQ(Upper->RenderDevice, nullptr);
    delete Upper;
}

TEST_F(ClientTest, DefaultResolutionOnTheCommandLine)
{
    char Saved[sizeof(GCmdLine)];
    // The command line is global, so the whole buffer is saved and later copied back for the tests
    // that follow.
    std::memcpy(Saved, GCmdLine, sizeof(GCmdLine));
    appStrncpy(GCmdLine, "map=menu -defaultres", sizeof(GCmdLine));
    // A separate client reads the option in its own Init, leaving the fixture's client with the
    // sizes it already has.
    UPSX2Client* Other = ConstructObject<UPSX2Client>(UPSX2Client::StaticClass());
    Other->Init(Engine);
    EXPECT_EQ(Other->FullscreenViewportX, 800);
    EXPECT_EQ(Other->FullscreenViewportY, 600);
    EXPECT_EQ(Other->WindowedViewportX, 800);
    EXPECT_EQ(Other->WindowedViewportY, 600);
    std::memcpy(GCmdLine, Saved, sizeof(GCmdLine));
    Other->ConditionalDestroy();
    delete Other;
}
} // namespace
