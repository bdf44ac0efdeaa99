/*
 * Builds a small engine by hand for each menu test and takes it apart again. SetUp links viewport,
 * canvas, render device, client, interaction master and audio, and only then publishes the engine
 * as g_pEngine; TearDown puts the previous engine back before it cuts those links. The two root
 * loops must name the same objects, so that whatever is rooted is also unrooted. Corners and Put
 * let a test read back the quads drawn and write its files.
 */
#include "tests/menu/engine/MenuEngineFixture.h"

#include "core/XnPackage.h"
#include "tests/fixtures/HostTree.h"

IMPLEMENT_CLASS(UMenuTestViewport)
IMPLEMENT_CLASS(UMenuTestAudio)
IMPLEMENT_CLASS(UMenuTestDevice)

UTexture* MakeTexture(INT USize, INT VSize, const char* Group, const char* Name)
{
    UObject* Outer = Group ? (UObject*)UObject::CreatePackage(nullptr, Group) : (UObject*)UObject::GetTransientPackage();
    UTexture* Texture = MakeObject<UTexture>(Outer, Name);
    Texture->USize = USize;
    Texture->VSize = VSize;
    return Texture;
}

void MenuEngineTest::SetUp()
{
    if (!GGlobalTempObjects)
        GGlobalTempObjects = MakeObject<UGlobalTempObjects>();
    SavedEngine = g_pEngine;
    Engine = MakeObject<UNullEngine>();
    Client = MakeObject<UNullClient>();
    Viewport = NewBareObject<UMenuTestViewport>("MenuViewport");
    Viewport->SizeX = 640;
    Viewport->SizeY = 480;
    Viewport->RI = &RI;
    Canvas = MakeObject<UCanvas>();
    Canvas->Viewport = Viewport;
    Canvas->Update();
    Canvas->Style = 1;
    Viewport->Canvas = Canvas;
    Device = MakeObject<UMenuTestDevice>();
    Viewport->RenderDevice = Device;
    Client->Viewports.AddItem(Viewport);
    Master = MakeObject<UInteractionMaster>();
    Master->Client = Client;
    Client->InteractionMaster = Master;
    Viewport->InteractionMaster = Master;
    Engine->Client = Client;
    Audio = MakeObject<UMenuTestAudio>();
    Engine->Audio = Audio;
    g_pEngine = Engine;
    // Collections in a test keep the surroundings.
    for (UObject* Object : std::initializer_list<UObject*>{Engine, Client, Canvas, Device, Master, Audio})
        Object->AddToRoot();
}

void MenuEngineTest::TearDown()
{
    g_pEngine = SavedEngine;
    for (UObject* Object : std::initializer_list<UObject*>{Engine, Client, Canvas, Device, Master, Audio})
        Object->RemoveFromRoot();
    Engine->Audio = nullptr;
    Engine->Client = nullptr;
    Client->Viewports.Empty();
    // The viewport is in neither root loop and is freed by hand, so this comes after the client's
    // list has let go of it.
    appFree(Viewport);
}

std::vector<FOrthoVertex> MenuEngineTest::Corners() const
{
    std::vector<FOrthoVertex> Out;
    const std::vector<FOrthoVertex> V = RI.VerticesOf(PT_TriangleList);
    // A quad takes six vertices, of which 0, 1, 2 and 5 are its distinct corners: 12 vertices give
    // 8 corners. An incomplete group at the end is skipped.
    for (size_t i = 0; i + 5 < V.size(); i += 6)
        for (size_t Corner : {0, 1, 2, 5})
            Out.push_back(V[i + Corner]);
    return Out;
}

void MenuEngineTest::Put(const std::string& Path, const std::string& Text)
{
    WriteFile(fs::path(ScratchRoot()) / Path, Text);
}
