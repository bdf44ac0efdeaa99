#include "world/XnPawn.h"

IMPLEMENT_CLASS(APawn)
IMPLEMENT_CLASS(AScout)
