#include "game/XnKvTerroristMgr.h"

IMPLEMENT_CLASS(UKvTerroristMgr)
