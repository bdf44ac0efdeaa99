#include "core/FMalloc.h"

FMalloc* GMalloc = nullptr;
