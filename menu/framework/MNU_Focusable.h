// An element the player can move to and press: four neighbours, the DEFAULT,
// enabled, pressed and selected flags, and its event handlers.
#pragma once

#include <string>
#include <vector>

#include "menu/framework/MNU_Element.h"

class MNU_CEventHandler;

class MNU_CFocusable : public MNU_CElement
{
public:
    // The order of the neighbour tag table.
    enum TDirection : INT
    {
        UP = 0,
        DOWN = 1,
        LEFT = 2,
        RIGHT = 3
    };
    enum
    {
        FLAG_Default = 1,
        FLAG_Enabled = 2,
        FLAG_Pressed = 4,
        FLAG_Selected = 8
    };
    // Button states that GetStateIndex gives.
    enum
    {
        STATE_Enabled = 0,
        STATE_Pressed = 1,
        STATE_Disabled = 2,
        STATE_Selected = 3
    };

    std::string m_astrNeighborTags[4];       // names, until resolved
    MNU_CFocusable* m_apNeighbors[4] = {};   // focusables of the same page
    BYTE m_nFlags = FLAG_Enabled;
    std::vector<MNU_CEventHandler*> m_lstEventHandlers; // not owned

    explicit MNU_CFocusable(MNU_CWidget* widget) : MNU_CElement(widget) {}
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitFocusable(this); }
    virtual INT GetStateIndex() const;
    virtual void SetFocus();
    virtual void KillFocus();
    virtual void Click();
    virtual void Escape();

    bool IsEnabled() const { return (m_nFlags & FLAG_Enabled) != 0; }
    bool IsSelected() const { return (m_nFlags & FLAG_Selected) != 0; }
    bool IsPressed() const { return (m_nFlags & FLAG_Pressed) != 0; }
    bool IsDefault() const { return (m_nFlags & FLAG_Default) != 0; }

    void PushEventHandler(MNU_CEventHandler* handler) { m_lstEventHandlers.push_back(handler); }
    void KeyDown(MNU_CWidget::TKey key);
    void KeyUp(MNU_CWidget::TKey key);
    void NotifyClick();
    void SetSelected(bool selected);
    void SetPressed(bool pressed);
    void Enable(bool enabled);
    // Moves the focus to the next enabled neighbour in that direction and
    // returns the focusable that has the focus afterwards.
    MNU_CFocusable* ChangeFocus(TDirection direction);
    void ReleaseNeighborTags();

protected:
    // Sets or clears flag bits and tells the widget when they changed.
    void SetFlag(BYTE flag, bool on);
    void NotifyWidget();
};
