// Basic types and constants shared by every subsystem (they live with the
// console stand-ins, the lowest layer, which uses them too).
#pragma once

#include "console/BaseTypes.h"
