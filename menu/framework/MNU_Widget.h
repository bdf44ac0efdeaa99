// What an element shows: an image, a text, a list, a placeholder or another
// area.
#pragma once

#include "menu/framework/MNU_Geometry.h"
#include "menu/framework/MNU_State.h"
#include "menu/framework/MNU_Visitor.h"

class MNU_CWidget : public MNU_CAcceptor
{
public:
    // The order of the widget tag table.
    enum TType : INT
    {
        AREAINST = 0,
        BUTTONINST = 1,
        CHECKBOXINST = 2,
        RADIOBUTTONINST = 3,
        IMAGE = 4,
        MOVIE = 5,
        TEXT = 6,
        EDIT = 7,
        LIST = 8,
        PLACEHOLDER = 9
    };
    // Menu keys; the framework handles these, others reach handlers only.
    enum TKey : INT
    {
        KEY_Confirm = 0,
        KEY_Back = 1,
        KEY_Up = 4,
        KEY_Down = 5,
        KEY_Left = 6,
        KEY_Right = 7,
        KEY_Back2 = 9,
        KEY_FirstUnhandled = 10
    };

    MNU_CState* m_pState = nullptr; // owned

    MNU_CWidget() = default;
    ~MNU_CWidget() override { delete m_pState; }
    MNU_CWidget(const MNU_CWidget&) = delete;
    MNU_CWidget& operator=(const MNU_CWidget&) = delete;
    void Accept(MNU_CVisitor&) override {}
    virtual void Draw() = 0;
    virtual TType GetType() const = 0;
    // The state's rectangle for widgets with a rectangle state; others leave
    // r as it is.
    virtual void GetBoundingBox(MNU_CRect* r) const;
    virtual void Synchronize(FLOAT) {}
    virtual void OnKeyDown(MNU_CFocusable* focusable, TKey key);
    virtual void OnKeyUp(MNU_CFocusable* focusable, TKey key);
    virtual void OnChangeState(MNU_CFocusable*) {}
};
