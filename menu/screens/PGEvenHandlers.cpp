/*
 * Turns events, draws and ticks of the planning pages into calls on the screen's manager or into
 * changes of the widgets. The event handlers hold at most an identifier and pass focus, click and
 * escape on to g_pPGZolvaManager, skipping the call while it is null. The draw handlers work in
 * two steps: the manager first stores lines, a face or a bar value in them, and OnPreDraw copies
 * these into the widgets. The page handlers time the gadget description and switch the scroll keys
 * as their page is entered and left.
 */
#include "menu/screens/PGEvenHandlers.h"

#include "core/XnLocalize.h"
#include "game/campaign/UKvAbstractGameManager.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "menu/framework/MNU_AreaInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_State.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/PGZolvaManager.h"

namespace
{
// The full bar: its width in pixels at 100 and the share of the texture's
// width it shows.
constexpr INT PGBarWidth = 177;
constexpr FLOAT PGBarTiling = 0.69f;
constexpr FLOAT PGGadgetHoldSeconds = 8.0f;

bool PGIsNamed(const MNU_CElement& Element, const char* Name)
{
    return appStrcmp(Element.m_szName, Name) == 0;
}

// A null area, a missing element or a widget that is no text leaves the page as it is, so callers
// need not test for any of them.
void PGSetAreaText(MNU_CArea* Area, const char* Name, const FString& Text)
{
    MNU_CElement* Element = Area ? MNU_CUtil::FindElementInArea(Area, Name) : nullptr;
    if (MNU_CText* Widget = Element ? dynamic_cast<MNU_CText*>(Element->m_pWidget) : nullptr)
        Widget->m_strText = *Text;
}
} // namespace

/*-----------------------------------------------------------------------------
	The buttons and the equipment list.
-----------------------------------------------------------------------------*/

bool KvZolvaPGButtonIDHandler::OnSetFocus(MNU_CFocusable& Element)
{
    if (!g_pPGZolvaManager)
        return false;
    // Sections open on focus rather than on click, so moving along the section buttons is enough
    // to switch between them; an element with any other name, such as a slot button, does nothing
    // here.
    if (PGIsNamed(Element, "B_Team"))
        g_pPGZolvaManager->DisplayTeam();
    else if (PGIsNamed(Element, "B_Gear"))
        g_pPGZolvaManager->DisplayGear();
    else if (PGIsNamed(Element, "B_Start"))
        g_pPGZolvaManager->DisplayIntel();
    return false;
}

bool KvZolvaPGButtonIDHandler::OnClick(MNU_CFocusable& Element)
{
    if (PGIsNamed(Element, "B_Team") || PGIsNamed(Element, "B_Gear"))
    {
        // Focus has already opened the section, so the click only has its check mark taken off
        // again.
        if (MNU_CCheckable* Checkable = dynamic_cast<MNU_CCheckable*>(&Element))
            Checkable->SetChecked(false);
    }
    // "B_Start" launches; a slot button opens its list; "B_Back" does
    // nothing.
    else if (g_pPGZolvaManager)
        g_pPGZolvaManager->ButtonClicked(m_iID);
    return false;
}

bool KvZolvaPGButtonIDHandler::OnEscape(MNU_CFocusable&)
{
    if (g_pPGZolvaManager)
        g_pPGZolvaManager->CancelSelection(m_iID);
    return false;
}

bool KvZolvaPGWeaponListHandler::OnSetFocus(MNU_CFocusable&)
{
    if (g_pPGZolvaManager)
        g_pPGZolvaManager->EquipmentListChanged();
    return false;
}

bool KvZolvaPGWeaponListHandler::OnClick(MNU_CFocusable&)
{
    if (g_pPGZolvaManager)
        g_pPGZolvaManager->AcceptWeaponListSelect();
    return false;
}

bool KvZolvaPGWeaponListHandler::OnEscape(MNU_CFocusable&)
{
    if (g_pPGZolvaManager)
        g_pPGZolvaManager->CancelWeaponListSelect(1);
    return false;
}

/*-----------------------------------------------------------------------------
	Drawing the team and the bars.
-----------------------------------------------------------------------------*/

MNU_CMaterial* KvZolvaTeamInfoDrawHandler::SetupTalvern(FMenuOperative& Operative)
{
    // The order of the rows is the order of Operative.Equipment: row 0 takes Equipment[0] under
    // the label PRIMARY, row 3 takes Equipment[3] under ITEM2.
    const struct
    {
        FString* Line;
        const char* Key;
    } Lines[] = {{&m_sPrimary, "PRIMARY"}, {&m_sSecondary, "SECONDARY"}, {&m_sItem1, "ITEM1"}, {&m_sItem2, "ITEM2"}};
    for (INT i = 0; i < 4; i++)
        *Lines[i].Line = FString::Printf("%s %s", Localize("P_Team", Lines[i].Key, "PregameMenus"),
                                         *UKvWeaponsManager::GetWeaponName(Operative.Equipment[i]));
    // The roster's name names the operative's face.
    m_pFaceMaterial = m_pPackage ? MNU_CUtil::FindMaterialInPackage(m_pPackage, *Operative.Name) : nullptr;
    return m_pFaceMaterial;
}

bool KvZolvaTeamInfoDrawHandler::OnPreDraw(const MNU_CElement& Element)
{
    const MNU_CAreaInstance* Instance = dynamic_cast<const MNU_CAreaInstance*>(Element.m_pWidget);
    // The texts belong to the linked area and not to the instance, so they are written again for
    // each draw; instances that link to one area would otherwise show each other's operative.
    MNU_CArea* Area = Instance ? Instance->m_xLink.m_pArea : nullptr;
    if (!Area)
        return false;
    PGSetAreaText(Area, "L_Primary", m_sPrimary);
    PGSetAreaText(Area, "L_Secondary", m_sSecondary);
    PGSetAreaText(Area, "L_Item1", m_sItem1);
    PGSetAreaText(Area, "L_Item2", m_sItem2);
    MNU_CElement* Face = MNU_CUtil::FindElementInArea(Area, "I_Talvern");
    // A null face is assigned as well, so an operative without a picture does not inherit the one
    // drawn before.
    if (MNU_CImage* Image = Face ? dynamic_cast<MNU_CImage*>(Face->m_pWidget) : nullptr)
        Image->m_pMaterial = m_pFaceMaterial;
    return false;
}

bool KvZolvaGearBarHandler::OnPreDraw(const MNU_CElement& Element)
{
    MNU_CImageState* State =
        Element.m_pWidget ? dynamic_cast<MNU_CImageState*>(Element.m_pWidget->m_pState) : nullptr;
    if (!State)
        return false;
    // Multiplying before dividing keeps the integer result exact to the pixel: a value of 50 gives
    // 50 * 177 / 100 = 88 pixels from the left edge, where 50 / 100 first would give 0.
    State->m_xRect.RIGHT = (SWORD)(State->m_xRect.LEFT + m_iValue * PGBarWidth / 100);
    // The texture share shrinks with the width, 0.345 at 50, so the bar is cut off and not
    // squeezed.
    State->m_fTilingU = PGBarTiling * (FLOAT)m_iValue / 100.0f;
    return false;
}

/*-----------------------------------------------------------------------------
	The gadget description and the scroll keys.
-----------------------------------------------------------------------------*/

bool KvZolvaPGGearGadgetPageHandler::OnTick(MNU_CPage& Page, FLOAT DeltaSeconds)
{
    if (appStrcmp(Page.m_szName, "P_PreGameGearGadgetDesc") != 0 || !Page.m_bVisible)
    {
        // Away from the visible gadget page the count starts over, so a reopened description gets
        // its full hold.
        m_fHoldTime = 0.0f;
        if (!Page.m_bPlaying)
            Page.m_bPlaying = 1;
        return true;
    }
    MNU_CElement* Description = MNU_CUtil::FindElementInArea(&Page, "L_Description");
    if (!Description)
        return true;
    const MNU_CText* Text = dynamic_cast<const MNU_CText*>(Description->m_pWidget);
    const bool bEndShown = Text && (Text->m_nFlags & MNU_CText::FLAG_LastLineReached);
    Page.m_bPlaying = bEndShown ? 0 : 1;
    if (Page.m_bPlaying)
        return true;
    // Time adds up only while the page is stopped at its end; ticks of 0.5 seconds restart it on
    // the sixteenth.
    m_fHoldTime += DeltaSeconds;
    if (m_fHoldTime < PGGadgetHoldSeconds)
        return true;
    Page.m_bPlaying = 1;
    // Rewinding goes with setting the page playing again; without it the page would go on from its
    // end.
    Page.SetTime(0.0f, false);
    m_fHoldTime = 0.0f;
    return true;
}

bool KvTextScrollPageHandler::OnEnter(MNU_CPage&)
{
    // The key handler stays attached all the time, and this flag alone decides whether it reacts.
    if (m_pScrollEventHandler)
        m_pScrollEventHandler->m_bEnabled = 1;
    return false;
}

bool KvTextScrollPageHandler::OnExit(MNU_CPage&)
{
    if (m_pScrollEventHandler)
        m_pScrollEventHandler->m_bEnabled = 0;
    return false;
}
