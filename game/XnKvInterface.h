// The game's records of the HUD and the in-game menus: the abstract HUD
// (configurable), the mini-map interaction and the command rose
// (configurable). Records only until the HUD and menu code lands.
#pragma once

#include "engine/XnInteraction.h"
#include "world/XnEngineClasses.h"

class AKvAbstractHUD : public AHUD
{
    DECLARE_ENGINE_CLASS(AKvAbstractHUD, AHUD, CLASS_Config, KvAbstract)
public:
    AKvAbstractHUD() {}
};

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
