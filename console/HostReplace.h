// Replacing a host file by a new one in a single step, so that a reader (or
// a crash) sees either the old file or the new one, never a part of either.
#pragma once

#include "console/BaseTypes.h"

// Moves the file at FromPath onto ToPath (both host paths the caller has
// already resolved inside its own root). The new file's data reach the disc
// before it takes the old one's name; it keeps the old file's permissions;
// the directory change is made durable too. Answers 0 or a negative error
// number (the host's errno, negated); on failure ToPath is unchanged.
INT HostReplaceFile(const char* FromPath, const char* ToPath);
