// The controller of a human player (a configurable class). Record only until
// the player controller's code lands.
#pragma once

#include "world/XnController.h"

class AKvPlayerController : public APlayerController
{
    DECLARE_ENGINE_CLASS(AKvPlayerController, APlayerController, CLASS_Config, KvEngine)
public:
    AKvPlayerController() {}
};
