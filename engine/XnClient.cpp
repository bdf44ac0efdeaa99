#include "engine/XnClient.h"

#include "engine/XnViewport.h"

IMPLEMENT_CLASS(UClient)
IMPLEMENT_CLASS(UViewport)
