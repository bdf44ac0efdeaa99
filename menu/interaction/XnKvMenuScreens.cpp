/*
 * Defines the two menu context flags, both clear at start.
 */
#include "menu/interaction/XnKvMenuScreens.h"

UBOOL GSystemLinkGame = 0;
UBOOL GBrowsingInLiveMenus = 0;
