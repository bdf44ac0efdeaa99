// The navigation bar, menu sounds, background movies and textures added to
// packages: the interaction's services and the handlers they make.
#include "menu/interaction/XnKvZolvaHandlers.h"

#include <string>
#include <vector>

#include "core/XnLocalize.h"
#include "engine/XnEngine.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/MNU_EngineOstral.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_AreaInstance.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "sound/XnAudioSubsystem.h"

namespace
{
// The only background movie the menus play.
constexpr const char* DemoMenuMovie = "bgDemo_menu_PAL.pss";
// PlayMenuSound uses this one slot for the focus, accept and back sounds alike.
constexpr INT MenuSoundSlot = 9;

// The entries of a comma-separated list; an empty entry between two commas
// stays.
std::vector<std::string> SplitAtCommas(const char* text)
{
    // The list starts with one empty entry, so an empty text gives one empty string and never an
    // empty list. "A,,B" gives "A", "" and "B", which keeps the even and odd places of a format
    // aligned.
    std::vector<std::string> entries(1);
    for (; *text; text++)
        if (*text == ',')
            entries.emplace_back();
        else
            entries.back() += *text;
    return entries;
}

// Whether the format's button entries (0, 2, 4, ...) name the button.
bool ListsButton(const FString& format, const char* button)
{
    // Only even places are compared, and letter case counts. For "A,Select,B,Back" the loop looks
    // at "A" and "B", so a hint key that happens to equal a button's name does not match.
    const std::vector<std::string> entries = SplitAtCommas(*format);
    for (size_t i = 0; i < entries.size(); i += 2)
        if (entries[i] == button)
            return true;
    return false;
}

// The area the page's "A_Navigation" element shows; null without one.
MNU_CArea* NavigationArea(MNU_CPage* page)
{
    // The widget's type is tested before the cast because static_cast checks nothing. A page
    // without the element, or whose element holds another kind of widget, counts as having no bar.
    MNU_CElement* bar = page ? MNU_CUtil::FindElementInArea(page, "A_Navigation") : nullptr;
    if (!bar || !bar->m_pWidget || bar->m_pWidget->GetType() != MNU_CWidget::AREAINST)
        return nullptr;
    return static_cast<MNU_CAreaInstance*>(bar->m_pWidget)->m_xLink.m_pArea;
}

void SetText(MNU_CElement* element, const std::string& text)
{
    // An element without a text widget is left alone, so callers can pass the result of a lookup
    // without testing it.
    if (element && element->m_pWidget && element->m_pWidget->GetType() == MNU_CWidget::TEXT)
        static_cast<MNU_CText*>(element->m_pWidget)->m_strText = text;
}

// Both random background images of the page, or neither.
void ShowRandomBackgrounds(MNU_CPage* page, bool show)
{
    if (!page)
        return;
    MNU_CElement* left = MNU_CUtil::FindElementInArea(page, "BG_LEFT_RANDOM");
    MNU_CElement* right = MNU_CUtil::FindElementInArea(page, "BG_RIGHT_RANDOM");
    if (left && right)
        left->m_bVisible = right->m_bVisible = show;
}
} // namespace

/*-----------------------------------------------------------------------------
	The interaction's services.
-----------------------------------------------------------------------------*/

void UKvZolvaInteraction::SetNavigationBar(MNU_CPage* Page, const FString& Format, const FString&)
{
    // Without a bar the function leaves before NavigationPage and NavigationFormat change, so the
    // accept and back sounds still follow the bar set earlier.
    MNU_CArea* Bar = NavigationArea(Page);
    if (!Bar)
        return;
    // The first pass clears every button, so that none from the previous format stays visible.
    // Time 10 puts an image in its cleared state; time 0, set further down for the listed buttons,
    // shows it.
    for (MNU_CElement* Element : Bar->m_lstElements)
    {
        const std::string Name = Element->m_szName;
        if (Name.find("_Image") != std::string::npos)
            Element->SetTime(10.0f, 1, false);
        else if (Name.find("_Text") != std::string::npos)
            SetText(Element, "");
    }
    // The sound handler reads this format on each click and escape, so the sounds follow the bar
    // set last, whichever page set it.
    NavigationPage = Page;
    NavigationFormat = Format;
    // With "A,Select,B" the loop shows A_Image and fills A_Text with the text localised for
    // "Select". It then shows B_Image, but there is no entry 3, so B_Text keeps the empty string
    // of the first pass.
    const std::vector<std::string> Entries = SplitAtCommas(*Format);
    for (size_t i = 0; i < Entries.size(); i += 2)
    {
        MNU_CElement* Image = MNU_CUtil::FindElementInArea(Bar, (Entries[i] + "_Image").c_str());
        // A button the bar has no image for is skipped together with its hint.
        if (!Image)
            continue;
        Image->SetTime(0.0f, 1, false);
        // A last button without its hint key shows no hint.
        MNU_CElement* Text = MNU_CUtil::FindElementInArea(Bar, (Entries[i] + "_Text").c_str());
        if (Text && i + 1 < Entries.size())
            SetText(Text, Localize("Navigation", Entries[i + 1].c_str(), "System"));
    }
}

void UKvZolvaInteraction::DisplayNavigationBar(MNU_CPage* Page, INT Show)
{
    if (MNU_CArea* Bar = NavigationArea(Page))
        Bar->SetVisible(Show > 0, false);
}

void UKvZolvaInteraction::SetBgVid(MNU_CPage* Page, const char* ElementName, const FString& Movie,
                                   MNU_CPageHandler** OutHandler)
{
    // Any other movie name, compared without regard to case, leaves the page and OutHandler
    // untouched.
    if (appStricmp(*Movie, DemoMenuMovie) != 0)
        return;
    // No movie outside the front end.
    if (GGameManager && !GGameManager->IsInMainMenu())
    {
        // The still images take the movie's place here, and no handlers are made.
        ShowRandomBackgrounds(Page, true);
        return;
    }
    ShowRandomBackgrounds(Page, false);
    MNU_CElement* Element = Page && ElementName ? MNU_CUtil::FindElementInArea(Page, ElementName) : nullptr;
    if (!Element || !Element->m_pWidget)
        return;
    // The page handler comes first because the draw handler stores a pointer to it. Both also go
    // into g_pMenuHandlers, which owns them until Unload deletes them.
    KvZolvaVideoPageHandler* PageHandler = new KvZolvaVideoPageHandler(Movie);
    Page->PushPageHandler(PageHandler);
    g_pMenuHandlers.push_back(PageHandler);
    KvZolvaVideoDrawHandler* DrawHandler = new KvZolvaVideoDrawHandler(PageHandler, Element->m_pWidget);
    Element->PushDrawHandler(DrawHandler);
    g_pMenuHandlers.push_back(DrawHandler);
    // The pointer is written only when the handlers were made, so a caller must set it to null
    // beforehand to tell the cases apart.
    if (OutHandler)
        *OutHandler = PageHandler;
}

void UKvZolvaInteraction::addTextureToPackage(UTexture* Texture, MNU_CPackage* Package, const FString& Name)
{
    if (!Package || MNU_CUtil::FindMaterialInPackage(Package, *Name))
        return;
    // The cast is unchecked: the factory in use must be one that makes MNU_CMaterialOstral
    // objects.
    MNU_CMaterialOstral* Material = static_cast<MNU_CMaterialOstral*>(MNU_CFactory::S()->MakeMaterial());
    Material->SetUTexture(Texture);
    Material->m_strName = *Name;
    // Serialize walks this list for each loaded package, and so the new material is reached when
    // references are collected.
    Package->m_lstMaterials.push_back(Material);
}

void UKvZolvaInteraction::PlayMenuSound(USound* Sound)
{
    UViewport* Viewport = MNU_OstralViewport();
    if (g_pEngine && g_pEngine->Audio && Viewport)
        g_pEngine->Audio->PlaySound((AActor*)Viewport->Actor, Sound, MenuSoundSlot, 0);
}

/*-----------------------------------------------------------------------------
	Handlers.
-----------------------------------------------------------------------------*/

bool KvNavigationPageHandler::OnEnter(MNU_CPage&)
{
    // The bar belongs to the page given at construction; the page argument is not used.
    m_pInteraction->SetNavigationBar(m_pPage, m_strFormat, FString());
    return false;
}

bool KvNavigationPageHandler::OnUnOverlapped(MNU_CPage& page, MNU_CPage&)
{
    // The pages are compared by name, not by pointer. The bar is set again because the page on top
    // may have set its own format in the meantime.
    if (m_pPage && appStrcmp(page.m_szName, m_pPage->m_szName) == 0)
        m_pInteraction->SetNavigationBar(m_pPage, m_strFormat, FString());
    return false;
}

bool KvZolvaSoundHandler::OnSetFocus(MNU_CFocusable&)
{
    m_pInteraction->PlayMenuSound(m_pInteraction->FocusSound);
    return false;
}

bool KvZolvaSoundHandler::OnClick(MNU_CFocusable&)
{
    // A format such as "B,Back" makes a click silent, since it offers no A button.
    if (ListsButton(m_pInteraction->NavigationFormat, "A"))
        m_pInteraction->PlayMenuSound(m_pInteraction->AcceptSound);
    return false;
}

bool KvZolvaSoundHandler::OnEscape(MNU_CFocusable&)
{
    if (ListsButton(m_pInteraction->NavigationFormat, "B"))
        m_pInteraction->PlayMenuSound(m_pInteraction->BackSound);
    return false;
}

bool KvZolvaVideoPageHandler::OnEnter(MNU_CPage&)
{
    UViewport* Viewport = MNU_OstralViewport();
    if (!Viewport || !Viewport->RenderDevice)
        return false;
    // The device writes over the name's extension; the movie shows from the
    // canvas's corner.
    std::string Name = *m_strMovie;
    // The device gets a local copy to write on, so m_strMovie stays intact and entering the page
    // again opens the same movie.
    Viewport->RenderDevice->OpenVideo(Viewport->Canvas, Name.data(), 0);
    Viewport->RenderDevice->StartVideo(Viewport->Canvas, 0, 0, 0);
    return false;
}

KvZolvaVideoDrawHandler::KvZolvaVideoDrawHandler(KvZolvaVideoPageHandler* pageHandler, MNU_CWidget* image)
    : m_pPageHandler(pageHandler), m_pPosition(new MNU_CPoint), m_pImage(image)
{
    // The position is asked for once, at construction. A widget without a state leaves the point
    // as its constructor made it.
    if (image && image->m_pState)
        image->m_pState->GetPosition(m_pPosition);
}
