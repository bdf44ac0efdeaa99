// The platform's memory helpers: small blocks without a heap call in the
// steady state (sizes up to 128 bytes come from sixteen free lists of 8-byte
// size classes, larger ones from GMalloc; blocks are 8-byte aligned), and the
// heap's free byte count.
#pragma once

// A block of at least Size bytes; size 0 is served as the 8-byte class.
void* SmallMalloc(unsigned int Size);

// Gives a block back; Size must be the size it was allocated with, since it
// selects the free list (or GMalloc).
void SmallFree(void* Block, unsigned int Size);

// Memory in use: 32 MB minus the heap's free bytes, refreshed by GetMemFree.
extern int slMemoryInfo;

// The heap's free bytes; printed as "FREE MEM: %d" unless bSilent is set.
int GetMemFree(int bSilent);
