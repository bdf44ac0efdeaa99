// The engine allocator's hooks that the audio bridge lends to the sound
// engine: every block of the sound heap comes from GMalloc, named
// "OvixAudio" under memory-debug tag 10. Null when the allocator fails.
#pragma once

#include "core/CoreTypes.h"

void* sndMalloc(unsigned int Size);
void* sndRealloc(void* Block, unsigned int Size);
void sndFree(void* Block);
