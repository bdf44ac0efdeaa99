#include "game/pawns/XnKvPlayerController.h"

IMPLEMENT_CLASS(AKvPlayerController)
