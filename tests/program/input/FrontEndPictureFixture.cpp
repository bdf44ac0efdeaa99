/*
 * Runs the front-end menus on a pad-driven viewport and compares what they draw with stored
 * pictures. PrepareMenuDisc must come first, as loading needs its files, textures and font.
 * LoadFrontEnd then swaps in the fixture's engine and a new canvas, Frame passes pad events and a
 * tick to the menus, and ExpectPicture draws and compares. UnloadFrontEnd puts the saved engine
 * and canvas back.
 */
#include "tests/program/input/FrontEndPictureFixture.h"

#include <filesystem>

#include "core/FFileManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_PageStack.h"
#include "ps2render/XnPS2TextureCache.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/LoadedTextures.h"
#include "tests/fixtures/MenuEngineFixture.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/support/SourceDir.h"

void FFrontEndPictureTest::PrepareMenuDisc(std::initializer_list<const char*> Texts)
{
    ASSERT_TRUE(WriteSampleMenuFiles());
    // Built only when no such object exists yet, so a later test in the same process reuses the
    // pictures; the font below follows the same rule.
    if (!FindObject<UTexture>(ANY_PACKAGE, "zoom_head_0"))
        AsLoaded(BuildMenuPictures());
    if (!FindObject<UFont>(ANY_PACKAGE, "Talvern8_15pt_PAL"))
        BuildSampleFont();
    for (const char* Name : Texts)
    {
        std::filesystem::copy_file(TestSourceDir() + "/system/" + Name, ScratchRoot() + "/" + Name,
                                   std::filesystem::copy_options::overwrite_existing);
        // Makes the configuration cache drop its copy of the file, so that the text just copied is
        // read.
        GConfig->Flush(1, Name);
    }
}

void FFrontEndPictureTest::LoadFrontEnd()
{
    SavedEngine = g_pEngine;
    g_pEngine = FPadInputFixture::Engine;
    SavedCanvas = Viewport->Canvas;
    Canvas = OpenCanvas(Viewport);

    Menus = ConstructObject<UKvZolvaInteractionMain>(UKvZolvaInteractionMain::StaticClass());
    Menus->Master = F.Master;
    for (const char* Package : FrontEndMenuPackages)
        new (Menus->MenuPackages) FString(Package);
    FBesideFiles Files(ScratchRoot().c_str());
    FFileManager* SavedFiles = GFileManager;
    // Replaced for the load alone. Files is a local object, so the global must be set back before
    // this method returns.
    GFileManager = &Files;
    Menus->Load();
    GFileManager = SavedFiles;
}

void FFrontEndPictureTest::UnloadFrontEnd()
{
    if (Menus)
    {
        Menus->Unload();
        delete Menus;
        Menus = nullptr;
    }
    // The viewport gets its old canvas back before the new one is deleted, so it never points to
    // freed memory.
    Viewport->Canvas = SavedCanvas;
    Viewport->RI = nullptr;
    delete Canvas;
    Canvas = nullptr;
    g_pEngine = SavedEngine;
    g_pDisplayPageStack = nullptr;
    RemoveAllTextureCache();
}

void FFrontEndPictureTest::Frame()
{
    Poll();
    for (const FInputEvent& E : FPadInputFixture::Engine->Events)
    {
        FScriptAssembler A;
        // The native reads its arguments from script code, so they are written in its order: key,
        // action, then the time as a float. The assembler owns the bytes and must outlive the
        // call.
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

void FFrontEndPictureTest::ExpectPicture(const char* Name)
{
    PostRenderMenus(Menus, Canvas);
    ExpectFrame(Name);
}
