// Operations several file managers share, built on the manager's own readers
// and writers.
#pragma once

#include "core/FFileManager.h"

class FFileManagerGeneric : public FFileManagerBasic
{
public:
    // The TotalSize of a reader the manager opens (flags 0, GNull); -1 when
    // none opens.
    INT FileSize(const char* Filename) override;
    // Copies through the manager's own reader and writer, in pieces of at
    // most 4096 bytes. ReplaceExisting false: an existing Dest is left alone
    // and the copy fails. A destination whose writer fails to close is
    // deleted. A file is never copied onto itself (the copy fails).
    // Progress gets 0, the fraction done before each piece, and 1.
    INT Copy(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes,
             void (*Progress)(FLOAT Fraction)) override;
    // Copy, then Src deleted: so never a file onto itself.
    INT Move(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes) override;
};
