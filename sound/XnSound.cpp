#include "sound/XnSound.h"

IMPLEMENT_CLASS(USound)
