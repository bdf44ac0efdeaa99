/*
 * Defines the page stack pointer, null at start, and the input-event flag.
 */
#include "menu/MNU_CPageStack.h"

MNU_CPageStack* g_pDisplayPageStack = nullptr;
INT g_bSonyDemoControl = 0;
