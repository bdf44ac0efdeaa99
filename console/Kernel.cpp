#include "console/Kernel.h"

void FlushCache(int) {}
