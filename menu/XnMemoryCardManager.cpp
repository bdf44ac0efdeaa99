/*
 * Hands out one function-local static manager, built on the first call.
 */
#include "menu/XnMemoryCardManager.h"

MemoryCardManager* MemoryCardManager::Create()
{
    static MemoryCardManager Manager;
    return &Manager;
}
