#include "game/XnKvFileManager.h"

IMPLEMENT_CLASS(UKvFileManager)
