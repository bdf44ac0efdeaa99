#include "materials/XnEmitter.h"

IMPLEMENT_CLASS(AEmitter)
