// Feeds arbitrary text to the menu package loader twice: with the library's
// test widget and font factories alone, then through the engine binding
// (engine packages, materials on engine textures, engine fonts). Each page of
// what loads is pushed on a display stack, ticked, sent keys and drawn; the
// engine binding's pages draw into a recording render interface.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/XnName.h"
#include "engine/XnEngine.h"
#include "fuzz/support/FuzzObjects.h"
#include "materials/XnCanvas.h"
#include "menu/interaction/MNU_EngineOstral.h"
#include "menu/framework/MNU_Interpolator.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "platform/FFileManagerHost.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/OrthoRecorder.h"
#include "tests/menu/PackageFixture.h"
#include "world/XnEngineClasses.h"

namespace
{
FOrthoRecorder* GRecorder = nullptr;

void Init()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    menutest::Root = MakeTempDir("xnfuzzmenu");
    if (menutest::Root.empty())
        std::abort();
    static FFileManagerHost Files(menutest::Root.c_str());
    GFileManager = &Files;
    menutest::Put("Zolva/Data/Fonts/Menu.mft", menutest::Mft("Menu", 10, std::vector<SBYTE>(96, 6), 4, 4));
    // The engine the binding draws through: one 640 x 480 viewport.
    FuzzStartObjects(&RegisterEngineClasses);
    // Every run's packages, materials and texture importers take new names:
    // names made after start-up take heap blocks, not the fixed pool (which
    // a long run fills).
    g_UseNamePool = 0;
    UNullEngine* Engine = ConstructObject<UNullEngine>(UNullEngine::StaticClass());
    UNullClient* Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
    UCanvas* Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
    for (UObject* Object : {(UObject*)Engine, (UObject*)Client, (UObject*)Canvas})
        Object->AddToRoot();
    UNullViewport* Viewport = NewBareObject<UNullViewport>("FuzzMenuViewport");
    GRecorder = new FOrthoRecorder;
    Viewport->SizeX = 640;
    Viewport->SizeY = 480;
    Viewport->RI = GRecorder;
    Canvas->Viewport = Viewport;
    Canvas->Update();
    Canvas->Style = 1;
    Viewport->Canvas = Canvas;
    Client->Viewports.AddItem(Viewport);
    Engine->Client = Client;
    g_pEngine = Engine;
}

// Every page of the package on a display stack: keys, ticks and draws.
void Exercise(MNU_CPackage* package)
{
    MNU_CPageStack stack(true, true);
    for (MNU_CArea* area : package->m_lstAreas)
    {
        if (area->GetType() != MNU_CArea::PAGE)
            continue;
        MNU_CPage* page = static_cast<MNU_CPage*>(area);
        MNU_CUtil::SelectDefaultElement(page);
        stack.Push(page, false);
        for (INT k = 0; k < 10; k++)
        {
            stack.KeyDown((MNU_CWidget::TKey)k);
            stack.KeyUp((MNU_CWidget::TKey)k);
        }
        for (INT i = 0; i < 3; i++)
        {
            stack.Tick(0.37f);
            stack.Draw();
        }
    }
    stack.Pop(true);
    while (stack.Peek(false))
        stack.Pop(false);
}

void LibraryRun()
{
    MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = new MNU_CInterpolator;
    MNU_CFactory::CreateSingleton(new menutest::TestWidgetFactory, new MNU_CVisitorFactory);
    FNT_CFontServer::CreateSingleton(new menutest::TestFontFactory);
    std::list<MNU_CPackage*> packages;
    if (MNU_CPackage* package = menutest::LoadPackage("Zolva\\Data", "Fuzz.xml", packages))
    {
        Exercise(package);
        delete package;
    }
    FNT_CFontServer::DeleteSingleton();
    MNU_CFactory::DeleteSingleton();
    delete MNU_CSingleton<MNU_CInterpolator>::m_pSingleton;
    MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = nullptr;
}

void EngineRun()
{
    MNU_CEngineOstral binding;
    if (MNU_CPackage* package = binding.LoadPackage("Zolva\\Data", "Fuzz.xml"))
    {
        Exercise(package);
        binding.UnloadPackage(package);
    }
    GRecorder->Batches.clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    Init();
    menutest::Put("Zolva/Data/Fuzz.xml", std::string((const char*)Data, Size));
    LibraryRun();
    EngineRun();
    // The engine objects the runs made (packages' texture importers, font
    // textures) go now and then.
    static INT Runs = 0;
    if (++Runs % 256 == 0)
        UObject::CollectGarbage(OF_Native);
    return 0;
}
