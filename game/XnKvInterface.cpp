/*
 * Registers the mini-map interaction's class with the object system.
 */
#include "game/XnKvInterface.h"

IMPLEMENT_CLASS(UKvInteractionMiniMap)
