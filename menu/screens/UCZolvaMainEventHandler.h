// The split-screen set-up's page handlers, one per player and page: the
// settings page's buttons (the other pages, confirming, leaving), the face
// arrows, the item arrows, the option rows and the waiting page's way back.
#pragma once

#include "menu/screens/UCZolvaManager.h"

class UCZolvaSplitMainEventHandler : public UCZolvaEventHandler
{
public:
    using UCZolvaEventHandler::UCZolvaEventHandler;
    // "B_appearance", "B_equipment", "B_option" open the player's page;
    // "B_ok" confirms: the waiting page, or the launch when both have.
    bool OnClick(MNU_CFocusable& Element) override;
    // Key B of the first player leaves the set-up.
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
};

class UCZolvaSplitAppEventHandler : public UCZolvaEventHandler
{
public:
    using UCZolvaEventHandler::UCZolvaEventHandler;
    bool OnClick(MNU_CFocusable&) override { return false; }
    // Left and right step the face within 0 to 7; A and B go back.
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
};

class UCZolvaSplitGearEventHandler : public UCZolvaEventHandler
{
public:
    using UCZolvaEventHandler::UCZolvaEventHandler;
    // Only the focused item's two arrows show.
    bool OnSetFocus(MNU_CFocusable& Element) override;
    // The item buttons never stay checked.
    bool OnClick(MNU_CFocusable& Element) override;
    // Left and right step the item; A and B go back.
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
};

class UCZolvaSplitOptionEventHandler : public UCZolvaEventHandler
{
public:
    using UCZolvaEventHandler::UCZolvaEventHandler;
    // The arrows of the focused sensitivity row show.
    bool OnSetFocus(MNU_CFocusable& Element) override;
    // Inversion and vibration toggle; the scheme goes round 1, 2, 3.
    bool OnClick(MNU_CFocusable& Element) override;
    // Left and right step a sensitivity within 1 to 10; B goes back.
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
};

class UCZolvaSplitWaitEventHandler : public UCZolvaEventHandler
{
public:
    using UCZolvaEventHandler::UCZolvaEventHandler;
    // Key B takes the confirmation back.
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
};
