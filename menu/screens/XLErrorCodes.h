// The text shown for a network error.
#pragma once

#include "core/XnString.h"

// The one access-error text of the "WinsockErrors" section, whatever the
// code; the second argument is not read.
FString GetErrorMessage(long Code, int);
