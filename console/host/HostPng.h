// PNG files of 8-bit RGB pictures, for frame dumps and the tests that check
// them.
#pragma once

#include <vector>

#include "console/BaseTypes.h"

// Writes Width x Height pixels of R, G, B bytes, row 0 first. False when the
// file cannot be written.
bool HostPngWrite(const char* HostPath, INT Width, INT Height, const BYTE* Rgb);
// Reads a PNG file as R, G, B bytes (any colour type is converted). False
// when it cannot be read or is not a PNG picture.
bool HostPngRead(const char* HostPath, INT& Width, INT& Height, std::vector<BYTE>& Rgb);
