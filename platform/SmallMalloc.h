// Small blocks without a heap call in the steady state: sizes up to 128 bytes
// come from sixteen free lists of 8-byte size classes, larger ones from
// GMalloc. Blocks are 8-byte aligned.
#pragma once

// A block of at least Size bytes; size 0 is served as the 8-byte class.
void* SmallMalloc(unsigned int Size);

// Gives a block back; Size must be the size it was allocated with, since it
// selects the free list (or GMalloc).
void SmallFree(void* Block, unsigned int Size);
