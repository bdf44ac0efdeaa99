/*
 * Gives the shared id counter its single definition and its storage.
 */
#include "core/XnCacheID.h"

DWORD GCacheIndex = 0;
