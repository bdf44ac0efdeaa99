#include "engine/XnEngine.h"

IMPLEMENT_CLASS(UEngine)
