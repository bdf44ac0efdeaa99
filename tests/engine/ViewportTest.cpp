// The client's settings and device loops; the viewport's construction,
// frame locking, drag reports, console commands and input reading.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/FConfigCache.h"
#include "core/XnFile.h"
#include "materials/XnCanvas.h"
#include "render/FRenderInterface.h"
#include "tests/fixtures/BuilderRooms.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/fixtures/ThrowingError.h"
#include "tests/fixtures/ViewportFixture.h"
#include "world/XnLevel.h"

namespace
{
// Drives a viewport and its client through settings, locking, dragging, input and console
// commands, without a real window. The fixture F supplies the client, engine, controller, input
// and interaction master, some of which record what reaches them. The viewport starts without a
// render device; tests look at that state first where it matters and then call AttachDevice, whose
// device logs its calls in Calls, so that both the results and the order of calls can be compared.
// Several tests change globals or configuration values and set them back before they end.
class ViewportTest : public ::testing::Test
{
protected:
    FViewportFixture F;
    FLineLog Log;

    UTestRenderDevice* AttachDevice()
    {
        UTestRenderDevice* Device = ConstructObject<UTestRenderDevice>(UTestRenderDevice::StaticClass());
        // Assigned directly, without a start-up call on the device, so Calls holds nothing but
        // what the test itself causes.
        F.Viewport->RenderDevice = Device;
        return Device;
    }
};

TEST_F(ViewportTest, ClientKeepsBrightnessInRangeAndResetsDetail)
{
    UClient* C = F.Client;
    for (auto [In, Out] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}})
    {
        C->Brightness = In;
        C->PostEditChange();
        EXPECT_FLOAT_EQ(C->Brightness, Out) << In;
    }
    C->TextureDetail = 3;
    C->LightmapDetail = 2;
    C->SkinDetail = 1;
    // Init sets texture and lightmap detail back to 0 but must leave SkinDetail alone, hence three
    // different starting values.
    C->Init(F.Engine);
    EXPECT_EQ(C->TextureDetail, 0);
    EXPECT_EQ(C->LightmapDetail, 0);
    EXPECT_EQ(C->SkinDetail, 1);
    UEnum* Details = FindObject<UEnum>(UClient::StaticClass(), "Details");
    ASSERT_NE(Details, nullptr);
    ASSERT_EQ(Details->Names.Num(), 4);
    EXPECT_STREQ(*Details->Names(3), "Ultra Low");
    EXPECT_EQ(C->Exec("ANYTHING", Log), 0);
}

TEST_F(ViewportTest, SettingsAreConfigurationProperties)
{
    // Read from the section of the object's own class.
    GConfig->SetString("Engine.NullClient", "Brightness", "0.7");
    // Stored by name: Low is entry 2 of the Details enumeration.
    GConfig->SetString("Engine.NullClient", "TextureDetail", "Low");
    GConfig->SetString("Engine.NullClient", "ScreenFlashes", "True");
    GConfig->SetString("Engine.NullClient", "MinDesiredFrameRate", "25");
    F.Client->LoadConfig();
    EXPECT_FLOAT_EQ(F.Client->Brightness, 0.7f);
    EXPECT_EQ(F.Client->TextureDetail, 2);
    EXPECT_TRUE(F.Client->ScreenFlashes);
    EXPECT_FLOAT_EQ(F.Client->MinDesiredFrameRate, 25.f);

    GConfig->SetString("Engine.TestRenderDevice", "Description", "Test device");
    GConfig->SetString("Engine.TestRenderDevice", "DescFlags", "3");
    GConfig->SetString("Engine.TestRenderDevice", "UseCompressedLightmaps", "True");
    UTestRenderDevice* D = AttachDevice();
    D->LoadConfig();
    EXPECT_STREQ(*D->Description, "Test device");
    EXPECT_EQ(D->DescFlags, 3);
    EXPECT_TRUE(D->UseCompressedLightmaps);
}

TEST_F(ViewportTest, ClientLoopsReachEveryDeviceAndPassViewportsWithout)
{
    UNullViewport* Second = ConstructObject<UNullViewport>(UNullViewport::StaticClass(), F.Client);
    ASSERT_EQ(F.Client->Viewports.Num(), 2);
    // Goes to the first viewport alone, so the loops below must pass Second, which has none,
    // without a crash and call this device once each.
    UTestRenderDevice* Device = AttachDevice();
    F.Client->Flush(0);
    F.Client->UpdateGamma();
    F.Client->RestoreGamma();
    EXPECT_EQ(Device->Calls, (std::vector<std::string>{"Flush", "UpdateGamma", "RestoreGamma"}));

    Second->ConditionalDestroy();
    // Destroying closes the window and takes the viewport off the client's list, but the memory
    // stays until delete, so the counter can still be read.
    EXPECT_EQ(Second->WindowsClosed, 1);
    EXPECT_EQ(F.Client->Viewports.Num(), 1);
    delete Second;
}

TEST_F(ViewportTest, ConstructionBuildsCanvasInputAndTakesTheConsole)
{
    UViewport* V = F.Viewport;
    ASSERT_NE(V->Canvas, nullptr);
    EXPECT_EQ(V->Canvas->Viewport, V);
    ASSERT_NE(V->Input, nullptr);
    EXPECT_EQ(V->Input->Viewport, V);
    EXPECT_EQ(V->Console, F.Client->InteractionMaster->Console);
    EXPECT_FLOAT_EQ(V->ScaleX, 1.f);
    EXPECT_EQ(V->ColorBytes, 4);
    EXPECT_EQ(V->ControllerIndex, 0);

    GConfig->SetString("Engine.Engine", "Canvas", "Engine.NotCanvas");
    const std::string Message = FatalMessage(
        [&] { ConstructObject<UNullViewport>(UNullViewport::StaticClass(), F.Client); });
    // Put back before the checks, because later viewports take their canvas class from this entry.
    GConfig->SetString("Engine.Engine", "Canvas", "Engine.Canvas");
    EXPECT_NE(Message.find("Cast of"), std::string::npos) << Message;
    EXPECT_NE(Message.find("failed"), std::string::npos) << Message;
}

TEST_F(ViewportTest, LockSetsRenderFlagsAndPrecacheByteAndSkipsAMissingDevice)
{
    UViewport* V = F.Viewport;
    // No window yet: nothing to lock, unlock or present.
    EXPECT_FALSE(V->Lock());
    V->Unlock();
    V->Present();
    EXPECT_EQ(V->FrameCount, 1);

    UTestRenderDevice* Device = AttachDevice();
    FRenderInterface Interface;
    Device->LockResult = &Interface;
    struct FModeCase
    {
        INT Mode;
        DWORD Flags;
        BYTE StencilBit;
    };
    // The flags are worked out anew by each Lock: mode 8 follows mode 4 and must come back to 0.
    // It is also the one mode here that starts at stencil bit 16 rather than 1.
    for (FModeCase C : {FModeCase{0, 0, 1}, {2, 0x10000, 1}, {4, 0x10000, 1}, {8, 0, 16}})
    {
        F.Controller->RenderMode = C.Mode;
        EXPECT_TRUE(V->Lock());
        EXPECT_EQ(V->RI, &Interface);
        EXPECT_EQ(V->RenderFlags, C.Flags) << C.Mode;
        EXPECT_EQ(V->NextStencilBit, C.StencilBit) << C.Mode;
    }
    BYTE Hit[4];
    INT HitSize = 4;
    V->Lock(Hit, &HitSize);
    EXPECT_TRUE(V->HitTesting);
    V->Unlock();
    V->Present();
    // Present records the time of the lock, not its own.
    EXPECT_EQ(V->LastPresentTime, V->LockTime);
    // Four modes and the hit-test lock make five; repeated locks reach the device even with no
    // Unlock between them.
    EXPECT_EQ(Device->Calls, (std::vector<std::string>{"Lock", "Lock", "Lock", "Lock", "Lock", "Unlock", "Present"}));
}

TEST_F(ViewportTest, WireframeByRenderModeAndOverALevelModelWithoutNodes)
{
    UViewport* V = F.Viewport;
    ULevel* Level = ConstructObject<ULevel>(ULevel::StaticClass());
    UModel* Empty = ConstructObject<UModel>(UModel::StaticClass());
    struct FModeCase
    {
        INT Mode;
        UBOOL bWire;        // without a level, or over a model with nodes
        UBOOL bWireOnEmpty; // over a level model without nodes
    };
    // Modes 1, 13 and 15 are wire in both columns, 0 and 2 over an empty model alone, and the
    // others from 16 up not even there.
    const FModeCase Cases[] = {{1, 1, 1},  {13, 1, 1}, {15, 1, 1}, {0, 0, 1},  {2, 0, 1},
                               {16, 0, 0}, {18, 0, 0}, {21, 0, 0}, {26, 0, 0}, {31, 0, 0}};
    for (const FModeCase& C : Cases)
    {
        F.Controller->RenderMode = C.Mode;
        F.Controller->XLevel = nullptr;
        EXPECT_EQ(V->IsWire(), C.bWire) << C.Mode;
        F.Controller->XLevel = Level;
        Level->Model = Empty;
        EXPECT_EQ(V->IsWire(), C.bWireOnEmpty) << C.Mode;
        Level->Model = BoxBrush();
        EXPECT_EQ(V->IsWire(), C.bWire) << C.Mode;
        Level->Model = nullptr;
        EXPECT_EQ(V->IsWire(), C.bWire) << C.Mode << ": no model at all";
    }
    F.Controller->XLevel = nullptr;
    V->Actor = nullptr;
    EXPECT_FALSE(V->IsWire());
}

TEST_F(ViewportTest, DragStartAndEndAreReportedOnceEach)
{
    UViewport* V = F.Viewport;
    GIsRunning = 1;
    // SetDrag returns the previous state. A repeated value reports nothing, so four calls give one
    // start, 8, and one end, 16; the pair made with GIsRunning at 0 adds none.
    EXPECT_FALSE(V->SetDrag(1));
    EXPECT_TRUE(V->SetDrag(1));
    EXPECT_TRUE(V->SetDrag(0));
    EXPECT_FALSE(V->SetDrag(0));
    GIsRunning = 0;
    V->SetDrag(1);
    V->SetDrag(0);
    EXPECT_EQ(F.Engine->MouseEvents, (std::vector<DWORD>{8, 16}));
}

TEST_F(ViewportTest, ReadInputPollsUnlessUnpolledFrame)
{
    GIsRunning = 1;
    UNullViewport* V = F.Viewport;
    const INT Polls = V->Polls;
    F.Controller->aturn = 5.f;
    // A negative time skips the poll but still clears the controller's axis.
    V->ReadInput(-1.f);
    EXPECT_EQ(V->Polls, Polls);
    EXPECT_EQ(F.Controller->aturn, 0.f);
    V->ReadInput(0.05f);
    EXPECT_EQ(V->Polls, Polls + 1);
    GIsRunning = 0;
}

TEST_F(ViewportTest, ExecRoutesThroughInputDeviceShotAndConsole)
{
    UViewport* V = F.Viewport;
    // The shots are numbered from the first free number of the run (searched
    // here afresh); the one taken is removed at the end.
    BitmapIndex = -1;
    const std::filesystem::path Shot = std::filesystem::path(ScratchRoot()) / "Shot00000.bmp";
    struct FRemoveShot
    {
        // Held by reference, so Shot must outlive this guard; being declared earlier, it is
        // destroyed later. The destructor removes the picture even when an assertion leaves the
        // test early.
        const std::filesystem::path& Shot;
        ~FRemoveShot() { std::filesystem::remove(Shot); }
    } RemoveShot{Shot};
    // No device: the shot is only marked.
    EXPECT_TRUE(V->Exec("SHOT", Log));
    EXPECT_TRUE(V->bShotPending);
    EXPECT_FALSE(std::filesystem::exists(Shot));

    UTestRenderDevice* Device = AttachDevice();
    V->SizeX = 4;
    V->SizeY = 2;
    EXPECT_TRUE(V->Exec("DEVICECMD", Log));
    EXPECT_TRUE(V->Exec("SHOT", Log));
    EXPECT_TRUE(std::filesystem::exists(Shot));
    // The device is offered each command first; it declines SHOT, and the viewport then reads the
    // pixels itself.
    EXPECT_EQ(Device->Calls, (std::vector<std::string>{"Exec DEVICECMD", "Exec SHOT", "ReadPixels"}));

    GExecLog.clear();
    // BUTTON acts on the current event, so a press has to be under way; the log below shows it
    // never reached the console.
    F.Input->EventAction = IST_Press;
    EXPECT_TRUE(V->Exec("BUTTON bFire", Log)); // the input object's
    F.Input->EventAction = IST_None;
    EXPECT_EQ(F.Controller->bFire, 1);
    EXPECT_TRUE(V->Exec("Say hello", Log)); // the console's script
    EXPECT_EQ(GExecLog, std::vector<std::string>{"Console:Say hello@TestInputPawn"});

    // As an output device, lines go to the interaction master.
    const UBOOL SavedScriptable = GIsScriptable;
    GIsScriptable = 1;
    V->Serialize("Hello", NAME_Log);
    GIsScriptable = SavedScriptable;
    EXPECT_EQ(F.Master->Messages, std::vector<std::string>{"Hello@" + std::to_string((INT)NAME_Log)});
}
} // namespace
