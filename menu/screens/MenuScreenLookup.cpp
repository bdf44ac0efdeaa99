/*
 * Resolves pages, elements and widgets by name and logs a miss once. The element finders rest on
 * two local helpers: Element does the name search, and WidgetOf adds a check of the widget's kind
 * before the cast. SetText, Enable and FocusElement build on the same look-ups and Label ends in
 * SetText, so a miss comes back to the caller as null or false. The state kept here is GReported,
 * the names already logged; packages and handlers live in the global menu lists.
 */
#include "menu/screens/MenuScreenLookup.h"

#include <string>
#include <vector>

#include "core/FOutputDevice.h"
#include "core/XnLocalize.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Package.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"

namespace
{
// The names reported so far, as "slot/page/element".
std::vector<std::string> GReported;

// Null becomes the empty string, because the results are compared, joined to a std::string and
// printed, none of which may be given a null pointer.
const char* NameOr(const char* Name)
{
    return Name ? Name : "";
}

// The element, reported when absent.
MNU_CElement* Element(MNU_CPage* Page, const char* Name)
{
    if (!Page)
        return nullptr;
    MNU_CElement* Found = MNU_CUtil::FindElementInArea(Page, NameOr(Name));
    if (!Found)
        CMenuScreenLookup::ReportMissing(CMenuScreenLookup::SlotOf(Page), Page->m_szName, NameOr(Name));
    return Found;
}

// The element's widget when it is of the kind asked, reported otherwise.
template <class T> T* WidgetOf(MNU_CPage* Page, const char* Name, bool (*IsKind)(MNU_CWidget*))
{
    MNU_CElement* Found = Element(Page, Name);
    if (!Found)
        return nullptr;
    // Element has already reported an absent name; this covers an element that is there but has no
    // widget or one of another kind. Both cases give the same report key, so they share one log
    // line.
    if (!Found->m_pWidget || !IsKind(Found->m_pWidget))
    {
        CMenuScreenLookup::ReportMissing(CMenuScreenLookup::SlotOf(Page), Page->m_szName, NameOr(Name));
        return nullptr;
    }
    // The cast is unchecked: the template does not tie T to IsKind, so a new finder must pass the
    // test that matches its type.
    return static_cast<T*>(Found->m_pWidget);
}

// The dynamic_cast also accepts classes derived from the button instance, while the two tests
// below compare the type tag and need a non-null widget.
bool IsButton(MNU_CWidget* W)
{
    return dynamic_cast<MNU_CButtonInstance*>(W) != nullptr;
}
bool IsText(MNU_CWidget* W)
{
    return W->GetType() == MNU_CWidget::TEXT;
}
bool IsList(MNU_CWidget* W)
{
    return W->GetType() == MNU_CWidget::LIST;
}
} // namespace

MNU_CPackage* CMenuScreenLookup::Package(INT Slot)
{
    return Slot >= 0 && Slot < (INT)g_pMenuPackages.size() ? g_pMenuPackages[Slot] : nullptr;
}

INT CMenuScreenLookup::SlotOf(const MNU_CPackage* Package)
{
    // Testing Package in the loop condition keeps a null argument from matching an empty slot and
    // returning that slot's number.
    for (INT i = 0; Package && i < (INT)g_pMenuPackages.size(); i++)
        if (g_pMenuPackages[i] == Package)
            return i;
    return -1;
}

INT CMenuScreenLookup::SlotOf(const MNU_CPage* Page)
{
    // Searches the areas of each loaded package by address, not by name, so pages of the same name
    // in two packages are told apart.
    for (INT i = 0; Page && i < (INT)g_pMenuPackages.size(); i++)
        if (MNU_CPackage* P = g_pMenuPackages[i])
            for (MNU_CArea* Area : P->m_lstAreas)
                if (Area == Page)
                    return i;
    return -1;
}

MNU_CPage* CMenuScreenLookup::FindPage(INT Slot, const char* Page)
{
    MNU_CPage* Found = MNU_CUtil::FindPageInPackage(Package(Slot), NameOr(Page));
    if (!Found)
        ReportMissing(Slot, NameOr(Page), nullptr);
    return Found;
}

MNU_CPage* CMenuScreenLookup::FindPage(MNU_CPackage* Package, const char* Page)
{
    MNU_CPage* Found = MNU_CUtil::FindPageInPackage(Package, NameOr(Page));
    // A package that is not in g_pMenuPackages, or a null one, is reported under slot -1.
    if (!Found)
        ReportMissing(SlotOf(Package), NameOr(Page), nullptr);
    return Found;
}

MNU_CElement* CMenuScreenLookup::FindElement(MNU_CPage* Page, const char* Name)
{
    return Element(Page, Name);
}

MNU_CFocusable* CMenuScreenLookup::FindFocusable(MNU_CPage* Page, const char* Name)
{
    MNU_CElement* Found = Element(Page, Name);
    if (!Found)
        return nullptr;
    // Being focusable is a property of the element itself, not of its widget, so this tests and
    // casts Found directly instead of going through WidgetOf.
    if (!MNU_CUtil::IsFocusable(Found))
    {
        ReportMissing(SlotOf(Page), Page->m_szName, NameOr(Name));
        return nullptr;
    }
    return static_cast<MNU_CFocusable*>(Found);
}

MNU_CButtonInstance* CMenuScreenLookup::FindButton(MNU_CPage* Page, const char* Name)
{
    return WidgetOf<MNU_CButtonInstance>(Page, Name, IsButton);
}

MNU_CText* CMenuScreenLookup::FindText(MNU_CPage* Page, const char* Name)
{
    return WidgetOf<MNU_CText>(Page, Name, IsText);
}

MNU_CList* CMenuScreenLookup::FindList(MNU_CPage* Page, const char* Name)
{
    return WidgetOf<MNU_CList>(Page, Name, IsList);
}

// Does not look for duplicates: a handler registered twice is listed twice.
void CMenuScreenLookup::Register(MNU_CHandler* Handler)
{
    if (Handler)
        g_pMenuHandlers.push_back(Handler);
}

bool CMenuScreenLookup::PushEventHandler(MNU_CPage* Page, MNU_CEventHandler* Handler)
{
    // Registered before the null tests, so a handler created for a missing page still has an owner
    // when the push is skipped. The other push methods keep the same order.
    Register(Handler);
    if (!Page || !Handler)
        return false;
    Page->PushEventHandler(Handler);
    return true;
}

bool CMenuScreenLookup::PushEventHandler(MNU_CFocusable* Element, MNU_CEventHandler* Handler)
{
    Register(Handler);
    if (!Element || !Handler)
        return false;
    Element->PushEventHandler(Handler);
    return true;
}

bool CMenuScreenLookup::PushPageHandler(MNU_CPage* Page, MNU_CPageHandler* Handler)
{
    Register(Handler);
    if (!Page || !Handler)
        return false;
    Page->PushPageHandler(Handler);
    return true;
}

bool CMenuScreenLookup::PushDrawHandler(MNU_CElement* Element, MNU_CDrawHandler* Handler)
{
    Register(Handler);
    if (!Element || !Handler)
        return false;
    Element->PushDrawHandler(Handler);
    return true;
}

bool CMenuScreenLookup::SetText(MNU_CPage* Page, const char* Name, const char* Text)
{
    MNU_CElement* Found = Element(Page, Name);
    if (!Found)
        return false;
    if (Found->m_pWidget && IsButton(Found->m_pWidget))
        static_cast<MNU_CButtonInstance*>(Found->m_pWidget)->m_strDefaultLabel = NameOr(Text);
    else if (Found->m_pWidget && IsText(Found->m_pWidget))
        static_cast<MNU_CText*>(Found->m_pWidget)->m_strText = NameOr(Text);
    else
    {
        ReportMissing(SlotOf(Page), Page->m_szName, NameOr(Name));
        return false;
    }
    return true;
}

bool CMenuScreenLookup::Label(MNU_CPage* Page, const char* Name, const char* File)
{
    // Page->m_szName serves as the section below, so the null test has to come first.
    if (!Page)
        return false;
    return Label(Page, Name, Page->m_szName, Name, File);
}

bool CMenuScreenLookup::Label(MNU_CPage* Page, const char* Name, const char* Section, const char* Key,
                              const char* File)
{
    if (!Page)
        return false;
    // Localize's result lives in a rotating buffer: copy it before anything
    // else localises.
    const FString Text(Localize(NameOr(Section), NameOr(Key), NameOr(File)));
    return SetText(Page, Name, *Text);
}

bool CMenuScreenLookup::Enable(MNU_CPage* Page, const char* Name, bool bEnable)
{
    MNU_CFocusable* Found = FindFocusable(Page, Name);
    if (!Found)
        return false;
    Found->Enable(bEnable);
    return true;
}

bool CMenuScreenLookup::FocusElement(MNU_CPage* Page, const char* Name)
{
    MNU_CFocusable* Found = FindFocusable(Page, Name);
    if (!Found)
        return false;
    // The old element loses focus only when it is a different one; naming the focused element
    // again just repeats SetFocus. Page cannot be null here, since a null page gives no Found.
    if (Page->m_pFocusedElement && Page->m_pFocusedElement != Found)
        Page->m_pFocusedElement->KillFocus();
    // Recorded before SetFocus, so whatever that call triggers already finds the new element as
    // the page's focus.
    Page->m_pFocusedElement = Found;
    Found->SetFocus();
    return true;
}

bool CMenuScreenLookup::IsTop(const MNU_CPageStack* Stack, const char* Page)
{
    MNU_CPage* Top = Stack ? Stack->Peek(false) : nullptr;
    return Top && appStricmp(Top->m_szName, NameOr(Page)) == 0;
}

FString CMenuScreenLookup::TopName(const MNU_CPageStack* Stack)
{
    MNU_CPage* Top = Stack ? Stack->Peek(false) : nullptr;
    return Top ? FString(Top->m_szName) : FString();
}

void CMenuScreenLookup::ReportMissing(INT Slot, const char* Page, const char* Element)
{
    // The key is lower-cased because look-ups ignore letter case. Slot 2, page "P_Main" and no
    // element give "2/p_main/"; the empty last part marks a missing page.
    std::string Key = std::to_string(Slot) + "/" + NameOr(Page) + "/" + NameOr(Element);
    for (char& C : Key)
        C = (char)appToLower(C);
    for (const std::string& Seen : GReported)
        if (Seen == Key)
            return;
    GReported.push_back(Key);
    // The log line uses the names as the caller wrote them, not the lower-cased key.
    if (Element)
        GLog->Logf("Menu package %d: page \"%s\" has no element \"%s\"", Slot, NameOr(Page), Element);
    else
        GLog->Logf("Menu package %d has no page \"%s\"", Slot, NameOr(Page));
}

void CMenuScreenLookup::ResetReports()
{
    GReported.clear();
}
