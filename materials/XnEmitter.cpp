#include "materials/XnEmitter.h"

IMPLEMENT_CLASS(UParticleEmitter)
IMPLEMENT_CLASS(AEmitter)
