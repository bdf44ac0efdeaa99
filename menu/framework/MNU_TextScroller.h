// Scrolls a long text element with two keys: an event handler turns the keys
// into a direction, a page handler's tick moves the text a step per
// interval, and a draw handler hands the offset to the text before drawing.
#pragma once

#include "menu/framework/MNU_Handler.h"

class MNU_CTextScroller
{
public:
    enum
    {
        DIR_None = 0,
        DIR_Up = 1,
        DIR_Down = 2
    };

    MNU_CElement* m_pElement; // its widget is the text; not owned
    INT m_nInterval;          // ms between steps
    INT m_nElapsed = 0;       // ms since the last step
    INT m_nStep;              // units per step
    INT m_nOffset = 0;
    INT m_nDirection = DIR_None;

    MNU_CTextScroller(MNU_CElement* element, int interval, int step)
        : m_pElement(element), m_nInterval(interval), m_nStep(step)
    {
    }
    virtual ~MNU_CTextScroller() {}
    void Reset();
};

class MNU_CTextScrollerEventHandler : public MNU_CEventHandler
{
public:
    MNU_CTextScroller& m_xScroller;
    MNU_CWidget::TKey m_nUpKey;
    MNU_CWidget::TKey m_nDownKey;

    MNU_CTextScrollerEventHandler(MNU_CTextScroller& scroller, MNU_CWidget::TKey up, MNU_CWidget::TKey down)
        : m_xScroller(scroller), m_nUpKey(up), m_nDownKey(down)
    {
    }
    bool OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey key) override;
    bool OnKeyUp(MNU_CFocusable&, MNU_CWidget::TKey key) override;
};

class MNU_CTextScrollerPageHandler : public MNU_CPageHandler
{
public:
    MNU_CTextScroller& m_xScroller;

    explicit MNU_CTextScrollerPageHandler(MNU_CTextScroller& scroller) : m_xScroller(scroller) {}
    // Moves the offset a step when the interval has passed; never consumes.
    bool OnTick(MNU_CPage&, FLOAT dt) override;
};

class MNU_CTextScrollerDrawHandler : public MNU_CDrawHandler
{
public:
    MNU_CTextScroller& m_xScroller;

    explicit MNU_CTextScrollerDrawHandler(MNU_CTextScroller& scroller) : m_xScroller(scroller) {}
    bool OnPreDraw(const MNU_CElement&) override;
};
