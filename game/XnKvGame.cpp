#include "game/XnKvGame.h"

IMPLEMENT_CLASS(UKvPreloadClass)

UKvWeaponsManager* GWeaponsManager = nullptr;
INT GSignedInLive = 0;
INT Engine_IndexofVoice = 0;
UClass* GPreloadClass = nullptr;
