// Feeds arbitrary text to the menu package loader (with test widget and font
// factories), then pushes each page of what loads on a display stack, ticks
// it, sends it keys and draws it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "menu/framework/MNU_Interpolator.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "platform/FFileManagerHost.h"
#include "tests/menu/PackageFixture.h"

namespace
{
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
    MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = new MNU_CInterpolator;
    MNU_CFactory::CreateSingleton(new menutest::TestWidgetFactory, new MNU_CVisitorFactory);
    FNT_CFontServer::CreateSingleton(new menutest::TestFontFactory);
    menutest::Put("Zolva/Data/Fonts/Menu.mft", menutest::Mft("Menu", 10, std::vector<SBYTE>(96, 6), 4, 4));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    Init();
    menutest::Put("Zolva/Data/Fuzz.xml", std::string((const char*)Data, Size));
    std::list<MNU_CPackage*> packages;
    MNU_CPackage* package = menutest::LoadPackage("Zolva\\Data", "Fuzz.xml", packages);
    if (!package)
        return 0;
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
    delete package;
    return 0;
}
