// The one way the menu screens reach their pages and elements: a page by
// name in a package slot, an element by name in a page (letter case
// ignored), the handlers pushed and handed to g_pMenuHandlers, labels from
// (page, element, file). A name the package lacks gives null and one log
// line per name, naming the package slot, the page and the element; the
// caller skips the step that needed it, so no screen touches a missing
// page or element.
#pragma once

#include "core/XnString.h"

class MNU_CButtonInstance;
class MNU_CDrawHandler;
class MNU_CElement;
class MNU_CEventHandler;
class MNU_CFocusable;
class MNU_CHandler;
class MNU_CList;
class MNU_CPackage;
class MNU_CPage;
class MNU_CPageHandler;
class MNU_CPageStack;
class MNU_CText;

class CMenuScreenLookup
{
public:
    // The loaded package of that slot of g_pMenuPackages; null when the
    // slot is out of range or empty.
    static MNU_CPackage* Package(INT Slot);
    // The slot holding the package, or the package holding the page; -1
    // when none does.
    static INT SlotOf(const MNU_CPackage* Package);
    static INT SlotOf(const MNU_CPage* Page);

    // The page of that name; null, reported, when the package lacks it (a
    // missing package is reported the same way).
    static MNU_CPage* FindPage(INT Slot, const char* Page);
    static MNU_CPage* FindPage(MNU_CPackage* Package, const char* Page);
    // The element of that name in the page; null, reported, when the page
    // lacks it or its widget is not of the kind asked. A null page gives
    // null without a report: the page's own look-up reported it.
    static MNU_CElement* FindElement(MNU_CPage* Page, const char* Element);
    static MNU_CFocusable* FindFocusable(MNU_CPage* Page, const char* Element);
    static MNU_CButtonInstance* FindButton(MNU_CPage* Page, const char* Element);
    static MNU_CText* FindText(MNU_CPage* Page, const char* Element);
    static MNU_CList* FindList(MNU_CPage* Page, const char* Element);

    // The handler goes to g_pMenuHandlers (which owns it) in every case;
    // it is pushed when there is a page or element to push it on. True
    // when pushed.
    static bool PushEventHandler(MNU_CPage* Page, MNU_CEventHandler* Handler);
    static bool PushEventHandler(MNU_CFocusable* Element, MNU_CEventHandler* Handler);
    static bool PushPageHandler(MNU_CPage* Page, MNU_CPageHandler* Handler);
    static bool PushDrawHandler(MNU_CElement* Element, MNU_CDrawHandler* Handler);
    static void Register(MNU_CHandler* Handler);

    // A button's label or a text's string: the localised text of (the
    // page's name, the element's name, File), or of (Section, Key, File).
    // False (reported) when the element is missing or neither.
    static bool Label(MNU_CPage* Page, const char* Element, const char* File);
    static bool Label(MNU_CPage* Page, const char* Element, const char* Section, const char* Key, const char* File);
    static bool SetText(MNU_CPage* Page, const char* Element, const char* Text);
    // Enables or disables a focusable; false (reported) when it is missing.
    static bool Enable(MNU_CPage* Page, const char* Element, bool bEnable);
    // Kills the focus of the page's focused element, gives it to the named
    // one and records it as focused; false (reported) when it is missing.
    static bool FocusElement(MNU_CPage* Page, const char* Element);

    // The stack's top page is the named one (letter case ignored); false
    // for an empty stack or no stack.
    static bool IsTop(const MNU_CPageStack* Stack, const char* Page);
    // The name of the stack's top page; empty for an empty stack.
    static FString TopName(const MNU_CPageStack* Stack);

    // Reports the missing name once: one log line naming the slot, the
    // page and the element (null for a missing page).
    static void ReportMissing(INT Slot, const char* Page, const char* Element);
    // Forgets the names reported, so they are reported again.
    static void ResetReports();
};
