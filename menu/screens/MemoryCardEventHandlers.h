// Answers the memory-card message screen's buttons by the current state.
#pragma once

#include "menu/framework/MNU_Handler.h"

class MNU_CPageStack;
class UKvZolvaInteraction;

class MemoryCardEventHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    UKvZolvaInteraction* m_pInteraction;

    MemoryCardEventHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(Interaction)
    {
    }
    // Consumed only where the answer ends the flow, so the message-box
    // manager's own handler of the shared page hears the others.
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable&) override { return false; }
    bool OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey) override { return false; }
};
