// Runs the memory-card message screen once per menu tick while a flow is
// active: polls the card, then shows and steps the current state.
#pragma once

#include "menu/framework/MNU_Handler.h"

class MemoryCardPageHandler : public MNU_CPageHandler
{
public:
    bool OnEnter(MNU_CPage&) override { return true; }
    bool OnExit(MNU_CPage&) override { return true; }
    bool OnTick(MNU_CPage&, FLOAT) override;
};
