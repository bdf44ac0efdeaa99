#include "engine/XnGame.h"

IMPLEMENT_CLASS(UGameEngine)
