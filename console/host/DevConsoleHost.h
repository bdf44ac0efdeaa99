// Host inspection of the debug console stand-in.
#pragma once

#include <string>

#include "console/BaseTypes.h"

// Row Row of the console's text, Columns characters (blanks included); empty
// for a console that is not open or a row outside it.
std::string DevConsHostRow(INT Console, INT Row);
// Whether the console is open, with its position and size.
bool DevConsHostGeometry(INT Console, DWORD& X, DWORD& Y, DWORD& Columns, DWORD& Rows);
// Closes every console.
void DevConsHostReset();
