// Handlers through which game code hears of focus, keys, pages and drawing.
// Every operation returns true when it consumed the event.
#pragma once

#include <vector>

#include "console/BaseTypes.h"
#include "menu/framework/MNU_Widget.h"

class MNU_CElement;
class MNU_CFocusable;
class MNU_CPage;

class MNU_CHandler
{
public:
    BYTE m_bEnabled = 1; // a disabled handler is skipped

    virtual ~MNU_CHandler() {}
};

class MNU_CEventHandler : public MNU_CHandler
{
public:
    virtual bool OnSetFocus(MNU_CFocusable&) { return false; }
    virtual bool OnKillFocus(MNU_CFocusable&) { return false; }
    virtual bool OnClick(MNU_CFocusable&) { return false; }
    virtual bool OnEscape(MNU_CFocusable&) { return false; }
    virtual bool OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey) { return false; }
    virtual bool OnKeyUp(MNU_CFocusable&, MNU_CWidget::TKey) { return false; }
};

class MNU_CPageHandler : public MNU_CHandler
{
public:
    virtual bool OnEnter(MNU_CPage&) { return false; }
    virtual bool OnExit(MNU_CPage&) { return false; }
    virtual bool OnOverlapped(MNU_CPage&, MNU_CPage&) { return false; }
    virtual bool OnUnOverlapped(MNU_CPage&, MNU_CPage&) { return false; }
    virtual bool OnTick(MNU_CPage&, FLOAT) { return false; }
};

class MNU_CDrawHandler : public MNU_CHandler
{
public:
    virtual bool OnPreDraw(const MNU_CElement&) { return false; }
    virtual bool OnPostDraw(const MNU_CElement&) { return false; }
};

// The one dispatch rule: from the last pushed handler to the first, skipping
// disabled ones, until one returns true.
template <class THandler, class TCall>
void MNU_DispatchHandlers(const std::vector<THandler*>& handlers, TCall call)
{
    for (size_t i = handlers.size(); i-- > 0;)
    {
        // A handler may push more handlers while it runs.
        if (i >= handlers.size())
            continue;
        THandler* handler = handlers[i];
        if (handler->m_bEnabled && call(*handler))
            return;
    }
}
