// The appearance page's event handler.
#pragma once

#include "menu/framework/MNU_Handler.h"

class MNU_CPageStack;

// The appearance page's handler: a click on the list stores the row,
// escape hides the page; it consumes nothing.
class KvZolvaLiveOptionsSelectPartEventHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;

    KvZolvaLiveOptionsSelectPartEventHandler(MNU_CPageStack* Display, MNU_CPageStack* Input)
        : m_pDisplayStack(Display), m_pInputStack(Input)
    {
    }
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
};
