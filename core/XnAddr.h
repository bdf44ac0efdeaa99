// Checked conversions between host pointers and 32-bit console addresses
// (they live with the console stand-ins, which hold such addresses too).
#pragma once

#include "console/Addr32.h"
