// The small-block helpers live in the core, whose arrays use them.
#pragma once

#include "core/SmallMalloc.h"
