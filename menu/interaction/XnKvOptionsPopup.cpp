// The options pop-up: a list of values framed by six images that opens row
// by row over a screen.
#include "menu/interaction/XnKvMessageBox.h"

#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Util.h"

namespace
{
// The order must match the DECO_ values, since Initialize uses one index for the names, elements
// and widgets.
const char* const DecorationNames[KvOptionsPopupManager::DECO_Count] = {
    "BoxList_UP_a", "BoxList_Tilleable_a", "BoxList_DOWN_a", "BoxList_UP_b", "BoxList_Tilleable_b", "BoxList_DOWN_b",
};

// The state of the element's current keyframe; null before its first.
MNU_CState* KeyframeState(MNU_CElement* Element)
{
    // The index may be negative or beyond the keyframes, and both cases give null.
    const INT K = Element->m_nCurrentKeyframe;
    if (K < 0 || K >= (INT)Element->m_lstKeyframes.size())
        return nullptr;
    return Element->m_lstKeyframes[K]->m_pState;
}

// Both the element's keyframe state (when there is one) and its widget's
// own state are moved to P.
void PlaceAt(MNU_CElement* Element, MNU_CWidget* Widget, const MNU_CPoint& P)
{
    // The element may be null here, but the widget may not. Moving both states keeps them at one
    // position, whichever is read later.
    if (MNU_CState* State = Element ? KeyframeState(Element) : nullptr)
        State->SetPosition(&P);
    if (Widget->m_pState)
        Widget->m_pState->SetPosition(&P);
}

SWORD Height(const MNU_CRect& R)
{
    return (SWORD)(R.BOTTOM - R.TOP);
}

MNU_CRect BoundsOf(const MNU_CWidget* Widget)
{
    MNU_CRect R;
    Widget->GetBoundingBox(&R);
    return R;
}

// A tile as tall as the list: its rectangle state's height.
void StretchTile(MNU_CWidget* Tile, SWORD ListHeight)
{
    // Only widgets with a rectangle state have the m_xRect the cast reaches for; others keep their
    // size. The top edge stays: with TOP 222 and a list 60 tall, BOTTOM becomes 282.
    if (!MNU_CUtil::IsRectState(Tile->GetType()) || !Tile->m_pState)
        return;
    MNU_CRect& R = static_cast<MNU_CRectState*>(Tile->m_pState)->m_xRect;
    R.BOTTOM = (SWORD)(R.TOP + ListHeight);
}

// The list's selected item name; empty when the selection is outside it.
FString SelectedName(const MNU_CList* List)
{
    const INT S = List->m_nSelection;
    if (S < 0 || S >= (INT)List->m_lstItems.size())
        return FString();
    return FString(List->m_lstItems[S].m_strName.c_str());
}

// Closes the pop-up on a click or back key and reports the highlighted
// value; reports the highlight as it moves.
class COptionsEventHandler : public MNU_CEventHandler
{
public:
    KvOptionsPopupManager* m_pManager;
    explicit COptionsEventHandler(KvOptionsPopupManager* Manager) : m_pManager(Manager) {}

    // Takes the page off both stacks first, then reports. A pop-up opened without a handler, or
    // with an empty list, just closes.
    bool Close(bool bAccept)
    {
        if (g_pDisplayPageStack)
            g_pDisplayPageStack->Pop(false);
        if (g_pInputPageStack)
            g_pInputPageStack->Pop(false);
        KvZolvaOptionsPopupHandler* Handler = m_pManager->m_pHandler;
        if (Handler && !m_pManager->m_pList->m_lstItems.empty())
        {
            // Cleared before the call, because the handler may open another pop-up through
            // DisplayOptions, which sets m_pHandler; clearing it afterwards would wipe the new
            // one. Index and value are read beforehand for the same reason, as the list would be
            // refilled.
            m_pManager->m_pHandler = nullptr;
            const INT Index = m_pManager->m_pList->m_nSelection;
            const FString Value = SelectedName(m_pManager->m_pList);
            if (bAccept)
                Handler->OptionsAccept(Index, Value);
            else
                Handler->OptionsCancel(Index, Value);
        }
        return true;
    }
    bool OnClick(MNU_CFocusable&) override { return Close(true); }
    bool OnEscape(MNU_CFocusable&) override { return Close(false); }
    bool OnSetFocus(MNU_CFocusable&) override
    {
        // Once Close has cleared the handler, focus changes report nothing.
        if (m_pManager->m_pHandler && !m_pManager->m_pList->m_lstItems.empty())
            m_pManager->m_pHandler->OptionsChange(m_pManager->m_pList->m_nSelection,
                                                  SelectedName(m_pManager->m_pList));
        return true;
    }
};
} // namespace

bool KvOptionsPopupManager::Initialize(const FString& PageName, UKvZolvaInteraction* Interaction,
                                       MNU_CPackage* Package)
{
    if (m_bInitialized)
        return false;
    m_pInteraction = Interaction;
    m_pPackage = Package;
    if (!(m_pPage = MNU_CUtil::FindPageInPackage(Package, *PageName)))
        return false;
    MNU_CUtil::SelectDefaultElement(m_pPage);
    MNU_CElement* ListElement = MNU_CUtil::FindElementInArea(m_pPage, "LST_Options");
    // These tests justify the two casts below: the element must be focusable and its widget a
    // list.
    if (!ListElement || !MNU_CUtil::IsFocusable(ListElement) || !ListElement->m_pWidget ||
        ListElement->m_pWidget->GetType() != MNU_CWidget::LIST)
        return false;
    m_pListElement = static_cast<MNU_CFocusable*>(ListElement);
    m_pList = static_cast<MNU_CList*>(ListElement->m_pWidget);
    for (INT i = 0; i < DECO_Count; i++)
    {
        m_apDecoElements[i] = MNU_CUtil::FindElementInArea(m_pPage, DecorationNames[i]);
        m_apDecoWidgets[i] = m_apDecoElements[i] ? m_apDecoElements[i]->m_pWidget : nullptr;
        // MoveListBackground uses all six widgets without testing them, so one missing image fails
        // the whole set-up.
        if (!m_apDecoWidgets[i])
            return false;
    }
    COptionsEventHandler* Events = new COptionsEventHandler(this);
    KvNavigationPageHandler* Navigation =
        new KvNavigationPageHandler(Interaction, FString("A,POPUP_A,B,POPUP_B"), m_pPage);
    g_pMenuHandlers.push_back(Events);
    g_pMenuHandlers.push_back(Navigation);
    m_pPage->PushEventHandler(Events);
    m_pPage->PushPageHandler(Navigation);
    // Set last, so that after any failure above the other methods do nothing and Initialize can be
    // tried again.
    m_bInitialized = true;
    return true;
}

bool KvOptionsPopupManager::DisplayPosition(MNU_CPoint& P) const
{
    if (!m_bInitialized)
        return false;
    const MNU_CRect L = BoundsOf(m_pList);
    // Centres the list on x 320, the middle of a 640 wide design: a list 200 wide starts at 220.
    P.x = (SWORD)(320 - (L.RIGHT - L.LEFT) / 2);
    P.y = 200;
    return true;
}

bool KvOptionsPopupManager::GetDisplayPosition(MNU_CButtonInstance*, MNU_CPoint& P) const
{
    return DisplayPosition(P);
}

bool KvOptionsPopupManager::GetDisplayPosition(MNU_CList*, MNU_CPoint& P) const
{
    return DisplayPosition(P);
}

bool KvOptionsPopupManager::DisplayOptions(const MNU_CPoint& P, const TArray<FString>& Options, int Selected,
                                           KvZolvaOptionsPopupHandler* Handler)
{
    if (!m_bInitialized || Options.Num() < 2)
        return false;
    m_pHandler = Handler;
    m_pList->RemoveAllItems();
    for (INT i = 0; i < Options.Num(); i++)
    {
        m_pList->m_lstItems.emplace_back(*Options(i), nullptr);
        if (m_pList->m_lstItems.size() == 1)
            m_pList->m_nSelection = 0;
    }
    const MNU_CPoint Origin;
    if (m_pList->m_pState)
        m_pList->m_pState->SetPosition(&Origin);
    // The list opens with a single row, and Tick adds the rest up to m_nTargetRows.
    m_pList->m_nRowCount = 1;
    // An index outside the list would be read by the click and the back
    // key: the first option is selected instead.
    m_pList->m_nSelection = Selected >= 0 && Selected < Options.Num() ? Selected : 0;
    PlaceAt(m_pListElement, m_pList, P);
    // At most seven rows are shown. Three options give three rows at 0.05 s a step; ten give seven
    // rows at 0.01 s, so long lists do not open slowly.
    m_nTargetRows = Options.Num() < 7 ? Options.Num() : 7;
    m_fInterval = m_nTargetRows < 6 ? 0.05f : 0.01f;
    // Framed before the page is pushed, so the images already fit the one-row list when it first
    // appears.
    MoveListBackground();
    // The screen below stays drawn; keys go only to the pop-up.
    if (m_pInteraction)
    {
        m_pInteraction->PushPageForDisplay(m_pPage, false);
        m_pInteraction->PushPageForInput(m_pPage, true);
    }
    return true;
}

void KvOptionsPopupManager::Tick(FLOAT DeltaTime)
{
    // Nothing grows while another page lies on top; the opening goes on once the pop-up is the top
    // page again.
    if (!m_bInitialized || !g_pDisplayPageStack || g_pDisplayPageStack->Peek(false) != m_pPage)
        return;
    m_fElapsed += DeltaTime;
    // At most one row opens per call, and the elapsed time restarts from zero: a frame of 0.2 s
    // still adds one row, not four.
    if (m_fElapsed > m_fInterval && m_pList->m_nRowCount < m_nTargetRows)
    {
        MNU_CPoint Q;
        // The keyframe state is preferred and the widget's own state is the fallback; PlaceAt then
        // writes the result to both.
        if (MNU_CState* State = KeyframeState(m_pListElement))
            State->GetPosition(&Q);
        else if (m_pList->m_pState)
            m_pList->m_pState->GetPosition(&Q);
        m_pList->m_nRowCount++;
        MNU_CRect Row;
        if (m_pList->m_xRowLink.m_pArea)
            MNU_CUtil::GetAreaBoundingBox(Row, *m_pList->m_xRowLink.m_pArea);
        // Moving up half a row for each row added makes the list grow evenly about its starting
        // place. With rows 20 high, going from one row to three moves y from 200 to 180.
        Q.y = (SWORD)(Q.y - Height(Row) / 2);
        PlaceAt(m_pListElement, m_pList, Q);
        m_fElapsed = 0.0f;
    }
    // Done on every tick, also when no row was added, so the frame follows the list wherever it
    // is.
    MoveListBackground();
}

// Places the images from top to bottom, each measured from those already placed, so the order of
// the steps matters.
void KvOptionsPopupManager::MoveListBackground()
{
    if (!m_bInitialized)
        return;
    const MNU_CRect L = BoundsOf(m_pList);
    // The frame reaches 20 left of the list and 10 above it: a list at (220, 200) puts the first
    // image at (200, 190).
    MNU_CPoint Q{(SWORD)(L.LEFT - 20), (SWORD)(L.TOP - 10)};
    PlaceAt(m_apDecoElements[DECO_UpA], m_apDecoWidgets[DECO_UpA], Q);
    // Column b sits 256 to the right of column a in all three rows, here at x 456.
    PlaceAt(m_apDecoElements[DECO_UpB], m_apDecoWidgets[DECO_UpB], MNU_CPoint{(SWORD)(Q.x + 256), Q.y});
    // The tiles start right below the upper image: if it is 32 high, y goes from 190 to 222.
    Q.y = (SWORD)(Q.y + Height(BoundsOf(m_apDecoWidgets[DECO_UpA])));

    PlaceAt(m_apDecoElements[DECO_TileA], m_apDecoWidgets[DECO_TileA], Q);
    StretchTile(m_apDecoWidgets[DECO_TileA], Height(L));
    // Read after that image was moved, since its bottom edge sets the height of both lower images.
    const MNU_CRect B = BoundsOf(m_apDecoWidgets[DECO_UpB]);
    PlaceAt(m_apDecoElements[DECO_TileB], m_apDecoWidgets[DECO_TileB], MNU_CPoint{(SWORD)(Q.x + 256), Q.y});
    StretchTile(m_apDecoWidgets[DECO_TileB], Height(L));

    // The tile must be stretched by now, because its height is added here: a bottom edge of 222
    // and a tile 60 tall put the lower image at y 282.
    PlaceAt(m_apDecoElements[DECO_DownA], m_apDecoWidgets[DECO_DownA],
            MNU_CPoint{Q.x, (SWORD)(B.BOTTOM + Height(BoundsOf(m_apDecoWidgets[DECO_TileA])))});
    PlaceAt(m_apDecoElements[DECO_DownB], m_apDecoWidgets[DECO_DownB],
            MNU_CPoint{(SWORD)(Q.x + 256), (SWORD)(B.BOTTOM + Height(BoundsOf(m_apDecoWidgets[DECO_TileB])))});
}
