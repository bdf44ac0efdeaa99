#include "world/XnPlayer.h"

IMPLEMENT_CLASS(UPlayer)
