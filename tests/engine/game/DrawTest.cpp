// The game engine's draw: its order around the lock and the present, the
// vision state, the effects hand-over, the fade, the movie, the flash-bang's
// deafness, the floor tag and the overlays, through a recording viewport,
// render interface, canvas and audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "GameTestSupport.h"
#include "core/FOutputDevice.h"
#include "engine/XnGameDraw.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnInteraction.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnVisionProxies.h"
#include "materials/XnCanvas.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshInstance.h"
#include "physics/XnPawn.h"
#include "platform/MovieHooks.h"
#include "platform/PSX2Main.h"
#include "ps2render/XnPSX2RenderDevice.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FCanvasUtil.h"
#include "sound/XnSound.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ProfileCounts.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Everything the frame reaches, in order: the viewport's and the device's
// calls and the render interface's, with the alpha modulation's arguments
// and the opacity of each 2D batch (its first vertex's, halved as the 2D
// drawer packs it).
class FDrawRecordingRI : public FRecordingRenderInterface
{
public:
    void SetAlphaModulateMode(INT On, BYTE Alpha) override { Record("SetAlphaModulateMode(%d, %d)", On, Alpha); }
    // Streams that are not a 2D batch fail the cast and leave no batch line. The base class is
    // called in both cases, so its own handling of the stream goes on and the batch line comes
    // before whatever it records.
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        // The opacity is the top byte of the packet's ninth word, so this test double depends on
        // how the 2D drawer lays out its packet; a change of that layout must be followed here.
        if (const FCanvasUtil* Batch = dynamic_cast<FCanvasUtil*>(Stream))
            Record("Batch alpha %d", (INT)(Batch->Packet[8] >> 24 & 0xFF));
        return FRecordingRenderInterface::SetDynamicStream(Shader, Stream);
    }
};
// One object shared by the viewport, the replaced device calls and the render interface, so that
// calls from all three land in a single list and their relative order can be compared. It outlives
// each test, which is why SetUp clears it.
FDrawRecordingRI GDrawRI;

void DrawLog(const std::string& Line)
{
    GDrawRI.Calls.push_back(Line);
}

// A viewport whose lock can be made to fail. It hands out the shared recorder as its render
// interface and writes its own calls into the same list.
class UDrawTestViewport : public UNullViewport
{
    DECLARE_CLASS(UDrawTestViewport, UNullViewport, 0, LevelTest)
public:
    UBOOL bCanLock = 1;
    INT Restores = 0;
    UDrawTestViewport() {}
    UBOOL Lock(BYTE*, INT*) override
    {
        DrawLog("Lock");
        // The attempt is logged before its outcome is decided, so a failed lock still shows as
        // "Lock", but with no render interface behind it.
        RI = bCanLock ? &GDrawRI : nullptr;
        return bCanLock;
    }
    void Unlock() override { DrawLog("Unlock"); }
    void Present() override { DrawLog("Present"); }
    // Counted instead of logged, because the tests ask how often it happens and not where in the
    // frame.
    void Restore() override { Restores++; }
};
IMPLEMENT_CLASS(UDrawTestViewport)

// A canvas whose text is measured 8 x 10 per character and recorded with its
// place, colour and the pen.
class UDrawTestCanvas : public UCanvas
{
    DECLARE_CLASS(UDrawTestCanvas, UCanvas, 0, LevelTest)
public:
    std::vector<std::string> Texts;
    UDrawTestCanvas() {}
    INT _DrawString(UFont*, INT X, INT Y, const char* Text, FPlane Color, UBOOL bClip, UBOOL, INT Fixed) override
    {
        // With Style at zero the text is still measured through the return value but leaves no
        // entry, so a pass that only wants the width does not show up among the drawn texts.
        if (Style)
        {
            char Line[256];
            std::snprintf(Line, sizeof(Line), "%s @%d,%d a%g clip%d fixed%d", Text, X, Y, Color.W, bClip, Fixed);
            Texts.push_back(Line);
        }
        // The width is 8 for each character, which gives the tests whole numbers to work with:
        // "right" is 40 wide.
        return 8 * (INT)std::strlen(Text);
    }
    // Reports the size of a single character whatever the text is, so a layout that takes its line
    // height from here gets 10.
    void WrappedStrLenf(UFont*, INT& XL, INT& YL, const char*, ...) override
    {
        XL = 8;
        YL = 10;
    }
    void WrappedPrintf(UFont*, UBOOL, const char* Fmt, ...) override
    {
        char Text[256];
        va_list Args;
        va_start(Args, Fmt);
        std::vsnprintf(Text, sizeof(Text), Fmt, Args);
        va_end(Args);
        // The pen position is cut to whole numbers, so a place of 42.4 is recorded as 42.
        Texts.push_back(std::string(Text) + " @" + std::to_string((INT)PosX) + "," + std::to_string((INT)PosY));
    }
};
IMPLEMENT_CLASS(UDrawTestCanvas)

// An audio subsystem that records the updates and fades of the frame.
class UDrawTestAudio : public URecordingAudio
{
    DECLARE_CLASS(UDrawTestAudio, URecordingAudio, 0, LevelTest)
public:
    UDrawTestAudio() {}
    // A missing scene is recorded under another text, so a test that expects "Update" also checks
    // that a scene was passed.
    void Update(FSceneNode* Scene) override { Calls.push_back(Scene ? "Update" : "Update None"); }
    void TickUpdate(FLOAT, ALevelInfo*) override { Calls.push_back("TickUpdate"); }
    void SND_FadeSound(FLOAT Seconds, INT Percent, ESoundSlot Slot) override
    {
        char Text[64];
        // The entry reads seconds, percent, slot: "Fade 2 15 1" takes slot 1 to 15 percent over
        // two seconds.
        std::snprintf(Text, sizeof(Text), "Fade %g %d %d", Seconds, Percent, Slot);
        Calls.push_back(Text);
    }
};
IMPLEMENT_CLASS(UDrawTestAudio)

// A pawn mesh with one instance, placed at the actor it was last asked for,
// that records the draws made with the depth buffer off (the see-through
// pass): the actor and the heat the interface carries.
class UDrawTestMeshInstance : public UMeshInstance
{
    DECLARE_CLASS(UDrawTestMeshInstance, UMeshInstance, 0, LevelTest)
public:
    // Set by the mesh each time it is asked for an instance. MeshToWorld and Render both read
    // through it, so that request has to come first.
    const AActor* Current = nullptr;
    std::vector<std::string> SeenThrough;
    UDrawTestMeshInstance() {}
    // Only the location goes into the matrix; the actor's rotation and scale have no effect on
    // where this mesh stands.
    FMatrix MeshToWorld() override { return FTranslationMatrix(Current->Location); }
    void Render(FDynamicActor*, FLevelSceneNode*, TList<FDynamicLight*>*, FRenderInterface* RI) override
    {
        // The flag tells the see-through pass from the ordinary one, whose draws come through here
        // too and are ignored. The heat is read from the interface and not from the actor, since
        // the pass may draw with another value than the pawn's own.
        if (GDontUseWBuffer)
            SeenThrough.push_back(std::string(Current->GetName()) + " " + std::to_string(RI->HeatIntensity));
    }
};
IMPLEMENT_CLASS(UDrawTestMeshInstance)

class UDrawTestMesh : public UMesh
{
    DECLARE_CLASS(UDrawTestMesh, UMesh, 0, LevelTest)
public:
    UDrawTestMeshInstance* Instance = nullptr;
    UDrawTestMesh() {}
    // All actors with this mesh share the one instance, so it describes the actor asked for last.
    // Instance must be set before the mesh is given to an actor.
    UMeshInstance* MeshGetInstance(const AActor* Actor) override
    {
        Instance->Current = Actor;
        return Instance;
    }
    FSphere GetRenderBoundingSphere(const AActor*) override { return FSphere(FVector(0, 0, 0), 40.0f); }
};
IMPLEMENT_CLASS(UDrawTestMesh)

// A HUD that records its radar and its two script events.
class ADrawTestHUD : public AHUD
{
    DECLARE_CLASS(ADrawTestHUD, AHUD, 0, LevelTest)
public:
    std::vector<std::string> Calls;
    ADrawTestHUD() {}
    void DrawRadar(FCameraSceneNode*, UViewport*) override { Calls.push_back("DrawRadar"); }
};
IMPLEMENT_CLASS(ADrawTestHUD)

// The HUD's two canvas events, recorded by the HUD, for as long as Events
// lives (left unrooted, the collector between tests would free them).
void AddDrawHUDEvents(FEventStandInScope& Events)
{
    // Both events share one handler, which takes the name from the function node on the stack; the
    // entry therefore names the event that was really called. The cast holds because the handlers
    // are registered on ADrawTestHUD itself.
    for (const char* Name : {"PostRender", "PostFadeRender"})
        Events.Add(ADrawTestHUD::StaticClass(), Name, (INT)sizeof(UCanvas*), [](UObject* Self, FFrame& Stack, void*)
                   { ((ADrawTestHUD*)Self)->Calls.push_back(*Stack.Node->GetFName()); });
}

// Read by the viewport type hook, whose lambda captures nothing; a test changes the type by
// setting this before it draws.
INT GViewportType = 0;

// Builds a level with a controller and a 640 x 480 viewport, and swaps the engine's global hooks
// for recorders. A test sets fields, calls Draw and then reads the recorder or the canvas. Canvas,
// pawn and audio are left out until a test adds them, so the paths that work without them are
// drawn as well.
class DrawTest : public GameEngineTest
{
protected:
    std::unique_ptr<FLevelFixture> Level;
    UDrawTestViewport* Viewport = nullptr;
    APlayerController* Controller = nullptr;
    ALevelInfo* Info = nullptr;
    FDrawDeviceCalls SavedCalls;
    UBOOL SavedRunning = 0, SavedClient = 0;

    void SetUp() override
    {
        GameEngineTest::SetUp();
        Level = std::make_unique<FLevelFixture>();
        Info = Level->Info;
        // Without this permission the HUD's radar and events are not drawn, so it is granted by
        // default and withdrawn where a test is about it.
        Info->bAllowPostRender = 1;
        Engine->GLevel = Level->Level;
        // The time step from which the expected numbers follow, such as a message going from 5 to
        // 4.9 seconds in one frame. A test that needs another step sets its own.
        Engine->LastDeltaSeconds = 0.1f;
        Viewport = NewBareObject<UDrawTestViewport>("DrawViewport");
        Viewport->SizeX = 640;
        Viewport->SizeY = 480;
        Controller = Level->Spawn<APlayerController>(FVector(1, 2, 3));
        Controller->FieldOfView = 90.0f;
        Viewport->Actor = Controller;
        SavedRunning = GIsRunning;
        SavedClient = GIsClient;
        // Both flags are needed for an ordinary frame: with GIsRunning off Draw makes no call at
        // all, and with GIsClient off it takes the console path.
        GIsRunning = GIsClient = 1;
        GViewportType = 0;
        GPSX2ViewportType = [](UViewport*) { return GViewportType; };
        // Saved before the entries are replaced, so TearDown can put the whole table back in one
        // assignment.
        SavedCalls = GDrawDeviceCalls;
        GDrawDeviceCalls.HandleFullScreenEffects = [](FSceneNode*, INT Flash, INT Strength)
        { DrawLog("Effects " + std::to_string(Flash) + " " + std::to_string(Strength)); };
        GDrawDeviceCalls.FlashBangExploded = [](FLOAT Seconds, bool) { DrawLog("FlashBang " + std::to_string((INT)Seconds)); };
        GDrawDeviceCalls.DoFade = [](FColor C)
        { DrawLog("Fade " + FRecordingRenderInterface::ColorText(C)); };
        GDrawDeviceCalls.SetScopeBlurMask = [](UTexture*) {};
        GDrawDeviceCalls.SetScopeBlurAdd = [](UTexture*) {};
        // Draw keeps state from one frame to the next, such as the flash's deafness. It is reset
        // here and again in TearDown, so no test starts from what another left.
        ResetDrawState();
        GDrawRI.Calls.clear();
        GDrawRI.ClearEffectState();
    }
    void TearDown() override
    {
        GDrawDeviceCalls = SavedCalls;
        GPSX2ViewportType = nullptr;
        GIsRunning = SavedRunning;
        GIsClient = SavedClient;
        GUsingZolvaTexturesInShadowBuffer = 0;
        ResetDrawState();
        // The viewport and the engine hold plain pointers into the level and to the test's
        // objects. They are cleared before the level is destroyed, so nothing is left pointing at
        // freed actors.
        Viewport->Actor = nullptr;
        Viewport->Canvas = nullptr;
        Engine->Audio = nullptr;
        Engine->GLevel = nullptr;
        Level.reset();
        GameEngineTest::TearDown();
    }
    void Draw(UBOOL Blit = 1) { Engine->Draw(Viewport, Blit, nullptr, nullptr); }
    // The calls recorded whose text begins with Prefix, in order.
    std::vector<std::string> CallsWith(const std::string& Prefix) const
    {
        std::vector<std::string> Out;
        // Searching backwards from position 0 can match only at the start of the text, which makes
        // this a test for the prefix. "Fade" therefore does not pick up a call that merely
        // contains the word.
        for (const std::string& Call : GDrawRI.Calls)
            if (Call.rfind(Prefix, 0) == 0)
                Out.push_back(Call);
        return Out;
    }
    // Links canvas and viewport both ways. TearDown drops the viewport's pointer again.
    UDrawTestCanvas* AddCanvas()
    {
        UDrawTestCanvas* Canvas = ConstructObject<UDrawTestCanvas>(UDrawTestCanvas::StaticClass());
        Canvas->Viewport = Viewport;
        Viewport->Canvas = Canvas;
        return Canvas;
    }
    APawn* AddPawn()
    {
        APawn* Pawn = Level->Spawn<ALevelTestPawn>(FVector(0, 0, 0));
        // Only the controller's pawn is set, not its view target; a test that depends on the view
        // target sets it itself.
        Controller->Pawn = Pawn;
        return Pawn;
    }
};

// The viewport's own calls: lock, unlock, present.
std::vector<std::string> FrameOrder()
{
    std::vector<std::string> Out;
    for (const std::string& Call : GDrawRI.Calls)
        if (Call == "Lock" || Call == "Unlock" || Call == "Present")
            Out.push_back(Call);
    return Out;
}
} // namespace

TEST_F(DrawTest, PresentsTheLastFrameFirstAndNothingWhileTheGameDoesNotRun)
{
    GIsRunning = 0;
    // A present is left pending on purpose: the empty list below then shows that even this is held
    // back while the game does not run.
    Engine->PendingPresent = 1;
    Draw();
    EXPECT_TRUE(GDrawRI.Calls.empty());
    GIsRunning = 1;

    // Each finished frame is presented at the start of the next call.
    Engine->PendingPresent = 0;
    // The argument decides whether the finished frame is left for a later present. This frame asks
    // for one, which the next call carries out before its own lock; the next frame asks for none,
    // and the flag ends up clear.
    Draw(1);
    EXPECT_EQ(FrameOrder(), (std::vector<std::string>{"Lock", "Unlock"}));
    EXPECT_TRUE(Engine->PendingPresent);
    EXPECT_EQ(Viewport->Restores, 1); // the first frame that ends restores
    GDrawRI.Calls.clear();
    Draw(0);
    EXPECT_EQ(FrameOrder(), (std::vector<std::string>{"Present", "Lock", "Unlock"}));
    EXPECT_FALSE(Engine->PendingPresent);
    EXPECT_EQ(Viewport->Restores, 1);

    // A flash while the menus keep their textures in the shadow buffer
    // leaves the pending present as it was.
    APawn* Pawn = AddPawn();
    Pawn->bFlashPending = 1;
    // A pending flash is taken up from a value of 3, so this frame really handles it.
    Viewport->AudioWarmUp = 3;
    GUsingZolvaTexturesInShadowBuffer = 1;
    Engine->PendingPresent = 0;
    // An ordinary Draw(1) would set the pending flag, as seen above. Starting from 0, the flag
    // shows that this frame did not.
    Draw(1);
    EXPECT_FALSE(Engine->PendingPresent);
    EXPECT_EQ(CallsWith("FlashBang"), (std::vector<std::string>{"FlashBang 5"}));
}

TEST_F(DrawTest, WithoutAClientDrawsTheConsoleOverGreyAndPresentsAtOnce)
{
    GIsClient = 0;
    UDrawTestCanvas* Canvas = AddCanvas();
    Engine->ConsoleMessageCount = 3;
    Engine->ConsoleMessages[0] = "new";
    Engine->ConsoleMessages[1] = "old";
    Engine->ConsoleMessages[2] = "oldest";
    Engine->ConsoleMessageColors[0] = FColor(255, 0, 0, 255);
    // On this path the present follows the frame at once, so the pending one is neither carried
    // out first nor cleared: "Present" stands last and the flag is still set afterwards.
    Engine->PendingPresent = 1;
    Viewport->SizeY = 115; // lines at 61 and 49; the third would be below 49
    Draw();
    EXPECT_EQ(FrameOrder(), (std::vector<std::string>{"Lock", "Unlock", "Present"}));
    EXPECT_TRUE(Engine->PendingPresent);
    EXPECT_EQ(CallsWith("Clear").front(), "Clear(1, (32, 32, 32, 255), 1, 1, 1, 4294967295)");
    EXPECT_EQ(Canvas->SizeX, 640);
    // The opacity is 216 / 255 = 0.847059 although the first message's colour was given an alpha
    // of 255, so the alpha does not come from the message. The lines are 12 apart, with the newest
    // lowest.
    EXPECT_EQ(Canvas->Texts, (std::vector<std::string>{"new @32,61 a0.847059 clip0 fixed0",
                                                        "old @32,49 a0.847059 clip0 fixed0"}));
}

TEST_F(DrawTest, VisionComesFromTheViewportsBitsAndHeatLiftsTheMotionBlur)
{
    // The bits depend on the viewport type. Type 0 takes night vision from 0x01 and heat from
    // 0x04, type 2 takes them from 0x02 and 0x08, and a bit meant for the other type does nothing.
    // Heat raises the blur to at least 96: 40 becomes 96, while 200 stays. Without heat, 300 is
    // cut to 300 - 256 = 44.
    const struct
    {
        INT Type;
        BYTE Flags;
        INT MotionBlur;
        UBOOL Night, Heat;
        INT Blur;
    } Cases[] = {
        {0, 0x01, 0, 1, 0, 0},   {0, 0x02, 0, 0, 0, 0},   {2, 0x02, 0, 1, 0, 0}, {2, 0x01, 0, 0, 0, 0},
        {1, 0x04, 0, 0, 1, 96},  {2, 0x08, 40, 0, 1, 96}, {2, 0x04, 0, 0, 0, 0}, {0, 0x04, 200, 0, 1, 200},
        {0, 0x00, 300, 0, 0, 44}, // the low byte
    };
    for (const auto& C : Cases)
    {
        GViewportType = C.Type;
        // The byte is written whole, so the 0x40 bit, which allows the post-render, has to be
        // added back each time.
        Info->VisionFlags = (BYTE)(C.Flags | 0x40);
        Info->MotionBlurIntensity = C.MotionBlur;
        Draw();
        EXPECT_EQ(GDrawRI.bNightVision, C.Night) << C.Type << " " << (INT)C.Flags;
        EXPECT_EQ(GDrawRI.bHeatVision, C.Heat) << C.Type << " " << (INT)C.Flags;
        EXPECT_EQ(GDrawRI.MotionBlurIntensity, C.Blur) << C.Type << " " << (INT)C.Flags;
        EXPECT_EQ(GDrawRI.bEffectsActive, (C.Night || C.Heat || C.Blur) ? 1 : 0);
    }
}

TEST_F(DrawTest, MotionBlurStopsWhilePausedAndForTheFirstFrameAfter)
{
    Info->MotionBlurIntensity = 50;
    // The frames build on each other, so their order matters. A pause costs the blur for its own
    // frames and for the first one after it. A single skip behaves like a pause of one frame: the
    // frame that has it and the one after are without blur, and the third is back at 50.
    const struct
    {
        UBOOL bPaused, bSkip;
        INT Blur;
    } Frames[] = {{0, 0, 50}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 50}, {0, 1, 0}, {0, 0, 0}, {0, 0, 50}};
    for (const auto& F : Frames)
    {
        Info->Pauser = F.bPaused ? Controller : nullptr;
        Info->bSkipMotionBlurOnce = F.bSkip;
        Draw();
        EXPECT_EQ(GDrawRI.MotionBlurIntensity, F.Blur);
        // The request lasts for one frame; Draw has cleared it by the time it returns.
        EXPECT_FALSE(Info->bSkipMotionBlurOnce);
    }
}

TEST_F(DrawTest, HandsTheFlashsStrengthToTheEffects)
{
    APawn* Pawn = AddPawn();
    // The strength is the level as a share of 10, scaled to 255 and cut: 5 gives 127.5, so 127,
    // and 0.03 gives 0.765, so 0. A strength of 0 is still handed over. What suppresses the call
    // in these rows is an effect amount of 0, even at level 5.
    const struct
    {
        FLOAT Level;
        FLOAT EffectAmount;
        const char* Call; // null: none
    } Cases[] = {
        {10.0f, 1.0f, "Effects 0 255"}, {5.0f, 1.0f, "Effects 0 127"}, {0.03f, 1.0f, "Effects 0 0"},
        {0.03f, 0.0f, nullptr},         {0.0f, 1.0f, "Effects 0 0"},   {5.0f, 0.0f, nullptr},
    };
    for (const auto& C : Cases)
    {
        Pawn->FlashLevel = C.Level;
        Info->EffectAmount = C.EffectAmount;
        GDrawRI.Calls.clear();
        // Created just before the frame, so that the counts compared below belong to this one
        // Draw.
        FProfileCounts Counts;
        Draw();
        const std::vector<std::string> Expected = C.Call ? std::vector<std::string>{C.Call} : std::vector<std::string>{};
        EXPECT_EQ(CallsWith("Effects"), Expected) << C.Level << " " << C.EffectAmount;
        // Every frame reaches the effects' hand-over and the HUD's post-render.
        EXPECT_EQ(Counts.Added({KVPROF_FullScreenEffects, KVPROF_HUDDraw}), (std::vector<INT>{1, 1}));
    }
}

TEST_F(DrawTest, FadeClockStartsOnItsThirdFrameAndHoldsOrStopsAtTheEnd)
{
    UDrawTestCanvas* Canvas = AddCanvas();
    // At a quarter of a second a frame the fade of half a second needs two steps, which puts one
    // frame exactly halfway.
    Engine->LastDeltaSeconds = 0.25f;
    Canvas->bFading = 1;
    Canvas->FadeStartColor = FColor(0, 0, 0, 0);
    Canvas->FadeEndColor = FColor(200, 100, 40, 128);
    Canvas->FadeDuration = 0.5f;
    Canvas->FadeTime = 0.0f;
    for (INT i = 0; i < 7; i++)
        Draw();
    // The first three frames show the start colour. The fourth has 0.25 of 0.5 seconds behind it
    // and shows half of each channel, 200 to 100 and 128 to 64. The fifth reaches the end, and the
    // later ones hold it.
    EXPECT_EQ(CallsWith("Fade"),
              (std::vector<std::string>{"Fade (0, 0, 0, 0)", "Fade (0, 0, 0, 0)", "Fade (0, 0, 0, 0)",
                                        "Fade (100, 50, 20, 64)", "Fade (200, 100, 40, 128)",
                                        "Fade (200, 100, 40, 128)", "Fade (200, 100, 40, 128)"}));
    EXPECT_TRUE(Canvas->bFading);

    // Told to stop at its end, the fade past it draws nothing and ends.
    GDrawRI.Calls.clear();
    // The clock already stands at the end from the frames above, so the very next frame takes the
    // ending branch and sets the time back to 0.
    Canvas->bFadeEnds = 1;
    Draw();
    EXPECT_TRUE(CallsWith("Fade").empty());
    EXPECT_FALSE(Canvas->bFading);
    EXPECT_EQ(Canvas->FadeTime, 0.0f);
}

TEST_F(DrawTest, BlankFramesShowBlackThenTheScene)
{
    Viewport->BlankFrames = 3;
    const std::string Black = "Clear(1, (0, 0, 0, 255), 1, 1, 1, 0)";
    for (INT Frame = 0; Frame < 4; Frame++)
    {
        // Emptied for each frame, since the search below stops at the first unlock it finds.
        GDrawRI.Calls.clear();
        Draw();
        // The black clear comes last, right before the unlock.
        const auto Unlock = std::find(GDrawRI.Calls.begin(), GDrawRI.Calls.end(), "Unlock");
        // The next check steps back one call from the unlock, which needs at least one call before
        // it.
        ASSERT_NE(Unlock, GDrawRI.Calls.begin());
        EXPECT_EQ(*(Unlock - 1) == Black, Frame < 3) << Frame;
    }
    // The count goes down by one a frame and stops at 0; the fourth frame does not take it below.
    EXPECT_EQ(Viewport->BlankFrames, 0);
}

TEST_F(DrawTest, OnlyTheFirstMovieFadesIn)
{
    // Static because the hooks' lambdas capture nothing. The values outlive the test body, so
    // those it relies on are set again below.
    static BYTE Repeat, Playing;
    static INT Fade;
    static bool bExists;
    static INT Releases;
    const FMovieHooks Saved = GMovieHooks;
    bExists = true;
    Playing = 1;
    Releases = 0;
    GMovieHooks.Current = [](FMoviePlayerView& Out)
    {
        // The engine gets pointers to these variables, not copies, so what Draw writes as the fade
        // can be read directly from Fade.
        Out = {&Repeat, &Playing, &Fade, 0};
        return bExists;
    };
    GMovieHooks.PlayMpeg = [](bool) { return 1; };
    GMovieHooks.RestartMpeg = [] { return 1; };
    GMovieHooks.ReleaseMpeg = []
    {
        // Once released, the player is reported as missing, so later frames see no movie until the
        // test brings one back.
        bExists = false;
        Releases++;
        return 1;
    };
    Draw();
    EXPECT_EQ(Fade, 128);
    Draw();
    EXPECT_EQ(Fade, 127);
    // The fade falls by one a frame, so 127 frames would do; the extra three show that it stays at
    // 0.
    for (INT i = 0; i < 130; i++)
        Draw();
    EXPECT_EQ(Fade, 0);
    // A movie no longer playing ends; the next one starts without a fade.
    Playing = 0;
    Draw();
    EXPECT_EQ(Releases, 1);
    bExists = true;
    Playing = 1;
    // Neither the start value of a fade nor its end, so the 0 expected after the frame must have
    // been written by Draw.
    Fade = 99;
    Draw();
    EXPECT_EQ(Fade, 0);
    GMovieHooks = Saved;
}

TEST_F(DrawTest, FlashBangDeafensAllButTwoSlotsUntilItsPawnRecovers)
{
    UDrawTestAudio* Audio = ConstructObject<UDrawTestAudio>(UDrawTestAudio::StaticClass());
    Engine->Audio = Audio;
    APawn* Pawn = AddPawn();
    Pawn->FlashSound = ConstructObject<USound>(USound::StaticClass());
    Pawn->GrenadeEffectType = 3;
    // The stun lasts while this is above 0; the test sets it to 0 later to bring on the recovery.
    Pawn->GrenadeEffectTime = 2.0f;
    Pawn->bFlashPending = 1;
    // Not taken up before the viewport's player byte reaches 3.
    Viewport->AudioWarmUp = 2;
    Draw();
    EXPECT_TRUE(Pawn->bFlashPending);
    Viewport->AudioWarmUp = 3;
    Audio->Calls.clear();
    Draw();
    EXPECT_FALSE(Pawn->bFlashPending);
    EXPECT_EQ(Pawn->FlashLevel, 10.0f);
    std::vector<std::string> Fades;
    // The first round acts at once, with 0 seconds: slots 4 and 9 stay at 100 percent and the
    // other nine are silenced. After one TickUpdate the same nine are brought to 15 percent over
    // two seconds. The comparison covers the order of the two rounds as well as their values.
    for (INT Slot = 1; Slot <= 11; Slot++)
        Fades.push_back("Fade 0 " + std::string(Slot == 4 || Slot == 9 ? "100 " : "0 ") + std::to_string(Slot));
    Fades.push_back("TickUpdate");
    for (INT Slot = 1; Slot <= 11; Slot++)
        if (Slot != 4 && Slot != 9)
            Fades.push_back("Fade 2 15 " + std::to_string(Slot));
    std::vector<std::string> Heard;
    // Plain updates are left out, so that the comparison covers only the fades and the TickUpdate
    // between them.
    for (const std::string& Call : Audio->Calls)
        if (Call.rfind("Fade", 0) == 0 || Call == "TickUpdate")
            Heard.push_back(Call);
    EXPECT_EQ(Heard, Fades);
    // Stays set until the pawn recovers, and marks the deafness as running; that is what keeps the
    // second flash below from starting it again.
    EXPECT_EQ(bStartFlash, 1);

    // A second flash before the recovery starts no new deafness.
    Pawn->bFlashPending = 1;
    Audio->Calls.clear();
    Draw();
    EXPECT_EQ(Audio->Calls, (std::vector<std::string>{"Update"}));

    // Paused, the stun's end waits; the first unpaused frame recovers.
    Pawn->GrenadeEffectTime = 0.0f;
    Info->Pauser = Controller;
    Draw();
    EXPECT_EQ(bStartFlash, 1);
    Info->Pauser = nullptr;
    Audio->Calls.clear();
    Draw();
    EXPECT_EQ(bStartFlash, 0);
    std::vector<std::string> Recovery;
    // Slots 4 and 9 were never lowered, so the recovery has only the other nine to bring back,
    // each to 100 percent over five seconds.
    for (INT Slot = 1; Slot <= 11; Slot++)
        if (Slot != 4 && Slot != 9)
            Recovery.push_back("Fade 5 100 " + std::to_string(Slot));
    Heard.clear();
    for (const std::string& Call : Audio->Calls)
        if (Call.rfind("Fade", 0) == 0)
            Heard.push_back(Call);
    EXPECT_EQ(Heard, Recovery);

    // Without audio the screen flash still starts, and no deafness.
    Engine->Audio = nullptr;
    Pawn->bFlashPending = 1;
    GDrawRI.Calls.clear();
    Draw();
    EXPECT_EQ(CallsWith("FlashBang"), (std::vector<std::string>{"FlashBang 5"}));
    EXPECT_EQ(bStartFlash, 0);
}

TEST_F(DrawTest, FloorTagChangesOnlyAfterAClimbOrDescentOfMoreThan50)
{
    APawn* Pawn = AddPawn();
    Controller->ViewTarget = Pawn;
    AActor* Stairs = Level->Spawn(FVector(0, 0, 0));
    Stairs->LowerFloorTag = 1;
    Stairs->UpperFloorTag = 2;
    // The scripted level now answers a line check with a hit on the stairs, so the pawn's height
    // alone decides which of the two tags is taken.
    Level->Level->bLineBlocked = 1;
    Level->Level->LineHitActor = Stairs;
    // A value that none of the steps expects, so the first frame has to write the tag to pass.
    Viewport->FloorTag = 7;
    // The height is compared with that of the last change, not with the last frame. From 0, a step
    // to 30 is too small and leaves the reference at 0, so 60 counts as 60 up although the frame
    // before was only 30 lower. The reference is then 60: 20 is 40 down and changes nothing, 5 is
    // 55 down and does.
    const struct
    {
        FLOAT Z;
        INT Tag;
    } Steps[] = {
        {0.0f, 1},  // a new pawn starts from 65536: moving down
        {30.0f, 1}, // level
        {60.0f, 2}, // 60 up
        {20.0f, 2}, // 40 down: level
        {5.0f, 1},  // 55 down
    };
    for (const auto& S : Steps)
    {
        Pawn->Location = FVector(0, 0, S.Z);
        Draw();
        EXPECT_EQ(Viewport->FloorTag, S.Tag) << S.Z;
        EXPECT_EQ(Pawn->FloorTag, S.Tag) << S.Z;
    }
    // A tag of -1 is never taken.
    Stairs->LowerFloorTag = Stairs->UpperFloorTag = -1;
    Draw();
    EXPECT_EQ(Viewport->FloorTag, 1);
    // A pawn in root motion is not traced and keeps its tag, however far it
    // climbed.
    Stairs->LowerFloorTag = Stairs->UpperFloorTag = 4;
    Pawn->Physics = PHYS_RootMotion;
    Pawn->Location = FVector(0, 0, 500);
    // Differs both from the viewport's tag of 1 and from the stairs' 4, so being overwritten from
    // either side would show.
    Pawn->FloorTag = 9;
    Draw();
    EXPECT_EQ(Pawn->FloorTag, 9);
    EXPECT_EQ(Viewport->FloorTag, 1);
}

TEST_F(DrawTest, OverlaysAgeTheMessagesOneAtATimeAndPrintTheStatistics)
{
    UDrawTestCanvas* Canvas = AddCanvas();
    AHUD* HUD = (AHUD*)Level->Level->SpawnActor(AHUD::StaticClass(), NAME_None, FVector(0, 0, 0), FRotator(0, 0, 0),
                                                nullptr, 0, 0, Controller);
    Controller->PlayerHUD = HUD;
    HUD->FlickerAlpha = 255;
    HUD->TopMessages[0] = "first";
    HUD->TopMessages[1] = "second";
    // Shorter than one frame of 0.1 seconds. If both messages aged together they would vanish in
    // the same frame; the second keeps its 0.05 and goes in the next one.
    HUD->TopMessageLifetimes[0] = HUD->TopMessageLifetimes[1] = 0.05f;
    HUD->RightMessages[0] = "right";
    HUD->RightMessageLifetimes[0] = 5.0f;
    Draw();
    // The first goes; the second moves up unaged.
    EXPECT_EQ(*HUD->TopMessages[0], std::string("second"));
    EXPECT_EQ(HUD->TopMessageLifetimes[0], 0.05f);
    EXPECT_EQ(HUD->TopMessages[1].Len(), 0);
    // Top at 53 x 480 / 600; the right one right-aligned (5 x 8 wide).
    EXPECT_EQ(Canvas->Texts, (std::vector<std::string>{"second @4,42 a0 clip1 fixed0", "right @596,42 a0 clip1 fixed0"}));
    Canvas->Texts.clear();
    Draw();
    EXPECT_EQ(HUD->TopMessages[0].Len(), 0);

    // The statistics: free memory sampled every 30th main-loop frame.
    Canvas->Texts.clear();
    HUD->RightMessages[0] = "";
    Engine->bShowFrameRate = 1;
    gFrameRate = 50;
    const INT SavedLoop = loop_count;
    // Not a multiple of 30, so no sample is taken and the free memory still reads 0.00; at 60
    // below it is sampled and the text changes.
    loop_count = 31;
    Draw();
    // The third line is compared with itself because its wording is not fixed here; the check
    // after this one covers its place only. The three lines lie 20 apart, at 309, 329 and 349.
    EXPECT_EQ(Canvas->Texts, (std::vector<std::string>{"50 FPS @10,309", "fm  0.00 M @10,329",
                                                        Canvas->Texts[2], "Demo 1.10    Build 031126_V105 @10,9"}));
    EXPECT_EQ(Canvas->Texts[2].substr(Canvas->Texts[2].size() - 8), " @10,349");
    loop_count = 60;
    Canvas->Texts.clear();
    Draw();
    EXPECT_NE(Canvas->Texts[1], "fm  0.00 M @10,329");
    loop_count = SavedLoop;
    EXPECT_EQ(Canvas->StretchX, 1.0f);
}

TEST_F(DrawTest, OpeningTheConsoleResetsInputAndHoldsTheMotionBlur)
{
    UDrawTestCanvas* Canvas = AddCanvas();
    ULevelTestInput* Input = NewBareObject<ULevelTestInput>("DrawInput");
    Viewport->Input = Input;
    UConsole* Console = ConstructObject<UConsole>(UConsole::StaticClass());
    Viewport->Console = Console;
    // Small enough that the console's height limits the lines and not the number of messages, of
    // which there are more than fit.
    Viewport->SizeY = 200;
    Engine->ConsoleMessageCount = 32;
    for (INT i = 0; i < Engine->ConsoleMessageCount; i++)
        Engine->ConsoleMessages[i] = FString::Printf("line %d", i);
    Draw(); // closed: nothing
    EXPECT_TRUE(Canvas->Texts.empty());
    Console->bFocusEnabled = 1;
    Console->bKeepsPlace = 1;
    Draw();
    // Two open frames are drawn and only the second one's text is kept. The single input reset
    // counted below shows that it belongs to the opening and is not repeated while the console
    // stays open.
    Canvas->Texts.clear();
    Draw();
    EXPECT_EQ(Input->Resets, 1);
    EXPECT_TRUE(Info->bSkipMotionBlurOnce);
    // The newest line lowest, from 200 - 75 - 10, up to the top only.
    ASSERT_EQ(Canvas->Texts.size(), 12u);
    EXPECT_EQ(Canvas->Texts[0], "line 0 @32,115 a0 clip0 fixed8");
    EXPECT_EQ(Canvas->Texts[11], "line 11 @32,5 a0 clip0 fixed8");
    // TearDown does not clear these two, so the test takes its own objects off the viewport.
    Viewport->Input = nullptr;
    Viewport->Console = nullptr;
}

TEST_F(DrawTest, ConsoleFadesInAt512AndOutAt1024ASecondDrawnWithTheLastFramesOpacity)
{
    AddCanvas();
    UConsole* Console = ConstructObject<UConsole>(UConsole::StaticClass());
    Viewport->Console = Console;
    // 0.1 s a frame: +51.2 a frame up to 216 open, -102.4 a frame closed;
    // each frame's background shows the opacity the frame before left.
    const struct
    {
        UBOOL bOpen;
        INT Alpha; // the background's, -1 for none
    } Frames[] = {{1, 0}, {1, 51}, {1, 102}, {1, 153}, {1, 204}, {1, 216}, {1, 216},
                  {0, 216}, {0, 113}, {0, 11}, {0, -1}, {0, -1}};
    for (const auto& F : Frames)
    {
        // The two flags are switched together, as both are set for an open console in these tests.
        Console->bFocusEnabled = Console->bKeepsPlace = F.bOpen;
        GDrawRI.Calls.clear();
        Draw();
        // The recorder sees the opacity halved, so 216 is expected as 108 and 51 as 25.
        const std::vector<std::string> Expected =
            F.Alpha < 0 ? std::vector<std::string>{} : std::vector<std::string>{"Batch alpha " + std::to_string(F.Alpha / 2)};
        EXPECT_EQ(CallsWith("Batch alpha"), Expected) << F.bOpen << " " << F.Alpha;
    }
    Viewport->Console = nullptr;
}

TEST_F(DrawTest, OnlyAHUDFlickersDrawsItsRadarAndEventsAndAgesItsMessages)
{
    FEventStandInScope Events;
    AddDrawHUDEvents(Events);
    UDrawTestCanvas* Canvas = AddCanvas();
    UKvGameplaySettings* const SavedSettings = GGameplaySettings;
    GGameplaySettings = ConstructObject<UKvGameplaySettings>(UKvGameplaySettings::StaticClass());
    // With one second for the full range, a frame of 0.1 seconds adds 25.5 to the flicker's alpha.
    GGameplaySettings->m_fHUDFlickerRecoveryTime = 1.0f;
    ADrawTestHUD* HUD = (ADrawTestHUD*)Level->Level->SpawnActor(ADrawTestHUD::StaticClass(), NAME_None, FVector(0, 0, 0),
                                                                FRotator(0, 0, 0), nullptr, 0, 0, Controller);
    using Lines = std::vector<std::string>;
    // Starting from 55 the alpha becomes 80.5, cut to 80. Without post-render the radar, the
    // events and the modulation are left out, but flicker and message still age. Without a HUD
    // nothing of this happens and the values stay as they were set.
    const struct
    {
        UBOOL bHUD, bAllowPostRender;
        Lines Events;
        bool bModulated;
        INT FlickerAlpha; // after the frame, from 55
        FLOAT Lifetime;   // of the message, from 5
    } Cases[] = {
        // 55 + 255 x 0.1 s / 1 s of recovery.
        {1, 1, {"DrawRadar", "PostRender", "PostFadeRender"}, true, 80, 4.9f},
        {1, 0, {}, false, 80, 4.9f},
        {0, 1, {}, false, 55, 5.0f},
    };
    for (const auto& C : Cases)
    {
        Controller->PlayerHUD = C.bHUD ? HUD : nullptr;
        Info->bAllowPostRender = C.bAllowPostRender;
        // The same HUD serves all the cases, and each frame may change its alpha and its message,
        // so both are set afresh.
        HUD->FlickerAlpha = 55;
        HUD->Calls.clear();
        HUD->TopMessages[0] = "message";
        HUD->TopMessageLifetimes[0] = 5.0f;
        Canvas->Texts.clear();
        GDrawRI.Calls.clear();
        Draw();
        EXPECT_EQ(HUD->Calls, C.Events) << C.bHUD << C.bAllowPostRender;
        // The modulation lies between the flicker's alpha and full; the
        // frame always ends it.
        Lines Modulations = CallsWith("SetAlphaModulateMode");
        ASSERT_FALSE(Modulations.empty());
        EXPECT_EQ(Modulations.back(), "SetAlphaModulateMode(0, 255)");
        INT Alpha = -1;
        // The scan succeeds only if the first call switches the modulation on. In a frame without
        // it, the first call is already the closing one with 0, and the scan finds no number.
        EXPECT_EQ(std::sscanf(Modulations.front().c_str(), "SetAlphaModulateMode(1, %d)", &Alpha) == 1, C.bModulated)
            << C.bHUD << C.bAllowPostRender;
        if (C.bModulated)
        {
            EXPECT_TRUE(Alpha >= 55 && Alpha < 255) << Alpha;
        }
        EXPECT_EQ(HUD->FlickerAlpha, C.FlickerAlpha) << C.bHUD << C.bAllowPostRender;
        EXPECT_FLOAT_EQ(HUD->TopMessageLifetimes[0], C.Lifetime) << C.bHUD << C.bAllowPostRender;
        // The one text is the HUD's message, which is drawn even when the post-render is not
        // allowed.
        EXPECT_EQ(Canvas->Texts.size(), C.bHUD ? 1u : 0u) << C.bHUD << C.bAllowPostRender;
        EXPECT_EQ(FrameOrder().back(), "Unlock"); // drawn in every case
    }
    Controller->PlayerHUD = nullptr;
    GGameplaySettings = SavedSettings;
}

TEST_F(DrawTest, APrecacheRequestIsServedOnceEvenWhenTheLockFails)
{
    UPSX2RenderDevice* Device = ConstructObject<UPSX2RenderDevice>(UPSX2RenderDevice::StaticClass());
    Viewport->RenderDevice = Device;
    using Lines = std::vector<std::string>;
    // A served request adds a lock and unlock of its own before the frame's, with two precache
    // mode calls. If the lock fails, both attempts are made and the request is gone all the same.
    // The level's skip drops the request without a pass, while the viewport's skip leaves it
    // standing.
    const struct
    {
        UBOOL bCanLock, bViewportSkips, bLevelSkips;
        Lines Order;       // of the calls after the last frame's present
        INT Precaches;     // scenes rendered in a precache mode
        UBOOL bStillAsked; // the request after the call
    } Cases[] = {
        {1, 0, 0, {"Lock", "Unlock", "Lock", "Unlock"}, 2, 0},
        {0, 0, 0, {"Lock", "Lock"}, 0, 0},
        {1, 0, 1, {"Lock", "Unlock"}, 0, 0},
        {1, 1, 0, {"Lock", "Unlock"}, 0, 1},
    };
    for (const auto& C : Cases)
    {
        Viewport->bCanLock = C.bCanLock;
        Viewport->bNoPrecachePass = C.bViewportSkips;
        Info->bNoPrecachePass = C.bLevelSkips;
        Device->bPrecacheRequest = 1;
        Info->ActivityState = 2;
        // Makes each call begin with a present, which is checked and taken off below so that the
        // table lists only what follows.
        Engine->PendingPresent = 1;
        GDrawRI.Calls.clear();
        Draw();
        Lines Order = FrameOrder();
        ASSERT_EQ(Order.front(), "Present");
        Order.erase(Order.begin());
        EXPECT_EQ(Order, C.Order) << C.bCanLock << C.bViewportSkips << C.bLevelSkips;
        EXPECT_EQ((INT)CallsWith("SetPrecacheMode").size(), C.Precaches);
        EXPECT_EQ(Device->bPrecacheRequest, C.bStillAsked);
        // The frame's activity state is put back whatever happened.
        EXPECT_EQ(Info->ActivityState, 2);
        // A frame that could not lock has produced nothing to show, so no present is left pending
        // after it.
        EXPECT_EQ(Engine->PendingPresent, C.bCanLock);
    }
    // Counted over all four calls: the restore belongs to the first finished frame and is not
    // repeated.
    EXPECT_EQ(Viewport->Restores, 1);
    Viewport->RenderDevice = nullptr;
}

TEST_F(DrawTest, HeatVisionShowsAWarmPawnJustBehindOneSeeThroughObstacle)
{
    // The level's real line checks over a collision hash; the camera at the
    // origin looking down +X, a see-through door whose face is at x 490.
    UScriptedLevel* Scripted = Level->Level;
    // The scripted answers have to be off, or the obstacles placed below would not decide what a
    // line hits.
    Scripted->bScripted = 0;
    // Switched on before any collider is spawned, and off again at the end once the checks are
    // done.
    Scripted->SetActorCollision(1);
    UDrawTestMesh* Mesh = ConstructObject<UDrawTestMesh>(UDrawTestMesh::StaticClass());
    Mesh->Instance = ConstructObject<UDrawTestMeshInstance>(UDrawTestMeshInstance::StaticClass());
    Controller->Location = FVector(0, 0, 0);
    Controller->Rotation = FRotator(0, 0, 0);
    Viewport->ScaleX = Viewport->ScaleY = 1.0f;
    // Allocated by the test and deleted by it at the end, after which the viewport's pointer is
    // cleared.
    Viewport->HeatVisionProxy = new FHeatVisionRIProxy;
    Info->VisionFlags = 0x44; // heat vision, post-render allowed
    // The heat light is kept among the global temporary objects.
    UGlobalTempObjects* const SavedTemps = GGlobalTempObjects;
    if (!GGlobalTempObjects)
        GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
    // An owner makes the collider a pawn; without one it is a plain actor. The warm pawns rely on
    // this when they cast the result, so they must be given an owner.
    const auto AddCollider = [&](FVector Location, FLOAT Radius, AActor* Owner = nullptr) -> AActor*
    {
        AActor* Actor = Owner ? (AActor*)Level->Spawn<ALevelTestPawn>(Location, Owner) : Level->Spawn(Location);
        Actor->Mesh = Mesh;
        Actor->SetCollisionSize(Radius, 100.0f);
        Actor->SetCollision(1, 0, 0);
        return Actor;
    };
    const auto AddDoor = [&](FLOAT FaceX)
    {
        // The collider is centred its own radius behind the face: a face at 490 gives a centre at
        // 500 with radius 10.
        AActor* Door = AddCollider(FVector(FaceX + 10.0f, 0, 0), 10.0f);
        Door->bWorldGeometry = 1;
        Door->bHeatSeeThrough = 1;
        return Door;
    };
    // The owner settles whose pawn it is. Owned by the level info it is a stranger to the viewer;
    // owned by the controller it is the viewer's own.
    const auto AddWarmPawn = [&](FLOAT X, AActor* Owner)
    {
        APawn* Pawn = (APawn*)AddCollider(FVector(X, 0, 0), 20.0f, Owner);
        Pawn->DrawType = DT_Mesh;
        Pawn->HeatValue = 200;
        return Pawn;
    };
    const auto SeenThrough = [&]
    {
        Mesh->Instance->SeenThrough.clear();
        Draw();
        // The pass turns the depth buffer off for its draws and has to have it back on when the
        // frame ends.
        EXPECT_FALSE(GDontUseWBuffer);
        return Mesh->Instance->SeenThrough;
    };
    using Lines = std::vector<std::string>;

    AActor* Door = AddDoor(490.0f);
    // 200 behind the door: alpha 255 - 128 x 200 / 300, its heat as it was
    // afterwards; 350 behind it: not drawn.
    APawn* Near = AddWarmPawn(690.0f, Level->Info);
    APawn* Far = AddWarmPawn(840.0f, Level->Info);
    // 690 - 490 = 200 gives 255 - 85.33, cut to 169. The other pawn, 840 - 490 = 350 behind the
    // face, is beyond the 300 over which the alpha is spread.
    EXPECT_EQ(SeenThrough(), (Lines{std::string(Near->GetName()) + " 169"}));
    // The interface carried 169 during the draw, yet the pawn must come out of the frame with the
    // heat it had.
    EXPECT_EQ(Near->HeatValue, 200);
    // A pause request keeps the pass from drawing.
    Info->Pauser = Controller;
    EXPECT_EQ(SeenThrough(), Lines{});
    Info->Pauser = nullptr;
    Scripted->DestroyActor(Near);
    Scripted->DestroyActor(Far);

    // The viewer's own pawn is never drawn; neither is one in plain sight,
    // nor one behind two obstacles.
    APawn* Own = AddWarmPawn(690.0f, Controller);
    EXPECT_EQ(SeenThrough(), Lines{});
    Scripted->DestroyActor(Own);
    // At 300 it stands in front of the door's face at 490, with nothing between it and the camera.
    APawn* InSight = AddWarmPawn(300.0f, Level->Info);
    EXPECT_EQ(SeenThrough(), Lines{});
    Scripted->DestroyActor(InSight);
    // The pawn at 690 is then 100 behind the second door and 200 behind the first, both within
    // 300, so the number of obstacles and not the distance rules it out.
    AddDoor(590.0f);
    APawn* Behind = AddWarmPawn(690.0f, Level->Info);
    EXPECT_EQ(SeenThrough(), Lines{});
    (void)Behind;
    (void)Door;

    delete Viewport->HeatVisionProxy;
    Viewport->HeatVisionProxy = nullptr;
    Scripted->SetActorCollision(0);
    // Puts back what was there before, which may be null if the test had to create the object
    // itself.
    GGlobalTempObjects = SavedTemps;
}
