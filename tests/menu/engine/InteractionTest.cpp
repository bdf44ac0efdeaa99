// The menu interaction: loading and unloading the menu system, pages pushed
// below message boxes, the tick's idle time and demo-disc watchdog, the
// post-render's 640 x 480 screen, pad and keyboard keys as menu keys, the
// navigation bar, menu sounds and the background movie.
#include "core/XnLocalize.h"
#include "core/XnPSX2.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/framework/FNT_FontServer.h"
#include "menu/framework/MNU_AreaInstance.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "platform/PSX2Main.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/menu/MenuFixture.h"
#include "tests/fixtures/MenuEngineFixture.h"

using menutest::AddElement;
using menutest::AddFocusable;
using menutest::EventLog;
using menutest::Log;
using menutest::RectKey;

namespace
{
// A frame over assembled arguments.
class FNativeFrame : public FFrame
{
public:
    // Closes the assembled arguments with an end-of-parameters mark and points the frame at the
    // assembler's own buffer. The frame copies nothing, so the assembler must outlive it and take
    // no more tokens once the frame exists, since growth could move the buffer.
    FNativeFrame(UObject* Object, FScriptAssembler& A) : FFrame(Object)
    {
        A.EndParms().Token(EX_Nothing);
        Code = A.Code.data();
    }
};

// Drives the interaction through its exec natives with assembled byte code, as a script call
// would, rather than through the C++ methods behind them. SetUp leaves the menus unloaded; a test
// that needs the page stacks calls Load first.
class ZolvaTest : public MenuEngineTest
{
protected:
    UKvZolvaInteraction* Menus = nullptr;
    // Tells TearDown whether there is a menu system to unload. A test that calls Menus->Unload
    // itself must load again before it ends, or TearDown would unload a second time.
    bool Loaded = false;
    // A page with one focusable "F" whose handler logs what it hears.
    MNU_CPage Page;
    EventLog Heard{"F"};

    void SetUp() override
    {
        MenuEngineTest::SetUp();
        Menus = MakeObject<UKvZolvaInteraction>();
        // Rooted so that garbage collection leaves the object alone while the test holds a bare
        // pointer to it; TearDown takes it off the root again.
        Menus->AddToRoot();
        Menus->Master = Master;
        Master->MenuInteraction = Menus;
        // The object names matter: the sound test finds them in the audio log, as in "PlaySound
        // Accept 9".
        Menus->AcceptSound = MakeObject<USound>(UObject::GetTransientPackage(), "Accept");
        Menus->BackSound = MakeObject<USound>(UObject::GetTransientPackage(), "Back");
        Menus->FocusSound = MakeObject<USound>(UObject::GetTransientPackage(), "Focus");
        Page.SetName("P_Main");
        AddFocusable(Page, "F")->PushEventHandler(&Heard);
        // Makes "F" the element that hears keys once the page is on an input stack. The log is
        // cleared afterwards, so a test starts without lines from this set-up.
        MNU_CUtil::SelectDefaultElement(&Page);
        Log.clear();
        // These globals outlive a test. A Start button or a stick left pushed by an earlier test
        // would otherwise count as held here and change which keys come out.
        g_bIsStartPressed = g_bIsSelectPressed = g_bIsL1Pressed = g_bIsR1Pressed = 0;
        GStrafeJoystick = GMoveJoystick = GStrafeJoystick1 = GMoveJoystick1 = 0.0f;
        g_bSonyDemoControl = 1;
        g_bDemoIsStarted = 0;
        GDemoMovieID = 0;
    }
    void TearDown() override
    {
        if (Loaded)
            Menus->Unload();
        Master->MenuInteraction = nullptr;
        Menus->RemoveFromRoot();
        GDemoMovieID = 0;
        // The post-render test leaves this at 1, so it is put back here for the tests that follow.
        GSplitScreenMenu = 0;
        MenuEngineTest::TearDown();
    }
    // Tests load through this helper and not through Menus->Load, because it also sets the flag
    // that makes TearDown unload.
    void Load()
    {
        Menus->Load();
        Loaded = true;
    }
    // Calls the key native and returns whether the key was consumed. The constants are assembled
    // in the order the native reads them: key code, action, delta. Delta matters for the axis
    // events and stays 0 for buttons.
    UBOOL Key(BYTE Code, BYTE Action, FLOAT Delta = 0.0f)
    {
        FScriptAssembler A;
        A.Token(EX_ByteConst).Byte(Code).Token(EX_ByteConst).Byte(Action).Token(EX_FloatConst).Float(Delta);
        FNativeFrame Stack(Menus, A);
        UBOOL Result = 0;
        Menus->execKeyEvent(Stack, &Result);
        return Result;
    }
    void Tick(FLOAT Delta)
    {
        FScriptAssembler A;
        A.Token(EX_FloatConst).Float(Delta);
        FNativeFrame Stack(Menus, A);
        Menus->execTick(Stack, nullptr);
    }
    void PostRender()
    {
        FScriptAssembler A;
        A.Token(EX_ObjectConst).Object(Canvas);
        FNativeFrame Stack(Menus, A);
        Menus->execPostRender(Stack, nullptr);
    }
    // Lists a stack from bottom to top, with "!" after an exclusive page. Pushing P_Main
    // exclusively and then P_MsgBox not exclusively gives {"P_Main!", "P_MsgBox"}.
    static std::vector<std::string> Names(const MNU_CPageStack* Stack)
    {
        std::vector<std::string> Out;
        for (const auto& M : Stack->m_lstPages)
            Out.push_back(std::string(M.m_pPage->m_szName) + (M.m_bExclusive ? "!" : ""));
        return Out;
    }
};
} // namespace

// Loads one package that exists and one that does not, checks what Load builds, then unloads and
// loads again to see which objects survive.
TEST_F(ZolvaTest, LoadBuildsTheMenuSystemAndUnloadTearsItDown)
{
    // One button sits on a page and one in an area, so the test can tell that the sound handler is
    // attached to the first and not to the second.
    Put("Zolva/Data/Menus.xml",
        "<?xml version=\"1.0\"?><PACKAGE><NAME>Menus</NAME><VERSION>4.01</VERSION><MATERIALS/><CHILDREN>"
        "<PAGE><NAME>P_Main</NAME><FRAMERATE>10</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN>"
        "<BUTTONINST><NAME>B_Go</NAME><KEYFRAMES/></BUTTONINST></CHILDREN></PAGE>"
        "<AREA><NAME>A_Bar</NAME><FRAMERATE>10</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN>"
        "<BUTTONINST><NAME>B_Not</NAME><KEYFRAMES/></BUTTONINST></CHILDREN></AREA></CHILDREN></PACKAGE>");
    // Placement new on an Unreal array appends an element. The order of these two lines decides
    // the places in g_pMenuPackages: index 0 is the file written above, index 1 the one that does
    // not exist.
    new (Menus->MenuPackages) FString("Menus.xml");
    new (Menus->MenuPackages) FString("Missing.xml");
    // "..\\Zolva\\Data" lies beside the program's directory: the scratch
    // root here.
    FBesideFiles Files(ScratchRoot().c_str());
    FFileManager* Saved = GFileManager;
    // Swapped for the load alone. Files is a local, so the global must be back on the saved
    // manager before the test ends, also when an ASSERT below leaves early.
    GFileManager = &Files;
    Load();
    GFileManager = Saved;
    ASSERT_EQ(g_pMenuPackages.size(), 2u);
    ASSERT_NE(g_pMenuPackages[0], nullptr) << "read from ..\\Zolva\\Data";
    EXPECT_EQ(g_pMenuPackages[1], nullptr) << "a failed package keeps its place";
    ASSERT_TRUE(g_pDisplayPageStack && g_pInputPageStack && g_pInputPageStack1);
    EXPECT_TRUE(g_pMsgBoxManager && g_pOptionsPopupManager);
    EXPECT_NE(MNU_CSingleton<MNU_CEngineOstral>::m_pSingleton, nullptr);
    ASSERT_EQ(g_pMenuHandlers.size(), 1u);
    KvZolvaSoundHandler* Sounds = dynamic_cast<KvZolvaSoundHandler*>(g_pMenuHandlers[0]);
    ASSERT_NE(Sounds, nullptr);
    // Finds an element by area and name in the first package. The cast is unchecked, so the name
    // must belong to a focusable, as both buttons do.
    auto Focusable = [](const char* Area, const char* Name) {
        return static_cast<MNU_CFocusable*>(
            MNU_CUtil::FindElementInArea(MNU_CUtil::FindAreaInPackage(g_pMenuPackages[0], Area), Name));
    };
    ASSERT_EQ(Focusable("P_Main", "B_Go")->m_lstEventHandlers.size(), 1u);
    EXPECT_EQ(Focusable("P_Main", "B_Go")->m_lstEventHandlers[0], Sounds);
    EXPECT_TRUE(Focusable("A_Bar", "B_Not")->m_lstEventHandlers.empty()) << "pages only";
    // This flag is why the first tick after a load adds nothing to the idle time, which the idle
    // test shows with its tick of 0.5 s.
    EXPECT_EQ(g_bIgnoreFirstTick, 1);

    MNU_CPageStack* Second = g_pInputPageStack1;
    Menus->Unload();
    EXPECT_EQ(g_pDisplayPageStack, nullptr);
    EXPECT_EQ(g_pInputPageStack, nullptr);
    EXPECT_EQ(g_pInputPageStack1, Second) << "made once, never deleted";
    EXPECT_TRUE(g_pMenuPackages.empty() && g_pMenuHandlers.empty());
    EXPECT_TRUE(!g_pMsgBoxManager && !g_pOptionsPopupManager);
    EXPECT_EQ(MNU_CSingleton<MNU_CEngineOstral>::m_pSingleton, nullptr);
    EXPECT_EQ(FNT_CFontServer::S(), nullptr);
    // Runs with the ordinary file manager, so the packages are not checked again; the point is
    // that the second input stack is still the same object. It also leaves the menus loaded, as
    // TearDown expects.
    Load();
    EXPECT_EQ(g_pInputPageStack1, Second);
}

TEST_F(ZolvaTest, PagesGoBelowOpenMessageBoxes)
{
    Load();
    MNU_CPage Box1, Box2, Options;
    Box1.SetName("P_MsgBox");
    Box2.SetName("P_MsgBox");
    Options.SetName("P_Options");
    g_pDisplayPageStack->Push(&Page, true);
    g_pDisplayPageStack->Push(&Box1, false);
    // The second argument becomes the exclusive flag, hence the "!" after P_Options below. The
    // page lands under the box although it was pushed later.
    EXPECT_TRUE(Menus->PushPageForDisplay(&Options, 1));
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Main!", "P_Options!", "P_MsgBox"}));
    // A null page is refused and the stack keeps its three entries.
    EXPECT_FALSE(Menus->PushPageForDisplay(nullptr, 1));
    EXPECT_EQ(g_pDisplayPageStack->m_lstPages.size(), 3u);

    g_pInputPageStack->Push(&Page, true);
    g_pInputPageStack->Push(&Box1, false);
    g_pInputPageStack->Push(&Box2, false);
    EXPECT_TRUE(Menus->PushPageForInput(&Options, 0));
    // Both boxes have the same name, so the pages are compared by address. The stack goes from
    // Page, Box1, Box2 to Page, Options, Box1, Box2.
    EXPECT_EQ(g_pInputPageStack->m_lstPages[2].m_pPage, &Box1) << "the boxes keep their order";
    EXPECT_EQ(g_pInputPageStack->m_lstPages[3].m_pPage, &Box2);
    EXPECT_EQ(g_pInputPageStack->m_lstPages[1].m_pPage, &Options);
    // The stacks hold bare pointers to pages local to this test. They are emptied before those
    // pages go out of scope, so TearDown's unload does not meet dead pages.
    g_pDisplayPageStack->m_lstPages.clear();
    g_pInputPageStack->m_lstPages.clear();
}

TEST_F(ZolvaTest, TheCurrentPageSkipsMessageBoxesAndNamesTheContext)
{
    Load();
    MNU_CPage Box;
    Box.SetName("P_MsgBox");
    EXPECT_EQ(Menus->CurrentPageName, FString());
    g_pDisplayPageStack->Push(&Page, true);
    Tick(0.1f);
    // With the box on top, the next tick must still report the page beneath it.
    g_pDisplayPageStack->Push(&Box, false);
    Tick(0.1f);
    EXPECT_EQ(Menus->CurrentPageName, FString("P_Main"));
    g_pDisplayPageStack->m_lstPages.clear();

    // The two match pages are live by name alone, and the lower-case spelling counts too. P_Main
    // is live just when the browsing flag is set.
    const struct
    {
        const char* Page;
        UBOOL Browsing;
        UBOOL Live;
    } Cases[] = {{"p_matchlist", 0, 1}, {"P_QuickMatch", 0, 1}, {"P_Main", 0, 0}, {"P_Main", 1, 1}};
    for (const auto& Case : Cases)
    {
        // Set directly and without a tick, which would replace the name with that of the page on
        // the stack.
        Menus->CurrentPageName = Case.Page;
        GBrowsingInLiveMenus = Case.Browsing;
        EXPECT_EQ(Menus->IsLiveMenuContext(), Case.Live) << Case.Page;
    }
    GBrowsingInLiveMenus = 0;
    GSystemLinkGame = 1;
    EXPECT_TRUE(Menus->IsSystemLinkMenuContext());
    GSystemLinkGame = 0;
    EXPECT_FALSE(Menus->IsSystemLinkMenuContext());
}

TEST_F(ZolvaTest, IdleTimeAndTheDemoDiscWatchdog)
{
    Load();
    Tick(0.5f);
    EXPECT_FLOAT_EQ(Menus->IdleTime, 0.0f) << "the first tick after Load does not count";
    Tick(0.25f);
    EXPECT_FLOAT_EQ(Menus->IdleTime, 0.25f);
    EXPECT_TRUE(g_bDemoIsStarted);
    EXPECT_TRUE(Viewport->Commands.empty());

    // 61 s without input: the demo disc's menu, asked on every tick.
    g_fsonymenutime = (SQWORD)appSeconds() - 62;
    // The cast above drops the fraction of a second, so the time elapsed lies between 62 and 63 s:
    // at 100.7 s the start is set to 38, which makes 62.7 s. That is past the limit of 61 s
    // however the clock stands.
    Tick(0.1f);
    Tick(0.1f);
    EXPECT_EQ(GDemoMovieID, 1);
    EXPECT_EQ(Viewport->Commands, (std::vector<std::string>{"start sonymenu", "start sonymenu"}));
    // Any key event starts the 61 s again.
    Key('Q', IST_Press);
    EXPECT_FLOAT_EQ(Menus->IdleTime, 0.0f);
    Tick(0.1f);
    // Still the two commands from before the key: the key event moved the start of the watchdog's
    // count, so this tick asks for nothing.
    EXPECT_EQ(Viewport->Commands.size(), 2u);
}

TEST_F(ZolvaTest, PostRenderDrawsOnA640By480Screen)
{
    Load();
    MNU_CMaterialOstral Material;
    Material.SetUTexture(MakeTexture(16, 16));
    MNU_CImageOstral* Image = new MNU_CImageOstral;
    Image->m_pMaterial = &Material;
    MNU_CImageState* Whole = new MNU_CImageState;
    // The sides are given as left, right, top, bottom, so the image covers the full 640 x 480
    // screen and its far corner shows the scale directly.
    Whole->m_xRect = MNU_CRect{0, 640, 0, 480};
    MNU_CElement* Element = new MNU_CElement(Image);
    Element->InsertKeyframe(new MNU_CKeyframe(Whole));
    Page.m_lstElements.push_back(Element);
    g_pDisplayPageStack->Push(&Page, true);

    // Half the menu's screen in both directions: 320 / 640 and 240 / 480 give a stretch of 0.5,
    // and the image's corner at 640, 480 is drawn at 320, 240. Style starts at 0 so that the 1
    // read below must come from the post-render.
    Canvas->SizeX = 320;
    Canvas->SizeY = 240;
    Canvas->Style = 0;
    PostRender();
    EXPECT_FLOAT_EQ(Canvas->StretchX, 0.5f);
    EXPECT_FLOAT_EQ(Canvas->StretchY, 0.5f);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 320.0f);
    EXPECT_EQ(Canvas->Style, 1);
    std::vector<FOrthoVertex> C = Corners();
    ASSERT_EQ(C.size(), 4u);
    EXPECT_FLOAT_EQ(C[2].X, 320.0f);
    EXPECT_FLOAT_EQ(C[2].Y, 240.0f);

    // Split-screen set-up: the whole screen at 640 x 480.
    RI.Batches.clear();
    GSplitScreenMenu = 1;
    PostRender();
    C = Corners();
    ASSERT_EQ(C.size(), 4u);
    EXPECT_FLOAT_EQ(C[2].X, 512.0f);
    EXPECT_FLOAT_EQ(C[2].Y, 512.0f);
    // The test had set 320, so the call itself wrote the new size.
    EXPECT_EQ(Canvas->SizeX, 640) << "back to the viewport's size";
    g_pDisplayPageStack->m_lstPages.clear();
}

TEST_F(ZolvaTest, PadButtonsBecomeMenuKeys)
{
    Load();
    g_pInputPageStack->Push(&Page, true);
    // The rows run in order on the same state. Start is pressed in the first row and not released,
    // which the check after the loop relies on. A key is consumed exactly in the rows where the
    // focusable hears something.
    const struct
    {
        BYTE Code, Action;
        UBOOL Consumed;
        const char* Heard; // the focusable's first line, "" for none
    } Cases[] = {
        {0xD7, IST_Press, 1, "F keydown 8 F"}, // Start
        {0xCF, IST_Press, 1, "F keydown 0 F"}, // confirm
        {0xCB, IST_Press, 0, ""},
        {0xD5, IST_Press, 0, ""},
        {0xD1, IST_Press, 1, "F keydown 7 F"}, // 0xD1 arrives as 0xD3: right
        {0xCC, IST_Press, 1, "F keydown 1 F"}, // 0xCC arrives as 0xCB: back
        {'B', IST_Press, 1, "F keydown 1 F"},
        {0x26, IST_Press, 1, "F keydown 4 F"},
        {0xD2, IST_Hold, 1, "F keydown 4 F"}, // held up repeats
        {'A', IST_Hold, 0, ""},
        {0xC9, IST_Release, 0, ""},
        {0x30, IST_Press, 0, ""},
    };
    for (const auto& Case : Cases)
    {
        Log.clear();
        EXPECT_EQ(Key(Case.Code, Case.Action), Case.Consumed) << (INT)Case.Code;
        // Compares the first line alone, because one key can log more: back also gives an escape
        // line, as the second pad's test shows.
        EXPECT_EQ(Log.empty() ? std::string() : Log[0], Case.Heard) << (INT)Case.Code;
    }
    EXPECT_TRUE(g_bIsStartPressed);
    Key(0xD7, IST_Release);
    EXPECT_FALSE(g_bIsStartPressed);
    g_pInputPageStack->m_lstPages.clear();
}

TEST_F(ZolvaTest, WithoutAPageOnlyIdleAndTheQuitCombinationWork)
{
    Load();
    Menus->IdleTime = 5.0f;
    // Start and Select together ask for the quit movie once enough time has passed since this
    // moment. 1.5 s is too short and 2.5 s is enough, so the limit lies between them.
    g_fsonystarttime = appSeconds() - 1.5;
    // Not consumed, as there is no page to hear it, but the button is still remembered as held.
    EXPECT_FALSE(Key(0xD7, IST_Press)); // Start
    EXPECT_FALSE(Key(0xD6, IST_Press)); // Select
    EXPECT_FLOAT_EQ(Menus->IdleTime, 0.0f);
    EXPECT_EQ(GDemoMovieID, 0) << "1.5 s after the first tick";
    g_fsonystarttime = appSeconds() - 2.5;
    // Select alone completes the combination here, because Start was pressed above and has not
    // been released. The movie number is 2, where the idle watchdog sets 1.
    Key(0xD6, IST_Press);
    EXPECT_EQ(GDemoMovieID, 2);
    EXPECT_EQ(Viewport->Commands, std::vector<std::string>{"start sonymenu"});
}

TEST_F(ZolvaTest, ShoulderKeysSticksAnalogAndTheSecondPad)
{
    Load();
    g_pInputPageStack->Push(&Page, true);
    // L1 held, R1 down and up: L1's key down again; L1 up: its key up.
    for (auto [Code, Action] : {std::pair{0xC8, IST_Press}, {0xCA, IST_Press}, {0xCA, IST_Release},
                                {0xC8, IST_Release}})
        EXPECT_TRUE(Key((BYTE)Code, (BYTE)Action));
    // L1 down gives 10 and R1 down gives 11. R1 up gives no key up of its own but L1's key down
    // once more, as L1 is still held. L1 up then gives the key up for 10.
    EXPECT_EQ(Log, (std::vector<std::string>{"F keydown 10 F", "F keydown 11 F", "F keydown 10 F", "F keyup 10 F"}));

    // A stick push gives one key until the stick comes back.
    Log.clear();
    // The native reads the stick from this global as well as from the event, so the tests keep
    // both at the same value.
    GStrafeJoystick = 0.8f;
    EXPECT_TRUE(Key(0xE0, IST_Axis, 0.8f));
    EXPECT_FALSE(Key(0xE0, IST_Axis, 0.8f));
    GStrafeJoystick = 0.3f;
    // No axis event arrives for the return to 0.3; the tick reads the global and releases the
    // latch, so the next push to 0.8 gives a key again.
    Tick(0.1f);
    GStrafeJoystick = 0.8f;
    EXPECT_TRUE(Key(0xE0, IST_Axis, 0.8f));
    // The strafe stick is still latched at 0.8, yet this push gives its key at once: the two axes
    // have separate latches.
    GMoveJoystick = -0.9f;
    EXPECT_TRUE(Key(0xE1, IST_Axis, -0.9f));
    GMoveJoystick = 0.45f;
    EXPECT_FALSE(Key(0xE1, IST_Axis, 0.45f)) << "under half way releases the latch";
    GMoveJoystick = -0.9f;
    EXPECT_TRUE(Key(0xE1, IST_Axis, -0.9f));
    EXPECT_EQ(Log, (std::vector<std::string>{"F keydown 7 F", "F keydown 7 F", "F keydown 5 F", "F keydown 5 F"}));

    // The analog key: a value seen last time is consumed without a key.
    Log.clear();
    EXPECT_TRUE(Key(0xFF, IST_Axis, 0.3f));
    EXPECT_TRUE(Key(0xFF, IST_Axis, 0.3f));
    EXPECT_EQ(Log, std::vector<std::string>{"F keydown 14 F"});

    // The second pad's keys go to the second stack, when it has a page.
    Log.clear();
    // The second stack is empty, so the key is consumed without reaching "F", although the first
    // stack has a page.
    EXPECT_TRUE(Key(0xC3, IST_Press));
    EXPECT_TRUE(Log.empty());
    MNU_CPage Second;
    Second.SetName("P_Second");
    EventLog SecondHeard("S");
    AddFocusable(Second, "S")->PushEventHandler(&SecondHeard);
    MNU_CUtil::SelectDefaultElement(&Second);
    g_pInputPageStack1->Push(&Second, true);
    Log.clear();
    for (BYTE Code : std::initializer_list<BYTE>{0xC3, 'L', 0xC6})
        EXPECT_TRUE(Key(Code, IST_Press));
    GStrafeJoystick1 = -0.7f;
    EXPECT_TRUE(Key(0xE2, IST_Axis, -0.7f));
    // 0xC3 gives 4, 'L' gives 7, 0xC6 gives 1 followed by the escape, and the stick at -0.7 gives
    // 6. No line from "F" appears, so the first stack heard none of them.
    EXPECT_EQ(Log, (std::vector<std::string>{"S keydown 4 S", "S keydown 7 S", "S keydown 1 S", "S escape S",
                                             "S keydown 6 S"}));
    g_pInputPageStack1->m_lstPages.clear();
    g_pInputPageStack->m_lstPages.clear();
}

namespace
{
// A page whose "A_Navigation" shows a bar of the buttons A, B and X (each an
// image with keyframes at frames 0 and 100, and a text).
class NavigationTest : public ZolvaTest
{
protected:
    MNU_CArea Bar;
    // A page without an "A_Navigation" element, for the calls that must find no bar.
    MNU_CPage Plain;

    void SetUp() override
    {
        ZolvaTest::SetUp();
        Bar.SetName("A_Bar");
        for (const char* Button : {"A", "B", "X"})
        {
            // The left edge tells which keyframe an image is at: 1 at frame 0, where the button
            // shows, and 50 at frame 100, where it is cleared.
            AddElement(Bar, (std::string(Button) + "_Image").c_str(), {RectKey(0, 1), RectKey(100, 50)});
            MNU_CElement* Text = new MNU_CElement(new MNU_CText);
            Text->SetName((std::string(Button) + "_Text").c_str());
            Bar.m_lstElements.push_back(Text);
        }
        MNU_CAreaInstance* Instance = new MNU_CAreaInstance(false);
        // The instance refers to Bar itself, so the tests can read the result from Bar's elements
        // without going through the page.
        Instance->m_xLink.m_pArea = &Bar;
        MNU_CElement* Navigation = new MNU_CElement(Instance);
        Navigation->SetName("A_Navigation");
        Page.m_lstElements.push_back(Navigation);
        Plain.SetName("P_Plain");
    }
    // Returns 1 for a button that shows and 50 for one that is cleared. The button must be one of
    // those SetUp made, as the lookup is not checked.
    SWORD ImageLeft(const char* Button)
    {
        return menutest::Left(MNU_CUtil::FindElementInArea(&Bar, (std::string(Button) + "_Image").c_str()));
    }
    std::string Text(const char* Button)
    {
        MNU_CElement* E = MNU_CUtil::FindElementInArea(&Bar, (std::string(Button) + "_Text").c_str());
        return static_cast<MNU_CText*>(E->m_pWidget)->m_strText;
    }
};
} // namespace

TEST_F(NavigationTest, TheFormatShowsItsButtonsWithTheirHints)
{
    // The format is a list of pairs, a button and the key of its hint: A with CAMPAIGN_A, then B
    // with CAMPAIGN_B.
    Menus->SetNavigationBar(&Page, FString("A,CAMPAIGN_A,B,CAMPAIGN_B"), FString("icon"));
    EXPECT_EQ(ImageLeft("A"), 1);
    EXPECT_EQ(ImageLeft("B"), 1);
    EXPECT_EQ(ImageLeft("X"), 50) << "a button the format does not name is at its last keyframe";
    // Looked up with the same call instead of written out, so the test does not depend on the
    // wording of the hint.
    EXPECT_EQ(Text("A"), Localize("Navigation", "CAMPAIGN_A", "System"));
    EXPECT_EQ(Text("B"), Localize("Navigation", "CAMPAIGN_B", "System"));
    EXPECT_EQ(Text("X"), "");
    EXPECT_EQ(Menus->NavigationPage, &Page);
    EXPECT_EQ(Menus->NavigationFormat, FString("A,CAMPAIGN_A,B,CAMPAIGN_B"));

    // An odd list: the last button shows without a hint.
    Menus->SetNavigationBar(&Page, FString("X,HINT_X,B"), FString());
    // The earlier format had shown A; a new format replaces the bar and does not add to it.
    EXPECT_EQ(ImageLeft("A"), 50);
    EXPECT_EQ(ImageLeft("B"), 1);
    EXPECT_EQ(Text("B"), "");
    EXPECT_EQ(Text("X"), Localize("Navigation", "HINT_X", "System"));

    // Empty: the whole bar cleared.
    Menus->SetNavigationBar(&Page, FString(), FString());
    for (const char* Button : {"A", "B", "X"})
    {
        EXPECT_EQ(ImageLeft(Button), 50) << Button;
        EXPECT_EQ(Text(Button), "") << Button;
    }

    // A page without a bar changes nothing, not even what is remembered.
    Menus->SetNavigationBar(&Page, FString("A,CAMPAIGN_A"), FString());
    Menus->SetNavigationBar(&Plain, FString("B,CAMPAIGN_B"), FString());
    EXPECT_EQ(Menus->NavigationPage, &Page);
    EXPECT_EQ(Menus->NavigationFormat, FString("A,CAMPAIGN_A"));
    EXPECT_EQ(ImageLeft("A"), 1);

    Menus->DisplayNavigationBar(&Page, 0);
    // The flag changes on the linked area, not on the page's navigation element.
    EXPECT_FALSE(Bar.m_bVisible);
    Menus->DisplayNavigationBar(&Page, 1);
    EXPECT_TRUE(Bar.m_bVisible);
}

TEST_F(NavigationTest, ThePageHandlerShowsItsBarAgain)
{
    // The handler carries its own format, and applies it when the page is entered and again when a
    // page above it goes away.
    KvNavigationPageHandler Handler(Menus, FString("B,BACK"), &Page);
    Page.PushPageHandler(&Handler);
    Page.Enter();
    EXPECT_EQ(ImageLeft("B"), 1);
    // Stands for another page changing the bar in the meantime; UnOverlapped must bring B back and
    // clear A.
    Menus->SetNavigationBar(&Page, FString("A,OK"), FString());
    Page.UnOverlapped(Plain);
    EXPECT_EQ(ImageLeft("B"), 1);
    EXPECT_EQ(ImageLeft("A"), 50);
    // The handler is a local while Page belongs to the fixture and lives longer, so the list is
    // emptied first.
    Page.m_lstPageHandlers.clear();
}

TEST_F(NavigationTest, SoundsFollowTheBarsButtons)
{
    KvZolvaSoundHandler Sounds(Menus);
    MNU_CFocusable* F = static_cast<MNU_CFocusable*>(MNU_CUtil::FindElementInArea(&Page, "F"));
    F->PushEventHandler(&Sounds);
    // A is in the bar and B is not, so the click sounds and the escape is silent. The next format
    // turns this round. Focus needs no button.
    Menus->NavigationFormat = "X,HINT_X,A,HINT_A";
    F->Click();
    F->Escape();
    Menus->NavigationFormat = "B,HINT_B";
    F->Click();
    F->Escape();
    F->SetFocus();
    // A hint key never counts as a button.
    Menus->NavigationFormat = "X,A";
    F->Click();
    // Three calls from six events: the escape without B, the click without A and the click where A
    // stands in a hint's place add nothing.
    EXPECT_EQ(Audio->Calls, (std::vector<std::string>{"PlaySound Accept 9", "PlaySound Back 9", "PlaySound Focus 9"}));
    // Without audio nothing plays.
    Engine->Audio = nullptr;
    Menus->NavigationFormat = "A,HINT_A";
    F->Click();
    EXPECT_EQ(Audio->Calls.size(), 3u);
    // Put back before TearDown, so the fixture finds the engine as it set it up.
    Engine->Audio = Audio;
}

TEST_F(NavigationTest, TheBackgroundMovieAndTexturesAddedToPackages)
{
    Load();
    MNU_CElement* Movie = AddElement(Page, "I_Movie", {RectKey(0, 30, 40)});
    // Puts the element at its keyframe, from which the draw handler's position of 30, 40 is taken.
    Movie->SetTime(0.0f, 100, false);
    AddElement(Page, "BG_LEFT_RANDOM");
    AddElement(Page, "BG_RIGHT_RANDOM");
    const size_t Handlers = g_pMenuHandlers.size();
    MNU_CPageHandler* Out = nullptr;
    Menus->SetBgVid(&Page, "I_Movie", FString("P_Menus\\BG_options.bik"), &Out);
    // For this file no handler is made and Out keeps its null, so a caller has to test Out before
    // using it.
    EXPECT_EQ(g_pMenuHandlers.size(), Handlers);
    EXPECT_EQ(Out, nullptr);

    // Outside the front end only the random backgrounds show.
    UKvGameManager* Manager = NewBareObject<UKvGameManager>("MenuTestManager");
    UKvGameManager* SavedManager = GGameManager;
    GGameManager = Manager;
    // Hidden first, so that finding it visible afterwards proves the call showed it.
    MNU_CUtil::FindElementInArea(&Page, "BG_LEFT_RANDOM")->m_bVisible = 0;
    Menus->SetBgVid(&Page, "I_Movie", FString("BGDEMO_MENU_PAL.PSS"), &Out);
    EXPECT_TRUE(MNU_CUtil::FindElementInArea(&Page, "BG_LEFT_RANDOM")->m_bVisible);
    EXPECT_EQ(g_pMenuHandlers.size(), Handlers);
    // The global is restored before the manager is freed, so it does not point at released memory.
    GGameManager = SavedManager;
    appFree(Manager);

    // With the earlier game manager back, the same movie name in another spelling is taken: the
    // random backgrounds are hidden and two handlers are added, one for the page and one that
    // draws on the movie's element.
    Menus->SetBgVid(&Page, "I_Movie", FString("bgDemo_menu_PAL.pss"), &Out);
    EXPECT_FALSE(MNU_CUtil::FindElementInArea(&Page, "BG_RIGHT_RANDOM")->m_bVisible);
    ASSERT_EQ(g_pMenuHandlers.size(), Handlers + 2);
    ASSERT_NE(Out, nullptr);
    ASSERT_EQ(Movie->m_lstDrawHandlers.size(), 1u);
    KvZolvaVideoDrawHandler* Draw = static_cast<KvZolvaVideoDrawHandler*>(Movie->m_lstDrawHandlers[0]);
    EXPECT_EQ(Draw->m_pPosition->x, 30);
    EXPECT_EQ(Draw->m_pPosition->y, 40);
    Page.Enter();
    EXPECT_EQ(Device->Calls, (std::vector<std::string>{"OpenVideo bgDemo_menu_PAL.pss", "StartVideo"}));
    Page.Exit();
    EXPECT_EQ(Device->Calls.size(), 2u) << "the movie goes on";
    // These handlers are also in g_pMenuHandlers, which Unload empties in TearDown while Page
    // still exists, so the page and the element let go of them here.
    Page.m_lstPageHandlers.clear();
    Movie->m_lstDrawHandlers.clear();

    // A texture joins a package once under its name.
    MNU_CPackageOstral Package("Pictures");
    UTexture* First = MakeTexture(32, 16);
    Menus->addTextureToPackage(First, &Package, FString("Face"));
    Menus->addTextureToPackage(MakeTexture(8, 8), &Package, FString("face"));
    // "Face" and "face" count as the same name. The second call adds nothing and the first texture
    // stays, with a region as wide as its 32 pixels.
    ASSERT_EQ(Package.m_lstMaterials.size(), 1u);
    MNU_CMaterialOstral* Face = static_cast<MNU_CMaterialOstral*>(Package.m_lstMaterials[0]);
    EXPECT_EQ(Face->m_pTexture, First);
    EXPECT_EQ(Face->m_strName, "Face");
    EXPECT_EQ(Face->m_xRegion.RIGHT, 32);
}

// Needs no fixture, as the lookup works on names alone.
TEST(ZolvaNativesTest, FoundByNameInSlot24)
{
    for (const char* Name : {"intUKvZolvaInteractionexecKeyEvent", "intUKvZolvaInteractionexecTick",
                             "intUKvZolvaInteractionexecPostRender", "intUKvZolvaInteractionexecDisplayEngineError"})
    {
        EXPECT_NE(FindEngineUKvZolvaInteractionNative(Name), nullptr) << Name;
    }
    // A name that is not among the natives gives null, which tells the caller it was not found.
    EXPECT_EQ(FindEngineUKvZolvaInteractionNative("intUKvZolvaInteractionexecLoad"), nullptr);
}
