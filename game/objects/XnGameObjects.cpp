/*
 * Registers the wall hit and scripted sequence classes with the engine.
 */
#include "game/objects/XnKvScriptedSequence.h"
#include "game/objects/XnKvWallHit.h"

IMPLEMENT_CLASS(AKvWallHit)
IMPLEMENT_CLASS(AKvScriptedSequence)
