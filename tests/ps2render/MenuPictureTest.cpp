// The disc's shared menu page through the menu interaction's post-render,
// the real drawer, render device and software rasteriser: its background
// picture, title and navigation bar in the disc's pixmap font, against a
// golden picture.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/Dma.h"
#include "core/FFileManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "menu/MNU_EngineOstral.h"
#include "menu/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_Util.h"
#include "platform/FFileManagerHost.h"
#include "ps2render/XnPS2TextureCache.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/support/SourceDir.h"

namespace
{
// "..\" names the disc's root, as in its main archive.
struct FDiscRootFiles : FFileManagerHost
{
    using FFileManagerHost::FFileManagerHost;
    FArchive* CreateFileReader(const char* Name, DWORD Flags, FOutputDevice* Error) override
    {
        const bool Beside = Name[0] == '.' && Name[1] == '.' && Name[2] == '\\';
        return FFileManagerHost::CreateFileReader(Beside ? Name + 3 : Name, Flags, Error);
    }
};

class MenuPicture : public FDeviceFrameTest
{
protected:
    void TearDown() override
    {
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
};
} // namespace

TEST_F(MenuPicture, TheSharedPageWithItsNavigationBar)
{
    // The disc's menu files in the scratch root, its pictures and fonts in
    // memory, its texts from the repository.
    ASSERT_TRUE(WriteSampleMenuFiles());
    if (!FindObject<UTexture>(ANY_PACKAGE, "menu"))
        BuildMenuPictures();
    if (!FindObject<UFont>(ANY_PACKAGE, "Talvern8_15pt_PAL"))
        BuildSampleFont();
    std::filesystem::copy_file(TestSourceDir() + "/system/SYSTEM.int", ScratchRoot() + "/SYSTEM.int",
                               std::filesystem::copy_options::overwrite_existing);
    UEngine* SavedEngine = g_pEngine;
    g_pEngine = F.Engine;
    F.Viewport->SizeX = F.Viewport->SizeY = 512;
    RI->Lock(F.Viewport);
    RI->SetViewport(0, 0, 512, 512);
    F.Viewport->RI = RI;
    UCanvas* Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
    Canvas->Viewport = F.Viewport;
    Canvas->Update();
    F.Viewport->Canvas = Canvas;

    UKvZolvaInteraction* Menus = ConstructObject<UKvZolvaInteraction>(UKvZolvaInteraction::StaticClass());
    Menus->Master = F.Master;
    for (const char* Package : SampleMenuPackages)
        new (Menus->MenuPackages) FString(Package);
    FDiscRootFiles Files(ScratchRoot().c_str());
    FFileManager* SavedFiles = GFileManager;
    GFileManager = &Files;
    Menus->Load();
    GFileManager = SavedFiles;
    ASSERT_EQ(g_pMenuPackages.size(), 2u);
    ASSERT_TRUE(g_pMenuPackages[0] && g_pMenuPackages[1]);
    MNU_CPage* Page = static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(g_pMenuPackages[0], "P_Shared"));
    ASSERT_NE(Page, nullptr);
    EXPECT_TRUE(Menus->PushPageForDisplay(Page, 1));
    Menus->SetNavigationBar(Page, FString("A,SPStart_A,B,SPStart_B"), FString());
    EXPECT_EQ(Menus->NavigationPage, Page);

    FScriptAssembler A;
    A.Token(EX_ObjectConst).Object(Canvas).EndParms().Token(EX_Nothing);
    FFrame Stack(Menus);
    Stack.Code = A.Code.data();
    Menus->execPostRender(Stack, nullptr);
    FlushDMA(1, 0);
    CurrentDeferredRenderer().KickFrame();
    WaitDma1();
    CurrentDeferredRenderer().InitializeFrame();
    ExpectGoldenPicture("tests/golden", "menu_shared_page", RI->DrawnBase(), RI->Width / 64, RI->FramePsm, 512, 512);

    Menus->Unload();
    g_pEngine = SavedEngine;
    F.Viewport->RI = nullptr;
    F.Viewport->Canvas = nullptr;
    delete Canvas;
    delete Menus;
}
