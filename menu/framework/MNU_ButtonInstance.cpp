/*
 * Lets instances share one template by keeping a time for each instance. A state change moves the
 * template and records where it ended up; each draw moves it back there first. Keys end in calls
 * on the focusable, not on the template.
 */
#include "menu/framework/MNU_ButtonInstance.h"

#include "menu/framework/MNU_Button.h"
#include "menu/framework/MNU_DisplayStack.h"
#include "menu/framework/MNU_Focusable.h"

void MNU_CButtonInstance::OnChangeState(MNU_CFocusable* focusable)
{
    MNU_CButton* button = MNU_CButton::AsButton(m_xLink.m_pArea);
    // A null button is never entered, so this also covers areas that are not button templates.
    MNU_CAreaWalk walk(button, MNU_CArea::WALK_Synchronize);
    if (!walk.Entered())
        return;
    button->SetState(focusable->GetStateIndex(), true);
    // Actions fired by SetState may have moved the time again, so it is read back from the
    // template.
    m_fTime = button->m_fTime;
}

void MNU_CButtonInstance::OnKeyDown(MNU_CFocusable* focusable, TKey key)
{
    focusable->KeyDown(key);
    if (!m_bKeyHandling || key >= KEY_FirstUnhandled)
        return;
    switch (key)
    {
    case KEY_Confirm: focusable->Click(); break;
    case KEY_Back:
    case KEY_Back2: focusable->Escape(); break;
    case KEY_Up: focusable->ChangeFocus(MNU_CFocusable::UP); break;
    case KEY_Down: focusable->ChangeFocus(MNU_CFocusable::DOWN); break;
    case KEY_Left: focusable->ChangeFocus(MNU_CFocusable::LEFT); break;
    case KEY_Right: focusable->ChangeFocus(MNU_CFocusable::RIGHT); break;
    default: break;
    }
}

void MNU_CButtonInstance::Draw()
{
    MNU_CArea* area = m_xLink.m_pArea;
    MNU_CAreaWalk walk(area, MNU_CArea::WALK_Draw);
    if (!walk.Entered())
        return;
    // Another instance may have moved the template since; posing it for a draw fires no actions.
    area->SetTime(m_fTime, false);
    MNU_CDisplayStack::Push(static_cast<MNU_CPosState*>(m_pState));
    for (size_t i = 0; i < area->m_lstElements.size(); i++)
    {
        MNU_CElement* element = area->m_lstElements[i];
        auto label = m_mapLabels.find(element->m_szName);
        if (label != m_mapLabels.end())
            MNU_CDisplayStack::m_strLabel = label->second.c_str();
        else
            MNU_CDisplayStack::m_strLabel = m_strDefaultLabel.empty() ? nullptr : m_strDefaultLabel.c_str();
        MNU_CDisplayStack::m_pMaterial = m_pDefaultMaterial;
        element->Draw();
        // The label borrows this instance's string, so it is cleared after each element.
        MNU_CDisplayStack::m_strLabel = nullptr;
        MNU_CDisplayStack::m_pMaterial = nullptr;
    }
    MNU_CDisplayStack::Pop();
}
