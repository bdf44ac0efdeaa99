// The multiplayer screens' handler bases: a page handler and an event
// handler that carry the display stack, the input stack and the screen's
// menu package. They override nothing; the lobby's and the gear room's
// handlers derive from them.
#pragma once

#include "menu/framework/MNU_Handler.h"

class MNU_CPackage;
class MNU_CPageStack;

class XLZolvaPageHandler : public MNU_CPageHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;

    XLZolvaPageHandler(MNU_CPageStack* display, MNU_CPageStack* input, MNU_CPackage* package)
        : m_pDisplayStack(display), m_pInputStack(input), m_pPackage(package)
    {
    }
};

class XLZolvaEventHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;

    XLZolvaEventHandler(MNU_CPageStack* display, MNU_CPageStack* input, MNU_CPackage* package)
        : m_pDisplayStack(display), m_pInputStack(input), m_pPackage(package)
    {
    }
};
