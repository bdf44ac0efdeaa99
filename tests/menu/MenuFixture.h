// Menu trees built in code: a recording widget, recording handlers and
// helpers that make elements with keyframes.
#pragma once

#include <string>
#include <vector>

#include "menu/framework/MNU_Area.h"
#include "menu/framework/MNU_DisplayStack.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Handler.h"
#include "menu/framework/MNU_Page.h"

namespace menutest
{
// Every recording widget and handler appends what it heard here.
inline std::vector<std::string> Log;

// A widget of any type with a rectangle state; draws log the name and the
// rectangle moved by the display stack. Focusable types handle keys as a
// button instance does.
class RecordingWidget : public MNU_CWidget
{
public:
    std::string Name;
    TType Type;
    explicit RecordingWidget(std::string name, TType type = PLACEHOLDER) : Name(std::move(name)), Type(type)
    {
        m_pState = new MNU_CRectState;
    }
    void Draw() override
    {
        MNU_CRectState at;
        MNU_CDisplayStack::GetOffsetState(&at, m_pState);
        Log.push_back("draw " + Name + " " + std::to_string(at.m_xRect.LEFT) + "," + std::to_string(at.m_xRect.TOP));
    }
    TType GetType() const override { return Type; }
    void OnChangeState(MNU_CFocusable* f) override
    {
        Log.push_back("state " + Name + " " + std::to_string(f->GetStateIndex()));
    }
    void OnKeyDown(MNU_CFocusable* f, TKey k) override
    {
        f->KeyDown(k);
        switch (k)
        {
        case KEY_Confirm: f->Click(); break;
        case KEY_Back:
        case KEY_Back2: f->Escape(); break;
        case KEY_Up: f->ChangeFocus(MNU_CFocusable::UP); break;
        case KEY_Down: f->ChangeFocus(MNU_CFocusable::DOWN); break;
        case KEY_Left: f->ChangeFocus(MNU_CFocusable::LEFT); break;
        case KEY_Right: f->ChangeFocus(MNU_CFocusable::RIGHT); break;
        default: break;
        }
    }
};

// Handlers that log each call under their name and answer Consume.
class EventLog : public MNU_CEventHandler
{
public:
    std::string Name;
    bool Consume = false;
    explicit EventLog(std::string name, bool consume = false) : Name(std::move(name)), Consume(consume) {}
    bool Say(const char* what, MNU_CFocusable& f)
    {
        Log.push_back(Name + " " + what + " " + f.m_szName);
        return Consume;
    }
    bool OnSetFocus(MNU_CFocusable& f) override { return Say("setfocus", f); }
    bool OnKillFocus(MNU_CFocusable& f) override { return Say("killfocus", f); }
    bool OnClick(MNU_CFocusable& f) override { return Say("click", f); }
    bool OnEscape(MNU_CFocusable& f) override { return Say("escape", f); }
    bool OnKeyDown(MNU_CFocusable& f, MNU_CWidget::TKey k) override
    {
        return Say(("keydown " + std::to_string(k)).c_str(), f);
    }
    bool OnKeyUp(MNU_CFocusable& f, MNU_CWidget::TKey k) override { return Say(("keyup " + std::to_string(k)).c_str(), f); }
};

class PageLog : public MNU_CPageHandler
{
public:
    bool OnEnter(MNU_CPage& p) override { return Say("enter", p); }
    bool OnExit(MNU_CPage& p) override { return Say("exit", p); }
    bool OnOverlapped(MNU_CPage& p, MNU_CPage& o) override { return Say("overlapped", p, &o); }
    bool OnUnOverlapped(MNU_CPage& p, MNU_CPage& o) override { return Say("unoverlapped", p, &o); }
    bool OnTick(MNU_CPage& p, FLOAT) override { return Say("tick", p); }

private:
    bool Say(const char* what, MNU_CPage& p, MNU_CPage* o = nullptr)
    {
        std::string s = std::string(p.m_szName) + " " + what;
        if (o)
            s += std::string(" ") + o->m_szName;
        Log.push_back(s);
        return false;
    }
};

class DrawLog : public MNU_CDrawHandler
{
public:
    std::string Name;
    bool Consume = false;
    explicit DrawLog(std::string name, bool consume = false) : Name(std::move(name)), Consume(consume) {}
    bool OnPreDraw(const MNU_CElement&) override
    {
        Log.push_back(Name + " pre");
        return Consume;
    }
    bool OnPostDraw(const MNU_CElement&) override
    {
        Log.push_back(Name + " post");
        return Consume;
    }
};

// A keyframe at a frame with a 20 x 10 rectangle at (left, top), the curve
// towards it, and its actions.
inline MNU_CKeyframe* RectKey(INT frame, SWORD left, SWORD top = 0, INT curve = MNU_CInterpolator::None)
{
    MNU_CRectState* s = new MNU_CRectState;
    s->m_xRect = MNU_CRect{left, (SWORD)(left + 20), top, (SWORD)(top + 10)};
    MNU_CKeyframe* k = new MNU_CKeyframe(s);
    k->m_nFrame = frame;
    k->m_nInterpolation = curve;
    return k;
}

// An element holding a recording widget, added to the area.
inline MNU_CElement* AddElement(MNU_CArea& area, const char* name, std::vector<MNU_CKeyframe*> keys = {})
{
    MNU_CElement* e = new MNU_CElement(new RecordingWidget(name));
    e->SetName(name);
    for (MNU_CKeyframe* k : keys)
        e->InsertKeyframe(k);
    area.m_lstElements.push_back(e);
    return e;
}

// A focusable (button-instance type) with one keyframe at frame 0.
inline MNU_CFocusable* AddFocusable(MNU_CArea& area, const char* name, MNU_CWidget::TType type = MNU_CWidget::BUTTONINST)
{
    MNU_CFocusable* f = new MNU_CFocusable(new RecordingWidget(name, type));
    f->SetName(name);
    f->InsertKeyframe(RectKey(0, 0));
    area.m_lstElements.push_back(f);
    return f;
}

inline SWORD Left(const MNU_CElement* e)
{
    return static_cast<const MNU_CRectState*>(e->m_pWidget->m_pState)->m_xRect.LEFT;
}
} // namespace menutest
