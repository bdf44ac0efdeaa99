// The split-screen set-up of the sample disc as the console client shows
// it: the front end's interaction over the disc's menu files, pads 0 and 1
// of the pad stand-in read by the pad input manager (their events handed to
// the menus' script key entry, as the engine offers them to the
// interactions), the real drawer, render device and software rasteriser.
// Nothing in the program's pages opens the set-up (the main menu's
// split-screen button is disabled): the custom missions menu opens as that
// button opens it.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/XnKvGame.h"
#include "game/campaign/UKvGameManager.h"
#include "game/campaign/UKvGameOptions.h"
#include "game/campaign/UKvMissionDescription.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "menu/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/screens/CustomMenuManager.h"
#include "menu/screens/KvSplitScreenManager.h"
#include "platform/FFileManagerHost.h"
#include "platform/PSX2Main.h"
#include "ps2render/XnPS2TextureCache.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/program/input/PadInputFixture.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/support/SourceDir.h"

namespace
{
// "..\" names the disc's root, as in its main archive.
struct FSplitDiscFiles : FFileManagerHost
{
    using FFileManagerHost::FFileManagerHost;
    FArchive* CreateFileReader(const char* Name, DWORD Flags, FOutputDevice* Error) override
    {
        const bool Beside = Name[0] == '.' && Name[1] == '.' && Name[2] == '\\';
        return FFileManagerHost::CreateFileReader(Beside ? Name + 3 : Name, Flags, Error);
    }
};

class SplitScreenPicture : public FDeviceFrameTest, public FPadInputFixture
{
protected:
    UEngine* SavedEngine = nullptr;
    UCanvas* SavedCanvas = nullptr;
    UCanvas* Canvas = nullptr;
    UKvZolvaInteractionMain* Menus = nullptr;
    UKvGameManager* Game = nullptr;
    ULevel* Entry = nullptr;

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        ASSERT_TRUE(WriteSampleMenuFiles());
        if (!FindObject<UTexture>(ANY_PACKAGE, "zoom_head_0"))
            BuildMenuPictures();
        if (!FindObject<UFont>(ANY_PACKAGE, "Talvern8_15pt_PAL"))
            BuildSampleFont();
        for (const char* Texts : {"SYSTEM.int", "PregameMenus.int", "Kv3rdWeapons.int", "KvMenu.int", "XBoxLive.int"})
        {
            std::filesystem::copy_file(TestSourceDir() + "/system/" + Texts, ScratchRoot() + "/" + Texts,
                                       std::filesystem::copy_options::overwrite_existing);
            GConfig->Flush(1, Texts);
        }
        // A practice mission whose kit is the sample rifle alone; the
        // catalogue holds that rifle, so its slot's list has one record and
        // the other slots none.
        GGameOptions = NewBareObject<UKvGameOptions>("SplitScreenOptions");
        GGameOptions->CustomMissionGameType = GAMETYPE_PracticeMode;
        GGameOptions->CustomMissionDifficulty = MISSION_Veteran;
        GKvMissionDescription = NewBareObject<UKvMissionDescription>("SplitScreenDescription");
        const char* const Kit[4] = {"Kv3rdWeapons.KvSampleMP5", "Gear_None", "Gear_None", "Gear_None"};
        for (INT Slot = 0; Slot < 4; Slot++)
            GKvMissionDescription->m_PlayerEquipment.Items[Slot] = Kit[Slot];
        GWeaponsManager = NewBareObject<UKvWeaponsManager>("SplitScreenWeapons");
        FWeaponClass& Rifle = GWeaponsManager->WeaponClasses(GWeaponsManager->WeaponClasses.AddZeroed());
        Rifle.ClassName = "Kv3rdWeapons.KvSampleMP5";
        Rifle.Category = 1;
        Game = NewBareObject<UKvGameManager>("SplitScreenGame");
        Game->m_szCurrentMission = "SampleMission";
        GGameManager = Game;
        GSplitScreenMenu = 0;

        SavedEngine = g_pEngine;
        g_pEngine = FPadInputFixture::Engine;
        Viewport->SizeX = Viewport->SizeY = 512;
        RI->Lock(Viewport);
        RI->SetViewport(0, 0, 512, 512);
        Viewport->RI = RI;
        Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
        Canvas->Viewport = Viewport;
        Canvas->Update();
        SavedCanvas = Viewport->Canvas;
        Viewport->Canvas = Canvas;

        Menus = ConstructObject<UKvZolvaInteractionMain>(UKvZolvaInteractionMain::StaticClass());
        Menus->Master = F.Master;
        for (const char* Package : FrontEndMenuPackages)
            new (Menus->MenuPackages) FString(Package);
        FSplitDiscFiles Files(ScratchRoot().c_str());
        FFileManager* SavedFiles = GFileManager;
        GFileManager = &Files;
        Menus->Load();
        GFileManager = SavedFiles;
        ASSERT_NE(g_pCustomMenuManager, nullptr);
        ASSERT_NE(g_pCustomMenuManager->m_pSplitScreenManager, nullptr);

        // The front end runs on the entry map, where the second pad drives
        // the first viewport. Both pads in, open, then aligned: they read
        // from the next poll on.
        Entry = ConstructObject<ULevel>(ULevel::StaticClass());
        Entry->LevelURL.Map = "Entry.vqm";
        FPadInputFixture::Engine->GLevel = Entry;
        PadHostPlug(1, 0);
        Frame();
        Frame();
    }
    void TearDown() override
    {
        SplitScreenMenuManager* Split = g_pCustomMenuManager ? g_pCustomMenuManager->m_pSplitScreenManager : nullptr;
        if (Menus)
        {
            Menus->Unload();
            delete Menus;
        }
        // The front end's tear-down leaves the set-up to the restart.
        delete Split;
        FPadInputFixture::Engine->GLevel = nullptr;
        delete Entry;
        Viewport->Canvas = SavedCanvas;
        Viewport->RI = nullptr;
        delete Canvas;
        g_pEngine = SavedEngine;
        GGameManager = nullptr;
        GWeaponsManager = nullptr;
        GKvMissionDescription = nullptr;
        GGameOptions = nullptr;
        GSplitScreenMenu = 0;
        g_pDisplayPageStack = nullptr;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    // One frame: the pads read and their events offered to the menus' key
    // entry, then the menus' script tick.
    void Frame()
    {
        Poll();
        for (const FInputEvent& E : FPadInputFixture::Engine->Events)
        {
            FScriptAssembler A;
            A.Token(EX_ByteConst).Byte((BYTE)E.Key).Token(EX_ByteConst).Byte((BYTE)E.Action);
            A.Token(EX_FloatConst).Float(E.Delta);
            A.EndParms();
            FFrame Stack(Menus);
            Stack.Code = A.Code.data();
            UBOOL Consumed = 0;
            Menus->execKeyEvent(Stack, &Consumed);
        }
        FPadInputFixture::Engine->Events.clear();
        FScriptAssembler A;
        A.Token(EX_FloatConst).Float(0.02f).EndParms();
        FFrame Stack(Menus);
        Stack.Code = A.Code.data();
        Menus->execTick(Stack, nullptr);
    }
    // Buttons of a pad, each pressed for a frame and released.
    void Press(INT Pad, std::initializer_list<_WORD> Buttons)
    {
        for (_WORD Button : Buttons)
        {
            PadHostPress(Pad, 0, Button);
            Frame();
            PadHostRelease(Pad, 0, Button);
            Frame();
        }
    }
    void ExpectPicture(const char* Name)
    {
        FScriptAssembler A;
        A.Token(EX_ObjectConst).Object(Canvas).EndParms().Token(EX_Nothing);
        FFrame Stack(Menus);
        Stack.Code = A.Code.data();
        Menus->execPostRender(Stack, nullptr);
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
        ExpectGoldenPicture("tests/golden", Name, RI->DrawnBase(), RI->Width / 64, RI->FramePsm, 512, 512);
    }
    static const char* Top(const MNU_CPageStack* Stack) { return Stack->Peek(false)->m_szName; }
};
} // namespace

// Pad 0 starts the set-up from the custom missions menu and confirms; pad 1
// picks the third face meanwhile. The picture shows both columns over the
// background: the first player waiting with face 0 and the rifle, the
// second on his settings page with his face. Pad 1's confirmation then
// launches the split-screen practice mission once, its waiting page never
// shown.
TEST_F(SplitScreenPicture, BothPadsThroughTheSetUpToTheLaunch)
{
    g_pCustomMenuManager->m_bSplitScreen = 1;
    g_pCustomMenuManager->Display();
    Frame();
    Press(0, {PAD_Down, PAD_Down, PAD_Down, PAD_Cross});
    ASSERT_STREQ(Top(g_pDisplayPageStack), "P_splitp2_settings");
    ASSERT_STREQ(Top(g_pInputPageStack1), "P_splitp2_settings");
    Press(1, {PAD_Cross, PAD_Right, PAD_Right, PAD_Cross});
    EXPECT_EQ(GKvMissionDescription->SplitFaceIndex2, 2);
    Press(0, {PAD_Down, PAD_Down, PAD_Down, PAD_Cross});
    EXPECT_STREQ(Top(g_pInputPageStack), "P_splitp1_Waiting");
    EXPECT_EQ(g_pCustomMenuManager->m_pSplitScreenManager->m_iReadyCount, 1);
    EXPECT_EQ(GSplitScreenMenu, 0);
    EXPECT_EQ(*GKvMissionDescription->SplitPlayer1Equipment.Items, FString("Kv3rdWeapons.KvSampleMP5"));
    ExpectPicture("menu_split_screen_setup");

    Press(1, {PAD_Down, PAD_Down, PAD_Down, PAD_Cross});
    EXPECT_EQ(GSplitScreenMenu, 1);
    EXPECT_EQ(Game->GetCurrentMissionGameType(), GAMETYPE_PracticeModeSplitScreen);
    EXPECT_EQ(Game->m_szGameTypeClassName, FString("KvGame.KvPracticeModeGameForSplitScreen"));
    EXPECT_STREQ(Top(g_pDisplayPageStack), "P_splitp2_settings");
}
