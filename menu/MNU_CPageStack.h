// The menu framework's display page stack and the demo-disc activity flag,
// as far as the engine's input entry reads them. Least form until the menu
// framework lands.
#pragma once

#include "core/XnArray.h"

class MNU_CPage;

class MNU_CPageStack
{
public:
    void Push(MNU_CPage* Page) { Pages.AddItem(Page); }
    // The top page, or null when the stack is empty; the flag is always
    // false where the engine asks.
    MNU_CPage* Peek(bool /*bRemove*/) const { return Pages.Num() ? Pages(Pages.Num() - 1) : nullptr; }

private:
    TArray<MNU_CPage*> Pages;
};

// The stack of displayed pages; null before the menus load.
extern MNU_CPageStack* g_pDisplayPageStack;
// Set by every input event; the menu interaction reads it.
extern INT g_bSonyDemoControl;
