// The game's record of the mini-map interaction; the command rose lives with
// the menus (menu/interaction/XnKvInteractionRoseDesVents.h), the HUD in game/hud/.
#pragma once

#include "engine/XnInteraction.h"
#include "game/hud/XnKvHUD.h"
#include "world/XnEngineClasses.h"

class UKvInteractionMiniMap : public UInteraction
{
    DECLARE_ENGINE_CLASS(UKvInteractionMiniMap, UInteraction, 0, KvEngine)
public:
    // The player asks for the zoomed radar; the HUD's radar holds before
    // it slides or shrinks.
    DWORD bZoomRequested : 1;
    DWORD bHolding : 1;
    UKvInteractionMiniMap() {}
};
