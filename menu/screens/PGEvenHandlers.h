// The pre-game planning screen's handlers: the buttons' and the equipment
// list's event handlers (they call g_pPGZolvaManager and never consume an
// event), the team page's operative areas and the weapon description's
// bars as draw handlers, the gadget description's hold-and-restart page
// handler and the page handler that switches the scroll keys with its
// page.
#pragma once

#include "core/XnString.h"
#include "menu/framework/MNU_Handler.h"
#include "menu/framework/MNU_TextScroller.h"

class MNU_CMaterial;
class MNU_CPackage;
struct FMenuOperative;

// A button of the planning pages with its identifier: focus on a section
// button shows its section, a click on "B_Start" starts the mission (a
// slot button's opens its list), escape cancels by the identifier.
class KvZolvaPGButtonIDHandler : public MNU_CEventHandler
{
public:
    INT m_iID;

    explicit KvZolvaPGButtonIDHandler(INT Id) : m_iID(Id) {}
    bool OnSetFocus(MNU_CFocusable& Element) override;
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
};

// The equipment list: each move of the highlight describes the item, a
// click stores it, escape closes the list.
class KvZolvaPGWeaponListHandler : public MNU_CEventHandler
{
public:
    bool OnSetFocus(MNU_CFocusable& Element) override;
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
};

// One operative area of the team page: the equipment lines and the face
// written into the area it instantiates just before it is drawn.
class KvZolvaTeamInfoDrawHandler : public MNU_CDrawHandler
{
public:
    FString m_sPrimary;
    FString m_sSecondary;
    FString m_sItem1;
    FString m_sItem2;
    MNU_CMaterial* m_pFaceMaterial = nullptr; // not owned
    MNU_CPackage* m_pPackage;                 // the faces' package

    explicit KvZolvaTeamInfoDrawHandler(MNU_CPackage* Package) : m_pPackage(Package) {}
    // The lines "<label> <item name>" and the face (the package's material
    // named by the operative); the face is the result.
    MNU_CMaterial* SetupTalvern(FMenuOperative& Operative);
    bool OnPreDraw(const MNU_CElement& Element) override;
};

// A statistic bar: 177 pixels and 0.69 of the texture's width at 100, cut
// in proportion below.
class KvZolvaGearBarHandler : public MNU_CDrawHandler
{
public:
    INT m_iValue = 0;

    bool OnPreDraw(const MNU_CElement& Element) override;
};

// Holds the gadget description still once its text's end is shown, and
// plays it again from the start after 8 seconds.
class KvZolvaPGGearGadgetPageHandler : public MNU_CPageHandler
{
public:
    FLOAT m_fHoldTime = 0.0f;

    bool OnTick(MNU_CPage& Page, FLOAT DeltaSeconds) override;
};

// Ticks a text scroller and lets its keys scroll only while the page is
// entered.
class KvTextScrollPageHandler : public MNU_CTextScrollerPageHandler
{
public:
    MNU_CEventHandler* m_pScrollEventHandler = nullptr; // not owned

    using MNU_CTextScrollerPageHandler::MNU_CTextScrollerPageHandler;
    bool OnEnter(MNU_CPage& Page) override;
    bool OnExit(MNU_CPage& Page) override;
};
