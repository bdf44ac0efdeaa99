/*
 * Keeps a stack of pages in which an exclusive page hides those below it and other pages lie over
 * them. m_nBaseIndex marks the lowest page still shown, so ticking and drawing run from there to
 * the top while keys reach the top page alone. Push and Pop keep that index and m_nCount in step
 * with the list, and call the page events just when m_bNotify is set.
 */
#include "menu/framework/MNU_PageStack.h"

// Handlers may push or pop pages while they run: every walk re-reads the
// stack by index and stops at its current end.

void MNU_CPageStack::Push(MNU_CPage* page, bool exclusive)
{
    // Forcing the first page to be exclusive gives the base index an exclusive page to name.
    exclusive = exclusive || m_nCount == 0;
    // The shown pages hear of the newcomer from the top down, before it is on the stack. PageAt
    // gives null for an index that a handler has made invalid by popping.
    if (m_bNotify)
        for (INT i = m_nCount - 1; i >= m_nBaseIndex; i--)
            if (MNU_CPage* below = PageAt(i))
            {
                if (exclusive)
                    below->Exit();
                else
                    below->Overlapped(*page);
            }
    m_lstPages.push_back({page, exclusive});
    if (exclusive)
        m_nBaseIndex = (INT)m_lstPages.size() - 1;
    m_nCount = (INT)m_lstPages.size();
    // Enter comes after the list, base and count are updated, so a handler that pushes from it
    // works on a complete stack.
    if (m_bNotify)
        page->Enter();
    if (m_bResetTime)
    {
        page->SetTime(0.0f, true);
        page->m_bPlaying = 1;
    }
}

void MNU_CPageStack::Pop(bool all)
{
    bool poppedExclusive = false;
    while (!m_lstPages.empty())
    {
        const size_t index = m_lstPages.size() - 1;
        // A copy, since a handler that pushes can reallocate the list and leave a reference
        // dangling.
        const ManagedPage top = m_lstPages[index];
        if (m_bNotify)
            top.m_pPage->Exit();
        if (m_bResetTime)
            top.m_pPage->m_bPlaying = 0;
        if (top.m_bExclusive)
            poppedExclusive = true;
        else if (m_bNotify)
            for (INT i = (INT)index - 1; i >= 0 && i < (INT)m_lstPages.size(); i--)
            {
                const ManagedPage below = m_lstPages[i];
                below.m_pPage->UnOverlapped(*top.m_pPage);
                if (below.m_bExclusive)
                    break;
            }
        // A handler that changed the stack meanwhile ends the pop.
        if (m_lstPages.size() != index + 1 || m_lstPages[index].m_pPage != top.m_pPage)
            break;
        m_lstPages.pop_back();
        m_nCount = (INT)m_lstPages.size();
        // With A exclusive and B and C over it, Pop(false) removes C, while Pop(true) removes C, B
        // and then A.
        if (top.m_bExclusive || !all)
            break;
    }
    m_nBaseIndex = 0;
    for (INT i = (INT)m_lstPages.size() - 1; i >= 0; i--)
        if (m_lstPages[i].m_bExclusive)
        {
            m_nBaseIndex = i;
            break;
        }
    // The pages that the exclusive page had hidden are shown again, so they are entered from the
    // new base upwards.
    if (poppedExclusive)
        for (INT i = m_nBaseIndex; i < (INT)m_lstPages.size(); i++)
        {
            MNU_CPage* page = m_lstPages[i].m_pPage;
            if (m_bResetTime)
                page->SetTime(0.0f, true);
            if (m_bNotify)
                page->Enter();
        }
}

MNU_CPage* MNU_CPageStack::Peek(bool base) const
{
    if (m_lstPages.empty())
        return nullptr;
    return base ? PageAt(m_nBaseIndex) : m_lstPages.back().m_pPage;
}

void MNU_CPageStack::Tick(FLOAT dt)
{
    for (INT i = m_nBaseIndex; i < (INT)m_lstPages.size(); i++)
        m_lstPages[i].m_pPage->Tick(dt);
}

void MNU_CPageStack::Draw()
{
    // The qualified name calls the area's Draw directly, without virtual dispatch.
    for (INT i = m_nBaseIndex; i < (INT)m_lstPages.size(); i++)
        m_lstPages[i].m_pPage->MNU_CArea::Draw();
}

void MNU_CPageStack::KeyDown(MNU_CWidget::TKey key)
{
    if (m_nCount > 0 && !m_lstPages.empty())
        m_lstPages.back().m_pPage->KeyDown(key);
}

void MNU_CPageStack::KeyUp(MNU_CWidget::TKey key)
{
    if (m_nCount > 0 && !m_lstPages.empty())
        m_lstPages.back().m_pPage->KeyUp(key);
}
