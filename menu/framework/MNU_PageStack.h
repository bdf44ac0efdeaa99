// A stack of pages: draws and ticks them from the topmost exclusive page up,
// sends keys to the top page, and tells pages when they are entered, exited,
// covered and uncovered.
#pragma once

#include <vector>

#include "menu/framework/MNU_Page.h"

class MNU_CPageStack
{
public:
    struct ManagedPage
    {
        MNU_CPage* m_pPage;
        bool m_bExclusive;
    };

    std::vector<ManagedPage> m_lstPages; // bottom first
    INT m_nCount = 0;
    INT m_nBaseIndex = 0;                // the topmost exclusive page
    BYTE m_bNotify;
    BYTE m_bResetTime;

    MNU_CPageStack(bool resetTime, bool notify) : m_bNotify(notify), m_bResetTime(resetTime) {}

    // The first page of an empty stack is always exclusive.
    void Push(MNU_CPage* page, bool exclusive);
    // One page, or with all every page down to the nearest exclusive one.
    void Pop(bool all);
    // The base page or the top page; null on an empty stack.
    MNU_CPage* Peek(bool base) const;
    void Tick(FLOAT dt);
    void Draw();
    void KeyDown(MNU_CWidget::TKey key);
    void KeyUp(MNU_CWidget::TKey key);

private:
    MNU_CPage* PageAt(INT index) const
    {
        return index >= 0 && index < (INT)m_lstPages.size() ? m_lstPages[index].m_pPage : nullptr;
    }
};

