// The game's records of the in-game menus: the mini-map interaction and the
// command rose (configurable). Records only until the menu code lands; the
// HUD lives in game/hud/.
#pragma once

#include "engine/XnInteraction.h"
#include "game/hud/XnKvHUD.h"
#include "world/XnEngineClasses.h"

class UKvInteractionMiniMap : public UInteraction
{
    DECLARE_ENGINE_CLASS(UKvInteractionMiniMap, UInteraction, 0, KvEngine)
public:
    UKvInteractionMiniMap() {}
};

class UKvInteractionRoseDesVents : public UInteraction
{
    DECLARE_ENGINE_CLASS(UKvInteractionRoseDesVents, UInteraction, CLASS_Config, KvEngine)
public:
    UKvInteractionRoseDesVents() {}
};
