#include "engine/XnGameplaySettings.h"

IMPLEMENT_CLASS(UKvGameplaySettings)

UKvGameplaySettings* GGameplaySettings = nullptr;
